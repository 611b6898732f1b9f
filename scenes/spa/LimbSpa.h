// The hand, leg and full-leg spas: one treatment of pimples, wounds, five overlays (mask,
// water, dust, oil, soap) and optionally nails, played on the spa frame. The three differ
// only by their tables: the cast (pictures and positions), the frame layout and one row per
// step saying how its tool is picked, dragged, completed and called back.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "scenes/spa/SpaFrame.h"

// What a step works on, what a picked tool points the hand at, which markers pulse.
enum class LimbWork : uint8_t {
    None,
    Pimples,
    Wounds,
    NailCut,
    NailShine,
    Mask,
    Water,
    Dust,
    Oil,
    Soap,
    FirstNail
};
enum class LimbStepKind : uint8_t { Target, Fill, Fade, Transfer };
// When the step's looping sound starts: never, on every move before the test, or on a move
// that changes the overlay without completing the step.
enum class LimbLoop : uint8_t { None, EveryMove, OnChange };
// What the step callback does last.
enum class LimbAfter : uint8_t {
    PointNext,          // the hand points at the next tool
    EnterSet2,          // 1 s later tool set 2 comes in
    OilFadeThenSet3,    // 0.5 s later the oil fades out and tool set 3 comes in
    OilFadeThenFinish,  // 0.5 s later the oil fades out and the activity ends
    Finish,             // the activity ends
};

struct LimbStep {
    // picking
    const char* pickPicture = nullptr;
    bool showerAnchor = false;  // anchor (0.5, 0.8) while in use
    LimbWork pulse = LimbWork::None;
    LimbWork pointAt = LimbWork::None;
    // dragging
    LimbStepKind kind = LimbStepKind::Target;
    LimbWork work = LimbWork::None;
    LimbWork source = LimbWork::None;  // transfer steps: the overlay washed into the water
    engine::Vec2 toolOffset{};
    engine::Vec2 markerOffset{};
    bool shower = false;  // tool and marker at (x, min(y, 487))
    const char* movePicture = nullptr;
    const char* sound = nullptr;  // one-shot per target, or the looping sound
    LimbLoop loop = LimbLoop::None;
    // completion
    int returnSlot = 0;
    bool hideWoundsLater = false;  // 1 s after completion wounds and band-aids hide
    bool anchorResetAtCompletion = false;
    // callback
    const char* afterPicture = nullptr;
    bool anchorResetInCallback = false;
    bool hideDust = false;
    bool waterToZero = false;
    LimbAfter after = LimbAfter::PointNext;
};

struct LimbCast {
    const char* character;
    engine::Vec2 characterAt;
    const char* chair;  // null for none
    engine::Vec2 chairAt;
    const char* pimple;
    std::array<engine::Vec2, 5> pimples;
    int nailCount;
    const char* nailPattern;
    const char* cutNailPattern;
    const char* shineNailPattern;
    std::array<engine::Vec2, 10> nails;
    int woundCount;
    const char* woundPattern;
    const char* bandAidPattern;
    std::array<engine::Vec2, 4> wounds;
    // mask, water, dust, oil, soap
    std::array<const char*, 5> overlays;
    std::array<engine::Vec2, 5> overlayAt;
    int dustOpacity;
    bool nailsFirst;  // nails before pimples in the building order
};

struct LimbSpaLayout {
    SpaFrameLayout frame;
    LimbCast cast;
    std::span<const LimbStep> steps;  // step k is steps[k - 1]
};

class LimbSpaScene : public SpaScene {
public:
    void Create_Char(int) override;

