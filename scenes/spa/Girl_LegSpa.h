// Level 8: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_LegSpa : public ActivityScene {
    DUSKFELL_SCREEN(Girl_LegSpa)
public:
    Girl_LegSpa() : ActivityScene(8) {}
};
