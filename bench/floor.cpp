/*
 * Replays recorded draws into a 32-bit pixel buffer that a pixman image wraps. Each draw call
 * blackens the buffer, then sends records with a texture to the picture path and the rest to the
 * rectangle path. Both get clipped integer bounds from one shared helper, return early when there
 * is nothing to paint, and otherwise composite once with an operator chosen from the record's
 * blend factors. Later records blend with what earlier ones left, so their order matters.
 */
#include "bench/floor.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>

#include "engine/texture.h"

namespace {

using engine::BlendFactor;

pixman_op_t operatorOf(engine::BlendFunc f) {
    if (f.src == BlendFactor::Zero && f.dst == BlendFactor::OneMinusSrcAlpha)
        return PIXMAN_OP_OUT_REVERSE;
    // Tested on the destination factor alone, so any source factor paired with One adds. Pairs not
    // matched here or above fall through to OVER, which expects premultiplied colour.
    if (f.dst == BlendFactor::One) return PIXMAN_OP_ADD;
    return PIXMAN_OP_OVER;
}

// Widens 8 bits to pixman's 16-bit channels with exact ends: 0 stays 0 and 255 becomes 65535.
uint16_t wide(unsigned v) {
    return uint16_t(v * 257);
}

// The destination rectangle a transformed w by h source covers, inside `clip`.
bool cover(const double m[6], double w, double h, const int clip[4], int& x0, int& y0, int& x1,
           int& y1) {
    // A place beyond any frame (or not a number) covers nothing, and would not fit an int.
    for (int i = 0; i < 6; ++i)
        if (!(std::fabs(m[i]) < 1e7)) return false;
    // The four corners, since rotation or a negative scale can make any of them the extreme one.
    double xs[4] = {m[4], m[0] * w + m[4], m[2] * h + m[4], m[0] * w + m[2] * h + m[4]};
    double ys[4] = {m[5], m[1] * w + m[5], m[3] * h + m[5], m[1] * w + m[3] * h + m[5]};
    // Rounds outwards so partly covered pixels are included. The clip holds edges, not a size,
    // with right and bottom exclusive: 10.2 to 20.5 gives 10 to 21.
    x0 = std::max(clip[0], int(std::floor(*std::min_element(xs, xs + 4))));
    y0 = std::max(clip[1], int(std::floor(*std::min_element(ys, ys + 4))));
    x1 = std::min(clip[2], int(std::ceil(*std::max_element(xs, xs + 4))));
    y1 = std::min(clip[3], int(std::ceil(*std::max_element(ys, ys + 4))));
    return x1 > x0 && y1 > y0;
}

}  // namespace

RawReplay::RawReplay(int width, int height)
    : width_(width), height_(height), frame_(size_t(width) * size_t(height)) {
    // The image borrows the vector's memory, so the vector must never be resized while the image
    // lives. The stride is in bytes.
    image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, frame_.data(), width_ * 4);
}

RawReplay::~RawReplay() {
    pixman_image_unref(image_);
}

void RawReplay::draw(const std::vector<engine::DrawRecord>& draws) {
    pixman_color_t black{0, 0, 0, 0xffff};
    pixman_image_t* fill = pixman_image_create_solid_fill(&black);
    pixman_image_composite32(PIXMAN_OP_SRC, fill, nullptr, image_, 0, 0, 0, 0, 0, 0, width_,
                             height_);
    pixman_image_unref(fill);
    for (const engine::DrawRecord& d : draws) d.texture ? picture(d) : rectangle(d);
}

