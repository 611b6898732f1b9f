// Nothing tappable overlaps: on every screen at rest, no two things a child can tap lie on
// each other or closer than 8 design points, so a finger never lands on the wrong one. The
// manifest's picture sizes are the hit tests; this walks the node trees the game builds from
// them.
//
// What counts as tappable, from the code that answers touches:
//   - image menu items, visible and enabled in an enabled menu (the menus take the touch);
//   - UI buttons, visible, enabled and touch-enabled, only the part inside their list;
//   - what a screen's own touch handler tests by box: the main screen's play button, the
//     treatments' tools, the nails of the nail decoration, the jigsaw's loose pieces.
// Not tappable: menu items whose callback does nothing (the worn items of the decoration
// activities) and full-window covers (the language backdrop, the loading cover, the
// completion dimmer), which exist to take taps away from what lies under them: whatever a
// cover lies over is out of reach and not checked. A folded settings panel keeps buttons 2..5
// stacked under its settings button, which answers every tap there; only that one counts.
//
// Sections: collecting · checking · screens · lists show whole buttons
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ActivityFrame.h"
#include "engine/list_view.h"
#include "engine/menu.h"
#include "engine/texture.h"
#include "engine/ui_button.h"
#include "game/harness.h"
#include "scenes/Levels.h"
#include "scenes/dressup/DressUpFrame.h"
#include "scenes/dressup/Girl_HandNail_Decoration.h"
#include "scenes/dressup/Room_Decoration.h"
#include "scenes/dressup/Shoes_Decoration.h"
#include "scenes/menus/LevelScreen.h"
#include "scenes/menus/Mainscreen.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/puzzle/Puzzle_View.h"
#include "scenes/spa/SpaFrame.h"

