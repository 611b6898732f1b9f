// The nail spa's cast, tool tray and twelve steps. Most steps move opacity from one picture of
// a hand to another (a blend, described by one row each); cutting, smoothing, the shampoo drop
// and the cream squeeze have a few lines of their own.
//
// Sections: tables · building · tool sets · picking · dragging · completion
#include "scenes/spa/Girl_HandNail_Spa.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "engine/action.h"
#include "engine/audio.h"

namespace {

using engine::Vec2;
using Piece = Girl_HandNail_Spa::Piece;
using Count = Girl_HandNail_Spa::Count;

// [SECTION] tables
constexpr float kColumns[] = {234, 425, 609, 800};
// The two heights are 300 units apart: a tool slides between y 216, on show in the tray, and y
// -84, below the screen. Column and row together give a tool's place, so every set of four reuses
// the same columns.
constexpr float kRestY = 216, kWaitY = -84;
static_assert(std::size(kColumns) == 4);

// The parked positions and the sets stay empty because this scene moves its tools itself, in
// Tool_entry_Effect. The four rest places are also read directly by stepCallback() and smooth(),
// which index them by the slot of the finished step.
constexpr SpaFrameLayout kFrame = {
    .toolPattern = "Girl_HandNail_Spa_Panel_Tool_%d_Duskfell.png",
    .toolCount = Girl_HandNail_Spa::kToolCount,
    .rest = {{{kColumns[0], kRestY},
              {kColumns[1], kRestY},
              {kColumns[2], kRestY},
              {kColumns[3], kRestY}}},
    .parked = {},
    .leaveX = 0,
    .panelPosition = {512, -132},
    .handSide = -1,
    .handRotation = 90,
    .sets = {},
};

// Nail and tip are kept apart because the cut-off tip is a sprite of its own: the square, ragged
// and purple pictures share the nail point, and only the tip falls away.
struct NailPoint {
    Vec2 nail, tip;
};
// The row order ties everything on a finger together. Row i places the pictures numbered i + 1 and
// fills index i of the squares, zigzags, purples and tips, so swapping two rows would put a
// picture on the wrong finger.
constexpr NailPoint kNails[] = {
    {{173, 441}, {164, 429}},  // 1, left hand
    {{231, 382}, {222, 365}},  // 2
    {{325, 337}, {324, 319}},  // 3
    {{420, 359}, {422, 344}},  // 4
    {{485, 508}, {497, 493}},  // 5
    {{540, 509}, {528, 499}},  // 6, right hand
    {{603, 361}, {599, 345}},  // 7
    {{701, 337}, {705, 319}},  // 8
    {{795, 384}, {805, 367}},  // 9
    {{849, 442}, {859, 429}},  // 10
};
static_assert(std::size(kNails) == Girl_HandNail_Spa::kNailCount);

// One water point serves four pictures of the hand: water, shampoo blob, lather and spread cream.
// They have to lie on each other, since a blend fades one out while another comes in at the same
// place.
struct HandPoint {
    Vec2 water, line, squeezeAt;  // squeezeAt: where the tube jumps to squeeze its line
};
constexpr HandPoint kHands[] = {
    {{332, 596}, {340, 668}, {336, 717}},  // 1, left
    {{694, 594}, {684, 668}, {676, 715}},  // 2, right
};
static_assert(std::size(kHands) == Girl_HandNail_Spa::kHandCount);

constexpr Vec2 kHandsAt{512, 541};
constexpr Vec2 kTrayAt{512, -132}, kTrayIn{512, kRestY}, kTrayOut{512, kWaitY};
constexpr Vec2 kHintHandAt{134, 216};
constexpr Vec2 kHitMarkerAt{1200, 854.436462f};
constexpr int kPieceZ = 100, kTrayZ = 101, kToolZ = 101, kHandZ = 1000, kHitZ = 2000;

// Blend steps are described completely by their kDrags row. The other four kinds start timed
// actions on the first contact with a piece, and work() sends each to its own method.
enum class Work : uint8_t { Blend, Cut, Smooth, Drop, Squeeze };

// This row is applied once, when the tool is taken; NailDrag takes over from the first move. Both
// offsets are measured from the finger, not from each other, so a change to the tool offset leaves
// the marker where it was.
struct NailPick {
    Vec2 toolOffset;
    bool marker;  // the hit marker is put beside the tool
    Vec2 markerOffset;
    float markerScale;  // 0: as it is
    const char* picture;
    bool shower;
    Piece pointAt;  // the first of these is pointed at
};
// clang-format off
constexpr NailPick kPicks[] = {
    {{0, 0},      false, {0, 0},      0, "Girl_HandNail_Spa_Tool_Using_1_Duskfell.png",      false, Piece::Purple},  // 1 polish remover
    {{0, 0},      false, {0, 0},      0, nullptr,                                            false, Piece::Tip},     // 2 nail cutter
    {{0, 0},      false, {0, 0},      0, nullptr,                                            false, Piece::ZigZag},  // 3 nail file
    {{-120, -20}, true,  {-140, -20}, 0, nullptr,                                            true,  Piece::Water},   // 4 shower
    {{0, 0},      true,  {0, 0},      0, nullptr,                                            false, Piece::Water},   // 5 towel
    {{0, 0},      true,  {0, 0},      0, nullptr,                                            false, Piece::Blob},    // 6 shampoo
    {{0, 0},      true,  {0, 0},      0, nullptr,                                            false, Piece::Lather},  // 7 sponge
    {{-120, -20}, true,  {-140, -20}, 0, nullptr,                                            true,  Piece::Lather},  // 8 shower
    {{0, 0},      true,  {0, 0},      0, nullptr,                                            false, Piece::Water},   // 9 towel
    {{-10, 0},    false, {0, 0},      0, "Girl_HandNail_Spa_use_Tool10_Move_Duskfell.png",   false, Piece::Water},   // 10 cream tube
    {{-20, 40},   true,  {-35, 75},   2, nullptr,                                            false, Piece::Water},   // 11 cream spreader
    {{-120, -20}, true,  {-140, -20}, 0, nullptr,                                            true,  Piece::Spread},  // 12 shower
};
// clang-format on
static_assert(std::size(kPicks) == Girl_HandNail_Spa::kToolCount);

// One step's drag. A blend tests `tested` pieces in state `state`; each qualifying move raises
// `up` and lowers `down` (pieces of the same hand or nail) by 5, until `up` is at 245 or more
// (`byUp`) or `down` at 10 or less: then `up` goes to 255, `down` to 0, the tested piece to
// `newState` and the count moves by `delta` towards `goal`.
struct NailDrag {
    // The states form a chain across steps: water goes 1 to 2 in step 4, 2 to 3 in step 5 and 3 to
    // 4 in step 9. The literal 1 and 2 must also agree with kPending and kTreated, because step 7
    // looks for state 2 on blobs that drop() has tagged kTreated.
    Vec2 toolOffset, markerOffset;
    float markerScale;  // 0: as it is
    Work work;
    Piece tested;
    int state;
    Piece up, down;
    bool byUp;
    int newState;
    // A count may be shared by two steps, one raising it and one lowering it. Lather goes 0, 1, 2
    // in step 7 and 2, 1, 0 in step 8, so the later step depends on the earlier one having left it
    // at exactly 2.
    Count count;
    int delta, goal;
    const char* loop;
    bool ring;   // a finished piece gets a ring burst and the loop stops
    bool grows;  // `up` also grows from scale 0 by 0.02 a move
};
// clang-format off
constexpr NailDrag kDrags[] = {
    {{0, 0},      {0, 0},      0, Work::Blend,   Piece::Purple, 1, Piece::None,   Piece::Purple, false, 2, Count::Polish,    1, 10, "rub_Duskfell.mp3",            true,  false},  // 1 polish rubbed off
    {{-20, 0},    {-50, 45},   0, Work::Cut,     Piece::Tip,    1, Piece::None,   Piece::None,   false, 2, Count::Cut,       1, 10, nullptr,                       false, false},  // 2 tips cut
    {{-10, 30},   {-20, 45},   0, Work::Smooth,  Piece::ZigZag, 1, Piece::None,   Piece::None,   false, 2, Count::Smoothing, 1, 10, nullptr,                       false, false},  // 3 nails smoothed
    {{-120, -20}, {-140, -20}, 3, Work::Blend,   Piece::Water,  1, Piece::Water,  Piece::None,   true,  2, Count::Wash,      1, 2,  "shower_playing_Duskfell.mp3", false, false},  // 4 hands washed
    {{0, 0},      {0, 0},      3, Work::Blend,   Piece::Water,  2, Piece::None,   Piece::Water,  false, 3, Count::Dry,       1, 2,  "towel_playing_Duskfell.mp3",  false, false},  // 5 hands dried
    {{0, 0},      {0, 0},      3, Work::Drop,    Piece::Blob,   1, Piece::None,   Piece::None,   false, 2, Count::Shampoo,   1, 2,  nullptr,                       false, false},  // 6 shampoo put on
    {{0, 0},      {0, 0},      3, Work::Blend,   Piece::Blob,   2, Piece::Lather, Piece::Blob,   false, 3, Count::Lather,    1, 2,  "Bubble_playing_Duskfell.mp3", false, true},   // 7 lathered
    {{-120, -20}, {-140, -20}, 3, Work::Blend,   Piece::Lather, 1, Piece::Water,  Piece::Lather, true,  2, Count::Lather,   -1, 0,  "shower_playing_Duskfell.mp3", false, false},  // 8 lather rinsed
    {{0, 0},      {0, 0},      3, Work::Blend,   Piece::Water,  3, Piece::None,   Piece::Water,  false, 4, Count::Dry,      -1, 0,  "towel_playing_Duskfell.mp3",  false, false},  // 9 dried again
    {{-10, 0},    {0, 0},      0, Work::Squeeze, Piece::Line,   1, Piece::None,   Piece::None,   false, 2, Count::Tube,      1, 2,  nullptr,                       false, false},  // 10 cream squeezed
    {{-20, 40},   {-35, 75},   2, Work::Blend,   Piece::Spread, 1, Piece::Spread, Piece::Line,   true,  2, Count::Cream,     1, 2,  "towel_playing_Duskfell.mp3",  false, false},  // 11 cream spread
    {{-120, -20}, {-140, -20}, 3, Work::Blend,   Piece::Spread, 2, Piece::Water,  Piece::Spread, true,  3, Count::Cream,    -1, 0,  "shower_playing_Duskfell.mp3", false, false},  // 12 cream rinsed
};
// clang-format on
static_assert(std::size(kDrags) == Girl_HandNail_Spa::kToolCount);

// What a finished step does. A step with `later` offers its next tool (or ends the activity)
// 3 s after completion, its first callback only puts the tool away and swaps the tool set.
struct NailDone {
    // The first number of each row's return repeats the tool's column, (k - 1) % 4. For tool 7
    // that is 2, the third column, the same place that Tool_entry_Effect slides it to.
    SpaReturn back;
    const char* picture;  // the tool's picture in the first callback
    // Set for tools 4, 8 and 12, the same ones that have the shower flag in kPicks. Their spray
    // repeats for ever, so a new shower row needs both flags or the animation keeps running in the
    // tray.
    bool stopTool;        // the tool's actions stop in the first callback (a shower's spray)
    int nextSet;          // Tool_entry_Effect in the first callback, 0 for none
    bool later;
};
constexpr const char* kShowerResting = "Girl_HandNail_Spa_Panel_Tool_4_Duskfell.png";
// clang-format off
constexpr NailDone kDone[] = {
    {{0, 0, 1, 1},       "Girl_HandNail_Spa_Panel_Tool_1_Duskfell.png",  false, 0, false},  // 1
    {{1, 0, 1, 1},       nullptr,                                        false, 0, false},  // 2
    {{2, 0, 1, 1},       nullptr,                                        false, 0, false},  // 3
    {{3, 0, 1, 1},       kShowerResting,                                 true,  2, true},   // 4 set 2 comes
    {{0, 0, 1, 1},       nullptr,                                        false, 0, false},  // 5
    {{1, 0, 1, 1},       nullptr,                                        false, 0, false},  // 6
    {{2, 0, 1, 1},       nullptr,                                        false, 0, false},  // 7
    {{3, 0, 1, 1},       kShowerResting,                                 true,  3, true},   // 8 set 3 comes
    {{0, 0, 1, 1},       nullptr,                                        false, 0, false},  // 9
    {{1, 0.5f, 1, 1.5f}, "Girl_HandNail_Spa_Panel_Tool_10_Duskfell.png", false, 0, false},  // 10
    {{2, 0, 1, 1},       nullptr,                                        false, 0, false},  // 11
    {{3, 0, 1, 1},       kShowerResting,                                 true,  0, true},   // 12 the end
};
// clang-format on
static_assert(std::size(kDone) == Girl_HandNail_Spa::kToolCount);

// Tool_entry_Effect(n): the set leaving with the tray (0 for none), the set coming with it.
struct TraySwap {
    // Each value is the first tool of a group of four. {1, 5} sends tools 1 to 4 away and brings 5
    // to 8.
    int leaving, entering;
};
constexpr TraySwap kSwaps[] = {{0, 1}, {1, 5}, {5, 9}};
static_assert(std::size(kSwaps) == 3);
constexpr float kSlide = 1.0f;     // every tray and tool-set move, eased back-in-out
// This has to stay longer than kSlide. The tray is down after 1.0 s and starts up again at 1.3 s;
// a shorter wait would start the upward slide while the downward one was still moving the same
// sprite.
constexpr float kComeBack = 1.3f;  // from the tray dropping to its return with the next set
// Both the throw and the first hand are counted from the start of the slide. The sequence waits
// 0.8 s, then the difference of 0.5 s, so the hand comes at 1.3 s, 0.3 s after the tools have
// arrived.
constexpr float kThrowAfter = 0.8f, kFirstHandAfter = 1.3f, kFirstSetAfter = 0.5f;

constexpr const char* kShowerFrames[] = {"Girl_HandNail_Spa_Shawer_1_Duskfell.png",
                                         "Girl_HandNail_Spa_Shawer_2_Duskfell.png",
                                         "Girl_HandNail_Spa_Shawer_3_Duskfell.png"};
constexpr float kShowerFrameTime = 0.2f;
// The resting picture comes last, so a snip ends with the cutter looking as it does in the tray.
// That is why step 2 needs no picture in kDone.
constexpr const char* kCutterFrames[] = {"Girl_HandNail_Spa_use_Nail_Cutter_Duskfell.png",
                                         "Girl_HandNail_Spa_Panel_Tool_2_Duskfell.png"};
constexpr float kCutterFrameTime = 0.2f;
constexpr float kTipFall = 600, kTipSpin = 260, kTipFallTime = 1;
// The pause equals the whole rubbing motion: six strokes of 0.3 s make 1.8 s. If the number or
// length of the strokes changes, the pause must follow, or the file returns to the finger too
// early or too late.
constexpr float kRubStroke = 15, kRubStrokeTime = 0.3f, kRubAbove = 25, kSmoothPause = 1.8f;
constexpr float kSmoothFade = 1.5f;
constexpr float kDropTime = 0.5f, kSqueezeTime = 0.5f, kSqueezePause = 0.8f;
constexpr float kLatherGrowth = 0.02f;
constexpr float kSecondCallback = 3, kFinalFade = 0.5f;
// The two limits mirror each other, 10 short of full and 10 above empty. With steps of 5, a piece
// going from 255 reaches 10 after 49 moves, and the 50th finishes it.
constexpr int kFullFrom = 245, kEmptyFrom = 10;
constexpr int kCelebrationAt[] = {512, 384};

// Tool numbers start at 1 and rows at 0. There is no range check here or in Drag(), so k must
// already be between 1 and kToolCount; prepareTool() and dragTool() check it before they look up a
// row.
const NailPick& Pick(int k) {
    return kPicks[size_t(k - 1)];
}
const NailDrag& Drag(int k) {
    return kDrags[size_t(k - 1)];
}

// Taking the array by reference lets N be deduced from the table, so adding a frame needs no count
// to be changed.
template <size_t N>
std::vector<std::string> Frames(const char* const (&names)[N]) {
    return {std::begin(names), std::end(names)};
}

}  // namespace

