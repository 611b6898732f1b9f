// The face spa's cast, its two columns of tool slots and its thirteen steps. Numbers live in
// the tables below; each step's own rule is a few lines in dragTool.
//
// Sections: tables · building · tool sets and hand · picking · dragging · completion
#include "scenes/spa/Girl_Face_Spa.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"

namespace {

using G = Girl_Face_Spa::Group;
using engine::Vec2;

// [SECTION] tables
// Only the tool pattern and count of the frame's layout serve here. The scene keeps a panel of
// its own: two columns of slots (the left one mirrored) that slide in before their tools, which
// then rest above them; a set leaves with its slots; and its hand points from either side of a
// tool or a target, turning between steps. The frame's one column of rest places cannot say
// that. Picking, dragging, the looping sound, a step's end and the hand's motions are the
// frame's.
constexpr SpaFrameLayout kFrame = {
    .toolPattern = "Girl_Face_Spa_Panel_Tool_%d_Duskfell.png",
    .toolCount = 13,
    .rest = {},
    .parked = {},
    .leaveX = 0,
    .panelPosition = {},
    .handSide = 1,
    .handRotation = -90,
    .sets = {},
};

// Row k - 1 holds the slot of tool k. Tools 8, 9 and 10 take over the places of 1, 2 and 3, which
// works because the first set is sent off when the second comes in.
struct FaceSlot {
    Vec2 at;      // final slot position; the tool rests 80 above it
    float parkX;  // where it waits (and leaves to), at the same height
    bool mirror;  // left column: horizontal scale -1
};
// clang-format off
constexpr FaceSlot kSlots[] = {
    {{128, 575}, -300, true},   // 1 scissors
    {{128, 408}, -300, true},   // 2 sponge
    {{128, 251}, -300, true},   // 3 scraper
    {{900, 649}, 1324, false},  // 4 first mask
    {{900, 495}, 1324, false},  // 5 nose tool
    {{900, 354}, 1324, false},  // 6 pimple popper
    {{900, 210}, 1324, false},  // 7 light
    {{128, 575}, -300, true},   // 8 pricker
    {{128, 408}, -300, true},   // 9 tube remover
    {{128, 251}, -300, true},   // 10 light
    {{900, 575}, 1324, false},  // 11 tweezers
    {{900, 408}, 1324, false},  // 12 second mask
    {{900, 251}, 1324, false},  // 13 comb
};
// clang-format on
static_assert(std::size(kSlots) == Girl_Face_Spa::kSteps);
// Tool 1, with its slot at (128, 575), rests at (128, 655).
constexpr float kRestAbove = 80;

// One row for each kind of target. Create_Char turns the row number straight into a Group, so the
// rows must stay in the order of that enum.
struct FaceGroup {
    const char* picture;  // printf pattern when numbered
    bool numbered;
    int count;
    // Room for the largest group; only the first count entries are read.
    Vec2 at[5];
    // The point of the picture that sits on the position. The nose zombies stand on their bottom
    // edge, so their wiggle stretches them upward from there, and the hair dust hangs from its top
    // edge.
    Vec2 anchor;
};
// clang-format off
constexpr FaceGroup kGroups[] = {
    {"Girl_Face_Spa_Char_Face_Hair_%d_Duskfell.png",     true,  5, {{467, 596}, {602, 543}, {405, 387}, {525, 409}, {603, 370}}, {0.5f, 0.5f}},  // face hairs
    {"Girl_Face_Spa_Char_BurnSkinTool2_Duskfell.png",    false, 2, {{428, 358}, {502, 567}},                                     {0.5f, 0.5f}},  // burn marks, tool 2
    {"Girl_Face_Spa_Char_DeadSkin_%d_Duskfell.png",      true,  3, {{407, 417}, {594, 343}, {479, 529}},                         {0.5f, 0.5f}},  // dead skin
    {"Girl_Face_Spa_Char_Nose_Zombie_%d_Duskfell.png",   true,  5, {{374, 445}, {604, 457}, {479, 359}, {668, 399}, {380, 353}}, {0.5f, 0.0f}},  // nose zombies (in the popup)
    {"Girl_Face_Spa_Char_Pimple_Duskfell.png",           false, 5, {{547, 553}, {450, 400}, {573, 320}, {600, 400}, {407, 548}}, {0.5f, 0.5f}},  // pimples
    {"Girl_Face_Spa_Char_BurnSkinTool7_Duskfell.png",    false, 2, {{536, 291}, {544, 410}},                                     {0.5f, 0.5f}},  // burn marks, tool 7
    {"Girl_Face_Spa_char_Fodki_Tool8_Duskfell.png",      false, 5, {{439, 313}, {445, 580}, {587, 579}, {543, 362}, {384, 420}}, {0.5f, 0.5f}},  // Fodki spots
    {"Girl_Face_Spa_char_Fodki_Tool8_Tube_Duskfell.png", false, 5, {{439, 313}, {445, 580}, {587, 579}, {543, 362}, {384, 420}}, {0.5f, 0.5f}},  // Fodki tubes
    {"Girl_Face_Spa_Char_Injury_Tube_Duskfell.png",      false, 2, {{513, 504}, {482, 281}},                                     {0.5f, 0.5f}},  // injury tubes
    {"Girl_Face_Spa_Char_Injury_Kido_Duskfell.png",      false, 2, {{513, 504}, {482, 281}},                                     {0.5f, 0.5f}},  // injury Kido
    {"Girl_Face_Spa_Char_Injury_Khado_Duskfell.png",     false, 2, {{513, 504}, {482, 281}},                                     {0.5f, 0.5f}},  // injury Khado
    {"Girl_Face_Spa_Char_Hair_Dust_%d_Duskfell.png",     true,  5, {{670, 655}, {350, 515}, {666, 497}, {586, 411}, {403, 400}}, {0.5f, 1.0f}},  // hair dust
};
// clang-format on
static_assert(std::size(kGroups) == size_t(G::Count));

// Picks the sprite whose box is tested against the targets. dragTool resolves the scissor, marker,
// beam and tool kinds; MaskSprite and PopupMarker belong to steps that maskMove and noseMove
// handle with their own sprites.
enum class Hit { None, Scissor, MaskSprite, PopupMarker, MarkerA, Beam, MarkerB, Tool };
// The masks have no target group, so the hand is sent to the mask itself.
enum class HandFirst { Group, Mask1, Mask2 };

// Row k - 1 drives tool k from picking to the callback. Offsets are design units from the touch
// point, and the pick and move offsets may differ: the scissors start at the touch and jump 50 to
// the right on the first move.
struct FaceTool {
    Vec2 pickAt;             // the tool at the touch point plus this when picked
    const char* usePicture;  // shown while in use (set again on every move), or null
    Vec2 moveAt;             // the tool on every move
    Hit hit;                 // what tests the targets
    Vec2 hitAt;              // that sprite on every move
    // A probe shared by several tools keeps the scale the last one gave it. The scraper has 0
    // here, so after the sponge it works with the sponge's 0.8.
    float hitScale;          // 0: its scale is left alone
    G group;                 // the step's targets
    HandFirst handFirst;     // what the hand points at on picking
    float side;              // the hand right (+1) or left (-1) of targets
    // Compared with counts_ for most tools, but with the number of painted checkpoints for the
    // masks, hence their 90.
    int needed;              // treated targets that finish the step
    const char* loop;        // looping sound of the fades, or null
    // The callback should not come before the tool is home. For the scissors 0.5 s of waiting and
    // 1.0 s of travel make the 1.5 s of the delay.
    float returnWait, returnTime, callbackDelay;  // a return time of 0: the tool stays
    const char* restPicture;                      // set back in the callback, or null
    bool handTurns;                               // the callback turns the hand to rotation 90
    // Belongs to tool k + 1, not to the tool of this row: row 3 has -1 because tool 4 stands in
    // the right column and the hand has to come from its left.
    float nextSide;                               // the callback's hand beside the next tool
};
// clang-format off
constexpr FaceTool kTools[] = {
    {{0, 0},    nullptr,                                         {50, 0},    Hit::Scissor,     {100, 0},   1,    G::FaceHairs,   HandFirst::Group, +1, 5,  nullptr,                      0.5f, 1.0f, 1.5f, nullptr,                                     false, +1},  // 1 scissors
    {{0, 0},    nullptr,                                         {0, 10},    Hit::Scissor,     {30, 45},   0.8f, G::BurnMarks2,  HandFirst::Group, +1, 2,  "sponge_work_Duskfell.mp3",   0.5f, 1.0f, 1.5f, nullptr,                                     false, +1},  // 2 sponge
    {{0, 0},    nullptr,                                         {0, -5},    Hit::Scissor,     {100, 10},  0,    G::DeadSkin,    HandFirst::Group, +1, 3,  nullptr,                      0.5f, 1.0f, 1.5f, nullptr,                                     true,  -1},  // 3 scraper
    {{-20, 0},  "Girl_Face_Spa_Tool4_USE_Duskfell.png",          {-20, 0},   Hit::MaskSprite,  {-80, 30},  3,    G::Count,       HandFirst::Mask1, -1, 90, "Cream_playing_Duskfell.mp3", 0.0f, 1.0f, 1.5f, "Girl_Face_Spa_Panel_Tool_4_Duskfell.png",  true,  -1},  // 4 first mask
    {{0, 0},    nullptr,                                         {-10, -40}, Hit::PopupMarker, {-20, -80}, 0,    G::NoseZombies, HandFirst::Group, +1, 5,  nullptr,                      0.0f, 0.0f, 0.8f, nullptr,                                     true,  -1},  // 5 nose tool
    {{-30, 0},  nullptr,                                         {-30, 0},   Hit::MarkerA,     {-140, 10}, 0,    G::Pimples,     HandFirst::Group, -1, 5,  nullptr,                      0.5f, 0.5f, 1.0f, nullptr,                                     false, -1},  // 6 pimple popper
    {{-30, 0},  nullptr,                                         {-30, 0},   Hit::Beam,        {-131, -18}, 0,   G::BurnMarks7,  HandFirst::Group, -1, 2,  "Lazer_Playing_Duskfell.mp3", 0.0f, 0.5f, 0.5f, nullptr,                                     false, +1},  // 7 light
    {{-30, 0},  nullptr,                                         {-30, 0},   Hit::MarkerA,     {-135, 15}, 0,    G::FodkiSpots,  HandFirst::Group, +1, 5,  nullptr,                      0.0f, 0.5f, 1.0f, nullptr,                                     false, +1},  // 8 pricker
    {{-30, 15}, "Girl_Face_Spa_Fodki_Tube_Remover_Duskfell.png", {-30, 15},  Hit::MarkerA,     {-75, 20},  2,    G::FodkiTubes,  HandFirst::Group, +1, 5,  "Cream_playing_Duskfell.mp3", 0.0f, 0.5f, 1.0f, "Girl_Face_Spa_Panel_Tool_9_Duskfell.png",  false, +1},  // 9 tube remover
    {{-10, 0},  nullptr,                                         {-10, 0},   Hit::Beam,        {175, -18}, 0,    G::InjuryTubes, HandFirst::Group, +1, 2,  "Lazer_Playing_Duskfell.mp3", 0.0f, 0.5f, 0.5f, nullptr,                                     true,  -1},  // 10 light
    {{-10, -40}, "Girl_Face_Spa_Nose_Tool_Moving_Duskfell.png",  {-10, -40}, Hit::MarkerB,     {-20, -80}, 0,    G::InjuryKido,  HandFirst::Group, -1, 2,  nullptr,                      0.0f, 0.5f, 0.8f, "Girl_Face_Spa_Panel_Tool_11_Duskfell.png", false, -1},  // 11 tweezers
    {{-20, 0},  "Girl_Face_Spa_Tool12_USE_Duskfell.png",         {-20, 0},   Hit::MaskSprite,  {-80, 30},  3,    G::Count,       HandFirst::Mask2, -1, 90, "Cream_playing_Duskfell.mp3", 0.0f, 1.0f, 1.5f, "Girl_Face_Spa_Panel_Tool_12_Duskfell.png", false, -1},  // 12 second mask
    {{0, -20},  nullptr,                                         {0, -20},   Hit::Tool,        {0, 0},     0,    G::HairDust,    HandFirst::Group, -1, 5,  nullptr,                      0.0f, 0.5f, 1.0f, nullptr,                                     false, -1},  // 13 comb
};
// clang-format on
static_assert(std::size(kTools) == Girl_Face_Spa::kSteps);

// Checkpoints 1..35 trace the face's outline from the left temple over the forehead, down
// the right side to the chin and up the left side; 36..90 fill the inside in five rows.
// clang-format off
constexpr Vec2 kMaskCheckpoints[] = {
    {376, 531}, {408, 540}, {427, 559}, {448, 573}, {471, 582}, {508, 587},  // outline 1..6
    {521, 586}, {545, 580}, {568, 570}, {589, 555}, {607, 536}, {622, 513},  // outline 7..12
    {634, 488}, {641, 461}, {644, 432}, {642, 404}, {636, 376}, {626, 350},  // outline 13..18
    {612, 327}, {595, 307}, {575, 290}, {552, 278}, {528, 271}, {497, 269},  // outline 19..24, chin
    {479, 272}, {455, 280}, {433, 293}, {413, 310}, {396, 330}, {383, 354},  // outline 25..30
    {373, 381}, {368, 409}, {367, 437}, {371, 465}, {367, 498},              // outline 31..35
    {423, 542}, {437, 542}, {451, 542}, {466, 542}, {480, 542}, {494, 542}, {508, 542}, {522, 542}, {537, 542}, {551, 542}, {565, 542},  // row 1
    {423, 488}, {437, 488}, {451, 488}, {466, 488}, {480, 488}, {494, 488}, {508, 488}, {522, 488}, {537, 488}, {551, 488}, {565, 488},  // row 2
    {423, 434}, {437, 434}, {451, 434}, {466, 434}, {480, 434}, {494, 434}, {508, 434}, {522, 434}, {537, 434}, {551, 434}, {565, 434},  // row 3
    {423, 381}, {437, 381}, {451, 381}, {466, 381}, {480, 381}, {494, 381}, {508, 381}, {522, 381}, {537, 381}, {551, 381}, {565, 381},  // row 4
    {423, 327}, {437, 327}, {451, 327}, {466, 327}, {480, 327}, {494, 327}, {508, 327}, {522, 327}, {537, 327}, {551, 327}, {565, 327},  // row 5
};
// clang-format on
static_assert(std::size(kMaskCheckpoints) == 90);

constexpr Vec2 kCharacterAt{512, 399}, kMaskDustAt{507, 419}, kNoseDustAt{512, 403};
constexpr float kNoseDustScale = 0.5f;
constexpr Vec2 kHitMarkerAAt{504, 424}, kBeamAt{504, 424}, kMaskAt{504, 424};
constexpr Vec2 kBeamAnchor{1, 0.7f};
constexpr Vec2 kHitMarkerBAt{1246, 227};
constexpr Vec2 kPanelPictureAt{513, -100};
constexpr float kPanelPictureScale = 5;
// Her robed shoulders lie over the part of the panel picture on the screen (its top 175
// points), from the bottom edge up to the foot of her neck.
constexpr Vec2 kChestAt{513, 116};
constexpr Vec2 kHintHandAt{134, 216};
constexpr float kHintHandScale = 1.2f, kHandLeft = -90, kHandRight = 90;
constexpr Vec2 kHitSpritesAt{1200, 854.436462f};
// Tools lie just above their slots, the beam above the tools, the popup over all of these and the
// hand over the popup. The hit sprites rank highest but are hidden.
constexpr int kHitMarkerAZ = 100, kBeamZ = 110, kPopupZ = 200, kSlotZ = 100, kToolZ = 101,
              kHandZ = 1000, kHitSpriteZ = 2000;
constexpr engine::Color4B kPopupColour{123, 23, 22, 2};
// The popup's contents, in its own space.
constexpr Vec2 kPopupPictureAt{512, 384}, kPopupNoseDustAt{512, 432}, kPopupHitAt{800, 199},
    kPopupToolAt{802, 227}, kDustbinAt{258, 200};
// Keeps a carried zombie a little right of and below the popup's hit marker.
constexpr Vec2 kCarryOffset{10, -20};

constexpr FaceLooks kLooks{"Face_Girl_Face_Spa_Blink_Duskfell.png",
                           "Face_Girl_Face_Spa_Happy_Duskfell.png",
                           "Face_Girl_Face_Spa_Laugh_Duskfell.png",
                           "Face_Girl_Face_Spa_Ew_Duskfell.png",
                           {121, 159}};
constexpr const char* kPimplePicture = "Girl_Face_Spa_Char_Pimple_Duskfell.png";
// Used for the popup's own tool and also, through its row, for the tweezers of step 11; the closed
// picture is shared in the same way.
constexpr const char* kNoseToolMoving = "Girl_Face_Spa_Nose_Tool_Moving_Duskfell.png";
constexpr const char* kNoseToolClosed = "Girl_Face_Spa_panel_Tool_5_Close_Duskfell.png";
constexpr const char* kBeam10Picture = "Girl_Face_Spa_Tool_10_Light_Duskfell.png";
// The second picture is the tool's panel picture, so a snip ends with the scissors looking as they
// did before.
constexpr const char* kScissorFrames[] = {"Girl_Face_Spa_Panel_Tool_1_Anim_Duskfell.png",
                                          "Girl_Face_Spa_Panel_Tool_1_Duskfell.png"};

// The three delays build on one another. Slots slide from 0 to 1.0 s, tools start at 1.3 s and
// arrive at 2.3 s, and the hand points at 2.5 s. A longer slide means raising the other two.
constexpr float kEntrySlide = 1.0f, kToolsAfterSlots = 1.3f, kHandAfterEntry = 2.5f;
// The first set needs 1 s to leave, so the second starts in while it is still halfway.
constexpr float kSecondSetAfter = 0.5f;
constexpr float kHandNear = 100, kHandFar = 130;
// kFadeFrom is the opacity at which a fading target counts as gone; kPopAmount is what a pimple
// loses per move.
constexpr int kFadeFrom = 10, kPopAmount = 50;
constexpr float kScissorFrameTime = 0.1f;
// The wait of 0.2 s equals the two scissor frames of 0.1 s, so a hair starts to fall when the snip
// is over.
constexpr float kHairWait = 0.2f, kHairFall = 3, kSkinFall = 2, kSkinFade = 1.5f, kJumpHeight = 50;
constexpr Vec2 kFallAway{0, -700};
constexpr float kFlyTime = 1, kFlyRotation = 280;
constexpr float kWiggle = 0.1f;
// Shrinking begins at 0.5 s and takes 0.3 s, together the 0.8 s callback delay in row 5 of kTools.
constexpr float kPopupGrow = 0.5f, kPopupShrinkAfter = 0.5f, kPopupShrink = 0.3f;
constexpr float kThrowTime = 0.5f, kThrownScale = 0.3f;
// The tube's pop takes four steps, 0.8 s, so the spot beneath it goes only when the tube stands at
// full size.
constexpr float kTubePop = 0.2f, kSpotHideAfter = 1.0f;
// Waiting and fading make 1.5 s, the callback delay of both masks, so the next step opens on a
// clean face.
constexpr float kRevealAfter = 0.5f, kRevealFade = 1.0f;

// A number out of range gets the nearest row, 0 that of tool 1 and 14 that of tool 13. That avoids
// a read past the table but hides the mistake, so prepareTool and dragTool check k themselves.
const FaceTool& Row(int k) {
    return kTools[size_t(std::clamp(k, 1, Girl_Face_Spa::kSteps) - 1)];
}

std::string Picture(const FaceGroup& g, int k) {
    return g.numbered ? PictureName(g.picture, k) : std::string(g.picture);
}

// Places a sprite inside another node. Scale and position both take the window factor here,
// because the popup that holds the sprites grows to a plain scale of 1. Returns null when the
// picture cannot be loaded.
engine::Sprite* AddTo(engine::Node* parent, const std::string& picture, Vec2 at, float sx, float sy,
                      int z = 0) {
    engine::Sprite* s = engine::Sprite::create(picture);
    if (!s) return nullptr;
    s->setScale(sx, sy);
    s->setPosition({at.x * sx, at.y * sy});
    parent->addChild(s, z);
    return s;
}

}  // namespace

