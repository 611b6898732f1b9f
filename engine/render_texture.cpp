#include "engine/render_texture.h"

#include <algorithm>

#include "engine/render_pixman.h"
#include "engine/renderer.h"
#include "engine/screenshot.h"

namespace engine {

RenderTexture::RenderTexture(int width, int height, int density)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      density_(std::clamp(density, 1, 4)) {}

RenderTexture::~RenderTexture() = default;

bool RenderTexture::init() {
    anchor_ = {0.5f, 0.5f};
    contentSize_ = {float(width_), float(height_)};
    // Its pixels come with the first drawing into it.
    texture_ = Texture::blank("RenderTexture", width_, height_, density_);
    return texture_ != nullptr;
}

void RenderTexture::begin() {
    if (renderer_) return;
    // The pixels are written in place; bumping the version tells the frame's renderer that
    // its cached view of them is stale.
    renderer_ =
        std::make_unique<PixmanRenderer>(texture_->mutablePixels().data(), pixelWidth(),
                                         pixelHeight(), Size{float(width_), float(height_)});
}

void RenderTexture::beginWithClear(Color4B color) {
    begin();
    renderer_->clear(color);
    content_ = {};
}

void RenderTexture::visit(Node* node) {
    if (node) visit(node, AffineTransform::identity());
}

void RenderTexture::visit(Node* node, const AffineTransform& transform) {
    if (!node) return;
    // Only a stroke opened here is closed here, so a caller's own begin() stays in force.
    bool stroke = !renderer_;
    if (stroke) begin();
    renderer_->visit(node, transform);
    if (stroke) end();
}

void RenderTexture::end() {
    if (!renderer_) return;
    // What it shows lies within what it showed and what was drawn now (an eraser's strokes
    // only take away), so its transparent rest need not be drawn.
    const PixelBox& drawn = renderer_->touched();
    if (content_.empty())
        content_ = drawn;
    else if (!drawn.empty())
        content_ = {std::min(content_.x0, drawn.x0), std::min(content_.y0, drawn.y0),
                    std::max(content_.x1, drawn.x1), std::max(content_.y1, drawn.y1)};
    renderer_.reset();
    texture_->mutablePixels();
    texture_->setInkBox(content_);
}

void RenderTexture::clear(Color4B color) {
    if (!renderer_) {
        begin();
        renderer_->clear(color);
        content_ = {};
        end();
        return;
    }
    renderer_->clear(color);
    content_ = {};
}

uint32_t RenderTexture::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || pixels().empty()) return 0;
    size_t row = size_t(height_ - 1 - y) * size_t(density_);
    return pixels()[row * size_t(pixelWidth()) + size_t(x) * size_t(density_)];
}

std::size_t RenderTexture::countOpaquePixels() const {
    const auto& px = pixels();
    return size_t(std::count_if(px.begin(), px.end(), [](uint32_t p) { return (p >> 24) != 0; }));
}

bool RenderTexture::saveToFile(const std::string& path) const {
    if (pixels().empty()) {
        std::vector<uint32_t> transparent(size_t(pixelWidth()) * size_t(pixelHeight()), 0);
        return writePngPixels(path, transparent.data(), pixelWidth(), pixelHeight(), false);
    }
    return writePngPixels(path, pixels().data(), pixelWidth(), pixelHeight(), false);
}

void RenderTexture::draw(Renderer& r, const AffineTransform& world) {
    // Nothing drawn into it yet: all transparent.
    if (opacity_ == 0 || texture_->isBlank()) return;
    DrawStyle style;
    style.opacity = opacity_;
    style.color = color_;
    r.drawTexture(*texture_, world, contentSize_, style);
}

}  // namespace engine