namespace {

constexpr float kMinGap = 8;
const engine::Rect kWindow{0, 0, 1024, 768};

// [SECTION] collecting

struct Tappable {
    std::string what;  // picture and tag, for the message
    engine::Rect box;  // world, clipped to the window (and to its list)
    int priority;      // drawing order of the node whose listener answers: higher first
    enum Kind { Answers, Inert, Cover } kind;
};

// Drawing order, as the event dispatcher computes it: negative z children, the node, the
// rest. Touch listeners are asked from the highest number down.
void DrawOrder(engine::Node* n, std::unordered_map<const engine::Node*, int>& order, int& next) {
    auto children = n->sortedChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        DrawOrder(children[i], order, next);
    order[n] = next++;
    for (; i < children.size(); ++i) DrawOrder(children[i], order, next);
}

bool Clip(engine::Rect& r, const engine::Rect& to) {
    float x0 = std::max(r.minX(), to.minX()), y0 = std::max(r.minY(), to.minY());
    float x1 = std::min(r.maxX(), to.maxX()), y1 = std::min(r.maxY(), to.maxY());
    if (x1 <= x0 || y1 <= y0) return false;
    r = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

bool Covers(const engine::Rect& outer, const engine::Rect& inner) {
    return outer.minX() <= inner.minX() && outer.minY() <= inner.minY() &&
           outer.maxX() >= inner.maxX() && outer.maxY() >= inner.maxY();
}

std::string Describe(const engine::Node* n) {
    std::string s = n->picture().value_or(n->kind());
    if (n->getTag() >= 0) s += " tag " + std::to_string(n->getTag());
    return s;
}

class Collector {
public:
    explicit Collector(GameHarness& g) : game_(g) {
        int next = 0;
        DrawOrder(g.scene(), order_, next);
    }
    // Menu items that do nothing when tapped (worn items).
    void inert(const engine::Node* n) {
        if (n) inert_.insert(n);
    }
    // A sprite hit-tested by the touch handler of `owner` (a layer); some handlers test
    // sprites that are not on show yet.
    void byHandler(const engine::Node* sprite, const engine::Node* owner, bool evenHidden = false) {
        if (sprite && owner && (evenHidden || GameHarness::effectivelyVisible(sprite)))
            add(Describe(sprite), sprite->worldBoundingBox(), owner, Tappable::Answers, nullptr);
    }
    // A settings panel: folded, only its settings button answers.
    void panel(const SettingsPanelBase* p) {
        if (!p || p->isOpen()) return;
        for (int tag = 2; tag <= 5; ++tag) folded_.insert(p->button(tag));
    }

    std::vector<Tappable> collect() {
        for (engine::Node* n : game_.nodes()) {
            if (!GameHarness::effectivelyVisible(n) || folded_.count(n)) continue;
            if (auto* item = dynamic_cast<engine::MenuItem*>(n)) {
                auto* menu = dynamic_cast<engine::Menu*>(item->getParent());
                if (!menu || !menu->isEnabled() || !item->isEnabled()) continue;
                engine::Rect box = item->worldBoundingBox();
                Tappable::Kind kind = Covers(box, kWindow) ? Tappable::Cover
                                      : inert_.count(item) ? Tappable::Inert
                                                           : Tappable::Answers;
                add(Describe(item), box, menu, kind, nullptr);
            } else if (auto* button = dynamic_cast<engine::ui::Button*>(n)) {
                if (!button->isEnabled() || !button->isTouchEnabled()) continue;
                const engine::ui::TouchInterceptor* list = nullptr;
                for (engine::Node* p = button->getParent(); p && !list; p = p->getParent())
                    list = dynamic_cast<const engine::ui::TouchInterceptor*>(p);
                add(Describe(button), button->worldBoundingBox(), button, Tappable::Answers, list);
            }
        }
        // Whatever lies wholly under a cover with a higher priority is out of reach.
        std::vector<Tappable> out;
        for (const Tappable& t : found_) {
            bool hidden = false;
            for (const Tappable& c : found_)
                if (c.kind == Tappable::Cover && c.priority > t.priority && &c != &t) hidden = true;
            if (!hidden) out.push_back(t);
        }
        return out;
    }

private:
    void add(std::string what, engine::Rect box, const engine::Node* listener, Tappable::Kind kind,
             const engine::ui::TouchInterceptor* list) {
        if (list && !Clip(box, list->touchableWorldRect())) return;
        if (!Clip(box, kWindow)) return;
        auto it = order_.find(listener);
        found_.push_back({std::move(what), box, it == order_.end() ? -1 : it->second, kind});
    }

    GameHarness& game_;
    std::unordered_map<const engine::Node*, int> order_;
    std::set<const engine::Node*> inert_, folded_;
    std::vector<Tappable> found_;
};

// [SECTION] checking

std::string Box(const engine::Rect& r) {
    char s[96];
    std::snprintf(s, sizeof s, "[%.1f, %.1f .. %.1f, %.1f]", r.minX(), r.minY(), r.maxX(),
                  r.maxY());
    return s;
}

// Where the places the game fixes (the settings panels' spots and their 120-point unfolding
// steps, the activities' own buttons, tools and nails) put an unfolded panel's button on
// something else, whatever the pictures' sizes. Each pair is named exactly, so nothing new
// hides behind them.
struct KnownOverlap {
    const char* screen;
    const char* a;
    const char* b;
};
constexpr KnownOverlap kKnownOverlaps[] = {
    // Unfolding downwards from (200, 700) or (190, 700), the panel's more-games button lands
    // on the activity's own at (185, 250): both ask the host for its page of more games.
    {"Girl_MakeUp unfolded", "More_Duskfell.png", "More_Duskfell.png tag 5"},
    {"Girl_DressUp unfolded", "More_Duskfell.png", "More_Duskfell.png tag 5"},
    {"Boy_Face_DressUp unfolded", "More_Duskfell.png", "More_Duskfell.png tag 5"},
    {"Boy_DressUp unfolded", "More_Duskfell.png", "More_Duskfell.png tag 5"},
    // The hair spa's first tool rests at (106, 236), in the column the panel unfolds down.
    {"Girl_HairSpa unfolded", "Girl_HairSpa_view_panel_tool_1_Duskfell.png",
     "Share-Button_Duskfell.png tag 4"},
    {"Girl_HairSpa unfolded", "Girl_HairSpa_view_panel_tool_1_Duskfell.png",
     "More_Duskfell.png tag 5"},
    // The nail decoration's panel unfolds to the right along y 700, over the finger tips.
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Default_Nail_2_Duskfell.png",
     "Menu-Button_Duskfell.png tag 2"},
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Default_Nail_3_Duskfell.png",
     "Sound-On_Duskfell.png tag 3"},
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Default_Nail_4_Duskfell.png",
     "Sound-On_Duskfell.png tag 3"},
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Default_Nail_4_Duskfell.png",
     "Share-Button_Duskfell.png tag 4"},
    // The stickers lie on those nails, so with the sticker category open they meet the same
    // buttons.
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Use_Item_3_2_1_Duskfell.png",
     "Menu-Button_Duskfell.png tag 2"},
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Use_Item_3_3_1_Duskfell.png",
     "Sound-On_Duskfell.png tag 3"},
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Use_Item_3_4_1_Duskfell.png",
     "Sound-On_Duskfell.png tag 3"},
    {"Girl_HandNail_Decoration unfolded", "Girl_HandNail_Decoration_Use_Item_3_4_1_Duskfell.png",
     "Share-Button_Duskfell.png tag 4"},
};

