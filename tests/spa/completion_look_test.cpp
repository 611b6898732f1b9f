// How each treatment's completion view looks, read from the drawn frame: the dimming cover
// keeps the finished character bright, and the tools a scene keeps above the cover are dimmed
// as much as what lies under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

#include "app/Effects.h"
#include "engine/render_pixman.h"
#include "game/harness.h"
#include "scenes/Levels.h"
#include "scenes/spa/SpaFrame.h"

namespace {

using engine::Vec2;
constexpr int kW = engine::PixmanRenderer::kFrameWidth, kH = engine::PixmanRenderer::kFrameHeight;
// The most the cover may take of the character's brightness.
constexpr double kMostDarkening = 0.20;

struct Treatment {
    const char* name;
    int level;
    const char* body;  // the character's picture
};
void PrintTo(const Treatment& t, std::ostream* os) {
    *os << t.name;
}
const Treatment kTreatments[] = {
    {"HandSpa", 1, "Girl_HandSpa_Char_Duskfell.png"},
    {"NailSpa", 2, "Girl_HandNail_Spa_hand_Duskfell.png"},
    {"FaceSpa", 3, "Girl_Face_Spa_char_Duskfell.png"},
    {"HairSpa", 4, "Girl_HairSpa_char_Duskfell.png"},
    {"FullLegSpa", 5, "Girl_FullLegSpa_Char_Duskfell.png"},
    {"BackSpa", 7, "Girl_BackSpa_Char_Duskfell.png"},
    {"LegSpa", 8, "Girl_LegSpa_Char_Duskfell.png"},
    {"BoyFaceSpa", 16, "Boy_FaceSpa_view_char_Duskfell.png"},
};

std::vector<uint32_t> Frame(engine::Scene* scene) {
    engine::PixmanRenderer r;
    r.renderScene(scene);
    return {r.pixels(), r.pixels() + size_t(kW) * kH};
}

double Luma(uint32_t p) {
    return 0.2126 * double((p >> 16) & 255) + 0.7152 * double((p >> 8) & 255) +
           0.0722 * double(p & 255);
}

class CompletionLook : public ::testing::TestWithParam<Treatment> {};

TEST_P(CompletionLook, TheCoverKeepsTheCharacterBrightAndDimsTheToolsAboveIt) {
    const Treatment& t = GetParam();
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(t.level));
    g.frames(2);
    g.wait(4);  // every tool in its place
    auto* s = g.layer<SpaScene>();
    ASSERT_NE(s, nullptr);
    engine::Node* body = nullptr;
    for (engine::Node* n : g.nodes())
        if (n->picture() == t.body) body = n;
    ASSERT_NE(body, nullptr) << t.body;

    std::vector<engine::Node*> before(s->getChildren().begin(), s->getChildren().end());
    s->ComleteView(0);
    g.frames(1);
    // Everything the view added but its cover and the shade of what lies above the cover
    // (balloons, the star, confetti, the camera) is left out, so the frames differ by those.
    engine::Node* cover = nullptr;
    engine::Node* celebration = nullptr;
    for (engine::Node* n : s->getChildren()) {
        if (std::find(before.begin(), before.end(), n) != before.end()) continue;
        if (std::string(n->kind()) == "Menu" && !n->getChildren().empty() &&
            n->getChildren().front()->picture() == "black_bg_Duskfell.png")
            cover = n;
        else if (std::string(n->kind()) == "Node" && n->getLocalZOrder() > kEffectZ)
            celebration = n;
        else
            n->setVisible(false);
    }
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(celebration, nullptr);
    for (engine::Node* n : celebration->getChildren())
        if (n->getLocalZOrder() > 0) n->setVisible(false);  // all but the shade

    std::vector<uint32_t> covered = Frame(g.scene());

    cover->setVisible(false);
    std::vector<uint32_t> bare = Frame(g.scene());
    auto darkening = [&](const std::vector<size_t>& where) {
        double lit = 0, dimmed = 0;
        for (size_t i : where) lit += Luma(bare[i]), dimmed += Luma(covered[i]);
        return lit > 0 ? 1 - dimmed / lit : 0.0;
    };
    // The pixels a node changes, and those of its box it leaves as they are.
    auto areaOf = [&](engine::Node* n, std::vector<size_t>& shown, std::vector<size_t>& around) {
        n->setVisible(false);
        std::vector<uint32_t> without = Frame(g.scene());
        n->setVisible(true);
        engine::Rect box = n->worldBoundingBox();
        for (size_t i = 0; i < bare.size(); ++i) {
            if (bare[i] != without[i]) {
                shown.push_back(i);
                continue;
            }
            float x = float(i % kW), y = float(kH - 1 - int(i / kW));
            if (x >= box.minX() && x < box.maxX() && y >= box.minY() && y < box.maxY())
                around.push_back(i);
        }
    };

    std::vector<size_t> character, unused;
    areaOf(body, character, unused);
    ASSERT_GT(character.size(), size_t(10000)) << "the character hardly shows";
    double dark = darkening(character);
    double mean = 0;
    for (size_t i : character) mean += Luma(bare[i]);
    mean /= double(character.size());
    std::printf(
        "%-11s character's area %zu pixels, mean brightness %.1f bare, %.1f covered: "
        "%.1f %% darker\n",
        t.name, character.size(), mean, mean * (1 - dark), 100 * dark);
    EXPECT_LE(dark, kMostDarkening);

    // Every tool the scene keeps above the cover is as dark as the scene around it.
    int tools = 0;
    for (engine::Node* n : s->getChildren()) {
        if (n->getLocalZOrder() <= kEffectZ ||
            n->getLocalZOrder() >= celebration->getLocalZOrder() || !n->isVisible() ||
            !n->picture())
            continue;
        std::vector<size_t> shown, around;
        areaOf(n, shown, around);
        if (shown.size() < 400 || around.size() < 400) continue;  // off-screen or tiny
        ++tools;
        double own = darkening(shown), scene = darkening(around);
        EXPECT_GE(own, 0.8 * scene - 0.005) << *n->picture() << " stays bright: " << 100 * own
                                            << " % darker, around it " << 100 * scene << " %";
    }
    std::printf("%-11s %d tools above the cover\n", t.name, tools);
}

INSTANTIATE_TEST_SUITE_P(Treatments, CompletionLook, ::testing::ValuesIn(kTreatments),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
