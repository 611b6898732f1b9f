// The scenes' two tables for the game's lower floor. The level registry: one row a level,
// 1..kLevelCount, saying everything the game needs of it (the row's fields are in
// app/ActivityFrame.h): the activities hand the frame their row, the entry loading screen
// builds the activity of the stored level from it and asks for its first pictures, the level
// screen scrolls by it, the tests walk it. The screen table: the main screen, the level screen
// and the activities' settings panel, which the library's entry point registers for start-up
// and the activity frame (app/ScreenRegistry.h), so app/ never includes a scene.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/ActivityFrame.h"
#include "app/ScreenRegistry.h"
#include "engine/node.h"

std::span<const LevelEntry> Levels();
// The row of `level`; a number outside 1..kLevelCount gives level 1's row.
const LevelEntry& LevelEntryFor(int level);
// The scene of the level's activity; null for a number outside 1..kLevelCount.
engine::Scene* CreateLevelScene(int level);
// The largest pictures the level's activity shows on its first frame, for the entry loading
// screen to ask for while its bar fills; none outside 1..kLevelCount. A hint only: a name
// missing costs a wait, one that no longer exists is passed over; a test checks every name
// against the built scene.
std::vector<std::string> LevelFirstPictures(int level);

// The part of a streamed pack (engine::PackStream) that holds what the level needs beyond the
// menus: "level-1" to "level-18".
std::string LevelPackPart(int level);

// What ApplicationEntryPoint is given.
const ScreenTable& GameScreens();