bool FixedOverlap(const std::string& screen, const std::string& a, const std::string& b) {
    for (const KnownOverlap& k : kKnownOverlaps)
        if (screen == k.screen && ((a == k.a && b == k.b) || (a == k.b && b == k.a))) return true;
    return false;
}

// The gap between two boxes in the frame's pixels, as a finger meets them: negative when they
// overlap, the larger of the two axis gaps, in design points along the frame's less stretched
// way (at 1024 by 768, plain design points).
float Gap(const engine::Rect& a, const engine::Rect& b, const engine::FrameLayout& frame) {
    engine::AffineTransform t = frame.designToPixels();
    engine::Rect pa = t.applyRect(a), pb = t.applyRect(b);
    float gx = std::max(pa.minX() - pb.maxX(), pb.minX() - pa.maxX());
    float gy = std::max(pa.minY() - pb.maxY(), pb.minY() - pa.maxY());
    return std::max(gx, gy) / float(std::min(frame.sx, frame.sy));
}

void ExpectApart(const std::vector<Tappable>& all, const std::string& screen,
                 const engine::FrameLayout& frame) {
    for (size_t i = 0; i < all.size(); ++i) {
        const Tappable& a = all[i];
        for (size_t j = i + 1; j < all.size(); ++j) {
            const Tappable& b = all[j];
            // Covers keep only what lies above them; an inert item matters only where it lies
            // above something that answers, and would swallow its taps.
            if (a.kind == Tappable::Cover || b.kind == Tappable::Cover) continue;
            if (a.kind == Tappable::Inert && (b.kind == Tappable::Inert || a.priority < b.priority))
                continue;
            if (b.kind == Tappable::Inert && b.priority < a.priority) continue;
            if (FixedOverlap(screen, a.what, b.what)) continue;
            float gap = Gap(a.box, b.box, frame);
            EXPECT_GE(gap, kMinGap)
                << screen << ": " << a.what << " " << Box(a.box) << " and " << b.what << " "
                << Box(b.box) << " are " << gap << " points apart";
        }
    }
}

// [SECTION] screens

