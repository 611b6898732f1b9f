// The hand spa's cast and steps.
#include "scenes/spa/Girl_HandSpa.h"

namespace {

// Steps 4 and 6 start the shower's sound on every move; the others on a move that changes
// their overlay without completing the step.
constexpr LimbStep kSteps[] = {
    {.pulse = LimbWork::Pimples,
     .kind = LimbStepKind::Target,
     .work = LimbWork::Pimples,
     .markerOffset = {-50, 35},
     .sound = "Tap sound_Duskfell.mp3",
     .returnSlot = 0},  // 1 pimples
    {.pulse = LimbWork::Wounds,
     .kind = LimbStepKind::Target,
     .work = LimbWork::Wounds,
     .returnSlot = 1,
     .hideWoundsLater = true},  // 2 band-aids on the wounds
    {.pickPicture = kLimbMaskUse,
     .pointAt = LimbWork::Mask,
     .kind = LimbStepKind::Fill,
     .work = LimbWork::Mask,
     .returnSlot = 2,
     .afterPicture = kLimbTool3},  // 3 mask
    {.pickPicture = kLimbShowerUse,
     .showerAnchor = true,
     .pointAt = LimbWork::Mask,
     .kind = LimbStepKind::Transfer,
     .source = LimbWork::Mask,
     .shower = true,
     .sound = "shower_Duskfell.mp3",
     .loop = LimbLoop::EveryMove,
     .returnSlot = 3,
     .afterPicture = kLimbTool4,
     .anchorResetInCallback = true,
     .hideDust = true,
     .waterToZero = true,
     .after = LimbAfter::EnterSet2},  // 4 shower washes the mask off
    {.pointAt = LimbWork::Soap,
     .kind = LimbStepKind::Fill,
     .work = LimbWork::Soap,
     .sound = "sponge_work_Duskfell.mp3",
     .loop = LimbLoop::OnChange,
     .returnSlot = 0},  // 5 soap
    {.pickPicture = kLimbShowerUse,
     .pointAt = LimbWork::Soap,
     .kind = LimbStepKind::Transfer,
     .source = LimbWork::Soap,
     .shower = true,
     .sound = "shower_Duskfell.mp3",
     .loop = LimbLoop::EveryMove,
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
     .sound = "razer_Duskfell.mp3",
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
// Row order is step order: the base scene reads row k - 1 for step k, so adding, dropping or
// moving a row changes which tool each later row drives. Set 2 enters after row 4 and set 3 after
// row 8; the last two rows put their tools back in slots 1 and 2.
static_assert(std::size(kSteps) == 10);

// The overlays keep a fixed order of mask, water, dust, oil, soap, since Create_Char picks them by
// index, and overlayAt pairs with them by the same index. Picture numbers start at 1 while the
// position lists start at 0, so nail 1 stands at {383, 603}. The counts are also the goals of the
// target steps: five nails cut, five shined, two band-aids laid. With no chair picture, chairAt is
// not read. Because nailsFirst is false, each row of the build adds its pimple before its nail.
constexpr LimbCast kCast = {
    .character = "Girl_HandSpa_Char_Duskfell.png",
    .characterAt = {515, 341},
    .chair = nullptr,
    .chairAt = {},
    .pimple = "Girl_Face_Spa_Char_Pimple_Duskfell.png",
    .pimples = {{{498, 424}, {583, 334}, {518, 493}, {450, 293}, {491, 213}}},
    .nailCount = 5,
    .nailPattern = "Girl_HandSpa_Dust_Nail_%d_Duskfell.png",
    .cutNailPattern = "Girl_HandSpa_Cuting_Nail_%d_Duskfell.png",
    .shineNailPattern = "Girl_HandSpa_Shine_Nail_%d_Duskfell.png",
    .nails = {{{383, 603}, {440, 669}, {505, 694}, {572, 653}, {650, 500}}},
    .woundCount = 2,
    .woundPattern = "Girl_HandSpa_Char_Bandaid_Chiro_%d_Duskfell.png",
    .bandAidPattern = "Girl_HandSpa_Char_BandAid_%d_Duskfell.png",
    .wounds = {{{452, 393}, {537, 442}}},
    .overlays = {{"Girl_HandSpa_Char_Mask_Duskfell.png", "Girl_HandSpa_Char_water_Duskfell.png",
                  "Girl_HandSpa_Char_Dust_Duskfell.png", "Girl_HandSpa_Char_Oil_Duskfell.png",
                  "Girl_HandSpa_Char_Soap_Duskfell.png"}},
    .overlayAt = {{{532, 311}, {523, 404}, {498, 329}, {522, 295}, {522, 295}}},
    .dustOpacity = 255,
    .nailsFirst = false,
};

// The hand pairs its cast with the step table above, so changes to these rows stay with this
// level. The two must agree: a step that works on nails or wounds needs them in the cast, because
// its goal is read from there.
constexpr LimbSpaLayout kLayout = {.frame = kRightPanelFrame, .cast = kCast, .steps = kSteps};

}  // namespace

// Passes 1 as the level number and builds nothing itself; the sprites come later, in Create_Char.
// The layout has static storage, so its tables outlast every scene made from it.
Girl_HandSpa::Girl_HandSpa() : LimbSpaScene(1, kLayout) {}
