// The purse decoration: what it puts on the dress-up frame. Five items a category, so only
// items 2 and 4 start locked; the purse opens wearing picture 50 of each category.
#include "scenes/dressup/Girl_Purse_Decoration.h"

namespace {

constexpr DressUpAnchor kAnchors[] = {
    {{0, 100}, 1},  // 1
    {{0, 103}, 2},  // 2
    {{0, 87}, 3},   // 3
};
static_assert(std::size(kAnchors) == 3);

constexpr DressUpTable kTable{
    .level = 12,
    .prefix = "Girl_Purse_Decoration",
    .categories = 3,
    .items = 5,
    .startItem = 50,
    .containerScale = 0.9f,
    .containerPlace = {0, 0},
    .categoryMargin = 95,
    .basePicture = "Girl_Purse_Decoration_Use_Item_1_5_Duskfell.png",
    .baseOffset = {0, 100},
    // The table the purse stands on, under the character.
    .extra = {"Girl_Purse_Decoration_table_Duskfell.png", {1, 1}, {512, 334}, 1, true},
    .anchors = kAnchors,
};
static_assert(IsSoundTable(kTable));

}  // namespace

Girl_Purse_Decoration::Girl_Purse_Decoration() : DressUpFrame(kTable) {}
