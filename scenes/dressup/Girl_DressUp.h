// Level 13: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_DressUp : public ActivityScene {
    DUSKFELL_SCREEN(Girl_DressUp)
public:
    Girl_DressUp() : ActivityScene(13) {}
};
