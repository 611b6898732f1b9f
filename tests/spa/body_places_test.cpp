// Every place a treatment works on lies on the body drawn under it: each nail, pimple, wound,
// blemish, checkpoint and tangle of a treatment's tree falls on an opaque pixel of the body
// picture the game shows there, read from the pack. One row a treatment: its level, its body
// picture and the groups of places it lays over that body.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/texture.h"
#include "game/harness.h"
#include "scenes/Levels.h"

namespace {

using engine::Vec2;

enum class Pick {
    Shown,      // visible nodes showing the picture
    Invisible,  // visible nodes at opacity 0 (mask checkpoints)
    Any,        // visible nodes whatever their opacity (overlays that fade in later)
};

struct PlaceGroup {
    const char* what;
    const char* picture;  // a printf pattern numbered 1..numbered, or one picture for all
    int numbered;         // 0: `picture` is one file shown by `count` nodes
    int count;            // nodes expected
    Vec2 sample;          // the point checked, from the node's position (design points)
    Pick pick = Pick::Shown;
};

struct BodyCase {
    const char* name;
    int level;
    const char* body;  // the picture the places lie on
    std::vector<PlaceGroup> groups;
};

constexpr const char* kPimple = "Girl_Face_Spa_Char_Pimple_Duskfell.png";
constexpr const char* kMarker = "fire_Duskfell.png";

// One row a treatment, in level order. The nails of the hand spa reach past the fingertips:
// their roots lie on the fingers. The room cleaning has no body: its room covers the screen.
const std::vector<BodyCase>& Cases() {
    static const std::vector<BodyCase> cases = {
        {"HandSpa",
         1,
         "Girl_HandSpa_Char_Duskfell.png",
         {
             {"pimple", kPimple, 0, 5, {0, 0}},
             {"wound", "Girl_HandSpa_Char_Bandaid_Chiro_%d_Duskfell.png", 2, 2, {0, 0}},
             {"nail root", "Girl_HandSpa_Dust_Nail_%d_Duskfell.png", 5, 5, {0, -12}},
         }},
        {"NailSpa",
         2,
         "Girl_HandNail_Spa_hand_Duskfell.png",
         {
             {"nail", "Girl_HandNail_Spa_PurpleNail_%d_Duskfell.png", 10, 10, {0, 0}},
             {"water", "Girl_HandNail_Spa_Hand_Water_%d_Duskfell.png", 2, 2, {0, 0}, Pick::Any},
             {"cream line",
              "Girl_HandNail_Spa_use_Hand_Tube_Duskfell.png",
              0,
              2,
              {0, 0},
              Pick::Any},
         }},
        {"FaceSpa",
         3,
         "Girl_Face_Spa_char_Duskfell.png",
         {
             {"face hair", "Girl_Face_Spa_Char_Face_Hair_%d_Duskfell.png", 5, 5, {0, 0}},
             {"burn", "Girl_Face_Spa_Char_BurnSkinTool2_Duskfell.png", 0, 2, {0, 0}},
             {"dead skin", "Girl_Face_Spa_Char_DeadSkin_%d_Duskfell.png", 3, 3, {0, 0}},
             {"pimple", kPimple, 0, 5, {0, 0}},
             {"dark spot", "Girl_Face_Spa_Char_BurnSkinTool7_Duskfell.png", 0, 2, {0, 0}},
             {"blister", "Girl_Face_Spa_char_Fodki_Tool8_Duskfell.png", 0, 5, {0, 0}},
             {"injury", "Girl_Face_Spa_Char_Injury_Kido_Duskfell.png", 0, 2, {0, 0}},
             {"hair dust", "Girl_Face_Spa_Char_Hair_Dust_%d_Duskfell.png", 5, 5, {0, 0}},
             {"checkpoint", kMarker, 0, 90, {0, 0}, Pick::Invisible},
         }},
        {"FaceSpaNose",
         3,
         "Girl_Face_Spa_Nose_Popup_Duskfell.png",
         {
             {"nose germ", "Girl_Face_Spa_Char_Nose_Zombie_%d_Duskfell.png", 5, 5, {0, 0}},
         }},
        {"HairSpa",
         4,
         "Girl_HairSpa_char_Duskfell.png",
         {
             {"tangle", "Girl_HairSpa_Tola_Duskfell.png", 0, 5, {0, 0}},
         }},
        {"FullLegSpa",
         5,
         "Girl_FullLegSpa_Char_Duskfell.png",
         {
             {"pimple", kPimple, 0, 5, {0, 0}},
             {"wound", "Girl_LegSpa_Char_Bandaid_Chiro_%d_Duskfell.png", 4, 4, {0, 0}},
         }},
        {"BackSpa",
         7,
         "Girl_BackSpa_Char_Duskfell.png",
         {
             {"pimple", kPimple, 0, 5, {0, 0}},
             {"dead skin", "Girl_BackSpa_Char_DeadSkin_%d_Duskfell.png", 5, 5, {0, 0}},
             {"bump", "Girl_BackSpa_Char_Gumdu_%d_Duskfell.png", 5, 5, {0, 0}},
             {"splinter", "Girl_BackSpa_Tube_%d_Duskfell.png", 5, 5, {0, 0}},
             {"red spot", "Girl_BackSpa_Blood_Skin_%d_Duskfell.png", 3, 3, {0, 0}},
             {"wound", "Girl_BackSpa_Char_Chiro_Duskfell.png", 0, 1, {0, 0}},
         }},
        {"LegSpa",
         8,
         "Girl_LegSpa_Char_Duskfell.png",
         {
             {"pimple", kPimple, 0, 5, {0, 0}},
             {"wound", "Girl_LegSpa_Char_Bandaid_Chiro_%d_Duskfell.png", 4, 4, {0, 0}},
             {"toenail", "Girl_LegSpa_Dust_Nail_%d_Duskfell.png", 10, 10, {0, 0}},
         }},
        {"BoyFaceSpa",
         16,
         "Boy_FaceSpa_view_char_Duskfell.png",
         {
             {"checkpoint", kMarker, 0, 40, {0, 0}, Pick::Invisible},
         }},
    };
    return cases;
}

std::string Numbered(const char* pattern, int k) {
    char buf[160];
    std::snprintf(buf, sizeof buf, pattern, k);
    return buf;
}

bool Picked(const engine::Node* n, Pick pick) {
    if (!n->isVisible()) return false;
    if (pick == Pick::Any) return true;
    return pick == Pick::Invisible ? n->getOpacity() == 0 : n->getOpacity() > 0;
}

// The nodes of a group, in tree order.
std::vector<engine::Node*> Places(GameHarness& g, const PlaceGroup& grp) {
    std::vector<std::string> names;
    if (grp.numbered == 0) names.push_back(grp.picture);
    for (int k = 1; k <= grp.numbered; ++k) names.push_back(Numbered(grp.picture, k));
    std::vector<engine::Node*> out;
    for (const std::string& name : names) {
        for (engine::Node* n : g.nodes())
            if (n->picture() == name && Picked(n, grp.pick)) out.push_back(n);
    }
    return out;
}

// The body's alpha (0..255) at a point of its parent's space; -1 outside its picture.
int AlphaUnder(const engine::Node* body, const engine::Texture& tex, Vec2 inParent) {
    Vec2 local = body->nodeToParentTransform().inverted().apply(inParent);
    engine::Size size = body->getContentSize();
    if (size.width <= 0 || size.height <= 0) return -1;
    int u = int(local.x / size.width * float(tex.width()));
    int v = int((size.height - local.y) / size.height * float(tex.height()));
    if (u < 0 || v < 0 || u >= tex.width() || v >= tex.height()) return -1;
    return int(tex.pixels()[size_t(v) * size_t(tex.width()) + size_t(u)] >> 24);
}

// A place's point in the body's parent space: its position there, or through the world when
// the two hang from different nodes.
Vec2 InBodySpace(const engine::Node* body, const engine::Node* place, Vec2 sample) {
    Vec2 p = place->getPosition() + sample;
    if (place->getParent() == body->getParent()) return p;
    Vec2 world = place->getParent()->convertToWorldSpace(p);
    return body->getParent()->convertToNodeSpace(world);
}

void PrintTo(const BodyCase& c, std::ostream* os) {
    *os << c.name;
}

class BodyPlaces : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyPlaces, EveryPlaceLiesOnTheBodyDrawnUnderIt) {
    const BodyCase& c = GetParam();
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(c.level));
    g.frames(2);

    std::vector<engine::Node*> bodies;
    for (engine::Node* n : g.nodes())
        if (n->picture() == c.body) bodies.push_back(n);
    ASSERT_EQ(bodies.size(), 1u) << c.body << " is not shown once";
    const engine::Node* body = bodies.front();
    auto tex = engine::TextureCache::instance().get(c.body);
    ASSERT_FALSE(tex->isPlaceholder()) << c.body << " is not in the pack";

    for (const PlaceGroup& grp : c.groups) {
        std::vector<engine::Node*> places = Places(g, grp);
        EXPECT_EQ(int(places.size()), grp.count) << grp.what << " (" << grp.picture << ")";
        for (size_t i = 0; i < places.size(); ++i) {
            Vec2 p = InBodySpace(body, places[i], grp.sample);
            EXPECT_GE(AlphaUnder(body, *tex, p), 128) << grp.what << " " << i + 1 << " at (" << p.x
                                                      << ", " << p.y << ") is off " << c.body;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Treatments, BodyPlaces, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// The face spa shows its slot picture five times over under her chest; the robe laid over it
// must hide every pixel of it that reaches the screen, or a blurred giant slot shows through.
TEST(FaceSpaChest, TheRobeHidesTheEnlargedSlotPicture) {
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(3));
    g.frames(2);
    const engine::Node *panel = nullptr, *chest = nullptr;
    for (engine::Node* n : g.nodes()) {
        if (n->picture() == "Girl_Face_Spa_Tool_Panel_Duskfell.png" && n->getScaleX() > 4)
            panel = n;
        if (n->picture() == "Girl_Face_Spa_Chest_Duskfell.png") chest = n;
    }
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(chest, nullptr);
    ASSERT_EQ(panel->getParent(), chest->getParent());
    auto panelTex = engine::TextureCache::instance().get(*panel->picture());
    auto chestTex = engine::TextureCache::instance().get(*chest->picture());
    ASSERT_FALSE(chestTex->isPlaceholder());

    int shown = 0, leaks = 0;
    Vec2 firstLeak;
    for (int y = 0; y < 768; y += 2) {
        for (int x = 0; x < 1024; x += 2) {
            Vec2 p{float(x) + 0.5f, float(y) + 0.5f};
            if (AlphaUnder(panel, *panelTex, p) <= 0) continue;
            ++shown;
            if (AlphaUnder(chest, *chestTex, p) < 250 && leaks++ == 0) firstLeak = p;
        }
    }
    EXPECT_GT(shown, 0) << "the enlarged slot picture no longer reaches the screen";
    EXPECT_EQ(leaks, 0) << "the slot picture shows past the robe, first at (" << firstLeak.x << ", "
                        << firstLeak.y << ")";
}

// The nail decoration's fingertips are pictures of their own laid on the hand's fingers: at
// the joint each finger must be exactly as wide as its fingertip, or the outline steps there.
TEST(NailDecorationHand, EachFingerIsAsWideAsItsFingertipAtTheJoint) {
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(6));
    g.frames(2);
    const engine::Node* hand = nullptr;
    for (engine::Node* n : g.nodes())
        if (n->picture() == "Girl_HandNail_Decoration_Hand_Duskfell.png") hand = n;
    ASSERT_NE(hand, nullptr);
    auto handTex = engine::TextureCache::instance().get(*hand->picture());
    ASSERT_FALSE(handTex->isPlaceholder());

    // The opaque run along a row through x0 of a picture, in its parent's space.
    auto run = [](const engine::Node* n, const engine::Texture& t, float x0, float y) {
        float l = x0, r = x0;
        while (l > x0 - 80 && AlphaUnder(n, t, {l - 0.5f, y}) >= 128) l -= 0.5f;
        while (r < x0 + 80 && AlphaUnder(n, t, {r + 0.5f, y}) >= 128) r += 0.5f;
        return std::pair{l, r};
    };
    for (int k = 1; k <= 5; ++k) {
        std::string name = Numbered("Girl_HandNail_Decoration_Default_Nail_%d_Duskfell.png", k);
        const engine::Node* tip = nullptr;
        for (engine::Node* n : g.nodes())
            if (n->picture() == name) tip = n;
        ASSERT_NE(tip, nullptr) << name;
        ASSERT_EQ(tip->getParent(), hand->getParent());
        auto tipTex = engine::TextureCache::instance().get(name);
        engine::Rect box = tip->getBoundingBox();
        float x = box.midX(), joint = box.minY();
        ASSERT_GE(AlphaUnder(tip, *tipTex, {x, joint + 2}), 128) << "fingertip " << k;
        ASSERT_GE(AlphaUnder(hand, *handTex, {x, joint - 2}), 128) << "finger " << k;
        auto [tl, tr] = run(tip, *tipTex, x, joint + 2);
        auto [fl, fr] = run(hand, *handTex, x, joint - 2);
        EXPECT_NEAR(fl, tl, 2.0f) << "finger " << k << "'s left edge at the joint";
        EXPECT_NEAR(fr, tr, 2.0f) << "finger " << k << "'s right edge at the joint";
    }
}

