// The boy's dress-up: what it puts on the dress-up frame.
#include "scenes/dressup/Boy_DressUp.h"

namespace {

// Each entry is an offset from the window's middle and a z-order inside the container. Category m
// reads entry m - 1, so category 1 at z 3 lies over category 2 at z 2.
constexpr DressUpAnchor kAnchors[] = {
    {{-6, 162}, 3},   // 1
    {{-4, -56}, 2},   // 2
    {{-6, 163}, 4},   // 3
    {{7, -255}, 10},  // 4
    {{-3, 236}, 10},  // 5: above 4
};
static_assert(std::size(kAnchors) == 5);

constexpr FaceLooks kLooks{"Face_Boy_DressUp_Blink_Duskfell.png",
                           "Face_Boy_DressUp_Happy_Duskfell.png",
                           nullptr,
                           nullptr,
                           {109, 66}};

// With start item 10, category 1 begins in Boy_DressUp_Use_Item_1_10_Duskfell.png; no lock is
// asked for what he starts in.
constexpr DressUpTable kTable{
    .level = 18,
    .prefix = "Boy_DressUp",
    .categories = 5,
    .items = 10,
    .startItem = 10,
    .containerScale = 0.9f,
    .containerPlace = {0, 0},
    .categoryMargin = 30,
    .basePicture = "Boy_DressUp_main_boy_hade_Duskfell.png",
    .baseOffset = {0, 62},
    .extra = {},
    .anchors = kAnchors,
    .face = &kLooks,
    .breathes = true,
};
static_assert(IsSoundTable(kTable));

}  // namespace

Boy_DressUp::Boy_DressUp() : DressUpFrame(kTable) {}
