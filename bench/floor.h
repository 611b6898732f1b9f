// The floor the benchmarks measure the renderer against: a frame's recorded draws composed by
// bare pixman calls, with nothing of the engine around them: no kept filtered copies, nothing
// skipped because it is hidden or outside the frame, one composite a draw (a tint as a
// component-alpha mask), the frame cleared first.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render_pixman.h"

typedef union pixman_image pixman_image_t;

class RawReplay {
public:
    explicit RawReplay(int width = engine::PixmanRenderer::kFrameWidth,
                       int height = engine::PixmanRenderer::kFrameHeight);
    ~RawReplay();
    RawReplay(const RawReplay&) = delete;
    RawReplay& operator=(const RawReplay&) = delete;

    // Clears the frame to opaque black and composes every draw, in order.
    void draw(const std::vector<engine::DrawRecord>& draws);
    uint32_t pixel(int x, int y) const { return frame_[size_t(y) * size_t(width_) + size_t(x)]; }

private:
    void picture(const engine::DrawRecord& d);
    void rectangle(const engine::DrawRecord& d);

    int width_, height_;
    std::vector<uint32_t> frame_;
    pixman_image_t* image_;
};
