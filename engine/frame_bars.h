// The bars beside a game area kept at its own shape (a 4:3 game on a 16:9 or 20:9 screen):
// the scene's own background carried out past the game area's edges, mirrored there, softly
// blurred and a little darker towards the outside, so a wide screen shows the scene's world
// around the stage instead of black bands. Used by the pixel renderer only.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/director.h"

typedef union pixman_image pixman_image_t;

namespace engine {

class FrameBars {
public:
    FrameBars() = default;
    ~FrameBars();
    FrameBars(const FrameBars&) = delete;
    FrameBars& operator=(const FrameBars&) = delete;

    // Builds the bars' picture for `layout` from a picture of the game area: `source` is
    // premultiplied ARGB, rows top first, `width` by `height` pixels, and `toSource` (a, b, c,
    // d, tx, ty) maps frame pixels to its pixels. Only the game area's part of it is read.
    void build(const FrameLayout& layout, const uint32_t* source, int width, int height,
               const double toSource[6]);
    bool built() const { return image_ != nullptr; }
    // Draws the bars into `frame`, a picture of the layout's frame; the game area is left as
    // it is.
    void paint(pixman_image_t* frame) const;
    void reset();

private:
    FrameLayout layout_;
    int cell_ = 8;  // frame pixels a cell of the bars' small picture stands for
    int cols_ = 0, rows_ = 0;
    std::vector<uint32_t> cells_;
    pixman_image_t* image_ = nullptr;
};

}  // namespace engine
