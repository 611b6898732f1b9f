#include "scenes/spa/StrokeOverlay.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer.h"

namespace {

// A soft round dot, opaque in the middle: its alpha is the brush's shape.
constexpr const char* kBrushPicture = "fire_Duskfell.png";
// Stamps along a stroke, per brush width: close enough that the stroke's edge stays smooth.
constexpr float kStampsPerBrush = 5;
// The brush mask has a pixel every two of the overlay's points: the brush is soft, and a quarter
// of the pixels is a quarter of the memory and of the stamps' work.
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
    if (!mask_) {
        mask_ = engine::RenderTexture::create((w + kMaskStep - 1) / kMaskStep,
                                              (h + kMaskStep - 1) / kMaskStep);
        if (!mask_) return;
        mask_->clear({255, 255, 255, uint8_t(std::clamp(opacity_, 0, 255))});
        allDirty_ = true;
    }
    if (!brush_) brush_ = engine::Sprite::create(kBrushPicture);
    engine::Size dot = brush_ ? brush_->getContentSize() : engine::Size{};
    if (dot.width <= 0 || dot.height <= 0 || brush.width <= 0 || brush.height <= 0) return;

    // The parent's points to the overlay's own (origin lower left), and those to the mask's.
    engine::AffineTransform toLocal = nodeToParentTransform().inverted();
    constexpr float kToMask = 1.0f / kMaskStep;
    float kx = std::hypot(toLocal.a, toLocal.b), ky = std::hypot(toLocal.c, toLocal.d);
    float bw = brush.width * kx, bh = brush.height * ky;
    brush_->setScale(bw * kToMask / dot.width, bh * kToMask / dot.height);
    brush_->setBlendFunc(on ? engine::BlendFunc::normal() : engine::BlendFunc::eraser());

    engine::Vec2 along = to - from;
    float step = std::min(brush.width, brush.height) / kStampsPerBrush;
    int stamps = std::max(1, int(std::ceil(along.length() / step)));
    mask_->begin();
    for (int i = 0; i <= stamps; ++i) {
        engine::Vec2 at = toLocal.apply(from + along * (float(i) / float(stamps)) + brush.offset);
        brush_->setPosition(at * kToMask);
        mask_->visit(brush_.get());
        Box b{int(std::floor(at.x - bw / 2)), int(std::floor(float(h) - at.y - bh / 2)),
              int(std::ceil(at.x + bw / 2)) + 1, int(std::ceil(float(h) - at.y + bh / 2)) + 1};
        b = {std::max(0, b.x0), std::max(0, b.y0), std::min(w, b.x1), std::min(h, b.y1)};
        if (b.empty()) continue;
        dirty_ = dirty_.empty() ? b
                                : Box{std::min(dirty_.x0, b.x0), std::min(dirty_.y0, b.y0),
                                      std::max(dirty_.x1, b.x1), std::max(dirty_.y1, b.y1)};
    }
    mask_->end();
}

void StrokeOverlay::settle() {
    if (!mask_) return;
    mask_ = {};
    allDirty_ = true;
}

int StrokeOverlay::shownAt(engine::Vec2 inParent) const {
    engine::Vec2 p = nodeToParentTransform().inverted().apply(inParent);
    const int w = pointsWide(), h = pointsHigh();
    int x = int(std::floor(p.x)), y = int(std::floor(p.y));
    if (x < 0 || y < 0 || x >= w || y >= h) return 0;
    int shown = mask_ ? mask_->alphaAt(x / kMaskStep, y / kMaskStep) : opacity_;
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
    bool stroked = mask_.get() != nullptr;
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
    const uint32_t* mask = mask_ ? mask_->pixels().data() : nullptr;
    const int mw = mask_ ? mask_->pixelWidth() : 0, mh = mask_ ? mask_->pixelHeight() : 0;
    std::vector<uint32_t>& out = drawn_->mutablePixels();
    // The part of the picture those points show, in its pixels (a picture may have more
    // pixels than points), and the point under each of its columns (a flipped picture is
    // shown mirrored over the mask and the outline).
    int x0 = points.x0 * pw / w, x1 = std::min(pw, (points.x1 * pw + w - 1) / w);
    int y0 = points.y0 * ph / h, y1 = std::min(ph, (points.y1 * ph + h - 1) / h);
    // Per column: the outline's point and the mask's pixel under it.
    std::vector<int> column(size_t(std::max(0, x1 - x0))), maskColumn(column.size());
    for (int x = x0; x < x1; ++x) {
        int mx = std::min(w - 1, x * w / pw);
        if (flipX_) mx = w - 1 - mx;
        column[size_t(x - x0)] = mx;
        maskColumn[size_t(x - x0)] = std::min(std::max(0, mw - 1), mx / kMaskStep);
    }
    for (int y = y0; y < y1; ++y) {
        int my = std::min(h - 1, y * h / ph);
        if (flipY_) my = h - 1 - my;
        const uint8_t* inside = clip_.empty() ? nullptr : clip_.data() + size_t(my) * size_t(w);
        const uint32_t* shown =
            mask ? mask + size_t(std::min(mh - 1, my / kMaskStep)) * size_t(mw) : nullptr;
        const uint32_t* from = picture.data() + size_t(y) * size_t(pw) + x0;
        uint32_t* to = out.data() + size_t(y) * size_t(pw) + x0;
        const int n = x1 - x0;
        for (int i = 0; i < n; ++i) {
            if (from[i] == 0) {
                to[i] = 0;
                continue;
            }
            unsigned f = inside ? inside[column[size_t(i)]] : 255u;
            if (shown && f) f = MulByte(f, shown[maskColumn[size_t(i)]] >> 24);
            to[i] = Scaled(from[i], f);
        }
    }
}

void StrokeOverlay::draw(engine::Renderer& r, const engine::AffineTransform& world) {
    if (!texture_) return;
    bool stroked = mask_.get() != nullptr;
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
