// Level 11: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Shoes_Decoration : public ActivityScene {
    DUSKFELL_SCREEN(Shoes_Decoration)
public:
    Shoes_Decoration() : ActivityScene(11) {}
};
