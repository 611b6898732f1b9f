#include "scenes/spa/StrokeOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/render_texture.h"
#include "engine/renderer.h"

namespace {

// The brush mask has a pixel every two of the overlay's points: the brush's edge is soft, so a
// quarter of the pixels, read between them, shows it as smoothly as a pixel a point would.
constexpr int kMaskStep = 2;

// a * b / 255, rounded, for bytes, without a division.
inline unsigned MulByte(unsigned a, unsigned b) {
    unsigned t = a * b + 128;
    return ((t >> 8) + t) >> 8;
}

// A premultiplied pixel times f / 255.
inline uint32_t Scaled(uint32_t p, unsigned f) {
    if (f >= 255) return p;
    if (f == 0 || p == 0) return 0;
    return (MulByte(p >> 24, f) << 24) | (MulByte((p >> 16) & 255u, f) << 16) |
           (MulByte((p >> 8) & 255u, f) << 8) | MulByte(p & 255u, f);
}

// Where a sample falls between two neighbouring pixels of a grid: the first one's index, the
// next one's (the same at the grid's ends) and the next one's weight out of 256.
struct Between {
    int i0 = 0, i1 = 0;
    unsigned w = 0;
};
// The sample at `at` (in the grid's pixels, pixel centres at whole numbers) of a grid `n` wide.
Between Sample(float at, int n) {
    if (n <= 1 || at <= 0) return {0, 0, 0};
    if (at >= float(n - 1)) return {n - 1, n - 1, 0};
    int i = int(at);
    return {i, i + 1, unsigned((at - float(i)) * 256.0f + 0.5f)};
}

// Two bytes mixed by a weight out of 256 for the second.
inline unsigned Mix(unsigned a, unsigned b, unsigned w) {
    return (a * (256 - w) + b * w + 128) >> 8;
}

// The bilinear sample of a byte grid (rows `row` apart) between columns `x` and rows `y`.
inline unsigned Bilinear(const uint8_t* grid, size_t row, const Between& x, const Between& y) {
    const uint8_t* r0 = grid + size_t(y.i0) * row;
    const uint8_t* r1 = grid + size_t(y.i1) * row;
    unsigned a = r0[x.i0], b = r0[x.i1], c = r1[x.i0], d = r1[x.i1];
    if (a == b && a == c && a == d) return a;
    return Mix(Mix(a, b, x.w), Mix(c, d, x.w), y.w);
}

}  // namespace

int StrokeOverlay::pointsWide() const {
    return std::max(1, int(std::ceil(contentSize_.width)));
}

int StrokeOverlay::pointsHigh() const {
    return std::max(1, int(std::ceil(contentSize_.height)));
}

void StrokeOverlay::clipTo(const engine::Sprite* body) {
    body_ = body;
    clipRead_ = false;
    clip_.clear();
    allDirty_ = true;
}