// What the screen's code knows that the tree does not say: which menu items are inert, what
// its own touch handler tests, which settings panels are folded.
void Learn(Collector& c, GameHarness& g) {
    engine::Node* layer = g.scene()->getChildren().front();
    for (engine::Node* n : g.nodes())
        if (auto* p = dynamic_cast<SettingsPanelBase*>(n)) c.panel(p);
    if (auto* m = dynamic_cast<Mainscreen*>(layer)) c.byHandler(m->playButton(), m);
    if (auto* f = dynamic_cast<DressUpFrame*>(layer))
        for (int k = 1; k <= f->table().categories; ++k) c.inert(f->wornItem(k));
    if (auto* r = dynamic_cast<Room_Decoration*>(layer))
        for (int k = 1; k <= Room_Decoration::kCategories; ++k) c.inert(r->wornItem(k));
    if (auto* s = dynamic_cast<SpaScene*>(layer))
        for (int k = 1; s->tool(k); ++k) c.byHandler(s->tool(k), layer);
    if (auto* n = dynamic_cast<Girl_HandNail_Decoration*>(layer)) {
        // The sticker category taps the stickers' places, shown or not; the others the nails.
        bool stickers = Girl_HandNail_Decoration_MainTool_clicked == 3;
        for (int k = 1; k <= Girl_HandNail_Decoration::kNails; ++k)
            c.byHandler(stickers ? n->decalPicture(k) : n->nailPicture(k), layer, stickers);
    }
    if (auto* p = dynamic_cast<Puzzle_View*>(layer))
        for (int i = 0; i < p->pieceCount(); ++i)
            if (p->waiting(i)) c.byHandler(p->loosePiece(i), layer);
}

// Checks the screen now and, while `seconds` pass, every tenth of a second (pulses and idle
// animations change the boxes).
void Check(GameHarness& g, const std::string& screen, double seconds = 0) {
    for (double t = 0;; t += 0.1) {
        Collector c(g);
        Learn(c, g);
        ExpectApart(c.collect(), screen, g.director().getView()->frameLayout());
        if (t >= seconds || ::testing::Test::HasFailure()) break;
        g.wait(0.1);
    }
}

void Unfold(GameHarness& g) {
    for (engine::Node* n : g.nodes())
        if (auto* p = dynamic_cast<SettingsPanelBase*>(n); p && !p->isOpen())
            g.tap(GameHarness::centre(p->button(1)));
    g.wait(1.5);
}

TEST(NothingTappableOverlaps, MainScreenAndLanguagePopup) {
    GameHarness g;
    g.wait(2);  // the main screen's panel unfolds as it opens
    Check(g, "main screen", 6);
    g.tap(950, 240);
    g.wait(2.2);
    Check(g, "language popup", 2);
}

TEST(NothingTappableOverlaps, LevelScreenAndLoading) {
    GameHarness h;
    h.tap(512, 240);
    h.wait(1);
    ASSERT_EQ(h.sceneClass(), "LevelScreen");
    Check(h, "level screen");
    for (int i = 0; i < 8; ++i) {
        h.drag({900, 400}, {100, 400}, 20);
        h.wait(2);
    }
    Check(h, "level screen scrolled to its end");
    ASSERT_LT(GameHarness::centre(h.layer<LevelScreen>()->levelButton(kLevelCount)).x, 1024);
    h.tap(GameHarness::centre(h.layer<LevelScreen>()->levelButton(kLevelCount)));
    h.wait(1.5);
    Check(h, "entry loading screen");
}

TEST(NothingTappableOverlaps, EveryActivityAtRestFoldedAndUnfolded) {
    for (const LevelEntry& level : Levels()) {
        SCOPED_TRACE(level.className);
        GameHarness g;
        g.director().replaceScene(CreateLevelScene(level.level));
        g.wait(4);
        Check(g, level.className);
        auto* activity = g.layer<ActivityScene>();
        // The later tool sets rest in the same slots with tools of their own sizes.
        if (auto* spa = dynamic_cast<SpaScene*>(activity)) {
            for (int set = 2; set <= 3; ++set) {
                spa->Tool_entry_Effect(set);
                g.wait(3);
                Check(g, std::string(level.className) + " tool set " + std::to_string(set));
            }
        }
        // Every category brings its own item column.
        if (auto* f = dynamic_cast<DressUpFrame*>(activity)) {
            for (int k = 1; k <= f->table().categories; ++k) {
                g.tap(GameHarness::centre(f->categoryButton(k)));
                g.wait(1);
                Check(g, std::string(level.className) + " with category " + std::to_string(k));
            }
        }
        Unfold(g);
        Check(g, std::string(level.className) + " unfolded");
    }
}

