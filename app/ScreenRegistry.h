// The screens the game's lower floor starts without knowing them: the main screen that start-up
// runs, the level screen an activity's back key returns to, and the settings panel every
// activity carries. The scenes fill one table (GameScreens() in scenes/Levels.h) and the
// library's entry point registers it, so nothing in app/ or engine/ includes a scene.
#pragma once

#include "engine/geometry.h"
#include "engine/node.h"

class Setting_Playarea;

struct ScreenTable {
    engine::Scene* (*mainScreen)();
    engine::Scene* (*levelScreen)();
    // Builds an activity's settings panel (folded) and adds it to `activity` at `position` and
    // `z`; null when the build fails.
    Setting_Playarea* (*addSettingPanel)(engine::Node* activity, engine::Vec2 position, int z);
    // Unfolds `panel` if it is folded, so its home button is offered.
    void (*unfoldSettingPanel)(Setting_Playarea* panel);
};

// Takes a copy; an entry left null keeps its fallback.
void RegisterScreens(const ScreenTable& table);
// The registered screens. Until a table is registered, and for an entry it left null, each
// entry names itself in a `warn` line and builds nothing (null scene, null panel).
const ScreenTable& Screens();