// [SECTION] building
Girl_Face_Spa::Girl_Face_Spa() : FaceSpaScene(3, kFrame) {}

// The frame's build without its bottom strip, and with this scene's two hit sprites after the
// hand in their own order (the mask hit sprite is the picture the frame's hit marker shows).
void Girl_Face_Spa::buildContent() {
    currentStep_ = 1;
    activeTool_ = kActiveNone;
    Create_Char(0);
    Create_tool_Panel(0);
    hintHand_ = addSprite("Hint_hand_Duskfell.png", kHintHandAt, kHandZ, kHintHandScale);
    if (hintHand_) {
        hintHand_->setVisible(false);
        hintHand_->setRotation(kHandLeft);
    }
    scissorHit_ =
        addSprite("Girl_Face_Spa_Panel_Scissor_Dummy_Duskfell.png", kHitSpritesAt, kHitSpriteZ);
    maskHit_ = addSprite("fire_Duskfell.png", kHitSpritesAt, kHitSpriteZ);
    // The probes are hidden for good: their boxes are tested, their pictures are not meant to be
    // seen.
    for (engine::Sprite* s : {scissorHit_, maskHit_})
        if (s) s->setVisible(false);
    addSnapshot();
    addCheckpoints(kMaskCheckpoints);
}

void Girl_Face_Spa::Create_Char(int) {
    character_ = addSprite("Girl_Face_Spa_char_Duskfell.png", kCharacterAt);
    // Uneasy while the step's own marks are on her face; the masks soothe.
    if (Face* face = addFace(character_, kLooks))
        face->setUneasyWhile([this] {
            const FaceTool& row = Row(currentStep_);
            if (currentStep_ > kSteps || row.group == G::Count) return false;
            for (size_t i = 0; i < group(row.group).size(); ++i)
                if (pending(row.group, i)) return true;
            return false;
        });
    maskDust_ = addSprite("Girl_Face_Spa_Char_Mask_1_Dast_Duskfell.png", kMaskDustAt);
    noseDust_ =
        addSprite("Girl_Face_Spa_Char_Nose_Dast_Duskfell.png", kNoseDustAt, 0, kNoseDustScale);

    popup_ = engine::makeRef<engine::LayerColor>(kPopupColour);
    for (size_t gi = 0; gi < std::size(kGroups); ++gi) {
        const FaceGroup& g = kGroups[gi];
        bool inPopup = G(gi) == G::NoseZombies;
        for (int k = 1; k <= g.count; ++k) {
            Vec2 at = g.at[k - 1];
            engine::Sprite* s = nullptr;
            if (inPopup) {
                if (!popup_) continue;
                s = engine::Sprite::create(Picture(g, k));
                if (!s) continue;
                s->setAnchorPoint(g.anchor);
                s->setScale(win_.sx, win_.sy);
                place(s, at);
                // Added below, after the popup picture and its dust.
            } else {
                s = addSprite(Picture(g, k), at);
                if (!s) continue;
                s->setAnchorPoint(g.anchor);
            }
            s->setTag(kPending);
            groups_[gi].push_back(s);
        }
    }
    for (engine::Sprite* tube : group(G::FodkiTubes)) tube->setScale(0);
    // A dust that has flown away still counts as treated: its state lives beside it.
    for (size_t i = 0; i < group(G::HairDust).size(); ++i) {
        engine::Node* done = engine::makeRef<engine::Node>();
        if (!done) continue;
        done->setVisible(false);
        done->setTag(kPending);
        addChild(done);
        hairDustDone_.push_back(done);
    }

    hitMarkerA_ = addSprite(kPimplePicture, kHitMarkerAAt, kHitMarkerAZ);
    if (hitMarkerA_) hitMarkerA_->setVisible(false);
    hitMarker_ = hitMarkerA_;
    lightBeam_ = addSprite("Girl_Face_Spa_Tool_7_Light_Duskfell.png", kBeamAt, kBeamZ);
    if (lightBeam_) {
        lightBeam_->setVisible(false);
        lightBeam_->setAnchorPoint(kBeamAnchor);
    }
    mask1_ = addSprite("Girl_Face_Spa_mask_1_Duskfell.png", kMaskAt);
    mask2_ = addSprite("Girl_Face_Spa_mask_2_Duskfell.png", kMaskAt);
    for (engine::Sprite* m : {mask1_, mask2_})
        if (m) m->setVisible(false);

    if (popup_) {
        popup_->setPosition({0, 0});
        popup_->setScale(0);
        addChild(popup_, kPopupZ);
        popupPicture_ = AddTo(popup_, "Girl_Face_Spa_Nose_Popup_Duskfell.png", kPopupPictureAt,
                              win_.sx, win_.sy);
        popupNoseDust_ = AddTo(popup_, "Girl_Face_Spa_Char_Nose_Dast_Duskfell.png",
                               kPopupNoseDustAt, win_.sx, win_.sy);
        for (engine::Sprite* z : group(G::NoseZombies)) {
            popup_->addChild(z);
            z->runAction(engine::act::repeatForever(
                engine::act::sequence(engine::act::scaleTo(kWiggle, win_.sx, 1.1f * win_.sy),
                                      engine::act::scaleTo(kWiggle, win_.sx, 0.9f * win_.sy))));
        }
        popupHit_ = AddTo(popup_, kPimplePicture, kPopupHitAt, win_.sx, win_.sy);
        if (popupHit_) popupHit_->setVisible(false);
        popupTool_ = AddTo(popup_, kNoseToolMoving, kPopupToolAt, win_.sx, win_.sy);
        dustbin_ = AddTo(popup_, "Girl_Face_Spa_NoseZombie_Dastben_Duskfell.png", kDustbinAt,
                         win_.sx, win_.sy);
    }

    hitMarkerB_ = addSprite(kPimplePicture, kHitMarkerBAt);
    if (hitMarkerB_) hitMarkerB_->setVisible(false);
}

