// Every level of the registry is played end to end by a script of its own,
// tests/qa/level_NN_*.qa, which reaches its activity, and is visited by the script that checks
// every level's frame: a new level cannot be added without both.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scenes/Levels.h"

namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(DUSKFELL_SOURCE_DIR) / "tests" / "qa";

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LevelScripts, EveryLevelHasOneScriptThatPlaysIt) {
    for (const LevelEntry& level : Levels()) {
        SCOPED_TRACE(level.className);
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "level_%02d_", level.level);
        std::vector<fs::path> scripts;
        for (const fs::directory_entry& e : fs::directory_iterator(kScripts)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(prefix, 0) == 0 && e.path().extension() == ".qa")
                scripts.push_back(e.path());
        }
        ASSERT_EQ(scripts.size(), 1u) << "tests/qa/" << prefix << "*.qa";
        const std::string script = readAll(scripts.front());
        const std::string scene = std::string("expect scene ") + level.className + "\n";
        EXPECT_NE(script.find(scene), std::string::npos) << scripts.front();
    }
}

TEST(LevelScripts, TheFrameScriptVisitsEveryLevel) {
    const std::string script = readAll(kScripts / "every_level_frame.qa");
    for (const LevelEntry& level : Levels()) {
        const std::string event = std::string("expect log host SET_GAME_ANALITICS_METHOD ") +
                                  "\"DuskfellMakeup_" + level.className + "\"\n";
        EXPECT_NE(script.find(event), std::string::npos) << level.className;
    }
}

}  // namespace
