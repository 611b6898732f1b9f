// A line (or lines) of text in a TrueType font at a size in points, drawn in the node's
// colour. The content size is the measured text; the glyphs are rendered again whenever the
// text changes. A font that cannot be loaded gives one warn line: the label keeps its text
// for the game and for dumps, and draws nothing.
#pragma once

#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };

class Label : public Node {
public:
    Label(std::string text, std::string fontFile, float size)
        : text_(std::move(text)), font_(std::move(fontFile)), size_(size) {}
    static Label* createWithTTF(const std::string& text, const std::string& fontFile, float size) {
        return makeRef<Label>(text, fontFile, size);
    }
    bool init() override;
    const char* kind() const override { return "Label"; }
    std::optional<std::string> text() const override { return text_; }

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    const std::string& fontFile() const { return font_; }
    float fontSize() const { return size_; }
    // Lines of different widths line up on their left ends, centres or right ends.
    void setHorizontalAlignment(TextHAlignment a);
    TextHAlignment getHorizontalAlignment() const { return align_; }
    void setTextColor(Color4B c) {
        setColor({c.r, c.g, c.b});
        setOpacity(c.a);
    }
    // False when the font could not be loaded.
    bool hasFont() const { return fontOk_; }
    const std::shared_ptr<Texture>& getTexture() const { return texture_; }

    void draw(Renderer& r, const AffineTransform& world) override;

private:
    void layout();

    std::string text_, font_;
    float size_;
    TextHAlignment align_ = TextHAlignment::Center;
    bool fontOk_ = false;
    bool warned_ = false;
    std::shared_ptr<Texture> texture_;
};

}  // namespace engine