void Girl_Face_Spa::Create_tool_Panel(int) {
    panelPicture_ =
        addSprite("Girl_Face_Spa_Tool_Panel_Duskfell.png", kPanelPictureAt, 0, kPanelPictureScale);
    chest_ = addSprite("Girl_Face_Spa_Chest_Duskfell.png", kChestAt);
    for (int k = 1; k <= kSteps; ++k) {
        const FaceSlot& s = kSlots[k - 1];
        Vec2 parked{s.parkX, s.at.y};
        engine::Sprite* slot = addSprite("Girl_Face_Spa_Tool_Panel_Duskfell.png", parked, kSlotZ);
        // The mirror is exact: the window factor is not applied to the slot's width.
        if (slot) slot->setScale(s.mirror ? -1.0f : 1.0f, win_.sy);
        slots_[size_t(k)] = slot;
        engine::Sprite* t =
            addSprite(format(layout_.toolPattern, k), parked + Vec2{0, kRestAbove}, kToolZ);
        if (t) t->setOpacity(kResting);
        tools_[size_t(k)] = t;
    }
}

// Counts from 1, like the tool and picture numbers, and gives null for any other index. setMask
// relies on that when it asks for members a group may not have.
engine::Sprite* Girl_Face_Spa::target(Group g, int i) const {
    const auto& v = groups_[size_t(g)];
    return i >= 1 && size_t(i) <= v.size() ? v[size_t(i - 1)] : nullptr;
}