    int pimpleCount() const { return pimpleCount_; }
    int bandAidCount() const { return bandAidCount_; }
    int nailCutCount() const { return nailCutCount_; }
    int nailShineCount() const { return nailShineCount_; }
    engine::Sprite* pimple(int i) const { return at(pimples_, i); }
    engine::Sprite* nail(int i) const { return at(nails_, i); }
    engine::Sprite* wound(int i) const { return at(wounds_, i); }
    engine::Sprite* bandAid(int i) const { return at(bandAids_, i); }
    engine::Sprite* pimpleMarker(int i) const { return at(pimpleMarkers_, i); }
    engine::Sprite* woundMarker(int i) const { return at(woundMarkers_, i); }
    engine::Sprite* nailMarker(int i) const { return at(nailMarkers_, i); }
    engine::Sprite* overlay(LimbWork w) const;

protected:
    LimbSpaScene(int level, const LimbSpaLayout& layout);
    void prepareTool(int k, engine::Vec2 p) override;
    void dragTool(int k, engine::Vec2 p) override;

private:
    // Processes every target of the step that the hit marker touches; true when the step's
    // count is complete.
    bool treatTargets(int k, const LimbStep& s);
    void stepCallback(int k);

    const LimbSpaLayout& limb_;
    engine::Sprite* chair_ = nullptr;
    engine::Sprite* character_ = nullptr;
    std::array<engine::Sprite*, 5> pimples_{}, pimpleMarkers_{};
    std::array<engine::Sprite*, 10> nails_{}, nailMarkers_{};
    std::array<engine::Sprite*, 4> wounds_{}, bandAids_{}, woundMarkers_{};
    StrokeOverlay *mask_ = nullptr, *water_ = nullptr, *oil_ = nullptr, *soap_ = nullptr;
    engine::Sprite* dust_ = nullptr;
    int pimpleCount_ = 0, bandAidCount_ = 0, nailCutCount_ = 0, nailShineCount_ = 0;
};

// [SECTION] what the three limb spas share
// The hand spa's tools and in-use pictures serve all three.
inline constexpr const char* kLimbToolPattern = "Girl_HandSpa_Panel_Tool_%d_Duskfell.png";
inline constexpr const char* kLimbMaskUse = "Girl_HandSpa_Char_Mask_USE_Duskfell.png";
inline constexpr const char* kLimbShowerUse = "Girl_HandSpa_Shower_USE_Duskfell.png";
inline constexpr const char* kLimbTowelUse = "Girl_HandSpa_Towel_Use_Duskfell.png";
inline constexpr const char* kLimbTool3 = "Girl_HandSpa_Panel_Tool_3_Duskfell.png";
inline constexpr const char* kLimbTool4 = "Girl_HandSpa_Panel_Tool_4_Duskfell.png";
inline constexpr const char* kLimbTool7 = "Girl_HandSpa_Panel_Tool_7_Duskfell.png";
inline constexpr const char* kLimbTool8 = "Girl_HandSpa_Panel_Tool_8_Duskfell.png";

// The tool panel at the right edge, as the hand and leg spas have it.
inline constexpr SpaFrameLayout kRightPanelFrame = {
    .toolPattern = kLimbToolPattern,
    .toolCount = 10,
    .rest = kRightPanelRest,
    .parked = kRightPanelParked,
    .leaveX = kRightPanelLeaveX,
    .panelPosition = kRightPanelAt,
    .handSide = -1,
    .handRotation = 90,
    .sets = {{
        {.enterFirst = 1,
         .enterLast = 4,
         .handDelay = 1.2f,
         .handTool = 1,
         .placeHand = true},  // set 1 comes in
        {.leaveFirst = 1,
         .leaveLast = 4,
         .enterFirst = 5,
         .enterLast = 8,
         .handDelay = 1.5f,
         .handTool = 5,
         .placeHand = true},  // set 1 leaves, set 2 comes in
        {.leaveFirst = 5,
         .leaveLast = 8,
         .enterFirst = 9,
         .enterLast = 10,
         .enterSlot = 1,
         .handDelay = 1.2f,
         .handTool = 9,
         .handRaise = 20,
         .placeHand = true},  // set 2 leaves, set 3 comes in at B and C
    }},
};

