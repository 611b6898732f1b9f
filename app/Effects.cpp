#include "app/Effects.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/AdmobHelper.h"
#include "app/ParentalGate.h"
#include "app/PersistedKeys.h"
#include "app/Screen.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/render_texture.h"
#include "engine/renderer.h"
#include "engine/sprite.h"
#include "engine/texture.h"

namespace {

struct Balloon {
    const char* plist;
    engine::Color3B colour;
    engine::Vec2 at;
};
constexpr Balloon kBalloons[] = {
    {"ballon_Red_Duskfell.plist", engine::Color3B::red(), {100, 0}},
    {"ballon_Green_Duskfell.plist", engine::Color3B::green(), {200, 0}},
    {"ballon_Purple_Duskfell.plist", engine::Color3B::magenta(), {300, 0}},
    {"ballon_Blue_Duskfell.plist", engine::Color3B::blue(), {400, 0}},
};
static_assert(std::size(kBalloons) == 4);
constexpr const char* kCompletionCover = "black_bg_Duskfell.png";
constexpr const char* kPopupCover = "Dusk_Cover_Duskfell.png";

// An image item drawn over another picture of its size.
class BackedImageItem : public engine::MenuItemImage {
public:
    BackedImageItem(std::string picture, std::string backing, Callback cb)
        : MenuItemImage(picture, picture, std::move(cb)), backingFile_(std::move(backing)) {}
    bool init() override {
        if (!MenuItemImage::init()) return false;
        backing_ = engine::TextureCache::instance().get(backingFile_);
        return true;
    }
    void draw(engine::Renderer& r, const engine::AffineTransform& world) override {
        if (backing_ && opacity_ > 0)
            r.drawTexture(*backing_, world, contentSize_, {opacity_, color_});
        MenuItemImage::draw(r, world);
    }

private:
    std::string backingFile_;
    std::shared_ptr<engine::Texture> backing_;
};

// A cover showing `picture`, in its own menu whose place is the picture's centre: on the
// lower-left corner at twice the design size it covers the whole screen and takes every tap.
engine::Node* AddCoverOf(const char* picture, engine::Node* parent, int z, int opacity,
                         engine::MenuItem::Callback onTap) {
    if (!parent) return nullptr;
    WindowFactors win = WindowFactors::current();
    auto* cover = engine::MenuItemImage::create(picture, picture, std::move(onTap));
    if (!cover) return nullptr;
    cover->setScale(2 * win.mean());
    cover->setOpacity(opacity);
    auto* menu = engine::Menu::create({cover});
    if (!menu) return nullptr;
    menu->setPosition(0, 0);
    parent->addChild(menu, z);
    return menu;
}

// [SECTION] above the completion cover
// What the scene keeps above the completion cover (a tray of tools, tools in their slots) is
// drawn once more as a black silhouette holding, pixel by pixel, the cover's darkness there,
// so it sits in the dimmed scene instead of staying bright on top; the nodes themselves keep
// their z-order and opacity. It shades the siblings of its holder whose z lies above the
// cover's and up to the holder's. The silhouettes are one render texture over the shaded
// nodes' box, drawn again only when one of them moves or changes.
class CoverShade : public engine::Node {
public:
    void setCover(engine::MenuItemImage* cover) {
        cover_ = cover;
        coverPicture_ =
            cover ? engine::TextureCache::instance().get(cover->normalImage()) : nullptr;
    }

    void draw(engine::Renderer& r, const engine::AffineTransform& world) override {
        engine::Node* holder = getParent();
        engine::Node* layer = holder ? holder->getParent() : nullptr;
        if (!layer || !cover_ || !coverPicture_) return;
        for (engine::Node* n = cover_; n && n != layer; n = n->getParent())
            if (!n->isVisible()) return;  // the cover or its menu hidden
        int coverZ = cover_->getParent() ? cover_->getParent()->getLocalZOrder() : 0;
        // One silhouette for them all: where two overlap (tools on their tray) it is as dark
        // as the cover once, not twice.
        silhouette_.nodes.clear();
        for (engine::Node* n : layer->sortedChildren())
            if (n != holder && n->isVisible() && n->getLocalZOrder() > coverZ &&
                n->getLocalZOrder() <= holder->getLocalZOrder())
                silhouette_.nodes.push_back(n);
        if (!refresh(silhouette_)) return;
        const Silhouette& s = silhouette_;
        // The box fills the lower-left part of its render texture (pixels rows top first).
        engine::DrawStyle style;
        style.source = {0, float(s.picture->pixelHeight() - s.h), float(s.w), float(s.h)};
        r.drawTexture(*s.picture->getTexture(),
                      world * engine::AffineTransform{1, 0, 0, 1, float(s.x), float(s.y)},
                      {float(s.w), float(s.h)}, style);
    }

private:
    struct Silhouette {
        std::vector<engine::Node*> nodes;  // children of the layer, in drawing order
        std::vector<float> drawnFor;       // what the picture was drawn for
        engine::RefPtr<engine::RenderTexture> picture;
        int x = 0, y = 0, w = 0, h = 0;  // its box in the layer's space
    };