// [SECTION] building
Girl_HandNail_Spa::Girl_HandNail_Spa() : SpaScene(2, kFrame) {}

// The step and active tool are set before anything is shown. Create_Char() then adds the tray
// ahead of the tools, which have the same z value as the tray.
void Girl_HandNail_Spa::buildContent() {
    currentStep_ = 1;
    activeTool_ = kActiveNone;
    Create_Char(0);
    for (int k = 1; k <= kToolCount; ++k) {
        // All twelve tools are made at once and wait below the screen, three to a column: tools 1,
        // 5 and 9 all start at (234, -84). The array is indexed by tool number, hence k and not k
        // - 1.
        Vec2 waiting{kColumns[(k - 1) % 4], kWaitY};
        tools_[size_t(k)] = addSprite(format(layout_.toolPattern, k), waiting, kToolZ);
        if (tools_[size_t(k)]) tools_[size_t(k)]->setOpacity(kResting);
    }
    hintHand_ = addSprite("Hint_hand_Duskfell.png", kHintHandAt, kHandZ, 1.2f);
    if (hintHand_) {
        hintHand_->setVisible(false);
        hintHand_->setRotation(layout_.handRotation);
    }
    hitMarker_ = addSprite("fire_Duskfell.png", kHitMarkerAt, kHitZ);
    if (hitMarker_) hitMarker_->setVisible(false);
}

