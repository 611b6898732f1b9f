// The full-leg spa's cast, its left-hand panel and its steps: the leg spa's first eight, the
// oil step ending the activity.
#include "scenes/spa/Girl_FullLegSpa.h"

#include <algorithm>

namespace {

// Eight tools share four rest places, so tools 1 to 4 have to leave before 5 to 8 come in; set 2
// does both in one entry. Each set points the hand at its own first tool, 1 or 5.
constexpr SpaFrameLayout kLeftPanelFrame = {
    .toolPattern = kLimbToolPattern,
    .toolCount = 8,
    .rest = {{{97, 665}, {100, 535}, {101, 389}, {106, 249}}},
    .parked = {{{-300, 665},
                {-300, 535},
                {-300, 395},
                {-300, 249},
                {-300, 384},
                {-300, 384},
                {-300, 384},
                {-300, 384}}},
    .leaveX = -200,
    .panelPosition = {100, 434},
    .handSide = +1,
    .handRotation = -90,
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
        {},                   // there is no set 3
    }},
};

// Built at compile time from the leg spa's table, so a change to its first eight steps shows here
// too. Only index 7, step 8, gets a different ending; the other seven keep theirs.
constexpr std::array<LimbStep, 8> kSteps = [] {
    std::array<LimbStep, 8> steps{};
    std::copy_n(kLegSpaSteps, steps.size(), steps.begin());
    steps[7].after = LimbAfter::OilFadeThenFinish;  // the oil fades and the activity ends
    return steps;
}();

// A full leg shows no nails: the count is 0 and the nail patterns are null, so raising the count
// needs patterns and points as well. Overlay pictures and positions pair by index, and all five
// share one centre.
constexpr LimbCast kCast = {
    .character = "Girl_FullLegSpa_Char_Duskfell.png",
    .characterAt = {711, 563},
    .chair = "Girl_FullLegSpa_Char_Chair_Duskfell.png",
    .chairAt = {858, 371},
    .pimple = "Girl_Face_Spa_Char_Pimple_Duskfell.png",
    .pimples = {{{622, 560}, {608, 466}, {691, 435}, {532, 325}, {687, 256}}},
    .nailCount = 0,
    .nailPattern = nullptr,
    .cutNailPattern = nullptr,
    .shineNailPattern = nullptr,
    .nails = {},
    .woundCount = 4,
    .woundPattern = "Girl_LegSpa_Char_Bandaid_Chiro_%d_Duskfell.png",
    .bandAidPattern = "Girl_LegSpa_Char_BandAid_%d_Duskfell.png",
    .wounds = {{{568, 383}, {656, 535}, {707, 314}, {672, 443}}},
    .overlays = {{"Girl_FullLegSpa_Char_Mask_Duskfell.png",
                  "Girl_FullLegSpa_Char_water_Duskfell.png",
                  "Girl_FullLegSpa_Char_Dust_Duskfell.png", "Girl_FullLegSpa_Char_Oil_Duskfell.png",
                  "Girl_FullLegSpa_Char_Soap_Duskfell.png"}},
    .overlayAt = {{{613, 446}, {613, 446}, {613, 446}, {613, 446}, {613, 446}}},
    .dustOpacity = 0,  // no dust is ever seen
    .nailsFirst = false,
};

// Static storage keeps these tables alive longer than any scene built from them.
constexpr LimbSpaLayout kLayout = {.frame = kLeftPanelFrame, .cast = kCast, .steps = kSteps};

}  // namespace

// The class adds only this constructor, so changes to panel, cast or steps belong in the tables
// above.
Girl_FullLegSpa::Girl_FullLegSpa() : LimbSpaScene(5, kLayout) {}