// Hair dust is read from its separate tag holder, the other groups from the target itself. A
// missing target reports 0.
int Girl_Face_Spa::targetState(Group g, int i) const {
    if (g == Group::HairDust)
        return i >= 1 && size_t(i) <= hairDustDone_.size() ? hairDustDone_[size_t(i - 1)]->getTag()
                                                           : 0;
    engine::Sprite* s = target(g, i);
    return s ? s->getTag() : 0;
}

// Takes a list index from 0, hence the + 1 for targetState, which counts from 1.
bool Girl_Face_Spa::pending(Group g, size_t i) const {
    return targetState(g, int(i) + 1) == kPending;
}

// Also counts from 0, and ignores an index past the end. Going through this method matters for
// hair dust, whose own tag is not the one that is read.
void Girl_Face_Spa::markTreated(Group g, size_t i) {
    if (g == Group::HairDust) {
        if (i < hairDustDone_.size()) hairDustDone_[i]->setTag(kTreated);
        return;
    }
    if (i < group(g).size()) group(g)[i]->setTag(kTreated);
}

// Both masks read the one paintedCount_, so the figure for 4 or 12 tells about the mask painted
// last.
int Girl_Face_Spa::treated(int k) const {
    if (k < 1 || k > kSteps) return 0;
    return k == 4 || k == 12 ? paintedCount_ : counts_[size_t(k)];
}