void StrokeOverlay::stroke(engine::Vec2 from, engine::Vec2 to, const OverlayBrush& brush, bool on) {
    const int w = pointsWide(), h = pointsHigh();
    if (brush.width <= 0 || brush.height <= 0) return;
    if (mask_.empty()) {
        maskW_ = (w + kMaskStep - 1) / kMaskStep;
        maskH_ = (h + kMaskStep - 1) / kMaskStep;
        mask_.assign(size_t(maskW_) * size_t(maskH_), uint8_t(std::clamp(opacity_, 0, 255)));
        allDirty_ = true;
    }

    // The parent's points to the overlay's own (origin lower left).
    engine::AffineTransform toLocal = nodeToParentTransform().inverted();
    float kx = std::hypot(toLocal.a, toLocal.b), ky = std::hypot(toLocal.c, toLocal.d);
    float rx = brush.width * kx / 2, ry = brush.height * ky / 2;
    if (!(rx > 0 && ry > 0)) return;
    engine::Vec2 a = toLocal.apply(from + brush.offset), b = toLocal.apply(to + brush.offset);

    // The brush swept along the segment is every point whose distance from it, measured in
    // brush radii, is at most 1: full up to the soft edge, then easing out to nothing. Each
    // pixel keeps the most the brush ever gave it (or, taking away, the least it left), so a
    // place rubbed a hundred times has the same soft edge as one passed once.
    float soft =
        std::clamp(OverlayBrush::kSoftEdge * std::min(kx, ky) / std::min(rx, ry), 0.01f, 1.0f);
    float inner = 1 - soft;
    engine::Vec2 d{(b.x - a.x) / rx, (b.y - a.y) / ry};
    float dd = d.x * d.x + d.y * d.y;
    // What the brush reaches, in points (rows top first), and as far again as a mask pixel
    // reads into its neighbours.
    const float reachX = rx + kMaskStep, reachY = ry + kMaskStep;
    Box box{int(std::floor(std::min(a.x, b.x) - reachX)),
            int(std::floor(float(h) - std::max(a.y, b.y) - reachY)),
            int(std::ceil(std::max(a.x, b.x) + reachX)) + 1,
            int(std::ceil(float(h) - std::min(a.y, b.y) + reachY)) + 1};
    box = {std::max(0, box.x0), std::max(0, box.y0), std::min(w, box.x1), std::min(h, box.y1)};
    if (box.empty()) return;
    const int mx0 = box.x0 / kMaskStep,
              mx1 = std::min(maskW_, (box.x1 + kMaskStep - 1) / kMaskStep);
    const int my0 = box.y0 / kMaskStep,
              my1 = std::min(maskH_, (box.y1 + kMaskStep - 1) / kMaskStep);
    for (int my = my0; my < my1; ++my) {
        // The mask pixel's centre in the overlay's points, origin lower left.
        float py = float(h) - (float(my) + 0.5f) * kMaskStep;
        float qy = (py - a.y) / ry;
        uint8_t* row = mask_.data() + size_t(my) * size_t(maskW_);
        for (int mx = mx0; mx < mx1; ++mx) {
            float qx = ((float(mx) + 0.5f) * kMaskStep - a.x) / rx;
            float t = dd > 0 ? std::clamp((qx * d.x + qy * d.y) / dd, 0.0f, 1.0f) : 0.0f;
            float ex = qx - t * d.x, ey = qy - t * d.y;
            float r2 = ex * ex + ey * ey;
            if (r2 >= 1) continue;
            unsigned v = 255;
            if (r2 > inner * inner) {
                float u = (1 - std::sqrt(r2)) / soft;  // 0 at the rim, 1 where it is full
                v = unsigned(255.0f * u * u * (3 - 2 * u) + 0.5f);
            }
            uint8_t& m = row[mx];
            m = on ? uint8_t(std::max<unsigned>(m, v)) : uint8_t(std::min<unsigned>(m, 255 - v));
        }
    }
    dirty_ = dirty_.empty() ? box
                            : Box{std::min(dirty_.x0, box.x0), std::min(dirty_.y0, box.y0),
                                  std::max(dirty_.x1, box.x1), std::max(dirty_.y1, box.y1)};
}

void StrokeOverlay::settle() {
    if (mask_.empty()) return;
    mask_ = {};
    maskW_ = maskH_ = 0;
    allDirty_ = true;
}

unsigned StrokeOverlay::maskAt(float x, float y) const {
    if (mask_.empty()) return unsigned(std::clamp(opacity_, 0, 255));
    const float toMask = 1.0f / kMaskStep;
    float top = float(pointsHigh()) - y;
    return Bilinear(mask_.data(), size_t(maskW_), Sample(x * toMask - 0.5f, maskW_),
                    Sample(top * toMask - 0.5f, maskH_));
}

int StrokeOverlay::shownAt(engine::Vec2 inParent) const {
    engine::Vec2 p = nodeToParentTransform().inverted().apply(inParent);
    const int w = pointsWide(), h = pointsHigh();
    int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    int shown = int(maskAt(float(x) + 0.5f, float(y) + 0.5f));
    if (!clip_.empty()) shown = shown * clip_[size_t(h - 1 - y) * size_t(w) + size_t(x)] / 255;
    return shown;
}

void StrokeOverlay::readClip() {
    if (clipRead_ || !body_) return;
    clipRead_ = true;
    clip_.clear();
    const std::shared_ptr<engine::Texture>& picture = body_->getTexture();
    if (!picture || picture->isPlaceholder()) return;
    // The body's picture drawn into the overlay's points, through a copy of its node (its
    // outline counts whether it is shown or not).
    engine::Sprite* copy = engine::Sprite::create("");
    if (!copy) return;
    engine::RefPtr<engine::Sprite> keep(copy);
    copy->setTexture(picture);
    copy->setAnchorPoint(body_->getAnchorPoint());
    copy->setPosition(body_->getPosition());
    copy->setScale(body_->getScaleX(), body_->getScaleY());
    copy->setRotation(body_->getRotation());
    copy->setFlippedX(body_->isFlippedX());
    copy->setFlippedY(body_->isFlippedY());
    const int w = pointsWide(), h = pointsHigh();
    engine::RefPtr<engine::RenderTexture> outline(engine::RenderTexture::create(w, h));
    if (!outline) return;
    outline->visit(copy, nodeToParentTransform().inverted());
    const std::vector<uint32_t>& px = outline->pixels();
    clip_.resize(px.size());
    for (size_t i = 0; i < px.size(); ++i) clip_[i] = uint8_t(px[i] >> 24);
}

