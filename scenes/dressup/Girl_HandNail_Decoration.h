// Level 6: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_HandNail_Decoration : public ActivityScene {
    DUSKFELL_SCREEN(Girl_HandNail_Decoration)
public:
    Girl_HandNail_Decoration() : ActivityScene(6) {}
};