// What a treatment lays over a body (coats, water, lather, masks) lies on that body: almost every
// opaque pixel of each overlay's picture, where the game places it, falls on an opaque pixel of
// the body picture under it. A few floating bubbles may stray past the outline; a coat drawn
// for another shape of the body would not.
struct OverlayCase {
    const char* name;
    int level;
    const char* body;
    std::vector<const char*> overlays;
};

void PrintTo(const OverlayCase& c, std::ostream* os) {
    *os << c.name;
}

class OverlaysOnTheBody : public ::testing::TestWithParam<OverlayCase> {};

TEST_P(OverlaysOnTheBody, AlmostEveryPixelLiesOnTheBody) {
    const OverlayCase& c = GetParam();
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(c.level));
    g.frames(2);
    const engine::Node* body = nullptr;
    for (engine::Node* n : g.nodes())
        if (n->picture() == c.body) body = n;
    ASSERT_NE(body, nullptr) << c.body;
    auto bodyTex = engine::TextureCache::instance().get(c.body);
    ASSERT_FALSE(bodyTex->isPlaceholder());

    for (const char* name : c.overlays) {
        const engine::Node* over = nullptr;
        for (engine::Node* n : g.nodes())
            if (n->picture() == name) over = n;
        ASSERT_NE(over, nullptr) << name;
        auto tex = engine::TextureCache::instance().get(name);
        ASSERT_FALSE(tex->isPlaceholder()) << name;
        engine::Size size = over->getContentSize();
        int opaque = 0, off = 0;
        for (int v = 0; v < tex->height(); v += 2) {
            for (int u = 0; u < tex->width(); u += 2) {
                if ((tex->pixels()[size_t(v) * size_t(tex->width()) + size_t(u)] >> 24) < 128)
                    continue;
                Vec2 local{(float(u) + 0.5f) / float(tex->width()) * size.width,
                           size.height - (float(v) + 0.5f) / float(tex->height()) * size.height};
                Vec2 p = InBodySpace(
                    body, over, over->nodeToParentTransform().apply(local) - over->getPosition());
                ++opaque;
                if (AlphaUnder(body, *bodyTex, p) < 128) ++off;
            }
        }
        ASSERT_GT(opaque, 0) << name << " is empty";
        EXPECT_LE(double(off) / double(opaque), 0.03)
            << name << ": " << off << " of " << opaque << " opaque samples lie off " << c.body;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Treatments, OverlaysOnTheBody,
    ::testing::Values(
        OverlayCase{"HandSpa",
                    1,
                    "Girl_HandSpa_Char_Duskfell.png",
                    {"Girl_HandSpa_Char_Mask_Duskfell.png", "Girl_HandSpa_Char_water_Duskfell.png",
                     "Girl_HandSpa_Char_Dust_Duskfell.png", "Girl_HandSpa_Char_Oil_Duskfell.png",
                     "Girl_HandSpa_Char_Soap_Duskfell.png"}},
        OverlayCase{"HairSpa",
                    4,
                    "Girl_HairSpa_char_Duskfell.png",
                    {"Girl_HairSpa_use_Water_Duskfell.png", "Girl_HairSpa_use_Sampoo_Duskfell.png",
                     "Girl_HairSpa_use_Conditionar_Duskfell.png"}},
        OverlayCase{
            "FullLegSpa",
            5,
            "Girl_FullLegSpa_Char_Duskfell.png",
            {"Girl_FullLegSpa_Char_Mask_Duskfell.png", "Girl_FullLegSpa_Char_water_Duskfell.png",
             "Girl_FullLegSpa_Char_Dust_Duskfell.png", "Girl_FullLegSpa_Char_Oil_Duskfell.png",
             "Girl_FullLegSpa_Char_Soap_Duskfell.png"}},
        OverlayCase{
            "BackSpa",
            7,
            "Girl_BackSpa_Char_Duskfell.png",
            {"Girl_BackSpa_Char_Mask_Duskfell.png", "Girl_BackSpa_Char_Water_Duskfell.png"}},
        OverlayCase{"LegSpa",
                    8,
                    "Girl_LegSpa_Char_Duskfell.png",
                    {"Girl_LegSpa_Char_Mask_Duskfell.png", "Girl_LegSpa_Char_water_Duskfell.png",
                     "Girl_LegSpa_Char_Dust_Duskfell.png", "Girl_LegSpa_Char_Oil_Duskfell.png",
                     "Girl_LegSpa_Char_Soap_Duskfell.png"}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