// The leg spa's ten steps; the full-leg spa plays the first eight and ends after the oil.
inline constexpr LimbStep kLegSpaSteps[] = {
    {.pulse = LimbWork::Pimples,
     .kind = LimbStepKind::Target,
     .work = LimbWork::Pimples,
     .markerOffset = {-50, 35},
     .sound = "pimple pop_Duskfell.mp3",
     .returnSlot = 0},  // 1 pimples
    {.pulse = LimbWork::Wounds,
     .kind = LimbStepKind::Target,
     .work = LimbWork::Wounds,
     .sound = "band_aid_add_Duskfell.mp3",
     .returnSlot = 1,
     .hideWoundsLater = true},  // 2 wounds
    {.pickPicture = kLimbMaskUse,
     .pointAt = LimbWork::Mask,
     .kind = LimbStepKind::Fill,
     .work = LimbWork::Mask,
     .sound = "Cream_playing_Duskfell.mp3",
     .loop = LimbLoop::OnChange,
     .returnSlot = 2,
     .afterPicture = kLimbTool3},  // 3 mask
    {.pickPicture = kLimbShowerUse,
     .showerAnchor = true,
     .pointAt = LimbWork::Mask,
     .kind = LimbStepKind::Transfer,
     .source = LimbWork::Mask,
     .shower = true,
     .sound = "shower_Duskfell.mp3",
     .loop = LimbLoop::OnChange,
     .returnSlot = 3,
     .afterPicture = kLimbTool4,
     .anchorResetInCallback = true,
     .hideDust = true,
     .waterToZero = true,
     .after = LimbAfter::EnterSet2},  // 4 shower washes the mask off
    {.pointAt = LimbWork::Soap,
     .kind = LimbStepKind::Fill,
     .work = LimbWork::Soap,
     .sound = "Cream_playing_Duskfell.mp3",
     .loop = LimbLoop::OnChange,
     .returnSlot = 0},  // 5 soap
    {.pickPicture = kLimbShowerUse,
     .pointAt = LimbWork::Soap,
     .kind = LimbStepKind::Transfer,
     .source = LimbWork::Soap,
     .shower = true,
     .sound = "shower_Duskfell.mp3",
     .loop = LimbLoop::OnChange,
     .returnSlot = 1,
     .anchorResetAtCompletion = true,
     .afterPicture = kLimbTool4,
     .hideDust = true},  // 6 shower washes the soap off
    {.pointAt = LimbWork::Water,
     .kind = LimbStepKind::Fade,
     .work = LimbWork::Water,
     .movePicture = kLimbTowelUse,
     .sound = "towel_playing_Duskfell.mp3",
     .loop = LimbLoop::OnChange,
     .returnSlot = 2,
     .afterPicture = kLimbTool7},  // 7 towel
    {.pickPicture = kLimbMaskUse,
     .pointAt = LimbWork::Oil,
     .kind = LimbStepKind::Fill,
     .work = LimbWork::Oil,
     .sound = "Cream_playing_Duskfell.mp3",
     .loop = LimbLoop::OnChange,
     .returnSlot = 3,
     .afterPicture = kLimbTool8,
     .after = LimbAfter::OilFadeThenSet3},  // 8 oil
    {.pulse = LimbWork::NailCut,
     .pointAt = LimbWork::FirstNail,
     .kind = LimbStepKind::Target,
     .work = LimbWork::NailCut,
     .toolOffset = {-10, 5},
     .markerOffset = {-50, 5},
     .sound = "nail cutter_Duskfell.mp3",
     .returnSlot = 1},  // 9 nail cutting
    {.pulse = LimbWork::NailShine,
     .pointAt = LimbWork::FirstNail,
     .kind = LimbStepKind::Target,
     .work = LimbWork::NailShine,
     .toolOffset = {-10, 15},
     .markerOffset = {-25, 25},
     .returnSlot = 2,
     .after = LimbAfter::Finish},  // 10 nail polishing
};
static_assert(std::size(kLegSpaSteps) == 10);
