// The language popup: its buttons wake up in turn, a choice is stored and rebuilds the main
// screen with that language's title, closing moves the popup out of the way; open, it dims
// the whole main screen, the settings column above it included, and lets it show through.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "app/Effects.h"
#include "app/GameState.h"
#include "app/PersistedKeys.h"
#include "engine/render_pixman.h"
#include "engine/texture.h"
#include "harness.h"
#include "scenes/menus/LanguageSelection.h"
#include "scenes/menus/Mainscreen.h"

namespace {

LanguageSelection* OpenPopup(GameHarness& g) {
    g.tap(950.482422f, 240.658859f);
    LanguageSelection* popup = nullptr;
    for (engine::Node* n : g.nodes())
        if (auto* p = dynamic_cast<LanguageSelection*>(n)) popup = p;
    return popup;
}

TEST(LanguageSelectionFlow, AChoiceIsStoredAndRebuildsTheMainScreenWithItsTitle) {
    GameHarness g;
    g.wait(1.5);
    g.clearLog();
    LanguageSelection* popup = OpenPopup(g);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getLocalZOrder(), 5000);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
    EXPECT_TRUE(g.logged("host hideBannerAd"));

    // Hidden for the first second: a tap on language 7's place changes nothing.
    engine::Vec2 seven = GameHarness::centre(popup->languageButton(7));
    g.tap(seven);
    EXPECT_EQ(ReadKey(PersistedKeys::set_language), 0);

    g.wait(1.0);
    g.clearLog();
    g.tap(GameHarness::centre(popup->languageButton(7)));
    EXPECT_EQ(LanguageID, 6);
    EXPECT_EQ(ReadKey(PersistedKeys::set_language), 7);
    EXPECT_TRUE(g.logged("store flush"));
    EXPECT_TRUE(g.logged("host showBannerAd"));
    EXPECT_TRUE(g.logged("replace Mainscreen none"));
    // The choice itself is silent; the one tap sound is the new main screen's panel unfolding.
    EXPECT_EQ(g.countLog("sound play"), 1u);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
    g.frames(1);
    auto* screen = g.layer<Mainscreen>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->title()->picture(), "Language_title_7_Duskfell.png");
}

TEST(LanguageSelectionFlow, CloseWorksOnlyAfterTwoSecondsAndFreesTheMainScreen) {
    GameHarness g;
    g.wait(1.5);
    LanguageSelection* popup = OpenPopup(g);
    ASSERT_NE(popup, nullptr);
    g.wait(1.5);
    // The close button is still hidden; the backdrop takes the tap and nothing happens.
    g.clearLog();
    g.tap(815, 725);
    EXPECT_EQ(popup->getPosition(), engine::Vec2{});
    EXPECT_EQ(g.countLog("sound play"), 0u);

    g.wait(0.6);
    g.tap(815, 725);
    EXPECT_TRUE(g.logged("host showBannerAd"));
    EXPECT_EQ(g.countLog("sound play click_Duskfell.mp3"), 1u);
    EXPECT_GT(popup->getPositionX(), 1e6f);
    ASSERT_EQ(popup->getParent(), g.layer<Mainscreen>());

    // The play button is reachable again.
    g.tap(512, 240);
    EXPECT_TRUE(g.logged("replace LevelScreen fade 0.3"));
}

// How far the drawn frame lies from the bare screen seen through the popups' night cover at
// `dim`, over a box of design points (x0..x1, y0..y1, y up): the mean of each channel's
// difference, in levels.
double OffTheDim(const std::vector<uint32_t>& covered, const std::vector<uint32_t>& bare, int dim,
                 int x0, int x1, int y0, int y1) {
    constexpr int kW = engine::PixmanRenderer::kFrameWidth;
    const std::vector<uint32_t>& night =
        engine::TextureCache::instance().get("Dusk_Cover_Duskfell.png")->pixels();
    double off = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            size_t i = size_t(767 - y) * kW + size_t(x);
            for (int shift : {16, 8, 0}) {
                int c = int(night[i] >> shift & 255), b = int(bare[i] >> shift & 255);
                int want = (c * dim + b * (255 - dim) + 127) / 255;
                off += std::abs(int(covered[i] >> shift & 255) - want);
                ++n;
            }
        }
    return off / n;
}

std::vector<uint32_t> Frame(GameHarness& g) {
    engine::PixmanRenderer r;
    r.renderScene(g.scene());
    return {r.pixels(), r.pixels() + size_t(r.width()) * r.height()};
}

TEST(LanguageSelectionLook, TheScreenAndTheSettingsColumnShowThroughOneEvenDimUntilClosed) {
    GameHarness g;
    g.wait(1.5);
    std::vector<uint32_t> bare = Frame(g);
    LanguageSelection* popup = OpenPopup(g);
    ASSERT_NE(popup, nullptr);
    g.wait(2.2);
    std::vector<uint32_t> open = Frame(g);
    // The settings column (above the popup) and the screen's bottom-right corner, outside
    // the popup's panel: both as dim as the cover makes the screen, neither hidden by it.
    EXPECT_LT(OffTheDim(open, bare, kPopupDim, 24, 96, 200, 600), 4.0);
    EXPECT_LT(OffTheDim(open, bare, kPopupDim, 880, 1020, 4, 40), 4.0);
    EXPECT_GT(OffTheDim(open, bare, 0, 24, 96, 200, 600), 40.0);  // and that dim is deep

    g.tap(815, 725);
    g.frames(1);
    EXPECT_LT(OffTheDim(Frame(g), bare, 0, 24, 96, 200, 600), 2.0)
        << "the column is bright again once the popup is closed";
}

}  // namespace