void Girl_HandNail_Spa::finishBuild() {
    after(kFirstSetAfter, [this] { Tool_entry_Effect(1); });
}

void Girl_HandNail_Spa::Create_Char(int) {
    hands_ = addSprite("Girl_HandNail_Spa_hand_Duskfell.png", kHandsAt);
    toolPanel_ = addSprite("Girl_HandNail_Spa_panel_Duskfell.png", kTrayAt, kTrayZ);
    auto pending = [](engine::Sprite* s, int opacity) {
        if (s) {
            s->setTag(kPending);
            s->setOpacity(opacity);
        }
        return s;
    };
    for (size_t i = 0; i < std::size(kNails); ++i) {
        int k = int(i) + 1;
        const NailPoint& at = kNails[i];
        squares_[i] = pending(
            addSprite(format("Girl_HandNail_Spa_SquareNail_%d_Duskfell.png", k), at.nail, kPieceZ),
            255);
        zigzags_[i] = pending(
            addSprite(format("Girl_HandNail_Spa_ZigZagNail_%d_Duskfell.png", k), at.nail, kPieceZ),
            255);
        purples_[i] = pending(
            addSprite(format("Girl_HandNail_Spa_PurpleNail_%d_Duskfell.png", k), at.nail, kPieceZ),
            255);
        tips_[i] =
            pending(addSprite("Girl_HandNail_Spa_use_Nail_Cut_Duskfell.png", at.tip, kPieceZ), 255);
    }
    for (size_t i = 0; i < std::size(kHands); ++i) {
        int h = int(i) + 1;
        const HandPoint& at = kHands[i];
        // The water, the lather and the spread cream cover a whole hand: they show only where
        // the tools pass, inside the hands' outline.
        waters_[i] = pending(addOverlay(format("Girl_HandNail_Spa_Hand_Water_%d_Duskfell.png", h),
                                        at.water, hands_, kPieceZ),
                             0);
        blobs_[i] = pending(addSprite(format("Girl_HandNail_Spa_use_Shampoo_%d_Duskfell.png", h),
                                      at.water, kPieceZ, 0),
                            0);
        lathers_[i] =
            pending(addOverlay(format("Girl_HandNail_Spa_use_Shampoo_Fin_%d_Duskfell.png", h),
                               at.water, hands_, kPieceZ, 0),
                    0);
        lines_[i] = pending(
            addSprite("Girl_HandNail_Spa_use_Hand_Tube_Duskfell.png", at.line, kPieceZ, 0), 0);
        if (lines_[i]) lines_[i]->setAnchorPoint({0.5f, 1});
        spreads_[i] =
            pending(addOverlay(format("Girl_HandNail_Spa_Hand_Tube_Fin_%d_Duskfell.png", h),
                               at.water, hands_, kPieceZ),
                    0);
    }
}