    // Brings the silhouette up to date, drawing it again only when one of its nodes moves or
    // changes; false when nothing of them is on the screen.
    bool refresh(Silhouette& s) const {
        std::vector<float> now;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (engine::Node* n : s.nodes)
            describe(n, engine::AffineTransform::identity(), now, x0, y0, x1, y1);
        engine::Size screen = WindowFactors::current().size;
        int bx0 = std::max(0, int(std::floor(x0))), by0 = std::max(0, int(std::floor(y0)));
        int bx1 = std::min(int(screen.width), int(std::ceil(x1)));
        int by1 = std::min(int(screen.height), int(std::ceil(y1)));
        if (bx1 <= bx0 || by1 <= by0) return false;
        now.insert(now.end(),
                   {float(bx0), float(by0), float(bx1), float(by1), float(cover_->getOpacity())});
        if (s.picture && now == s.drawnFor) return true;
        s.drawnFor = std::move(now);
        s.x = bx0, s.y = by0, s.w = bx1 - bx0, s.h = by1 - by0;
        render(s);
        return s.picture.get() != nullptr;
    }

    // Appends what decides a node's silhouette (its transform, opacity, picture) for the
    // node and what it holds, and widens the box of what they show (in the layer's space).
    static void describe(engine::Node* n, const engine::AffineTransform& parent,
                         std::vector<float>& out, float& x0, float& y0, float& x1, float& y1) {
        if (!n->isVisible()) return;
        engine::AffineTransform t = parent * n->nodeToParentTransform();
        engine::Size size = n->getContentSize();
        out.insert(out.end(), {t.a, t.b, t.c, t.d, t.tx, t.ty, float(n->getOpacity()), size.width,
                               size.height});
        if (std::optional<std::string> picture = n->picture())
            out.push_back(float(std::hash<std::string>{}(*picture) % 1000003));
        if (size.width > 0 && size.height > 0) {
            engine::Rect box = t.applyRect({0, 0, size.width, size.height});
            x0 = std::min(x0, box.minX()), y0 = std::min(y0, box.minY());
            x1 = std::max(x1, box.maxX()), y1 = std::max(y1, box.maxY());
        }
        for (engine::Node* c : n->sortedChildren()) describe(c, t, out, x0, y0, x1, y1);
    }

