// Level 7: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_BackSpa : public ActivityScene {
    DUSKFELL_SCREEN(Girl_BackSpa)
public:
    Girl_BackSpa() : ActivityScene(7) {}
};
