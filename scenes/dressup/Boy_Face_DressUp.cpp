// The boy's face dress-up: what it puts on the dress-up frame.
#include "scenes/dressup/Boy_Face_DressUp.h"

namespace {

// Category 1 shares z 1 with the base picture and lies above it only because the frame adds worn
// items after the base.
constexpr DressUpAnchor kAnchors[] = {
    {{5, 44}, 1},    // 1
    {{-100, 3}, 5},  // 2
    {{0, 121}, 3},   // 3
};
static_assert(std::size(kAnchors) == 3);

constexpr FaceLooks kLooks{"Face_Boy_Face_DressUp_Blink_Duskfell.png",
                           "Face_Boy_Face_DressUp_Happy_Duskfell.png",
                           nullptr,
                           nullptr,
                           {108, 222}};

// The container's place shifts base, face and worn items together by -70 times the window's
// vertical scale, so the anchors needn't allow for it.
constexpr DressUpTable kTable{
    .level = 17,
    .prefix = "Boy_Face_DressUp",
    .categories = 3,
    .items = 10,
    .startItem = 10,
    .containerScale = 1.0f,
    .containerPlace = {0, -70},
    .categoryMargin = 95,
    .basePicture = "Boy_Face_DressUp_Char_Duskfell.png",
    .baseOffset = {0, 62},
    .extra = {},
    .anchors = kAnchors,
    .face = &kLooks,
};
static_assert(IsSoundTable(kTable));

}  // namespace

Boy_Face_DressUp::Boy_Face_DressUp() : DressUpFrame(kTable) {}