// Taken from where the slot is now, not from kSlots. While a slot is still parked or sliding, the
// result moves with it.
engine::Vec2 Girl_Face_Spa::restPosition(int k) const {
    engine::Sprite* s = slot(k);
    return s ? designPosition(s) + Vec2{0, kRestAbove} : Vec2{};
}

// [SECTION] tool sets and hand
void Girl_Face_Spa::enterSet(int first, int last) {
    // Slots first, since the tools find their places through them.
    for (int k = first; k <= last; ++k)
        if (engine::Sprite* s = slot(k))
            s->runAction(engine::act::easeBackIn(
                engine::act::moveTo(kEntrySlide, toWindow(kSlots[size_t(k - 1)].at))));
    // restPosition is read when this fires, 0.3 s after the slots have landed. Read at the time of
    // the call it would give the parked position, and the tools would stay outside.
    after(kToolsAfterSlots, [this, first, last] {
        for (int k = first; k <= last; ++k)
            if (engine::Sprite* t = tool(k))
                t->runAction(engine::act::easeBackInOut(
                    engine::act::moveTo(kEntrySlide, toWindow(restPosition(k)))));
    });
    after(kHandAfterEntry, [this, first] {
        // Earlier steps have turned the hand for the right column, and the second set starts again
        // on the left. For the first set the rotation from buildContent still holds.
        if (first > 1 && hintHand_) hintHand_->setRotation(kHandLeft);
        // Both sets begin in the left column, with tool 1 or tool 8, so the hand stands on the
        // right of it.
        handAtTool(first, +1);
    });
}