void StrokeOverlay::compose() {
    // As many pixels as the picture has (a denser one on a denser frame), as many points.
    const int pw = texture_->pixelWidth(), ph = texture_->pixelHeight();
    bool stroked = !mask_.empty();
    if (!drawn_ || drawn_->pixelWidth() != pw || drawn_->pixelHeight() != ph) {
        int density = std::max(1, pw / std::max(1, texture_->width()));
        drawn_ =
            engine::Texture::fromPixels(file_ + " (as shown)", pw / density, ph / density,
                                        std::vector<uint32_t>(size_t(pw) * size_t(ph), 0), density);
        allDirty_ = true;
    }
    if (drawnFrom_ != texture_.get() || drawnStroked_ != stroked) allDirty_ = true;
    drawnFrom_ = texture_.get();
    drawnStroked_ = stroked;
    if (allDirty_)
        composeRows({0, 0, pointsWide(), pointsHigh()});
    else if (!dirty_.empty())
        composeRows(dirty_);
    allDirty_ = false;
    dirty_ = {};
}

void StrokeOverlay::composeRows(const Box& points) {
    const int pw = texture_->pixelWidth(), ph = texture_->pixelHeight();
    const int w = pointsWide(), h = pointsHigh();
    if (pw <= 0 || ph <= 0 || drawn_->pixels().size() != size_t(pw) * size_t(ph)) return;
    const std::vector<uint32_t>& picture = texture_->pixels();
    if (picture.size() < size_t(pw) * size_t(ph)) return;
    const uint8_t* mask = mask_.empty() ? nullptr : mask_.data();
    const uint8_t* clip = clip_.empty() ? nullptr : clip_.data();
    std::vector<uint32_t>& out = drawn_->mutablePixels();
    // The part of the picture those points show, in its pixels (a picture may have more
    // pixels than points).
    int x0 = points.x0 * pw / w, x1 = std::min(pw, (points.x1 * pw + w - 1) / w);
    int y0 = points.y0 * ph / h, y1 = std::min(ph, (points.y1 * ph + h - 1) / h);
    if (x1 <= x0 || y1 <= y0) return;
    // Where each column and row of the picture's pixels falls on the outline (a value a
    // point) and on the mask (a value every kMaskStep points), read between their values: at
    // a picture of more pixels than points neither shows its steps. A flipped picture is shown
    // mirrored over the mask and the outline.
    const float kx = float(w) / float(pw), ky = float(h) / float(ph);
    const float toMask = 1.0f / kMaskStep;
    std::vector<Between> clipColumn(size_t(x1 - x0)), maskColumn(clipColumn.size());
    for (int x = x0; x < x1; ++x) {
        float u = (float(x) + 0.5f) * kx;
        if (flipX_) u = float(w) - u;
        clipColumn[size_t(x - x0)] = Sample(u - 0.5f, w);
        maskColumn[size_t(x - x0)] = Sample(u * toMask - 0.5f, maskW_);
    }
    for (int y = y0; y < y1; ++y) {
        float v = (float(y) + 0.5f) * ky;
        if (flipY_) v = float(h) - v;
        const Between clipRow = Sample(v - 0.5f, h), maskRow = Sample(v * toMask - 0.5f, maskH_);
        const uint32_t* from = picture.data() + size_t(y) * size_t(pw) + x0;
        uint32_t* to = out.data() + size_t(y) * size_t(pw) + x0;
        const int n = x1 - x0;
        for (int i = 0; i < n; ++i) {
            if (from[i] == 0) {
                to[i] = 0;
                continue;
            }
            unsigned f = clip ? Bilinear(clip, size_t(w), clipColumn[size_t(i)], clipRow) : 255u;
            if (mask && f)
                f = MulByte(f, Bilinear(mask, size_t(maskW_), maskColumn[size_t(i)], maskRow));
            to[i] = Scaled(from[i], f);
        }
    }
}

void StrokeOverlay::draw(engine::Renderer& r, const engine::AffineTransform& world) {
    if (!texture_) return;
    bool stroked = !mask_.empty();
    if (!stroked && opacity_ == 0) {
        drawn_.reset();  // nothing shows: its pixels are let go until it shows again
        return;
    }
    readClip();
    if (!stroked && clip_.empty()) {
        Sprite::draw(r, world);
        return;
    }
    compose();
    r.drawTexture(*drawn_, world, contentSize_,
                  {stroked ? 255 : opacity_, color_, blend_, flipX_, flipY_});
}
