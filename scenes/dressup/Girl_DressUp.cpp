// The girl's dress-up: what it puts on the dress-up frame.
#include "scenes/dressup/Girl_DressUp.h"

namespace {

// Entry 0 is category 1, so this list must keep category order. The second number is the z-order:
// category 5 at z 6 covers the rest, category 6 at z 1 lies under them.
constexpr DressUpAnchor kAnchors[] = {
    {{64, 20}, 2},     // 1
    {{67, 294}, 5},    // 2
    {{70, 306}, 4},    // 3
    {{69, 244}, 3},    // 4
    {{-65, 8}, 6},     // 5
    {{104, -147}, 1},  // 6: just above the body
};
static_assert(std::size(kAnchors) == 6);

constexpr FaceLooks kLooks{"Face_Girl_DressUp_Blink_Duskfell.png",
                           "Face_Girl_DressUp_Happy_Duskfell.png",
                           nullptr,
                           nullptr,
                           {115, 111}};

constexpr DressUpTable kTable{
    .level = 13,
    .prefix = "Girl_DressUp",
    .categories = 6,
    .items = 10,
    .startItem = 10,
    .containerScale = 0.9f,
    .containerPlace = {0, 0},
    .categoryMargin = 30,
    .basePicture = "Girl_DressUp_Char_Duskfell.png",
    .baseOffset = {56, 62},
    .extra = {},
    .anchors = kAnchors,
    .face = &kLooks,
    .breathes = true,
};
// A dropped anchor, say five for six categories, stops the build here.
static_assert(IsSoundTable(kTable));

}  // namespace

// The frame holds the table by reference, so it needs static storage.
Girl_DressUp::Girl_DressUp() : DressUpFrame(kTable) {}
