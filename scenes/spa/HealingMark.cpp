#include "scenes/spa/HealingMark.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer.h"

void HealingMark::heal(float treatedScale) {
    healing_ = true;
    whole_ = getScaleX();
    gone_ = treatedScale;
}

float HealingMark::visibleShare() const {
    if (!healing_) return 1;
    float span = whole_ - gone_;
    if (std::fabs(span) < 1e-6f) return 0;
    float left = std::clamp((getScaleX() - gone_) / span, 0.f, 1.f);
    // Fading a little ahead of the shrink: the mark is gone before it becomes a dot.
    return left * left;
}

void HealingMark::draw(engine::Renderer& r, const engine::AffineTransform& world) {
    int shown = int(std::lround(float(opacity_) * visibleShare()));
    if (!texture_ || shown <= 0) return;
    r.drawTexture(*texture_, world, contentSize_, {shown, color_, blend_, flipX_, flipY_});
}