// 1 brings in the first set; 2 sends it off and brings in the second. Other numbers do nothing.
void Girl_Face_Spa::Tool_entry_Effect(int n) {
    if (n == 1) {
        runAction(engine::act::callFunc([this] { enterSet(1, 7); }));
    } else if (n == 2) {
        for (int k = 1; k <= 7; ++k) {
            const FaceSlot& s = kSlots[size_t(k - 1)];
            Vec2 away = toWindow({s.parkX, s.at.y});
            for (engine::Node* n2 :
                 {static_cast<engine::Node*>(slot(k)), static_cast<engine::Node*>(tool(k))})
                if (n2)
                    n2->runAction(engine::act::easeBackOut(engine::act::moveTo(kEntrySlide, away)));
        }
        after(kSecondSetAfter, [this] { enterSet(8, 13); });
    }
}

// Gives the hand two points beside the tool, 130 and 100 away. For tool 1 at rest at (128, 655)
// and side +1 these are (258, 655) and (228, 655).
void Girl_Face_Spa::handAtTool(int k, float side) {
    engine::Sprite* t = tool(k);
    if (!t) return;
    Vec2 at = designPosition(t);
    pointHand(at + Vec2{side * kHandFar, 0}, at + Vec2{side * kHandNear, 0});
}

void Girl_Face_Spa::handAtTarget(Vec2 at, float side) {
    pointHandFromNear(at + Vec2{side * kHandFar, 0}, at + Vec2{side * kHandNear, 0});
}

// Goes by list order, not by distance. With nothing left pending the hand is not touched, so it
// stays as the caller's stopHand left it.
void Girl_Face_Spa::handAtFirstPending(Group g, float side) {
    const auto& v = group(g);
    for (size_t i = 0; i < v.size(); ++i)
        if (pending(g, i)) {
            handAtTarget(designPosition(v[i]), side);
            return;
        }
}

// [SECTION] picking
void Girl_Face_Spa::prepareTool(int k, Vec2 p) {
    if (k < 1 || k > kSteps) return;
    const FaceTool& row = Row(k);
    engine::Sprite* t = tool(k);
    // complete leaves this set and dragTool refuses to work while it is, so picking a tool has to
    // clear it.
    stepDone_ = false;
    if (k == 5)
        place(t, restPosition(5));  // the nose tool stays in its slot; the popup has its own
    else
        place(t, p + row.pickAt);
    if (row.usePicture) t->setTexture(row.usePicture);
    switch (k) {
        case 4:
        case 12:
            // Both masks are painted over the same 90 checkpoints. Step 4 has left them treated,
            // and without the reset the second mask would find none to paint.
            if (k == 12) resetCheckpoints();
            maskHit_->setScale(row.hitScale * win_.sx, row.hitScale * win_.sy);
            place(maskHit_, p + row.hitAt);
            setMask();
            break;
        case 5:
            // The popup opens with empty tweezers; noseMove takes hold of a zombie only when
            // nothing is carried.
            carrying_ = false;
            carried_ = 0;
            popup_->runAction(engine::act::scaleTo(kPopupGrow, 1));
            break;
        case 6:
        case 8:
            place(hitMarkerA_, p + row.hitAt);
            break;
        case 9:
            hitMarkerA_->setScale(row.hitScale * win_.sx, row.hitScale * win_.sy);
            place(hitMarkerA_, p + row.hitAt);
            break;
        case 7:
            place(lightBeam_, p + row.hitAt);
            break;
        case 10:
            // Tools 7 and 10 share one beam sprite, so tool 10 has to put its own picture on it
            // and flip it.
            lightBeam_->setTexture(kBeam10Picture);
            lightBeam_->setFlippedY(true);
            place(lightBeam_, p + row.hitAt);
            break;
        case 11:
            place(hitMarkerB_, p + row.hitAt);
            break;
        default:
            break;
    }
    // The masks send the hand to the mask sprite, the others to the first member of their group,
    // whether or not that one has already been treated.
    if (row.handFirst == HandFirst::Mask1)
        handAtTarget(designPosition(mask1_), row.side);
    else if (row.handFirst == HandFirst::Mask2)
        handAtTarget(designPosition(mask2_), row.side);
    else if (engine::Sprite* first = target(row.group, 1))
        handAtTarget(designPosition(first), row.side);
}

void Girl_Face_Spa::setMask() {
    if (snapshot_) {
        for (Face* face : faces_) face->holdEyesOpen(true);
        snapshot_->beginWithClear({0, 0, 0, 0});
        auto draw = [this](engine::Node* n) {
            if (n) snapshot_->visit(n);
        };
        for (engine::Node* n : std::initializer_list<engine::Node*>{character_, panelPicture_,
                                                                    chest_, maskDust_, noseDust_})
            draw(n);
        // The overlays index by index: the fives, the dead skin for three, the pairs for two.
        for (int i = 1; i <= 5; ++i) {
            for (G g : {G::FaceHairs, G::Pimples, G::FodkiSpots, G::FodkiTubes, G::HairDust})
                draw(target(g, i));
            if (i <= 3) draw(target(G::DeadSkin, i));
            if (i <= 2)
                for (G g :
                     {G::BurnMarks2, G::BurnMarks7, G::InjuryKhado, G::InjuryKido, G::InjuryTubes})
                    draw(target(g, i));
        }
        // Hidden ones draw nothing.
        for (engine::Node* n : std::initializer_list<engine::Node*>{hitMarkerA_, lightBeam_, mask1_,
                                                                    mask2_, popupHit_, hitMarkerB_})
            draw(n);
        snapshot_->end();
        for (Face* face : faces_) face->holdEyesOpen(false);
    }
    if (activeTool_ == 4 && mask1_) mask1_->setVisible(true);
    if (activeTool_ == 12 && mask2_) mask2_->setVisible(true);
}

// [SECTION] dragging
bool Girl_Face_Spa::fadeTarget(int k, Group g, size_t i, engine::Sprite* partner) {
    const FaceTool& row = Row(k);
    engine::Sprite* s = group(g)[i];
    stopHand();
    // The finishing move is decided before anything is subtracted. A target that still fades has
    // an opacity of at least 11, while its partner may be lower, so only the partner's value is
    // clamped at 0.
    if (s->getOpacity() <= kFadeFrom) {
        s->setOpacity(0);
        if (partner) partner->setOpacity(0);
        markTreated(g, i);
        ++counts_[size_t(k)];
        handAtFirstPending(g, row.side);
        return true;
    }
    s->setOpacity(s->getOpacity() - kFadeAmount);
    if (partner) partner->setOpacity(std::max(0, partner->getOpacity() - kFadeAmount));
    // Started only while the target is still fading; the move that finishes it returns before
    // this.
    startLoop(row.loop);
    return false;
}

