// Level 16: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Boy_FaceSpa : public ActivityScene {
    DUSKFELL_SCREEN(Boy_FaceSpa)
public:
    Boy_FaceSpa() : ActivityScene(16) {}
};
