// Level 1: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_HandSpa : public ActivityScene {
    DUSKFELL_SCREEN(Girl_HandSpa)
public:
    Girl_HandSpa() : ActivityScene(1) {}
};
