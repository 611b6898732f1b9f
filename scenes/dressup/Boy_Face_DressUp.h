// Level 17: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Boy_Face_DressUp : public ActivityScene {
    DUSKFELL_SCREEN(Boy_Face_DressUp)
public:
    Boy_Face_DressUp() : ActivityScene(17) {}
};
