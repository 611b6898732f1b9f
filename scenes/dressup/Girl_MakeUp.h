// Level 9: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_MakeUp : public ActivityScene {
    DUSKFELL_SCREEN(Girl_MakeUp)
public:
    Girl_MakeUp() : ActivityScene(9) {}
};
