// The leg spa's cast; its steps are the shared leg-spa table.
#include "scenes/spa/Girl_LegSpa.h"

namespace {

// Ten nails make the build loop run max(5, 10, 4) = 10 rows: the wounds end after row 4, the
// pimples after row 5, and the last five rows add nails alone. In the shared rows the nail goes in
// before the pimple.
constexpr LimbCast kCast = {
    .character = "Girl_LegSpa_Char_Duskfell.png",
    .characterAt = {515, 477},
    .chair = nullptr,
    .chairAt = {},
    .pimple = "Girl_Face_Spa_Char_Pimple_Duskfell.png",
    .pimples = {{{399, 606}, {429, 356}, {643, 564}, {574, 461}, {603, 304}}},
    .nailCount = 10,
    .nailPattern = "Girl_LegSpa_Dust_Nail_%d_Duskfell.png",
    .cutNailPattern = "Girl_LegSpa_Cuting_Nail_%d_Duskfell.png",
    .shineNailPattern = "Girl_LegSpa_Shine_Nail_%d_Duskfell.png",
    .nails = {{{351, 264},
               {369, 239},
               {394, 218},
               {420, 207},
               {463, 209},
               {566, 209},
               {610, 207},
               {636, 219},
               {661, 238},
               {680, 262}}},
    .woundCount = 4,
    .woundPattern = "Girl_LegSpa_Char_Bandaid_Chiro_%d_Duskfell.png",
    .bandAidPattern = "Girl_LegSpa_Char_BandAid_%d_Duskfell.png",
    .wounds = {{{393, 562}, {456, 341}, {569, 438}, {639, 528}}},
    .overlays = {{"Girl_LegSpa_Char_Mask_Duskfell.png", "Girl_LegSpa_Char_water_Duskfell.png",
                  "Girl_LegSpa_Char_Dust_Duskfell.png", "Girl_LegSpa_Char_Oil_Duskfell.png",
                  "Girl_LegSpa_Char_Soap_Duskfell.png"}},
    .overlayAt = {{{514, 431}, {514, 431}, {514, 431}, {514, 431}, {514, 431}}},
    .dustOpacity = 255,
    .nailsFirst = true,
};

// A step table can be shared because treatTargets takes its nail and wound goals from the cast:
// here ten nails and four wounds.
constexpr LimbSpaLayout kLayout = {.frame = kRightPanelFrame, .cast = kCast, .steps = kLegSpaSteps};

}  // namespace

// Level number 8 goes to the base; the cast is built later, in Create_Char.
Girl_LegSpa::Girl_LegSpa() : LimbSpaScene(8, kLayout) {}
