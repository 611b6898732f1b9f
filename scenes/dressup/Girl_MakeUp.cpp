// The girl's make-up: what it puts on the dress-up frame.
#include "scenes/dressup/Girl_MakeUp.h"

namespace {

// Category 2 has the highest z, 7, and category 1 the lowest. Categories 4, 7 and 8 share z 2, so
// z alone does not decide which of them covers another.
constexpr DressUpAnchor kAnchors[] = {
    {{4, -106}, 1},  // 1
    {{4, -154}, 7},  // 2
    {{8, -41}, 6},   // 3
    {{4, 20}, 2},    // 4
    {{5, 23}, 5},    // 5
    {{3, 33}, 3},    // 6
    {{5, -126}, 2},  // 7
    {{9, -348}, 2},  // 8
};
static_assert(std::size(kAnchors) == 8);

constexpr FaceLooks kLooks{"Face_Girl_MakeUp_Blink_Duskfell.png",
                           "Face_Girl_MakeUp_Happy_Duskfell.png",
                           nullptr,
                           nullptr,
                           {153, 214}};

// Eight categories of ten items fill the frame's arrays: a ninth category or an eleventh item
// fails the check below until the frame's limits grow. The breathing flag stays at its default,
// off.
constexpr DressUpTable kTable{
    .level = 9,
    .prefix = "Girl_MakeUp",
    .categories = 8,
    .items = 10,
    .startItem = 10,
    .containerScale = 0.9f,
    .containerPlace = {0, 70},
    .categoryMargin = 30,
    .basePicture = "Girl_MakeUp_char_Duskfell.png",
    .baseOffset = {5, -65},
    // The counter along the bottom edge, above the character.
    .extra = {"Burger_Maker_panel_Duskfell.png", {1.2f, 1}, {512, -110}, 100, false},
    .anchors = kAnchors,
    .face = &kLooks,
};
static_assert(IsSoundTable(kTable));

}  // namespace

Girl_MakeUp::Girl_MakeUp() : DressUpFrame(kTable) {}
