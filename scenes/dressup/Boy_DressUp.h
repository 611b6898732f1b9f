// Level 18: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Boy_DressUp : public ActivityScene {
    DUSKFELL_SCREEN(Boy_DressUp)
public:
    Boy_DressUp() : ActivityScene(18) {}
};
