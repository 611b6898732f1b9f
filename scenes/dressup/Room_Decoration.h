// Level 15: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Room_Decoration : public ActivityScene {
    DUSKFELL_SCREEN(Room_Decoration)
public:
    Room_Decoration() : ActivityScene(15) {}
};
