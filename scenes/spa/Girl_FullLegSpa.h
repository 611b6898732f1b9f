// Level 5: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_FullLegSpa : public ActivityScene {
    DUSKFELL_SCREEN(Girl_FullLegSpa)
public:
    Girl_FullLegSpa() : ActivityScene(5) {}
};
