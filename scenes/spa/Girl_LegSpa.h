// Level 8: a girl's legs and feet with ten toenails, treated in the hand spa's ten steps with
// ten tools in three sets.
#pragma once

#include "scenes/spa/LimbSpa.h"

class Girl_LegSpa : public LimbSpaScene {
    DUSKFELL_SCREEN(Girl_LegSpa)
public:
    Girl_LegSpa();
};
