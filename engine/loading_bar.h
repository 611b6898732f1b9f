// A loading bar: a picture of which only the first `percent` (from the left, or from the
// right) is drawn. The percent reads back exactly as it was set, within 0..100.
#pragma once

#include <memory>
#include <string>

#include "engine/node.h"
#include "engine/texture.h"

namespace engine::ui {

class LoadingBar : public Node {
public:
    enum class Direction { Left, Right };

    LoadingBar() = default;
    LoadingBar(std::string file, float percent) : file_(std::move(file)), percent_(percent) {}
    static LoadingBar* create(const std::string& file, float percent = 0) {
        return makeRef<LoadingBar>(file, percent);
    }
    bool init() override;
    const char* kind() const override { return "LoadingBar"; }
    std::optional<std::string> picture() const override;

    void loadTexture(const std::string& file);
    void setDirection(Direction d) { direction_ = d; }
    Direction getDirection() const { return direction_; }
    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return percent_; }

    void draw(Renderer& r, const AffineTransform& world) override;

private:
    std::string file_;
    std::shared_ptr<Texture> texture_;
    float percent_ = 0;
    Direction direction_ = Direction::Left;
};

}  // namespace engine::ui

namespace engine {
using ui::LoadingBar;
}