// Steps 4, 5 and 12 go to their own methods. For the rest, the tool and its probe are placed, the
// pending targets of the row's group are tested against the probe, and the step completes when
// enough are treated. After that stepDone_ turns further moves away.
void Girl_Face_Spa::dragTool(int k, Vec2 p) {
    if (k < 1 || k > kSteps || stepDone_) return;
    const FaceTool& row = Row(k);
    auto& audio = engine::AudioEngine::shared();
    engine::Sprite* t = tool(k);
    if (k == 5) {
        noseMove(p);
        return;
    }
    if (k == 4 || k == 12) {
        maskMove(k, p);
        return;
    }
    place(t, p + row.moveAt);
    if (row.usePicture) t->setTexture(row.usePicture);
    engine::Sprite* probe = nullptr;
    switch (row.hit) {
        case Hit::Scissor:
            probe = scissorHit_;
            break;
        case Hit::MarkerA:
            probe = hitMarkerA_;
            break;
        case Hit::MarkerB:
            probe = hitMarkerB_;
            break;
        case Hit::Beam:
            probe = lightBeam_;
            if (k == 10) {
                lightBeam_->setTexture(kBeam10Picture);
                lightBeam_->setFlippedY(true);
            }
            // The beam shows from the first drag, not from picking, and complete hides it again.
            lightBeam_->setVisible(true);
            break;
        case Hit::Tool:
            probe = t;
            break;
        default:
            break;
    }
    if (!probe) return;
    // The comb is its own probe and already stands at its move offset; placing it again with hitAt
    // would shift it by 20.
    if (probe != t) {
        place(probe, p + row.hitAt);
        if (row.hitScale > 0) probe->setScale(row.hitScale * win_.sx, row.hitScale * win_.sy);
    }

    G g = row.group;
    auto& v = group(g);
    for (size_t i = 0; i < v.size(); ++i) {
        // Treated targets are passed over, so none counts twice. The loop does not stop at a hit,
        // and one move may treat several targets.
        if (!pending(g, i) || !meets(probe, v[i])) continue;
        engine::Sprite* s = v[i];
        switch (k) {
            case 1: {  // a hair cut; the cut sound only while another hair is left
                // Marked before the search below, which would otherwise find this very hair still
                // pending.
                markTreated(g, i);
                stopHand();
                bool more = std::any_of(v.begin(), v.end(),
                                        [](engine::Sprite* h) { return h->getTag() == kPending; });
                if (more) {
                    handAtFirstPending(g, row.side);
                    audio.playEffect("scissor_Cut_Duskfell.mp3");
                }
                t->runAction(engine::act::animate({kScissorFrames[0], kScissorFrames[1]},
                                                  kScissorFrameTime));
                s->runAction(engine::act::sequence(
                    engine::act::delay(kHairWait),
                    engine::act::jumpBy(kHairFall, toWindow(kFallAway), kJumpHeight * win_.sy, 1)));
                ++counts_[1];
                break;
            }
            case 2:
            case 7:
            case 10:
                fadeTarget(k, g, i);
                break;
            case 9:
                // The spot lies at the same place as its tube and is faded along with it.
                fadeTarget(k, g, i, target(G::FodkiSpots, int(i) + 1));
                break;
            case 3:  // dead skin falls away without a sound
                markTreated(g, i);
                stopHand();
                s->runAction(engine::act::spawn(
                    engine::act::jumpBy(kSkinFall, toWindow(kFallAway), kJumpHeight * win_.sy, 1),
                    engine::act::fadeOut(kSkinFade)));
                ++counts_[3];
                handAtFirstPending(g, row.side);
                break;
            case 6:  // a pimple shrinks by 50 a move and pops
                stopHand();
                // The opacity drops here, not the size. From 255 five moves lead to 205, 155, 105,
                // 55 and 5, and the sixth finds 5, no more than 50, and pops the pimple.
                if (s->getOpacity() <= kPopAmount) {
                    s->setOpacity(0);
                    markTreated(g, i);
                    ++counts_[6];
                    audio.playEffect("pimple pop_Duskfell.mp3");
                    handAtFirstPending(g, row.side);
                } else {
                    s->setOpacity(s->getOpacity() - kPopAmount);
                }
                break;
            case 8: {  // a spot pricked: its tube pops up and the spot goes
                stopHand();
                audio.playEffect("pimple pop_Duskfell.mp3");
                markTreated(g, i);
                ++counts_[8];
                // Brings the tube from scale 0 to full size, ready to be faded by tool 9 in the
                // next step.
                if (engine::Sprite* tube = target(G::FodkiTubes, int(i) + 1))
                    tube->runAction(engine::act::sequence(
                        engine::act::scaleTo(kTubePop, win_.sx, win_.sy),
                        engine::act::scaleTo(kTubePop, win_.sx, 1.1f * win_.sy),
                        engine::act::scaleTo(kTubePop, 1.1f * win_.sx, win_.sy),
                        engine::act::scaleTo(kTubePop, win_.sx, win_.sy)));
                // The spot waits until its tube has finished popping up and covers it.
                s->runAction(
                    engine::act::sequence(engine::act::delay(kSpotHideAfter), engine::act::hide()));
                handAtFirstPending(g, row.side);
                break;
            }
            case 11:  // a Kido plucked and thrown away
            case 13:  // a dust combed out
                if (k == 11) {
                    markTreated(g, i);
                    stopHand();
                    // The closed picture lasts until the next move, when the row's usePicture
                    // opens the tweezers again.
                    t->setTexture(kNoseToolClosed);
                } else {
                    stopHand();
                    markTreated(g, i);
                }
                ++counts_[size_t(k)];
                // Spins and drops at the same time. The target is not hidden afterwards; it ends
                // 700 lower than it was.
                s->runAction(
                    engine::act::spawn(engine::act::rotateTo(kFlyTime, kFlyRotation),
                                       engine::act::moveBy(kFlyTime, toWindow(kFallAway))));
                audio.playEffect(k == 11 ? "throw_Duskfell.mp3" : "comb_hair_Duskfell.mp3");
                handAtFirstPending(g, row.side);
                break;
            default:
                break;
        }
    }
    // Checked on every move, with or without a hit. A further move cannot complete the step twice,
    // because complete sets stepDone_.
    if (counts_[size_t(k)] >= row.needed) complete(k);
}