// The returned span only looks into the scene's own array and copies nothing. Piece::None gives an
// empty span, which piece() turns into a null pointer, so a table row can leave out a side of its
// blend without a special case.
std::span<engine::Sprite* const> Girl_HandNail_Spa::group(Piece p) const {
    switch (p) {
        case Piece::Square:
            return squares_;
        case Piece::ZigZag:
            return zigzags_;
        case Piece::Purple:
            return purples_;
        case Piece::Tip:
            return tips_;
        case Piece::Water:
            return waters_;
        case Piece::Blob:
            return blobs_;
        case Piece::Lather:
            return lathers_;
        case Piece::Line:
            return lines_;
        case Piece::Spread:
            return spreads_;
        case Piece::None:
            break;
    }
    return {};
}

// Pieces are counted from 1, like their picture numbers. Zero and numbers past the end give null.
engine::Sprite* Girl_HandNail_Spa::piece(Piece p, int i) const {
    auto g = group(p);
    return i >= 1 && size_t(i) <= g.size() ? g[size_t(i - 1)] : nullptr;
}

// [SECTION] tool sets
void Girl_HandNail_Spa::slide(engine::Node* n, Vec2 to) {
    if (n) n->runAction(engine::act::easeBackInOut(engine::act::moveTo(kSlide, toWindow(to))));
}

