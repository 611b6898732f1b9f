// A render texture: a picture the game draws nodes into at once, outside the frame (a face
// snapshot, then erased by a brush), and shows as a sprite of its own, centred on its
// position. Its points are its size, origin lower left; it holds `density` pixels a point each
// way (1 unless asked otherwise: a snapshot shown in a denser frame may follow the frame).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class PixmanRenderer;

class RenderTexture : public Node {
public:
    RenderTexture(int width, int height, int density = 1);
    ~RenderTexture() override;
    static RenderTexture* create(int width, int height, int density = 1) {
        return makeRef<RenderTexture>(width, height, density);
    }
    bool init() override;
    const char* kind() const override { return "RenderTexture"; }

    // Starts drawing into the picture, keeping or clearing (colour not premultiplied) what
    // is there.
    void begin();
    void beginWithClear(Color4B color);
    // Draws `node` and its subtree into the picture now, through the node's own transform
    // (its position, scale and rotation as in its parent), with each node's blend function;
    // hidden nodes draw nothing. Outside begin()/end() it still draws, as one stroke.
    void visit(Node* node);
    // The same through a transform of the caller's choice.
    void visit(Node* node, const AffineTransform& transform);
    // Ends drawing: what was drawn shows from the next frame on.
    void end();
    // Replaces every pixel with `color` (not premultiplied); may be called at any time.
    void clear(Color4B color);
    bool isDrawing() const { return renderer_ != nullptr; }

    int density() const { return density_; }
    int pixelWidth() const { return width_ * density_; }
    int pixelHeight() const { return height_ * density_; }
    // The picture's pixels, premultiplied 0xAARRGGBB, rows top first; empty until something
    // was first drawn into it (all transparent).
    const std::vector<uint32_t>& pixels() const { return texture_->pixels(); }
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    // The pixel at (x, y) in the picture's points (origin lower left; the point's first pixel
    // at a density above 1); 0 outside.
    uint32_t pixelAt(int x, int y) const;
    uint8_t alphaAt(int x, int y) const { return uint8_t(pixelAt(x, y) >> 24); }
    // Pixels with any alpha at all.
    std::size_t countOpaquePixels() const;
    bool saveToFile(const std::string& path) const;

    void draw(Renderer& r, const AffineTransform& world) override;

private:
    int width_, height_, density_;
    std::shared_ptr<Texture> texture_;
    PixelBox content_;  // where its pixels that are not transparent may lie
    std::unique_ptr<PixmanRenderer> renderer_;
};

}  // namespace engine
