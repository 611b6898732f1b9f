// A mark on the skin (a pimple) that heals as it is treated: while it shrinks to its treated
// scale it fades from sight, so a clean body shows no leftover dots. Only its drawing fades:
// its scale and opacity stay exactly as the game sets them.
#pragma once

#include <string>

#include "engine/sprite.h"

class HealingMark : public engine::Sprite {
public:
    using Sprite::Sprite;
    static HealingMark* create(const std::string& picture) {
        return engine::makeRef<HealingMark>(picture);
    }

    // From now on the mark is drawn fainter the nearer its horizontal scale comes to
    // `treatedScale`, and not at all once there; seen whole at the scale it has now.
    void heal(float treatedScale);
    bool isHealing() const { return healing_; }
    // The share of the mark still seen, 0..1.
    float visibleShare() const;

    void draw(engine::Renderer& r, const engine::AffineTransform& world) override;

private:
    bool healing_ = false;
    float whole_ = 1, gone_ = 0;
};