// Set 1 only enters; the later sets first send the old four and the tray down, then bring the new
// four up with it. Numbers outside 1 to 3 do nothing.
void Girl_HandNail_Spa::Tool_entry_Effect(int n) {
    if (n < 1 || n > int(std::size(kSwaps))) return;
    const TraySwap s = kSwaps[size_t(n - 1)];
    // The swap row is captured by value because these lambdas run from an action sequence, after
    // this method has returned.
    auto enter = [this, s] {
        slide(toolPanel_, kTrayIn);
        for (int k = s.entering; k < s.entering + 4; ++k)
            slide(tool(k), {kColumns[(k - 1) % 4], kRestY});
    };
    auto leave = [this, s] {
        slide(toolPanel_, kTrayOut);
        for (int k = s.leaving; k < s.leaving + 4; ++k)
            slide(tool(k), {kColumns[(k - 1) % 4], kWaitY});
    };
    auto thrown = [] { engine::AudioEngine::shared().playEffect("throw_Duskfell.mp3"); };
    namespace act = engine::act;
    if (s.leaving == 0) {
        runAction(act::sequence(act::callFunc(enter), act::delay(kThrowAfter),
                                act::callFunc(thrown), act::delay(kFirstHandAfter - kThrowAfter),
                                act::callFunc([this] {
                                    // A tool already taken needs no pointing at.
                                    if (tool(1)->getOpacity() == kResting) pointHandAtTool(1);
                                })));
    } else {
        runAction(act::sequence(act::callFunc(leave), act::delay(kComeBack), act::callFunc(enter),
                                act::delay(kThrowAfter), act::callFunc(thrown)));
    }
}

