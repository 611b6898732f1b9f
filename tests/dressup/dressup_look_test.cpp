// What a child sees when a dress-up opens, drawn by the game's own renderer: the start look
// leaves the character's face and body in view (and the purse its body), and the room
// decoration covers the whole screen, at the start and after every change.
//
// A region of the figure passes when (1) it lies on the figure: the figure alone covers it;
// (2) the start items leave it as the bare figure shows it; and, for a character, (3) it
// shows skin in the character's own tones.
//
// Sections: drawing · the start look · the room
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render_pixman.h"
#include "game/harness.h"
#include "scenes/Levels.h"
#include "scenes/dressup/DressUpFrame.h"
#include "scenes/dressup/Room_Decoration.h"

namespace {

// [SECTION] drawing

struct Rgb {
    int r, g, b;
};

// The running scene as the screen shows it, one pixel a design point, rows top first.
struct Shot {
    std::vector<uint32_t> px;
    explicit Shot(GameHarness& g) {
        engine::PixmanRenderer r;
        r.renderScene(g.scene());
        px.assign(r.pixels(), r.pixels() + size_t(r.width()) * size_t(r.height()));
    }
    Rgb at(int x, int y) const {
        uint32_t p = px[size_t(y) * engine::PixmanRenderer::kFrameWidth + size_t(x)];
        return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }
};

// Straight into a level, at rest once it has shown for a second.
template <class Activity>
Activity* Open(GameHarness& g, int level) {
    g.director().replaceScene(CreateLevelScene(level));
    g.frames(2);
    g.wait(1);
    return g.layer<Activity>();
}

// How much of each pixel `nodes` alone cover (0..255), drawn where the scene shows them.
std::vector<uint8_t> Coverage(const std::vector<engine::Node*>& nodes) {
    engine::PixmanRenderer r;
    r.clear({0, 0, 0, 0});
    for (engine::Node* n : nodes) r.visit(n, n->getParent()->nodeToWorldTransform());
    std::vector<uint8_t> alpha;
    for (size_t i = 0; i < size_t(r.width()) * size_t(r.height()); ++i)
        alpha.push_back(uint8_t(r.pixels()[i] >> 24));
    return alpha;
}

bool Near(Rgb a, Rgb b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// The characters' skin tones (characters/README.md): base, light, shade.
const std::vector<Rgb> kGirlSkin = {{0xf2, 0xc0, 0x9b}, {0xfb, 0xd9, 0xbd}, {0xe9, 0xb0, 0x8a}};
const std::vector<Rgb> kBoySkin = {{0xd4, 0x9a, 0x70}, {0xe8, 0xb8, 0x90}, {0xc0, 0x88, 0x60}};

bool IsSkin(Rgb c, const std::vector<Rgb>& tones) {
    return std::any_of(tones.begin(), tones.end(), [c](Rgb t) { return Near(c, t, 26); });
}

// [SECTION] the start look

// A part of the figure, in pixels of the base picture (origin top left).
struct Region {
    const char* what;
    float x0, y0, x1, y1;
};

struct LookRow {
    int level;
    const char* name;
    const std::vector<Rgb>* skin;  // null: the figure is not a character
    unsigned figureCategories;     // worn categories that are part of the figure (bit m)
    std::vector<Region> regions;
};

// Regions lie where the character templates put the parts: the head's box in each base
// picture (characters/README.md) and the legs of the body templates.
// clang-format off
const LookRow kLooks[] = {
    {13, "girl dress-up", &kGirlSkin, 0,
     {{"lower face", 156, 186, 204, 226}, {"lower leg", 150, 580, 170, 636}}},
    {18, "boy dress-up", &kBoySkin, 0,
     {{"lower face", 145, 144, 195, 186}, {"neck", 160, 196, 180, 222},
      {"lower leg", 134, 540, 156, 595}}},
    {17, "boy face dress-up", &kBoySkin, 0,
     {{"lower face", 150, 355, 310, 464}, {"neck", 205, 480, 255, 512}}},
    {9, "make-up", &kGirlSkin, 0,
     {{"nose", 262, 325, 298, 361}, {"chin", 242, 421, 317, 460}, {"neck", 252, 472, 308, 500}}},
    // The purse's body is its category 1; the decorations and the clasp lie on it.
    {12, "purse", nullptr, 1u << 1, {{"front", 60, 130, 300, 280}}},
};
// clang-format on
void PrintTo(const LookRow& row, std::ostream* os) {
    *os << row.name;
}
std::string LookName(const ::testing::TestParamInfo<LookRow>& info) {
    return "Level" + std::to_string(info.param.level);
}

class StartLook : public ::testing::TestWithParam<LookRow> {};

TEST_P(StartLook, LeavesTheFigureInView) {
    const LookRow& row = GetParam();
    GameHarness g;
    auto* scene = Open<DressUpFrame>(g, row.level);
    ASSERT_NE(scene, nullptr);
    engine::Sprite* base = scene->basePicture();
    ASSERT_NE(base, nullptr);

    Shot dressed(g);
    const int categories = scene->table().categories;
    for (int m = 1; m <= categories; ++m)
        if (!(row.figureCategories >> m & 1u)) scene->wornItem(m)->setVisible(false);
    Shot bare(g);
    std::vector<engine::Node*> figure = {base};
    for (int m = 1; m <= categories; ++m)
        if (row.figureCategories >> m & 1u) figure.push_back(scene->wornMenu(m));
    std::vector<uint8_t> onBody = Coverage(figure);

    engine::Rect box = base->worldBoundingBox();
    engine::Size size = base->getContentSize();
    for (const Region& r : row.regions) {
        int onFigure = 0, kept = 0, skin = 0, total = 0;
        for (float py = r.y0; py < r.y1; ++py) {
            for (float px = r.x0; px < r.x1; ++px) {
                int x = int(box.minX() + px / size.width * box.size.width);
                int y = engine::PixmanRenderer::kFrameHeight - 1 -
                        int(box.maxY() - py / size.height * box.size.height);
                ++total;
                onFigure +=
                    onBody[size_t(y) * engine::PixmanRenderer::kFrameWidth + size_t(x)] > 250;
                kept += Near(dressed.at(x, y), bare.at(x, y), 24);
                if (row.skin) skin += IsSkin(dressed.at(x, y), *row.skin);
            }
        }
        SCOPED_TRACE(std::string(row.name) + ", " + r.what);
        EXPECT_GE(onFigure, total * 9 / 10) << "the region is not on the figure";
        EXPECT_GE(kept, total * 9 / 10) << "the start look covers it";
        if (row.skin) {
            EXPECT_GE(skin, total * 6 / 10) << "too little skin shows";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DressUps, StartLook, ::testing::ValuesIn(kLooks), LookName);

// [SECTION] the room

// No corner or edge of the screen is left to the black the renderer clears to.
int BlackAtTheEdges(const Shot& s) {
    constexpr int W = engine::PixmanRenderer::kFrameWidth, H = engine::PixmanRenderer::kFrameHeight;
    constexpr int kBorder = 12;
    int black = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (x < kBorder || y < kBorder || x >= W - kBorder || y >= H - kBorder)
                black += Near(s.at(x, y), {0, 0, 0}, 0);
    return black;
}

TEST(RoomLook, EveryPictureTheRoomShowsCoversTheScreen) {
    GameHarness g;
    auto* room = Open<Room_Decoration>(g, 15);
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(BlackAtTheEdges(Shot(g)), 0) << "the bare room";
    // Each tap shows the next picture of the one counter: nine taps on the wall show all of
    // its pictures, nine more on the floor all of the floor's.
    for (int category : {1, 2}) {
        for (int k = 1; k <= Room_Decoration::kLastPicture; ++k) {
            g.tap(GameHarness::centre(room->categoryButton(category)));
            g.wait(0.3);
            EXPECT_EQ(BlackAtTheEdges(Shot(g)), 0)
                << "category " << category << " picture " << room->pictureCounter();
        }
    }
}

}  // namespace
