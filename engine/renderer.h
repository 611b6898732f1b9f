// What a node needs to draw itself. The pixel renderer implements it for the window and for
// screenshots; tests may implement it to see what is drawn.
#pragma once

#include "engine/geometry.h"

namespace engine {

class Texture;

struct DrawStyle {
    int opacity = 255;
    Color3B color = Color3B::white();
    BlendFunc blend = BlendFunc::normal();
    bool flipX = false, flipY = false;
    // The part of the picture shown, in its points (rows top first); empty means all of it.
    Rect source;
    // Small pictures that change size and angle every frame (particles): the renderer may
    // round their size, angle and place to whole pixels and reuse its scaled copies.
    bool snap = false;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // The whole picture, stretched over a content rectangle of `size` in node space.
    virtual void drawTexture(const Texture& texture, const AffineTransform& world, Size size,
                             const DrawStyle& style) = 0;
    // A solid rectangle of `size` in node space.
    virtual void fillRect(const AffineTransform& world, Size size, Color4B color,
                          BlendFunc blend) = 0;
};

}  // namespace engine