// [SECTION] picking
bool Girl_HandNail_Spa::onTouchBegan(engine::Touch* touch, engine::Event*) {
    Vec2 p = CompensateViewScale(toDesign(convertToNodeSpace(touch->getLocation())));
    // Only the tool of the current step can be taken. Its opacity doubles as the flag for being in
    // the tray: once it is kPicked, another touch on it no longer passes this test.
    engine::Sprite* t = tool(currentStep_);
    if (t && t->getOpacity() == kResting && t->getBoundingBox().containsPoint(toWindow(p))) {
        engine::AudioEngine::shared().playEffect("tap_sound_Duskfell.mp3");
        activeTool_ = currentStep_;
        t->setOpacity(kPicked);
        stopHand();
        prepareTool(activeTool_, p);
    }
    // Every touch is claimed, so the drags of an attached tool reach the moved handler.
    return true;
}

void Girl_HandNail_Spa::prepareTool(int k, Vec2 p) {
    if (k < 1 || k > kToolCount) return;
    const NailPick& row = Pick(k);
    engine::Sprite* t = tool(k);
    place(t, p + row.toolOffset);
    // Only the polish remover and the cream tube change picture when taken. Rows 1 and 10 of kDone
    // put the tray picture back.
    if (row.picture) t->setTexture(row.picture);
    if (row.marker) place(hitMarker_, p + row.markerOffset);
    // A scale of 0 leaves the marker with the size an earlier step gave it, so the size carries
    // over from tool to tool. Window factors are multiplied in because setScale() replaces the
    // whole scale.
    if (row.markerScale > 0)
        hitMarker_->setScale(row.markerScale * win_.sx, row.markerScale * win_.sy);
    if (row.shower)
        t->runAction(engine::act::repeatForever(
            engine::act::animate(Frames(kShowerFrames), kShowerFrameTime)));
    // Once the tool is in hand, the hint moves from the tool to the first nail or the left hand,
    // and the work methods stop it on first contact.
    if (engine::Sprite* first = piece(row.pointAt, 1)) pointHandAt(designPosition(first));
}

// [SECTION] dragging
void Girl_HandNail_Spa::dragTool(int k, Vec2 p) {
    if (k < 1 || k > kToolCount) return;
    const NailDrag& row = Drag(k);
    place(tool(k), p + row.toolOffset);
    if (row.work != Work::Squeeze) place(hitMarker_, p + row.markerOffset);
    if (row.markerScale > 0)
        hitMarker_->setScale(row.markerScale * win_.sx, row.markerScale * win_.sy);
    strokeTo_ = designPosition(hitMarker_);
    strokeFrom_ = strokeStart(strokeTo_);
    if (work(k)) complete(k);
}

bool Girl_HandNail_Spa::work(int k) {
    switch (Drag(k).work) {
        case Work::Blend:
            return blend(k);
        case Work::Cut:
            return cut();
        case Work::Smooth:
            return smooth();
        case Work::Drop:
            return drop();
        case Work::Squeeze:
            return squeeze();
    }
    return false;
}

// The count is compared for equality, so it works in both directions: +1 towards 10 or 2, and -1
// towards 0. A piece must therefore be counted once only, which the callers ensure by changing its
// tag.
bool Girl_HandNail_Spa::bump(Count c, int delta, int goal) {
    counts_[size_t(c)] += delta;
    return counts_[size_t(c)] == goal;
}