// A phone's frame stretched both ways: the pictures come from the pack's denser set, with the
// same sizes in points, and a stretched frame must not bring two buttons together.
TEST(NothingTappableOverlaps, EveryScreenOnAStretchedPhoneFrame) {
    auto phone = [](GameHarness& g) {
        g.director().getView()->setFrameSize({2400, 1080});
        ASSERT_EQ(engine::TextureCache::instance().frameDensity(), 2);
    };
    SCOPED_TRACE("a 2400x1080 frame, exact fit");
    {
        GameHarness g;
        phone(g);
        g.wait(2);
        Check(g, "main screen", 2);
        g.tap(512, 240);
        g.wait(1);
        Check(g, "level screen");
    }
    for (const LevelEntry& level : Levels()) {
        SCOPED_TRACE(level.className);
        GameHarness g;
        phone(g);
        g.director().replaceScene(CreateLevelScene(level.level));
        g.wait(4);
        Check(g, level.className);
        Unfold(g);
        Check(g, std::string(level.className) + " unfolded");
    }
}

// [SECTION] lists show whole buttons
//
// At rest a list's buttons lie wholly inside its window or wholly outside it. Only where the
// list holds more than it shows may a button be cut by an edge, and only by an edge that says
// so: an arrow showing past it, or the list's own scroll bar. And a list that scrolls by more
// than half a button says so. "Whole" is the button's drawn picture, not its box: a card may
// be drawn smaller than its box to show whole in a list that runs a few points long.

// The opaque part of a picture (alpha above a quarter), in its pixels with rows from the top;
// empty when it has none.
engine::Rect OpaquePart(const std::string& picture) {
    static std::unordered_map<std::string, engine::Rect> known;
    if (auto it = known.find(picture); it != known.end()) return it->second;
    auto texture = engine::TextureCache::instance().get(picture);
    const std::vector<uint32_t>& px = texture->pixels();
    int w = texture->width(), h = texture->height(), x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((px[size_t(y) * size_t(w) + size_t(x)] >> 24) > 64)
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x),
                y1 = std::max(y1, y);
    engine::Rect r =
        x1 < 0 ? engine::Rect{}
               : engine::Rect{float(x0), float(y0), float(x1 + 1 - x0), float(y1 + 1 - y0)};
    return known[picture] = r;
}

