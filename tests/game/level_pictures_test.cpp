// The entry loading screen's hint of each level's first pictures names pictures the level's
// activity really shows once built, so a renamed picture cannot leave the hint stale.
#include <set>
#include <string>

#include "game/harness.h"

namespace {

std::set<std::string> shownPictures(engine::Node* node) {
    std::set<std::string> shown;
    if (!node) return shown;
    if (auto picture = node->picture()) shown.insert(*picture);
    for (engine::Node* child : node->getChildren()) shown.merge(shownPictures(child));
    return shown;
}

TEST(LevelFirstPictures, NameWhatEachActivityShowsFirst) {
    for (const LevelEntry& entry : Levels()) {
        GameHarness game;
        game.director().replaceScene(CreateLevelScene(entry.level));
        game.frames(2);
        ASSERT_EQ(game.sceneClass(), entry.className);
        std::set<std::string> shown = shownPictures(game.scene());
        std::vector<std::string> hint = LevelFirstPictures(entry.level);
        EXPECT_FALSE(hint.empty()) << entry.className;
        for (const std::string& name : hint)
            EXPECT_TRUE(shown.count(name)) << entry.className << " does not show " << name;
    }
    EXPECT_TRUE(LevelFirstPictures(0).empty());
    EXPECT_TRUE(LevelFirstPictures(kLevelCount + 1).empty());
}

}  // namespace
