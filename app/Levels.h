// The level table: level number 1..18 to the activity it starts. One registry that the
// entry loading screen and the tests use; no switch repeated elsewhere.
#pragma once

#include <span>

#include "engine/node.h"

struct LevelEntry {
    int level;
    const char* className;
    engine::Scene* (*createScene)();
};

std::span<const LevelEntry> Levels();
// The scene of the level's activity; null for a number outside 1..18.
engine::Scene* CreateLevelScene(int level);
