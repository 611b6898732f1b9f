// Level 1: a girl's dusty, blemished hand treated in ten steps with ten tools in three sets:
// pimples, wounds, mask, shower, soap, shower, towel, oil, nail cutting and nail polishing.
#pragma once

#include "scenes/spa/LimbSpa.h"

class Girl_HandSpa : public LimbSpaScene {
    DUSKFELL_SCREEN(Girl_HandSpa)
public:
    Girl_HandSpa();
};