bool Girl_HandNail_Spa::blend(int k) {
    const NailDrag& row = Drag(k);
    auto tested = group(row.tested);
    bool done = false;
    for (size_t i = 0; i < tested.size(); ++i) {
        engine::Sprite* s = tested[i];
        if (!s || s->getTag() != row.state || !hits(s)) continue;
        stopHand();
        engine::Sprite* up = piece(row.up, int(i) + 1);
        engine::Sprite* down = piece(row.down, int(i) + 1);
        bool finished = row.byUp ? up && up->getOpacity() >= kFullFrom
                                 : down && down->getOpacity() <= kEmptyFrom;
        const OverlayBrush& brush = Pick(k).shower ? kSprayBrush : kRubBrush;
        strokeOverlay(dynamic_cast<StrokeOverlay*>(up), strokeFrom_, strokeTo_, brush, true);
        strokeOverlay(dynamic_cast<StrokeOverlay*>(down), strokeFrom_, strokeTo_, brush, false);
        if (!finished) {
            if (up) up->setOpacity(std::min(255, up->getOpacity() + kFadeAmount));
            if (down) down->setOpacity(std::max(0, down->getOpacity() - kFadeAmount));
            if (up && row.grows) {
                float grown = up->getScaleX() / win_.sx + kLatherGrowth;
                up->setScale(grown * win_.sx, grown * win_.sy);
            }
            startLoop(row.loop);
            continue;
        }
        if (up) up->setOpacity(255);
        if (down) down->setOpacity(0);
        settleOverlays({up, down});
        if (up && row.grows) up->setScale(win_.sx, win_.sy);
        s->setTag(row.newState);
        if (row.ring) {
            AddParticles(this, "ExplodingRing_Duskfell.plist", s->getPosition(), kPieceZ);
            stopLoop();
        }
        done = bump(row.count, row.delta, row.goal) || done;
    }
    return done;
}

bool Girl_HandNail_Spa::cut() {
    bool done = false;
    for (engine::Sprite* tip : tips_) {
        if (!tip || tip->getTag() != kPending || !hits(tip)) continue;
        stopHand();
        tool(2)->runAction(engine::act::animate(Frames(kCutterFrames), kCutterFrameTime));
        engine::AudioEngine::shared().playEffect("nail cutter_Duskfell.mp3");
        // The tag changes at once, while the tip still has a second of falling ahead, so further
        // moves cannot cut it again or count it twice.
        tip->setTag(kTreated);
        // Tip 1 falls from (164, 429) to (164, -171), below the bottom edge. The sum is done in
        // design units and converted afterwards, so the fall scales with the window.
        Vec2 fallTo = designPosition(tip) - Vec2{0, kTipFall};
        tip->runAction(engine::act::spawn(engine::act::show(),
                                          engine::act::rotateTo(kTipFallTime, kTipSpin),
                                          engine::act::moveTo(kTipFallTime, toWindow(fallTo))));
        done = bump(Count::Cut, 1, kNailCount) || done;
    }
    return done;
}

// A file rubs one nail at a time: the first ragged nail reached takes the tool off the finger
// for the length of its rubbing motion, so a move never starts two nails at once.
bool Girl_HandNail_Spa::smooth() {
    for (engine::Sprite* nail : zigzags_) {
        if (!nail || nail->getTag() != kPending || !hits(nail)) continue;
        stopHand();
        // The tool is detached before its motion starts; otherwise the next move would place it
        // back under the finger in the middle of a stroke.
        activeTool_ = kActiveBlocked;
        stopLoop();
        engine::Sprite* t = tool(3);
        t->stopAllActions();
        namespace act = engine::act;
        // Strokes are distances, not points, so this relies on toWindow() being a plain scale.
        // With an offset in it, the up and down strokes would no longer cancel out and the file
        // would drift.
        Vec2 up = toWindow({0, kRubStroke}), down = toWindow({0, -kRubStroke});
        // The first move takes no time and puts the file 25 below the nail's centre. On nail 1, at
        // y 441, it then rubs between 416 and 431.
        t->runAction(
            act::sequence(act::moveTo(0, toWindow(designPosition(nail) - Vec2{0, kRubAbove})),
                          act::moveBy(kRubStrokeTime, up), act::moveBy(kRubStrokeTime, down),
                          act::moveBy(kRubStrokeTime, up), act::moveBy(kRubStrokeTime, down),
                          act::moveBy(kRubStrokeTime, up), act::moveBy(kRubStrokeTime, down)));
        nail->runAction(act::fadeOut(kSmoothFade));
        // The count is read when the pause ends, after this nail has been added. After nine nails
        // the file goes back to the finger; after the tenth it must not, because the step is
        // already complete.
        after(kSmoothPause, [this] {
            if (count(Count::Smoothing) < kNailCount) {
                activeTool_ = 3;
                return;
            }
            // The last rubbing ran on over the move home and would leave the file below its
            // neighbours: it ends in line in the tray.
            place(tool(3), layout_.rest[size_t(kDone[2].back.slot)]);
        });
        nail->setTag(kTreated);
        return bump(Count::Smoothing, 1, kNailCount);
    }
    return false;
}

