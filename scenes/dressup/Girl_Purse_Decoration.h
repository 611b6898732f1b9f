// Level 12: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Girl_Purse_Decoration : public ActivityScene {
    DUSKFELL_SCREEN(Girl_Purse_Decoration)
public:
    Girl_Purse_Decoration() : ActivityScene(12) {}
};
