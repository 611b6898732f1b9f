// A picture from a file, sized by that picture, drawn with its node's opacity, colour, flip
// and blend function.
#pragma once

#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class Sprite : public Node {
public:
    Sprite() = default;
    explicit Sprite(std::string file) : file_(std::move(file)) {}
    static Sprite* create(const std::string& file) { return makeRef<Sprite>(file); }
    bool init() override;
    const char* kind() const override { return "Sprite"; }
    std::optional<std::string> picture() const override;

    // Changes the picture; the content size follows the new picture.
    void setTexture(const std::string& file);
    void setTexture(std::shared_ptr<Texture> texture);
    const std::string& getTextureName() const { return file_; }
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }
    void setFlippedX(bool f) { flipX_ = f; }
    void setFlippedY(bool f) { flipY_ = f; }
    bool isFlippedX() const { return flipX_; }
    bool isFlippedY() const { return flipY_; }
    void setBlendFunc(BlendFunc b) { blend_ = b; }
    BlendFunc getBlendFunc() const { return blend_; }

    void draw(Renderer& r, const AffineTransform& world) override;

protected:
    std::string file_;
    std::shared_ptr<Texture> texture_;
    bool flipX_ = false, flipY_ = false;
    BlendFunc blend_ = BlendFunc::normal();
};

}  // namespace engine