void RawReplay::picture(const engine::DrawRecord& d) {
    const engine::Texture& t = *d.texture;
    if (d.style.opacity <= 0 || d.part[2] <= 0 || d.part[3] <= 0) return;
    const double* m = d.toTarget;
    int x0, y0, x1, y1;
    if (!cover(m, d.part[2], d.part[3], d.clip, x0, y0, x1, y1)) return;
    const std::vector<uint32_t>& px = t.pixels();
    // Wraps the part in place, without copying: the start is offset into the texture and the
    // stride stays the whole texture's. In a 64-wide texture, a part at (10, 2) starts at pixel
    // 138.
    auto* base = const_cast<uint32_t*>(px.data()) + size_t(d.part[1]) * size_t(t.width()) +
                 size_t(d.part[0]);
    pixman_image_t* src =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, d.part[2], d.part[3], base, t.width() * 4);
    double det = m[0] * m[3] - m[1] * m[2];
    // A collapsed transform has no inverse, and dividing by its determinant would blow up.
    if (std::fabs(det) < 1e-12) {
        pixman_image_unref(src);
        return;
    }
    // Destination pixels back to source pixels, filtered unless it is a plain copy.
    double ia = m[3] / det, ib = -m[1] / det, ic = -m[2] / det, id = m[0] / det;
    // With scale 2 and offset 100, ia is 0.5 and itx is -50, so destination x 100 maps back to
    // source x 0.
    double itx = (m[2] * m[5] - m[3] * m[4]) / det, ity = (m[1] * m[4] - m[0] * m[5]) / det;
    pixman_transform_t tr;
    pixman_transform_init_identity(&tr);
    tr.matrix[0][0] = pixman_double_to_fixed(ia);
    tr.matrix[0][1] = pixman_double_to_fixed(ic);
    tr.matrix[0][2] = pixman_double_to_fixed(itx);
    tr.matrix[1][0] = pixman_double_to_fixed(ib);
    tr.matrix[1][1] = pixman_double_to_fixed(id);
    tr.matrix[1][2] = pixman_double_to_fixed(ity);
    pixman_image_set_transform(src, &tr);
    bool plain = std::fabs(m[0] - 1) < 1e-6 && std::fabs(m[3] - 1) < 1e-6 &&
                 std::fabs(m[1]) < 1e-6 && std::fabs(m[2]) < 1e-6;
    pixman_image_set_filter(src, plain ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR, nullptr,
                            0);
    pixman_image_t* mask = nullptr;
    unsigned a = unsigned(d.style.opacity);
    engine::Color3B c = d.style.color;
    if (!(c == engine::Color3B::white())) {
        // Colour is premultiplied by opacity and widened in one step: 200 at opacity 128 gives
        // 25800. The largest product, 255 * 255 * 257, fits in 32 bits.
        pixman_color_t tint{uint16_t(c.r * a * 257 / 255), uint16_t(c.g * a * 257 / 255),
                            uint16_t(c.b * a * 257 / 255), wide(a)};
        mask = pixman_image_create_solid_fill(&tint);
        // Makes each mask channel scale its own source channel; otherwise only the mask's alpha
        // would count and the tint would be lost.
        pixman_image_set_component_alpha(mask, 1);
    } else if (a < 255) {
        pixman_color_t alpha{0, 0, 0, wide(a)};
        mask = pixman_image_create_solid_fill(&alpha);
    }
    // The source origin equals the destination origin because the transform takes whole-frame
    // coordinates. Samples outside the part are transparent, so the spare corners of a rotated
    // picture's bounds leave the frame unchanged.
    pixman_image_composite32(operatorOf(d.style.blend), src, mask, image_, x0, y0, 0, 0, x0, y0,
                             x1 - x0, y1 - y0);
    if (mask) pixman_image_unref(mask);
    pixman_image_unref(src);
}

void RawReplay::rectangle(const engine::DrawRecord& d) {
    int x0, y0, x1, y1;
    if (d.color.a == 0 || !cover(d.toTarget, d.size.width, d.size.height, d.clip, x0, y0, x1, y1))
        return;
    unsigned a = d.color.a;
    // Pixman takes solid colours premultiplied, hence the multiplication by alpha.
    pixman_color_t pc{uint16_t(d.color.r * a * 257 / 255), uint16_t(d.color.g * a * 257 / 255),
                      uint16_t(d.color.b * a * 257 / 255), wide(a)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&pc);
    pixman_image_composite32(operatorOf(d.style.blend), solid, nullptr, image_, 0, 0, 0, 0, x0, y0,
                             x1 - x0, y1 - y0);
    pixman_image_unref(solid);
}
