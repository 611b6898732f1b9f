// Level 2: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_HandNail_Spa : public ActivityScene {
    DUSKFELL_SCREEN(Girl_HandNail_Spa)
public:
    Girl_HandNail_Spa() : ActivityScene(2) {}
};
