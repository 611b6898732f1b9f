// The pixel renderer: composes the scene graph with pixman into premultiplied ARGB32 pixels,
// for the window's frame, for screenshots and for render textures. Pictures at a whole-pixel
// place are plain copies; scaled or rotated ones are filtered, and their filtered pixels are
// kept while their transform holds still.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/renderer.h"

typedef union pixman_image pixman_image_t;

namespace engine {

class Node;

class PixmanRenderer : public Renderer {
public:
    static constexpr int kFrameWidth = 1024;
    static constexpr int kFrameHeight = 768;

    // A frame of its own, `width` by `height` pixels showing `design` points.
    explicit PixmanRenderer(int width = kFrameWidth, int height = kFrameHeight,
                            Size design = {float(kFrameWidth), float(kFrameHeight)});
    // Draws into pixels held elsewhere (a render texture): one point a pixel, rows top first.
    PixmanRenderer(uint32_t* pixels, int width, int height);
    ~PixmanRenderer() override;
    PixmanRenderer(const PixmanRenderer&) = delete;
    PixmanRenderer& operator=(const PixmanRenderer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Premultiplied 0xAARRGGBB, rows top first.
    const uint32_t* pixels() const { return bits_; }
    // The pixel at (x, y), origin top left; 0 outside.
    uint32_t pixel(int x, int y) const;

    // Fills every pixel with `color` (not premultiplied), replacing what was there.
    void clear(Color4B color);
    // Clears to opaque black and draws the scene.
    void renderScene(Node* scene);
    // The director's frame: the running scene, or both scenes while a transition plays.
    void renderFrame();
    // Draws `node` and its subtree as seen through `parentWorld`; hidden nodes draw nothing.
    void visit(Node* node, const AffineTransform& parentWorld);

    // Writes the pixels as a PNG; `opaque` writes what a screen shows (the colour over
    // black), otherwise the alpha is kept and the colour unpremultiplied.
    bool writePng(const std::string& path, bool opaque) const;

    void drawTexture(const Texture& texture, const AffineTransform& world, Size size,
                     const DrawStyle& style) override;
    void fillRect(const AffineTransform& world, Size size, Color4B color, BlendFunc blend) override;

private:
    struct ClipRect {
        int x0, y0, x1, y1;
    };
    void applyClip();
    void drawRadialReveal(Node* incoming, float progress);
    AffineTransform toPixels() const;

    int width_, height_;
    Size design_;
    std::vector<uint32_t> own_;
    uint32_t* bits_;
    pixman_image_t* image_ = nullptr;
    std::vector<ClipRect> clips_;
};

}  // namespace engine