// Where a button's drawn picture lies in the world.
engine::Rect DrawnBox(const engine::Node* button) {
    engine::Rect part = OpaquePart(button->picture().value_or(""));
    float h = button->getContentSize().height;
    engine::Vec2 a = button->convertToWorldSpace({part.minX(), h - part.maxY()});
    engine::Vec2 b = button->convertToWorldSpace({part.maxX(), h - part.minY()});
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

void ExpectWholeButtons(GameHarness& g, const std::string& screen) {
    for (engine::Node* n : g.nodes()) {
        auto* list = dynamic_cast<engine::ui::ListView*>(n);
        if (!list || !GameHarness::effectivelyVisible(list) || list->getItems().empty()) continue;
        engine::Rect view = list->clipWorldRect();
        if (!view.intersectsRect(kWindow) || view.maxX() <= 0 || view.minX() >= 1024) continue;
        const engine::ui::ScrollCues* cues = nullptr;
        for (engine::Node* m : g.nodes())
            if (auto* c = dynamic_cast<engine::ui::ScrollCues*>(m); c && c->list() == list)
                cues = c;
        bool bar = list->isScrollBarEnabled();
        auto says = [&](int end) {
            return bar || (cues && GameHarness::effectivelyVisible(cues->cue(end)));
        };
        bool row = list->getDirection() == engine::ui::ListView::Direction::Horizontal;
        std::string where = screen + ", the list at " + Box(view);
        for (const engine::Node* item : list->getItems()) {
            engine::Rect drawn = DrawnBox(item);
            float lo = row ? drawn.minX() : drawn.minY(), hi = row ? drawn.maxX() : drawn.maxY();
            float start = row ? view.minX() : view.maxY(), end = row ? view.maxX() : view.minY();
            // A column starts at its top: "past the start" is above it.
            bool pastStart = row ? lo < start - 0.5f : hi > start + 0.5f;
            bool pastEnd = row ? hi > end + 0.5f : lo < end - 0.5f;
            bool inView = row ? hi > start && lo < end : lo < start && hi > end;
            if (!inView) continue;
            EXPECT_TRUE(!pastStart || says(0))
                << where << ": " << Describe(item) << " " << Box(drawn)
                << " is cut by the list's start, which shows no arrow";
            EXPECT_TRUE(!pastEnd || says(1)) << where << ": " << Describe(item) << " " << Box(drawn)
                                             << " is cut by the list's end, which shows no arrow";
        }
        auto half = [&](const engine::Node* item) {
            engine::Size s = item->getBoundingBox().size;
            return (row ? s.width : s.height) / 2;
        };
        EXPECT_TRUE(list->overflowAtStart() < half(list->getItems().front()) || says(0))
            << where << " scrolls back by " << list->overflowAtStart() << " without an arrow";
        EXPECT_TRUE(list->overflowAtEnd() < half(list->getItems().back()) || says(1))
            << where << " scrolls on by " << list->overflowAtEnd() << " without an arrow";
    }
}

TEST(ListsShowWholeButtons, EveryListAtRestAndAtItsOtherEnd) {
    GameHarness h;
    h.tap(512, 240);
    h.wait(1);
    ExpectWholeButtons(h, "level screen");
    for (const LevelEntry& level : Levels()) {
        SCOPED_TRACE(level.className);
        GameHarness g;
        g.director().replaceScene(CreateLevelScene(level.level));
        g.wait(4);
        ExpectWholeButtons(g, level.className);
        auto* activity = g.layer<ActivityScene>();
        auto* frame = dynamic_cast<DressUpFrame*>(activity);
        auto* room = dynamic_cast<Room_Decoration*>(activity);
        engine::ui::ListView* categories = frame  ? frame->categoryList()
                                           : room ? room->categoryList()
                                                  : nullptr;
        if (!categories) continue;
        for (int k = 1; frame && k <= frame->table().categories; ++k) {
            categories->jumpToTop();
            g.wait(0.1);
            g.tap(GameHarness::centre(frame->categoryButton(k)));
            g.wait(1);
            ExpectWholeButtons(
                g, std::string(level.className) + " with category " + std::to_string(k));
            frame->itemList()->jumpToBottom();
            g.wait(0.1);
            ExpectWholeButtons(g, std::string(level.className) + " with category " +
                                      std::to_string(k) + " at the item list's end");
        }
        categories->jumpToBottom();
        g.wait(0.1);
        ExpectWholeButtons(g, std::string(level.className) + " at the category list's end");
    }
}

TEST(NothingTappableOverlaps, ShoePanelsAndEditRow) {
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(11));
    g.wait(2);
    auto* shoes = g.layer<Shoes_Decoration>();
    ASSERT_NE(shoes, nullptr);
    g.tap(GameHarness::centre(shoes->categoryButton(4)));
    g.wait(1);
    g.tap(GameHarness::centre(shoes->itemButton(1)));
    g.wait(1);
    ASSERT_TRUE(shoes->variantPanelShown());
    Check(g, "shoes with the variant panel");
    Unfold(g);
    Check(g, "shoes with the variant panel, unfolded");
    g.tap(GameHarness::centre(shoes->categoryButton(1)));
    g.wait(1);
    g.tap(GameHarness::centre(shoes->itemButton(1)));
    g.wait(1);
    ASSERT_TRUE(shoes->editRowShown());
    Check(g, "shoes with the edit row");
}

TEST(NothingTappableOverlaps, CompletionView) {
    GameHarness g;
    g.director().replaceScene(CreateLevelScene(1));
    g.wait(3);
    auto* spa = g.layer<SpaScene>();
    ASSERT_NE(spa, nullptr);
    spa->ComleteView(0);
    Unfold(g);
    Check(g, "completion view");
}

}  // namespace
