// Level 3: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_Face_Spa : public ActivityScene {
    DUSKFELL_SCREEN(Girl_Face_Spa)
public:
    Girl_Face_Spa() : ActivityScene(3) {}
};
