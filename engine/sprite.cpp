#include "engine/sprite.h"

#include "engine/director.h"
#include "engine/renderer.h"

namespace engine {

bool Sprite::init() {
    anchor_ = {0.5f, 0.5f};
    if (!file_.empty()) setTexture(file_);
    return true;
}

std::optional<std::string> Sprite::picture() const {
    if (file_.empty()) return std::nullopt;
    return file_;
}

void Sprite::setTexture(const std::string& file) {
    // init() passes file_ itself, so this can be a self-assignment.
    file_ = file;
    texture_ = TextureCache::instance().get(file);
    setContentSize({float(texture_->width()), float(texture_->height())});
}

void Sprite::setTexture(std::shared_ptr<Texture> texture) {
    texture_ = std::move(texture);
    file_ = texture_ ? texture_->name() : std::string();
    // A null texture leaves the old content size, and draw() skips it.
    if (texture_) setContentSize({float(texture_->width()), float(texture_->height())});
}

namespace {

// Pictures that fill in are first drawn a few a frame: each may need a filtered copy made (a
// turned print in the album costs a third of a millisecond or more), and a dozen ready at
// once would make one long frame instead of a few short ones.
constexpr int kFirstDrawsPerFrame = 3;

bool mayDrawFirstTime() {
    static uint64_t frame = ~uint64_t{0};
    static int left = 0;
    uint64_t now = Director::instance().frameCount();
    if (now != frame) {
        frame = now;
        left = kFirstDrawsPerFrame;
    }
    if (left == 0) return false;
    --left;
    return true;
}

}  // namespace

void Sprite::draw(Renderer& r, const AffineTransform& world) {
    if (!texture_ || opacity_ == 0) return;
    // A picture still being made on a worker shows nothing yet; the frame does not wait.
    if (texture_->fillsIn() && !texture_->isDecoded() &&
        (!texture_->isReady() || !mayDrawFirstTime()))
        return;
    r.drawTexture(*texture_, world, contentSize_, {opacity_, color_, blend_, flipX_, flipY_});
}

}  // namespace engine
