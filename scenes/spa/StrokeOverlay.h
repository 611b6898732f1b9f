// An overlay a treatment lays on or wipes off the body (a mask, soap, water, oil, lather): while
// a step works on it, its picture shows only where the tool has passed, through a brush mask of
// the tool's path (a pixel every two of the overlay's points, read between its pixels so its
// edge stays smooth at any size); it never shows outside the body's outline under it. The node's
// opacity goes on counting the step's progress exactly as the game sets it; between steps, and once
// a step is settled, that opacity holds for the whole overlay again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/ref.h"
#include "engine/sprite.h"

// A brush: `width` by `height` design points, centred `offset` from the point it is drawn at
// (a shower's spray hangs below its head). Its edge is soft: full inside, fading out over its
// outer kSoftEdge points, however often it passes the same place.
struct OverlayBrush {
    static constexpr float kSoftEdge = 12;
    float width = 90, height = 90;
    engine::Vec2 offset{};
};

class StrokeOverlay : public engine::Sprite {
public:
    using Sprite::Sprite;
    static StrokeOverlay* create(const std::string& picture) {
        return engine::makeRef<StrokeOverlay>(picture);
    }

    // Keeps the overlay inside the outline of `body` (a sibling), read from its picture when
    // first drawn. Null, or a body whose picture is missing, clips nothing.
    void clipTo(const engine::Sprite* body);
    // The brush laid along the segment from `from` to `to` (points of the parent's space):
    // `on` brings the picture in, else takes it away. The first stroke of a step starts from
    // what the overlay shows then: its opacity, all over.
    void stroke(engine::Vec2 from, engine::Vec2 to, const OverlayBrush& brush, bool on);
    // The step is over: the node's opacity holds for the whole overlay again.
    void settle();
    bool isStroked() const { return !mask_.empty(); }
    // How much of the picture shows at a point of the parent's space, 0..255: the brush mask
    // while stroked, else the opacity; 0 outside the picture or the body.
    int shownAt(engine::Vec2 inParent) const;

    void draw(engine::Renderer& r, const engine::AffineTransform& world) override;

private:
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // points of the overlay, rows top first
        bool empty() const { return x1 <= x0 || y1 <= y0; }
    };
    int pointsWide() const;
    int pointsHigh() const;
    void readClip();
    // The brush mask's value at a point of the overlay (origin lower left), read between its
    // pixels.
    unsigned maskAt(float x, float y) const;
    // Brings the drawn picture up to date: all of it, or the part the strokes changed.
    void compose();
    void composeRows(const Box& points);

    const engine::Sprite* body_ = nullptr;  // a sibling, released with the same scene
    bool clipRead_ = false;
    std::vector<uint8_t> clip_;  // the body's alpha over the overlay's points; empty: none
    // The brush mask, 0..255, a pixel every kMaskStep points, rows top first; empty while the
    // overlay is not stroked.
    std::vector<uint8_t> mask_;
    int maskW_ = 0, maskH_ = 0;
    std::shared_ptr<engine::Texture> drawn_;
    const engine::Texture* drawnFrom_ = nullptr;
    bool drawnStroked_ = false;
    Box dirty_;
    bool allDirty_ = true;
};
