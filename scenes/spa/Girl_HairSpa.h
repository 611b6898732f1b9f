// Level 4: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_HairSpa : public ActivityScene {
    DUSKFELL_SCREEN(Girl_HairSpa)
public:
    Girl_HairSpa() : ActivityScene(4) {}
};
