/*
 * Draws the left or right part of a picture in proportion to a percentage. loadTexture fetches the
 * texture and makes its pixel size the node's size. Percent and direction are merely stored until
 * draw works out the cut from them.
 */
#include "engine/loading_bar.h"

#include <algorithm>
#include <cmath>

#include "engine/renderer.h"

namespace engine::ui {

bool LoadingBar::init() {
    anchor_ = {0.5f, 0.5f};
    // The constructor stores its percent unchecked, and NaN would pass through std::clamp, so it
    // is turned to 0 first.
    percent_ = std::isnan(percent_) ? 0 : std::clamp(percent_, 0.0f, 100.0f);
    if (!file_.empty()) loadTexture(file_);
    return true;
}

std::optional<std::string> LoadingBar::picture() const {
    if (file_.empty()) return std::nullopt;
    return file_;
}

void LoadingBar::loadTexture(const std::string& file) {
    file_ = file;
    texture_ = TextureCache::instance().get(file);
    setContentSize({float(texture_->width()), float(texture_->height())});
}

void LoadingBar::setPercent(float percent) {
    if (std::isnan(percent)) return;
    percent_ = std::clamp(percent, 0.0f, 100.0f);
}

void LoadingBar::draw(Renderer& r, const AffineTransform& world) {
    if (!texture_ || opacity_ == 0 || percent_ <= 0) return;
    float f = percent_ / 100.0f;
    float tw = float(texture_->width()), th = float(texture_->height());
    // The shown part keeps the picture's scale: the bar is cut, not squeezed.
    float shownPx = std::round(tw * f);
    if (shownPx <= 0) return;
    float shownPt = contentSize_.width * shownPx / tw;
    DrawStyle style;
    style.opacity = opacity_;
    style.color = color_;
    AffineTransform at = world;
    if (direction_ == Direction::Left) {
        style.source = {0, 0, shownPx, th};
    } else {
        // At 25 percent of a 200-pixel picture shownPx is 50: the source starts at 150 and the
        // quad moves right by three quarters of the width.
        style.source = {tw - shownPx, 0, shownPx, th};
        at = world * AffineTransform::translation(contentSize_.width - shownPt, 0);
    }
    r.drawTexture(*texture_, at, {shownPt, contentSize_.height}, style);
}

}  // namespace engine::ui