    // The nodes as they are drawn, over their box, kept where the cover covers them and turned
    // black.
    void render(Silhouette& s) const {
        // Made anew only when the box outgrows it (tools sliding away), a little larger.
        if (!s.picture || s.picture->pixelWidth() < s.w || s.picture->pixelHeight() < s.h) {
            auto roomy = [](int n) { return (n + 63) / 64 * 64; };
            s.picture = engine::RenderTexture::create(roomy(s.w), roomy(s.h));
        }
        if (!s.picture) return;
        s.picture->beginWithClear({0, 0, 0, 0});
        for (engine::Node* n : s.nodes)
            s.picture->visit(n, engine::AffineTransform{1, 0, 0, 1, -float(s.x), -float(s.y)});
        s.picture->end();

        // Black, as dark as the cover over each pixel at its opacity, drawn as it is in one
        // pass a frame. The cover's alpha is read at the nearest of its pixels (it is a soft
        // vignette): the cover is axis-aligned, so its pixel moves by a constant step a column.
        const engine::Texture& cover = *coverPicture_;
        const std::vector<uint32_t>& coverPixels = cover.pixels();
        engine::Size cs = cover_->getContentSize();
        if (cover.width() <= 0 || cover.height() <= 0 || cs.width <= 0 || cs.height <= 0) return;
        engine::AffineTransform toCover =
            (cover_->getParent()->nodeToParentTransform() * cover_->nodeToParentTransform())
                .inverted();
        float ku = float(cover.width()) / cs.width, kv = float(cover.height()) / cs.height;
        unsigned opacity = unsigned(std::clamp(cover_->getOpacity(), 0, 255));
        std::vector<uint32_t>& px = s.picture->getTexture()->mutablePixels();
        const int rw = s.picture->pixelWidth(), rh = s.picture->pixelHeight();
        for (int row = rh - s.h; row < rh; ++row) {
            // The pixel's centre in the layer's space, then in the cover's points.
            float ly = float(s.y) + float(rh - 1 - row) + 0.5f;
            engine::Vec2 first = toCover.apply({float(s.x) + 0.5f, ly});
            engine::Vec2 step = toCover.apply({float(s.x) + 1.5f, ly}) - first;
            uint32_t* p = px.data() + size_t(row) * size_t(rw);
            for (int col = 0; col < s.w; ++col, ++p) {
                if (!*p) continue;
                engine::Vec2 at = first + step * float(col);
                int u = std::clamp(int(at.x * ku), 0, cover.width() - 1);
                int v = std::clamp(int((cs.height - at.y) * kv), 0, cover.height() - 1);
                unsigned a = coverPixels[size_t(v) * size_t(cover.width()) + size_t(u)] >> 24;
                unsigned t = (*p >> 24) * a + 128;
                t = (((t >> 8) + t) >> 8) * opacity + 128;
                *p = (((t >> 8) + t) >> 8) << 24;
            }
        }
    }

    engine::MenuItemImage* cover_ = nullptr;  // a sibling of the shade's holder, held by the layer
    std::shared_ptr<engine::Texture> coverPicture_;
    Silhouette silhouette_;
};

// The view's own celebration above its cover.
constexpr const char* kStarPicture = "Completion_Star_Duskfell.png";
constexpr const char* kRaysPicture = "Completion_Rays_Duskfell.png";
constexpr const char* kConfetti = "Completion_Confetti_Duskfell.plist";
constexpr const char* kStarBurst = "attrection_star_Duskfell.plist";
constexpr engine::Vec2 kStarPops{512, 420};   // over the finished look
constexpr engine::Vec2 kStarRests{900, 670};  // then kept in the top-right corner
constexpr float kStarRestScale = 0.5f, kRaysRestScale = 0.6f;
constexpr int kRaysOpacity = 170, kRaysRestOpacity = 140;
constexpr float kPop = kStarPopSeconds, kHold = kStarHoldSeconds, kFly = kStarFlySeconds;
constexpr float kRaysFade = 0.3f;
constexpr engine::Vec2 kConfettiFrom{512, 790};
constexpr engine::Color3B kConfettiColours[] = {
    {255, 120, 185}, {255, 205, 60}, {90, 190, 255}, {110, 220, 150}};

// Builds the celebration in a holder at `z` of `layer` (its own space on the window grid),
// returns the holder and its shade.
std::pair<engine::Node*, CoverShade*> AddCelebration(engine::Node* layer, int z) {
    WindowFactors win = WindowFactors::current();
    auto* holder = engine::makeRef<engine::Node>();
    if (!holder) return {nullptr, nullptr};
    layer->addChild(holder, z);
    auto* shade = engine::makeRef<CoverShade>();
    if (shade) holder->addChild(shade);

    auto grid = [&](engine::Vec2 design) {
        return engine::Vec2{design.x * win.sx, design.y * win.sy};
    };
    using namespace engine::act;
    // Rays of light behind the star as it pops, and smaller ones where it comes to rest. Each
    // keeps its size and place and only fades, so a frame draws it from a kept copy.
    auto rays = [&](engine::Vec2 at, float scale, int order) {
        engine::Sprite* r = engine::Sprite::create(kRaysPicture);
        if (!r) return r;
        r->setBlendFunc(engine::BlendFunc::additive());
        r->setPosition(grid(at));
        r->setScale(scale * win.mean());
        r->setOpacity(0);
        holder->addChild(r, order);
        return r;
    };
    if (engine::Sprite* r = rays(kStarPops, 1, 1))
        r->runAction(sequence(fadeTo(kPop, kRaysOpacity), delay(kHold), fadeOut(kRaysFade)));
    if (engine::Sprite* r = rays(kStarRests, kRaysRestScale, 1))
        r->runAction(sequence(delay(kPop + kHold + kFly), fadeTo(kRaysFade, kRaysRestOpacity)));
    if (auto* star = engine::Sprite::create(kStarPicture)) {
        star->setPosition(grid(kStarPops));
        star->setScale(0);
        holder->addChild(star, 3);
        star->runAction(sequence(easeBackOut(scaleTo(kPop, win.mean())), delay(kHold),
                                 spawn(easeBackInOut(moveTo(kFly, grid(kStarRests))),
                                       scaleTo(kFly, kStarRestScale * win.mean()))));
    }
    AddParticles(holder, kStarBurst, grid(kStarPops), 2);  // bursting out from behind the star
    for (engine::Color3B colour : kConfettiColours)
        if (engine::Node* confetti = AddParticles(holder, kConfetti, grid(kConfettiFrom), 4))
            confetti->setColor(colour);
    return {holder, shade};
}

}  // namespace

