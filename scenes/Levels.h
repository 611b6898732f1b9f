// The scenes' two tables for the game's lower floor. The level table: level number 1..kLevelCount
// to the activity it starts, one registry that the entry loading screen and the tests use (no
// switch repeated elsewhere). The screen table: the main screen, the level screen and the
// activities' settings panel, which the library's entry point registers for start-up and the
// activity frame (app/ScreenRegistry.h), so app/ never includes a scene.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/ScreenRegistry.h"
#include "engine/node.h"

struct LevelEntry {
    int level;
    const char* className;
    engine::Scene* (*createScene)();
};

std::span<const LevelEntry> Levels();
// The scene of the level's activity; null for a number outside 1..kLevelCount.
engine::Scene* CreateLevelScene(int level);
// The largest pictures the level's activity shows on its first frame (scenes/LevelPictures.cpp),
// for the entry loading screen to ask for while its bar fills; none outside 1..kLevelCount.
std::vector<std::string> LevelFirstPictures(int level);

// The part of a streamed pack (engine::PackStream) that holds what the level needs beyond the
// menus: "level-1" to "level-18".
std::string LevelPackPart(int level);

// What ApplicationEntryPoint is given.
const ScreenTable& GameScreens();
