/*
 * Keeps one process-wide table of scene builders. It starts as fallbacks that log a warning and
 * return null, and registering replaces it entry by entry, so a caller of Screens() finds no null
 * function pointer but must still expect a null result.
 */
#include "app/ScreenRegistry.h"

#include "engine/log.h"

namespace {

engine::Scene* missingScene(const char* name) {
    engine::EventLog::warn(std::string("no ") + name + " registered");
    return nullptr;
}

constexpr ScreenTable kFallback{
    [] { return missingScene("main screen"); },
    [] { return missingScene("level screen"); },
    [](engine::Node*, engine::Vec2, int) -> Setting_Playarea* {
        missingScene("settings panel");
        return nullptr;
    },
    [](Setting_Playarea*) {},
};

// Copied from a constexpr table, so it is filled before any dynamic initialisation runs.
ScreenTable gScreens = kFallback;

}  // namespace

void RegisterScreens(const ScreenTable& table) {
    gScreens.mainScreen = table.mainScreen ? table.mainScreen : kFallback.mainScreen;
    gScreens.levelScreen = table.levelScreen ? table.levelScreen : kFallback.levelScreen;
    gScreens.addSettingPanel =
        table.addSettingPanel ? table.addSettingPanel : kFallback.addSettingPanel;
    gScreens.unfoldSettingPanel =
        table.unfoldSettingPanel ? table.unfoldSettingPanel : kFallback.unfoldSettingPanel;
}

const ScreenTable& Screens() {
    return gScreens;
}