// The position must already be in screen units; only the system's scale is applied here.
engine::Node* AddParticles(engine::Node* parent, const std::string& plist, engine::Vec2 position,
                           int z) {
    if (!parent) return nullptr;
    engine::ParticleSystem* system = engine::ParticleSystem::create(plist);
    if (!system) {
        engine::EventLog::warn("particle system " + plist + " could not be made");
        return nullptr;
    }
    WindowFactors win = WindowFactors::current();
    system->setScale(win.sx, win.sy);
    system->setPosition(position);
    parent->addChild(system, z);
    return system;
}

// The praise is played even when no particle system could be made, so the returned pointer may be
// null although the sound was requested.
engine::Node* PlayCelebration(engine::Node* layer, engine::Vec2 at) {
    WindowFactors win = WindowFactors::current();
    const char* effect = kCelebrationEffects[engine::Random::next() % kCelebrationEffects.size()];
    engine::Node* system = AddParticles(layer, effect, {at.x * win.sx, at.y * win.sy}, kEffectZ);
    const char* praise = kPraiseSounds[engine::Random::next() % kPraiseSounds.size()];
    engine::AudioEngine::shared().playEffect(praise);
    return system;
}

std::vector<std::string> CompletionViewPictures() {
    return {kCompletionCover, kStarPicture, kRaysPicture};
}

engine::Node* AddCover(engine::Node* parent, int z, int opacity, engine::MenuItem::Callback onTap) {
    return AddCoverOf(kPopupCover, parent, z, opacity, std::move(onTap));
}

engine::MenuItemImage* CreateBackdrop(engine::MenuItem::Callback onTap) {
    return engine::makeRef<BackedImageItem>(kCompletionCover, kPopupCover, std::move(onTap));
}

CompletionView ShowCompletionView(engine::Node* layer, engine::MenuItem::Callback onCoverTap,
                                  int belowZ) {
    if (!layer) return {};
    WindowFactors win = WindowFactors::current();
    engine::AudioEngine::shared().playEffect("cheering_Duskfell.mp3");
    for (const Balloon& b : kBalloons)
        if (engine::Node* system =
                AddParticles(layer, b.plist, {b.at.x * win.sx, b.at.y * win.sy}, kEffectZ))
            system->setColor(b.colour);

    // Added before the cover, so the cover stays the view's last child; drawn above it by z.
    auto [celebration, shade] =
        AddCelebration(layer, std::max(kEffectZ + 1, std::min(kCelebrationZ, belowZ - 1)));
    if (!onCoverTap) onCoverTap = [](engine::Node*) {};
    engine::Node* coverMenu =
        AddCoverOf(kCompletionCover, layer, kEffectZ, kCoverOpacity, std::move(onCoverTap));
    if (shade && coverMenu && !coverMenu->getChildren().empty())
        shade->setCover(dynamic_cast<engine::MenuItemImage*>(coverMenu->getChildren().front()));

    // Where the host asks for the parents' gate, the view asks for no rating at all: the
    // dialog leaves the game for the store, and putting a grown-up's sum in front of a child
    // who has just finished, when no grown-up asked for anything, only stops her play. The
    // rate button, behind the gate, is still there for the grown-up.
    if (!ParentalGate::required() && !ReadKey(PersistedKeys::Rate_Once))
        AdmobHelper::showRatingBarDialog();
    return {coverMenu, celebration};
}
