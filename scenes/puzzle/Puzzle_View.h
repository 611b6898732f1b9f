// Level 10: the activity's frame; its own play is built on top of it.
#pragma once

#include "app/ActivityFrame.h"

class Puzzle_View : public ActivityScene {
    DUSKFELL_SCREEN(Puzzle_View)
public:
    Puzzle_View() : ActivityScene(10) {}
};