// One move of a mask tool. The visible painting and the progress are separate: the snapshot is
// rubbed out along the tool's way, while the checkpoints met by the probe are what is counted.
void Girl_Face_Spa::maskMove(int k, Vec2 p) {
    const FaceTool& row = Row(k);
    engine::Sprite* t = tool(k);
    place(t, p + row.moveAt);
    t->setTexture(row.usePicture);
    maskHit_->setScale(row.hitScale * win_.sx, row.hitScale * win_.sy);
    place(maskHit_, p + row.hitAt);
    eraseAlong(row.hitAt, 2);
    for (engine::Sprite* c : checkpoints_) {
        // A checkpoint counts once. The probe is three times its picture's size and may meet
        // several of them in one move.
        if (c->getTag() != kPending || !meets(maskHit_, c)) continue;
        stopHand();
        startLoop(row.loop);
        c->setTag(kTreated);
        ++paintedCount_;
    }
    // needed is 90 and there are 90 checkpoints, so a single one left out keeps the mask step
    // open.
    if (paintedCount_ >= row.needed) complete(k);
}

// One move inside the popup. A zombie is grabbed when the marker meets it, follows the marker from
// move to move, and is let go when the marker meets the dustbin. carrying_ and carried_ keep this
// state between moves.
void Girl_Face_Spa::noseMove(Vec2 p) {
    auto& audio = engine::AudioEngine::shared();
    place(popupTool_, p + Row(5).moveAt);
    place(popupHit_, p + Row(5).hitAt);
    auto& zombies = group(G::NoseZombies);
    for (size_t i = 0; i < zombies.size(); ++i) {
        engine::Sprite* z = zombies[i];
        // Grabbing needs empty tweezers, so zombies lying close together are taken one after
        // another. The tag is set on grabbing, the count goes up only at the dustbin.
        if (!carrying_ && z->getTag() == kPending && meets(popupHit_, z)) {
            z->setTag(kTreated);
            stopHand();
            carried_ = int(i) + 1;
            popupTool_->setTexture(kNoseToolClosed);
            audio.playEffect("zombie_drop_Duskfell.mp3");
            carrying_ = true;
        }
        if (!carrying_) continue;
        // carried_ counts from 1 and becomes an index just below, so a value that names no zombie
        // has to be turned away first.
        if (carried_ < 1 || carried_ > int(zombies.size())) continue;
        // The held zombie comes from carried_, not from i: on later moves the loop may reach this
        // at an index other than the one being carried.
        engine::Sprite* held = zombies[size_t(carried_ - 1)];
        place(held, designPosition(popupHit_) + kCarryOffset);
        if (!meets(popupHit_, dustbin_)) continue;
        popupTool_->setTexture(kNoseToolMoving);
        audio.playEffect("throw_Duskfell.mp3");
        // Ends the endless wiggle, which also sets the scale and would work against the shrinking.
        held->stopAllActions();
        // The dustbin's own position is already in window units, so it is used without toWindow.
        held->runAction(engine::act::spawn(
            engine::act::scaleTo(kThrowTime, kThrownScale * win_.sx, kThrownScale * win_.sy),
            engine::act::moveTo(kThrowTime, dustbin_->getPosition())));
        carrying_ = false;
        carried_ = kCarryingNone;
        if (++counts_[5] == 5) {
            complete(5);
            return;
        }
        // The next zombie waiting in the nose is shown, as after every other treated target.
        handAtFirstPending(G::NoseZombies, Row(5).side);
    }
}

// [SECTION] completion
void Girl_Face_Spa::complete(int k) {
    if (stepDone_) return;
    stepDone_ = true;
    const FaceTool& row = Row(k);
    if (k == 5) {
        // The popup shrinks away; the callback does the common housekeeping itself.
        popup_->runAction(engine::act::sequence(engine::act::delay(kPopupShrinkAfter),
                                                engine::act::scaleTo(kPopupShrink, 0)));
        after(row.callbackDelay, [this] {
            endStep();
            stepCallback(5);
        });
        return;
    }
    auto reveal = [](engine::Sprite* s) {
        if (s)
            s->runAction(engine::act::sequence(engine::act::delay(kRevealAfter),
                                               engine::act::show(),
                                               engine::act::fadeOut(kRevealFade)));
    };
    switch (k) {
        case 4:
            // The snapshot has done its work: the whole mask shows, then fades with the dust,
            // and the face beneath is live again for the steps to come.
            clearSnapshot();
            reveal(mask1_);
            reveal(maskDust_);
            break;
        case 12:
            clearSnapshot();
            if (mask2_) mask2_->setVisible(true);
            reveal(mask2_);
            for (engine::Sprite* khado : group(G::InjuryKhado))
                khado->runAction(engine::act::sequence(engine::act::delay(kRevealAfter),
                                                       engine::act::fadeOut(kRevealFade)));
            break;
        case 7:
        case 10:
            lightBeam_->setVisible(false);
            break;
        default:
            break;
    }
    // The tool goes back above its own slot, not to one of the frame's rest slots.
    SpaReturn back{-1, row.returnWait, row.returnTime, row.callbackDelay};
    if (row.returnTime > 0) back.to = restPosition(k);
    completeStep(k, back, [this, k] { stepCallback(k); });
}

void Girl_Face_Spa::stepCallback(int k) {
    const FaceTool& row = Row(k);
    // Ends before the code below, which would look for a tool 14. currentStep_ stays at 13.
    if (k == kSteps) {
        finishActivity();
        return;
    }
    currentStep_ = k + 1;
    // Undoes the picture change made on picking and repeated on the moves.
    if (row.restPicture) tool(k)->setTexture(row.restPicture);
    // Tool 8 is still parked, so the hand is left to enterSet, which points it once the second set
    // has arrived.
    if (k == 7) {
        Tool_entry_Effect(2);
        return;
    }
    // Turned before it is pointed. After step 10 it gets rotation 90 and goes to the left of tool
    // 11, whose rest at (900, 655) gives the points (770, 655) and (800, 655).
    if (row.handTurns && hintHand_) hintHand_->setRotation(kHandRight);
    handAtTool(k + 1, row.nextSide);
}