bool Girl_HandNail_Spa::drop() {
    bool done = false;
    for (engine::Sprite* blob : blobs_) {
        if (!blob || blob->getTag() != kPending || !hits(blob)) continue;
        stopHand();
        blob->setTag(kTreated);
        // The blob grows and fades in together over half a second. Its tag is already kTreated,
        // the state step 7 needs before it can turn the blob into lather.
        blob->runAction(engine::act::spawn(engine::act::scaleTo(kDropTime, win_.sx, win_.sy),
                                           engine::act::fadeIn(kDropTime)));
        engine::AudioEngine::shared().playEffect("drop_Duskfell.mp3");
        done = bump(Count::Shampoo, 1, kHandCount) || done;
    }
    return done;
}

// The tube is tested with its own box: the cream lines are points until they are squeezed.
bool Girl_HandNail_Spa::squeeze() {
    engine::Sprite* t = tool(10);
    for (size_t i = 0; i < lines_.size(); ++i) {
        engine::Sprite* line = lines_[i];
        if (!line || line->getTag() != kPending ||
            !t->getBoundingBox().intersectsRect(line->getBoundingBox()))
            continue;
        stopHand();
        t->stopAllActions();
        // The tube jumps to a fixed spot above its line, (336, 717) for the left hand, so the
        // cream seems to come from its mouth wherever the finger touched.
        place(t, kHands[i].squeezeAt);
        activeTool_ = kActiveBlocked;
        stopLoop();
        celebrationPoint_ = {kCelebrationAt[0], kCelebrationAt[1]};
        RequestCelebration<SpaScene>(this, &SpaScene::Particle);
        line->runAction(engine::act::spawn(engine::act::fadeIn(kSqueezeTime),
                                           engine::act::scaleTo(kSqueezeTime, win_.sx, win_.sy)));
        // The tube returns to the finger after 0.8 s, when the half-second squeeze is over, but
        // only while a hand remains. After the second hand it stays detached and goes home with
        // the completed step.
        after(kSqueezePause, [this] {
            if (count(Count::Tube) < kHandCount) activeTool_ = 10;
        });
        line->setTag(kTreated);
        // Leaving after the first line limits a move to one squeeze, since the tube can only be in
        // one place.
        return bump(Count::Tube, 1, kHandCount);
    }
    return false;
}

// [SECTION] completion
void Girl_HandNail_Spa::complete(int k) {
    const NailDone& row = kDone[size_t(k - 1)];
    completeStep(k, row.back, [this, k] { stepCallback(k); });
    if (row.later) after(kSecondCallback, [this, k] { laterCallback(k); });
}

void Girl_HandNail_Spa::stepCallback(int k) {
    const NailDone& row = kDone[size_t(k - 1)];
    engine::Sprite* t = tool(k);
    // The spray has to stop before the picture is set below, or its next frame would replace the
    // resting picture. Stopping also ends the move home, so the tool is then placed exactly in its
    // slot.
    if (row.stopTool) {
        // The spray ends with the move home, which has just run its full second.
        t->stopAllActions();
        place(t, layout_.rest[size_t(row.back.slot)]);
    }
    if (row.picture) t->setTexture(row.picture);
    if (row.nextSet > 0) Tool_entry_Effect(row.nextSet);
    // Until laterCallback() runs, currentStep_ still names the finished tool, so the next one
    // cannot be taken while the trays are changing.
    if (row.later) return;
    currentStep_ = k + 1;
    pointHandAtTool(k + 1);
}

void Girl_HandNail_Spa::laterCallback(int k) {
    // The last tool has no successor: moving on would point the hand at a tool 13 that does not
    // exist.
    if (k == kToolCount) {
        finalCallback();
        return;
    }
    currentStep_ = k + 1;
    pointHandAtTool(k + 1);
}

// Step 12 rinses the cream by raising the water to full opacity, and no towel follows, so the
// water is faded here. The activity ends when the fade does, 3.5 s after the last rinse was
// completed.
void Girl_HandNail_Spa::finalCallback() {
    for (engine::Sprite* w : waters_)
        if (w) w->runAction(engine::act::fadeOut(kFinalFade));
    after(kFinalFade, [this] { finishActivity(); });
}
