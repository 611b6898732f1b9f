// What a child sees in a dress-up, drawn by the game's own renderer: the start look leaves the
// character's face and body in view (and the purse its body); every item, worn over the start
// look, covers what it dresses and touches what holds it; and the room decoration covers the
// whole screen, at the start and after every change.
//
// A region of the figure passes the start look when (1) it lies on the figure: the figure
// alone covers it; (2) the start items leave it as the bare figure shows it; and, for a
// character, (3) it shows skin in the character's own tones.
//
// Sections: drawing · the start look · fit · the room
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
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
    Rgb at(size_t i) const {
        uint32_t p = px[i];
        return {int(p >> 16 & 0xff), int(p >> 8 & 0xff), int(p & 0xff)};
    }
    Rgb at(int x, int y) const {
        return at(size_t(y) * engine::PixmanRenderer::kFrameWidth + size_t(x));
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

// The screen pixel (row-major index) of every base-picture pixel of a region.
std::vector<size_t> ScreenPixels(const engine::Sprite* base, const Region& r) {
    engine::Rect box = base->worldBoundingBox();
    engine::Size size = base->getContentSize();
    std::vector<size_t> out;
    for (float py = r.y0; py < r.y1; ++py) {
        for (float px = r.x0; px < r.x1; ++px) {
            int x = int(box.minX() + px / size.width * box.size.width);
            int y = engine::PixmanRenderer::kFrameHeight - 1 -
                    int(box.maxY() - py / size.height * box.size.height);
            if (x < 0 || y < 0 || x >= engine::PixmanRenderer::kFrameWidth ||
                y >= engine::PixmanRenderer::kFrameHeight)
                continue;
            out.push_back(size_t(y) * engine::PixmanRenderer::kFrameWidth + size_t(x));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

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

    for (const Region& r : row.regions) {
        int onFigure = 0, kept = 0, skin = 0, total = 0;
        for (size_t i : ScreenPixels(base, r)) {
            ++total;
            onFigure += onBody[i] > 250;
            kept += Near(dressed.at(i), bare.at(i), 24);
            if (row.skin) skin += IsSkin(dressed.at(i), *row.skin);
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

// [SECTION] fit

// The boy's limbs and face are shaded in gradients between his tones and his outline, so the
// steps between them are listed too.
const std::vector<Rgb> kBoyShadedSkin = {
    {0xd4, 0x9a, 0x70}, {0xe8, 0xb8, 0x90}, {0xc0, 0x88, 0x60},
    {0xa8, 0x6c, 0x4a}, {0xde, 0xa9, 0x80}, {0xdb, 0xa8, 0x80},
    {0xcd, 0x98, 0x70}, {0xdc, 0xa6, 0x7c}, {0xcf, 0x94, 0x68}};

// Which pixels of the bare figure a check is about, told by their colour on the bare figure.
enum class Part {
    Skin,       // the skin, its shading and its outline
    Underwear,  // what the bare figure wears under everything (a vest and shorts)
    Figure,     // any pixel of the figure
};

// What an item does to that part inside its region.
enum class Fit {
    Covers,  // none of it shows: the worn items cover it (a dress over the vest)
    Hangs,   // the item hangs from it: the top quarter of the item's pixels in the region's
             // columns starts inside the region and lies on the part (a bag's strap over the
             // forearm, an earring from the ear lobe)
    Clear,   // the item keeps off it (a pet beside the legs, not over them)
};

// A character's own colours, as its templates draw it bare (characters/README.md).
struct Figure {
    int level;
    std::vector<Rgb> skin;       // fill tones and the outline
    std::vector<Rgb> underwear;  // fills and outlines of the bare figure's clothes
};

// clang-format off
const Figure kFigures[] = {
    {13, {{0xf2, 0xc0, 0x9b}, {0xfb, 0xd9, 0xbd}, {0xe9, 0xb0, 0x8a}, {0xc9, 0x8a, 0x66}},
         {{0xf4, 0xf0, 0xff}, {0xb8, 0xa8, 0xd8}, {0xc4, 0xb4, 0xe8}, {0x9a, 0x88, 0xc8}}},
    {9, {{0xf2, 0xc0, 0x9b}, {0xfb, 0xd9, 0xbd}, {0xe9, 0xb0, 0x8a}, {0xc9, 0x8a, 0x66}},
        {{0xf4, 0xf0, 0xff}, {0xb8, 0xa8, 0xd8}}},
    // The boy wears a white vest and light blue shorts.
    {18, kBoyShadedSkin,
         {{0xf6, 0xf8, 0xfc}, {0xaa, 0xb8, 0xcc}, {0xdd, 0xe4, 0xee}, {0x7f, 0xb2, 0xe8},
          {0x4a, 0x7f, 0xc0}, {0x5a, 0x89, 0xce}, {0x65, 0x98, 0xd4}}},
    {17, kBoyShadedSkin, {}},
};
// clang-format on

const Figure* FigureOf(int level) {
    for (const Figure& f : kFigures)
        if (f.level == level) return &f;
    return nullptr;
}

bool InPart(Rgb c, Part part, const Figure& f) {
    auto any = [c](const std::vector<Rgb>& tones) {
        return std::any_of(tones.begin(), tones.end(), [c](Rgb t) { return Near(c, t, 14); });
    };
    switch (part) {
        case Part::Skin:
            return any(f.skin);
        case Part::Underwear:
            return any(f.underwear);
        case Part::Figure:
            return true;
    }
    return false;
}

constexpr unsigned Items(std::initializer_list<int> items) {
    unsigned bits = 0;
    for (int j : items) bits |= 1u << j;
    return bits;
}
constexpr unsigned kEveryItem = Items({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});

// Puts item j of a category on the character, as a tap on its button would; its picture.
std::string Wear(DressUpFrame* scene, int category, int j) {
    const std::string picture = scene->usePicture(category, j);
    scene->wornItem(category)->setNormalImage(picture);
    scene->wornItem(category)->setSelectedImage(picture);
    return picture;
}

// A test's name from its level, its categories and its region's words.
std::string RowName(int level, const std::string& categories, const char* region) {
    std::string name = "Level" + std::to_string(level) + "Category" + categories + "_";
    for (const char* c = region; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
    return name;
}

struct FitRow {
    int level;
    int category;
    unsigned items;  // bit j: item j of the category
    Fit fit;
    Part part;
    Region region;  // in pixels of the base picture
    int atLeast;    // Hangs: how many pixels of the part the item's top must lie on
};

// One row a check: every item it names is worn in turn over the start look and checked
// against one part of the bare figure in one region. Regions lie where the body templates put
// the parts (the landmarks at the top of each); a character's rows need its colours above.
// clang-format off
const FitRow kFits[] = {
    // The girl's dress-up (level 13): a dress hides her vest and bloomers, sleeves cover her
    // shoulders, a bag hangs from her raised wrist, a pet stands beside her legs.
    {13, 1, kEveryItem, Fit::Covers, Part::Underwear, {"vest and bloomers", 90, 250, 270, 520}, 0},
    {13, 1, Items({1, 7, 8, 10}), Fit::Covers, Part::Skin, {"right shoulder", 96, 282, 142, 326}, 0},
    {13, 1, Items({1, 7, 8, 10}), Fit::Covers, Part::Skin, {"left shoulder", 218, 282, 264, 326}, 0},
    {13, 5, kEveryItem, Fit::Hangs, Part::Skin, {"raised wrist", 20, 290, 110, 410}, 30},
    {13, 6, kEveryItem, Fit::Clear, Part::Figure, {"legs and feet", 118, 470, 242, 700}, 0},
    // The make-up (level 9): a top hides her vest; an earring hangs from each ear lobe.
    {9, 8, kEveryItem, Fit::Covers, Part::Underwear, {"vest", 100, 520, 460, 760}, 0},
    {9, 7, kEveryItem, Fit::Hangs, Part::Skin, {"right ear lobe", 120, 350, 148, 373}, 6},
    {9, 7, kEveryItem, Fit::Hangs, Part::Skin, {"left ear lobe", 412, 350, 440, 373}, 6},
    // The boy's dress-up (level 18): every shirt hides his vest, long sleeves and jackets
    // cover his arms to the wrist, long trousers his legs to the ankle, every pair of
    // trousers his shorts, shoes his feet (the sandals, 3 and 9, leave his toes bare);
    // glasses and masks frame his eyes, never crossing them, and sunglasses cover them.
    {18, 1, kEveryItem, Fit::Covers, Part::Underwear, {"vest", 108, 206, 232, 366}, 0},
    {18, 1, Items({3, 6, 9}), Fit::Covers, Part::Skin, {"right arm to the wrist", 55, 222, 135, 366}, 0},
    {18, 1, Items({3, 6, 9}), Fit::Covers, Part::Skin, {"left arm to the wrist", 205, 222, 285, 366}, 0},
    {18, 3, Items({1, 3, 6, 7}), Fit::Covers, Part::Skin, {"right arm to the wrist", 55, 222, 135, 366}, 0},
    {18, 3, Items({1, 3, 6, 7}), Fit::Covers, Part::Skin, {"left arm to the wrist", 205, 222, 285, 366}, 0},
    {18, 2, Items({1, 3, 4, 6, 8}), Fit::Covers, Part::Skin, {"legs to the ankle", 100, 404, 240, 620}, 0},
    {18, 2, kEveryItem, Fit::Covers, Part::Underwear, {"his shorts", 100, 316, 240, 422}, 0},
    {18, 4, Items({1, 2, 4, 5, 6, 7, 8, 10}), Fit::Covers, Part::Skin, {"feet", 100, 622, 240, 700}, 0},
    {18, 5, Items({1, 2, 4, 7, 9}), Fit::Clear, Part::Figure, {"right eye framed", 140, 109, 154, 125}, 0},
    {18, 5, Items({1, 2, 4, 7, 9}), Fit::Clear, Part::Figure, {"left eye framed", 186, 109, 200, 125}, 0},
    {18, 5, Items({3, 8}), Fit::Covers, Part::Figure, {"right eye shaded", 140, 109, 154, 125}, 0},
    {18, 5, Items({3, 8}), Fit::Covers, Part::Figure, {"left eye shaded", 186, 109, 200, 125}, 0},
    // The boy's face dress-up (level 17): glasses frame his eyes or, tinted, cover them; every
    // hairstyle but the mohawk (its sides shaved) covers the crown of his head.
    {17, 1, Items({1, 2, 4, 5, 6, 8}), Fit::Clear, Part::Figure, {"right eye framed", 168, 305, 199, 342}, 0},
    {17, 1, Items({1, 2, 4, 5, 6, 8}), Fit::Clear, Part::Figure, {"left eye framed", 261, 305, 292, 342}, 0},
    {17, 1, Items({3, 7, 9}), Fit::Covers, Part::Figure, {"right eye shaded", 168, 305, 199, 342}, 0},
    {17, 1, Items({3, 7, 9}), Fit::Covers, Part::Figure, {"left eye shaded", 261, 305, 292, 342}, 0},
    {17, 3, Items({1, 2, 4, 5, 6, 7, 8, 9, 10}), Fit::Covers, Part::Skin, {"crown", 172, 184, 288, 210}, 0},
};
// clang-format on
void PrintTo(const FitRow& row, std::ostream* os) {
    *os << "level " << row.level << " category " << row.category << ", " << row.region.what;
}
std::string FitName(const ::testing::TestParamInfo<FitRow>& info) {
    return RowName(info.param.level, std::to_string(info.param.category), info.param.region.what);
}

class ItemFit : public ::testing::TestWithParam<FitRow> {};

TEST_P(ItemFit, OverTheStartLook) {
    const FitRow& row = GetParam();
    const Figure* figure = FigureOf(row.level);
    ASSERT_NE(figure, nullptr) << "no colours for the figure of level " << row.level;
    GameHarness g;
    auto* scene = Open<DressUpFrame>(g, row.level);
    ASSERT_NE(scene, nullptr);
    engine::Sprite* base = scene->basePicture();
    ASSERT_NE(base, nullptr);
    const int categories = scene->table().categories;
    std::vector<engine::Node*> worn;
    for (int m = 1; m <= categories; ++m) worn.push_back(scene->wornMenu(m));

    // The part's pixels, told on the bare figure.
    for (engine::Node* n : worn) n->setVisible(false);
    Shot bare(g);
    for (engine::Node* n : worn) n->setVisible(true);
    std::vector<uint8_t> onBody = Coverage({base});
    const std::vector<size_t> region = ScreenPixels(base, row.region);
    std::vector<size_t> part;
    for (size_t i : region)
        if (onBody[i] > 250 && InPart(bare.at(i), row.part, *figure)) part.push_back(i);
    ASSERT_FALSE(part.empty()) << row.region.what << " shows nothing of that part bare";
    // The region's screen rows and columns, for where an item hangs from.
    constexpr size_t kW = engine::PixmanRenderer::kFrameWidth;
    size_t left = kW, right = 0, top = SIZE_MAX, bottom = 0;
    for (size_t i : region) {
        left = std::min(left, i % kW), right = std::max(right, i % kW);
        top = std::min(top, i / kW), bottom = std::max(bottom, i / kW);
    }

    for (int j = 1; j <= scene->table().items; ++j) {
        if (!(row.items >> j & 1u)) continue;
        const std::string picture = Wear(scene, row.category, j);
        SCOPED_TRACE(picture + " over the start look, " + row.region.what);
        std::vector<uint8_t> item = Coverage({scene->wornMenu(row.category)});
        std::vector<uint8_t> all = Coverage(worn);
        int shows = 0, on = 0;
        for (size_t i : part) {
            shows += all[i] < 128;
            on += item[i] > 128;
        }
        switch (row.fit) {
            case Fit::Covers:
                EXPECT_EQ(shows, 0) << "pixels of it show (of " << part.size() << ")";
                break;
            case Fit::Hangs: {
                // The item's own rows in the region's columns, top first.
                size_t inkTop = SIZE_MAX, inkBottom = 0;
                for (size_t y = 0; y < size_t(engine::PixmanRenderer::kFrameHeight); ++y)
                    for (size_t x = left; x <= right; ++x)
                        if (item[y * kW + x] > 128)
                            inkTop = std::min(inkTop, y), inkBottom = std::max(inkBottom, y);
                ASSERT_NE(inkTop, SIZE_MAX) << "the item shows nothing there";
                EXPECT_GE(inkTop, top) << "it starts above the region";
                EXPECT_LE(inkTop, bottom) << "it starts below the region";
                const size_t band = inkTop + std::max<size_t>(3, (inkBottom - inkTop) / 4);
                int hung = 0;
                for (size_t i : part) hung += item[i] > 128 && i / kW <= band;
                EXPECT_GE(hung, row.atLeast) << "its top does not lie on it";
                break;
            }
            case Fit::Clear:
                EXPECT_EQ(on, 0) << "the item lies over it";
                break;
        }
    }
    Wear(scene, row.category, scene->table().startItem);
}

INSTANTIATE_TEST_SUITE_P(DressUps, ItemFit, ::testing::ValuesIn(kFits), FitName);

// An item worn over another hides it where it dresses the same part: every pair of the two
// categories' items is worn over the start look, and wherever the lower item shows in the
// region, the upper one covers it.
struct LayerRow {
    int level;
    int upper;  // the category drawn on top, and its items (bit j)
    unsigned upperItems;
    int lower;
    unsigned lowerItems;
    Region region;  // in pixels of the base picture
};

// clang-format off
const LayerRow kLayers[] = {
    // The boy's jackets and hoodies with sleeves hide every shirt's sleeves and cuffs.
    {18, 3, Items({1, 3, 6, 7}), 1, kEveryItem, {"right arm", 40, 200, 135, 392}},
    {18, 3, Items({1, 3, 6, 7}), 1, kEveryItem, {"left arm", 205, 200, 300, 392}},
};
// clang-format on
void PrintTo(const LayerRow& row, std::ostream* os) {
    *os << "level " << row.level << " category " << row.upper << " over " << row.lower << ", "
        << row.region.what;
}
std::string LayerName(const ::testing::TestParamInfo<LayerRow>& info) {
    return RowName(info.param.level,
                   std::to_string(info.param.upper) + "Over" + std::to_string(info.param.lower),
                   info.param.region.what);
}

class ItemLayers : public ::testing::TestWithParam<LayerRow> {};

TEST_P(ItemLayers, TheUpperItemHidesTheLower) {
    const LayerRow& row = GetParam();
    GameHarness g;
    auto* scene = Open<DressUpFrame>(g, row.level);
    ASSERT_NE(scene, nullptr);
    const std::vector<size_t> region = ScreenPixels(scene->basePicture(), row.region);
    for (int lower = 1; lower <= scene->table().items; ++lower) {
        if (!(row.lowerItems >> lower & 1u)) continue;
        const std::string under = Wear(scene, row.lower, lower);
        std::vector<uint8_t> beneath = Coverage({scene->wornMenu(row.lower)});
        for (int upper = 1; upper <= scene->table().items; ++upper) {
            if (!(row.upperItems >> upper & 1u)) continue;
            const std::string over = Wear(scene, row.upper, upper);
            std::vector<uint8_t> top = Coverage({scene->wornMenu(row.upper)});
            int shows = 0;
            for (size_t i : region) shows += beneath[i] > 128 && top[i] < 128;
            EXPECT_EQ(shows, 0) << under << " shows beside " << over << ", " << row.region.what;
        }
    }
    Wear(scene, row.lower, scene->table().startItem);
    Wear(scene, row.upper, scene->table().startItem);
}

INSTANTIATE_TEST_SUITE_P(DressUps, ItemLayers, ::testing::ValuesIn(kLayers), LayerName);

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
