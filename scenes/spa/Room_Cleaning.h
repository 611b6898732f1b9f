// Level 14: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Room_Cleaning : public ActivityScene {
    DUSKFELL_SCREEN(Room_Cleaning)
public:
    Room_Cleaning() : ActivityScene(14) {}
};
