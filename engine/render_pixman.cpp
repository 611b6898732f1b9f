#include "engine/render_pixman.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

#include "engine/director.h"
#include "engine/list_view.h"
#include "engine/node.h"
#include "engine/screenshot.h"
#include "engine/texture.h"

namespace engine {
namespace {

// Counts rendered frames, so cached filtered pictures that went unused can be dropped.
uint64_t gFrame = 0;

// Transforms in double precision: float loses whole pixels on a 1024-wide frame once
// composed with the texture's scale and inverted.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static Affine from(const AffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }
    Affine operator*(const Affine& in) const {
        return {a * in.a + c * in.b, b * in.a + d * in.b,        a * in.c + c * in.d,
                b * in.c + d * in.d, a * in.tx + c * in.ty + tx, b * in.tx + d * in.ty + ty};
    }
    double det() const { return a * d - b * c; }
    Affine inverted() const {
        double id = 1.0 / det();
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    void apply(double x, double y, double& ox, double& oy) const {
        ox = a * x + c * y + tx;
        oy = b * x + d * y + ty;
    }
};

constexpr double kEps = 1e-6;

bool near(double v, double target) {
    return std::fabs(v - target) < kEps;
}

void setTransform(pixman_image_t* img, const Affine& destToSrc) {
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(destToSrc.a);
    t.matrix[0][1] = pixman_double_to_fixed(destToSrc.c);
    t.matrix[0][2] = pixman_double_to_fixed(destToSrc.tx);
    t.matrix[1][0] = pixman_double_to_fixed(destToSrc.b);
    t.matrix[1][1] = pixman_double_to_fixed(destToSrc.d);
    t.matrix[1][2] = pixman_double_to_fixed(destToSrc.ty);
    pixman_image_set_transform(img, &t);
    pixman_image_set_filter(img, PIXMAN_FILTER_BILINEAR, nullptr, 0);
}

void clearTransform(pixman_image_t* img) {
    pixman_image_set_transform(img, nullptr);
    pixman_image_set_filter(img, PIXMAN_FILTER_NEAREST, nullptr, 0);
}

// The blend equation as a Porter-Duff operator over premultiplied pixels. False: the
// equation leaves the destination as it is, so there is nothing to draw.
bool blendOperator(BlendFunc f, pixman_op_t& op) {
    using F = BlendFactor;
    // Pictures are premultiplied, so "source alpha" and "one" as the source factor mean
    // the same thing here: the colour already carries its alpha.
    F s = f.src == F::SrcAlpha ? F::One : f.src;
    F d = f.dst;
    if (s == F::Zero && d == F::One) return false;
    if (s == F::One && d == F::OneMinusSrcAlpha)
        op = PIXMAN_OP_OVER;
    else if (s == F::One && d == F::One)
        op = PIXMAN_OP_ADD;
    else if (s == F::Zero && d == F::OneMinusSrcAlpha)
        op = PIXMAN_OP_OUT_REVERSE;
    else if (s == F::Zero && d == F::Zero)
        op = PIXMAN_OP_CLEAR;
    else if (s == F::One && d == F::Zero)
        op = PIXMAN_OP_SRC;
    else if (s == F::Zero && d == F::SrcAlpha)
        op = PIXMAN_OP_IN_REVERSE;
    else if (s == F::DstAlpha && d == F::Zero)
        op = PIXMAN_OP_IN;
    else if (s == F::OneMinusDstAlpha && d == F::Zero)
        op = PIXMAN_OP_OUT;
    else if (s == F::OneMinusDstAlpha && d == F::One)
        op = PIXMAN_OP_OVER_REVERSE;
    else if (s == F::DstAlpha && d == F::OneMinusSrcAlpha)
        op = PIXMAN_OP_ATOP;
    else if (s == F::OneMinusDstAlpha && d == F::SrcAlpha)
        op = PIXMAN_OP_ATOP_REVERSE;
    else if (s == F::OneMinusDstAlpha && d == F::OneMinusSrcAlpha)
        op = PIXMAN_OP_XOR;
    else if (s == F::DstColor || d == F::SrcColor)
        op = PIXMAN_OP_MULTIPLY;
    else if (s == F::OneMinusDstColor || d == F::OneMinusSrcColor)
        op = PIXMAN_OP_SCREEN;
    else if (d == F::One)
        op = PIXMAN_OP_ADD;
    else
        op = PIXMAN_OP_OVER;
    return true;
}

uint16_t wide(unsigned v8) {
    return uint16_t(v8 * 257);
}

// Cached filtered copies of a picture, keyed by the transform's linear part and its
// sub-pixel offset, which is all that decides the filtered pixels.
struct CacheKey {
    int64_t a, b, c, d, fx, fy;
    bool operator==(const CacheKey&) const = default;
};
struct CacheKeyHash {
    size_t operator()(const CacheKey& k) const {
        uint64_t h = 1469598103934665603ull;
        for (int64_t v : {k.a, k.b, k.c, k.d, k.fx, k.fy}) h = (h ^ uint64_t(v)) * 1099511628211ull;
        return size_t(h);
    }
};
struct CacheEntry {
    pixman_image_t* image = nullptr;  // null until the transform is seen a second time
    int ox = 0, oy = 0;               // where the copy's corner lies from the whole-pixel place
    uint64_t lastUsed = 0;
    bool tooLarge = false;
};

// What the renderer keeps with each texture: a pixman image over its pixels and the
// filtered copies.
struct TextureImage {
    pixman_image_t* image = nullptr;
    const uint32_t* data = nullptr;
    std::unordered_map<CacheKey, CacheEntry, CacheKeyHash> cache;
    uint64_t lastSweep = 0;

    ~TextureImage() {
        for (auto& [k, e] : cache)
            if (e.image) pixman_image_unref(e.image);
        if (image) pixman_image_unref(image);
    }
    void sweep() {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.lastUsed + 2 < gFrame) {
                if (it->second.image) pixman_image_unref(it->second.image);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
        lastSweep = gFrame;
    }
};

constexpr size_t kMaxCacheEntries = 1024;
// Angle step of the copies kept for snapped pictures: 4 degrees.
constexpr double kSnapAngle = M_PI / 45;
// A filtered copy bigger than this (pixels) is not kept.
constexpr int64_t kMaxCachedPixels = 2048 * 1536;
// Sub-pixel offsets are rounded to an eighth of a pixel, so a brush dragged along a stroke
// reuses a handful of copies.
constexpr double kSubPixelSteps = 8;

TextureImage* textureImage(const Texture& texture) {
    const std::vector<uint32_t>& px = texture.pixels();
    auto* ti = static_cast<TextureImage*>(texture.rendererData.get());
    if (ti && texture.rendererVersion == texture.version() && ti->data == px.data()) return ti;
    auto fresh = std::make_shared<TextureImage>();
    fresh->data = px.data();
    fresh->image = pixman_image_create_bits(PIXMAN_a8r8g8b8, texture.width(), texture.height(),
                                            const_cast<uint32_t*>(px.data()), texture.width() * 4);
    if (!fresh->image) return nullptr;
    texture.rendererData = fresh;
    texture.rendererVersion = texture.version();
    return fresh.get();
}

// Composites `src` (its pixel (sx, sy) onto the destination's (dx, dy)) with an opacity
// and a tint. A tint multiplies the source colour; with OVER that needs the destination
// scaled by the source's alpha alone, so a tinted OVER runs as OUT_REVERSE (alpha only)
// then ADD (tinted colour): one component-alpha OVER would let the destination through in
// the channels the tint removes.
void compositeStyled(pixman_op_t op, pixman_image_t* src, int sx, int sy, pixman_image_t* dst,
                     int dx, int dy, int w, int h, int opacity, Color3B tint) {
    if (w <= 0 || h <= 0) return;
    bool white = tint == Color3B::white();
    bool alphaOnly =
        op == PIXMAN_OP_OUT_REVERSE || op == PIXMAN_OP_IN_REVERSE || op == PIXMAN_OP_CLEAR;
    if (white || alphaOnly) {
        pixman_image_t* mask = nullptr;
        if (opacity < 255) {
            pixman_color_t m{0, 0, 0, wide(unsigned(opacity))};
            mask = pixman_image_create_solid_fill(&m);
        }
        pixman_image_composite32(op, src, mask, dst, sx, sy, 0, 0, dx, dy, w, h);
        if (mask) pixman_image_unref(mask);
        return;
    }
    auto channel = [&](uint8_t c) {
        return uint16_t((unsigned(c) * unsigned(opacity) * 257) / 255);
    };
    pixman_color_t tinted{channel(tint.r), channel(tint.g), channel(tint.b),
                          wide(unsigned(opacity))};
    pixman_image_t* ca = pixman_image_create_solid_fill(&tinted);
    pixman_image_set_component_alpha(ca, 1);
    if (op == PIXMAN_OP_OVER) {
        pixman_image_t* alpha = nullptr;
        if (opacity < 255) {
            pixman_color_t m{0, 0, 0, wide(unsigned(opacity))};
            alpha = pixman_image_create_solid_fill(&m);
        }
        pixman_image_composite32(PIXMAN_OP_OUT_REVERSE, src, alpha, dst, sx, sy, 0, 0, dx, dy, w,
                                 h);
        pixman_image_composite32(PIXMAN_OP_ADD, src, ca, dst, sx, sy, 0, 0, dx, dy, w, h);
        if (alpha) pixman_image_unref(alpha);
    } else {
        pixman_image_composite32(op, src, ca, dst, sx, sy, 0, 0, dx, dy, w, h);
    }
    pixman_image_unref(ca);
}

void bounds(const Affine& t, double w, double h, double& x0, double& y0, double& x1, double& y1) {
    double xs[4], ys[4];
    t.apply(0, 0, xs[0], ys[0]);
    t.apply(w, 0, xs[1], ys[1]);
    t.apply(0, h, xs[2], ys[2]);
    t.apply(w, h, xs[3], ys[3]);
    x0 = *std::min_element(xs, xs + 4);
    x1 = *std::max_element(xs, xs + 4);
    y0 = *std::min_element(ys, ys + 4);
    y1 = *std::max_element(ys, ys + 4);
}

pixman_point_fixed_t fixedPoint(double x, double y) {
    return {pixman_double_to_fixed(x), pixman_double_to_fixed(y)};
}

}  // namespace

PixmanRenderer::PixmanRenderer(int width, int height, Size design)
    : width_(std::max(1, width)), height_(std::max(1, height)), design_(design) {
    own_.assign(size_t(width_) * size_t(height_), 0xff000000u);
    bits_ = own_.data();
    image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, bits_, width_ * 4);
}

PixmanRenderer::PixmanRenderer(uint32_t* pixels, int width, int height)
    : width_(width), height_(height), design_(float(width), float(height)), bits_(pixels) {
    if (bits_ && width_ > 0 && height_ > 0)
        image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, bits_, width_ * 4);
}

PixmanRenderer::~PixmanRenderer() {
    if (image_) pixman_image_unref(image_);
}

uint32_t PixmanRenderer::pixel(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return bits_[size_t(y) * size_t(width_) + size_t(x)];
}

void PixmanRenderer::clear(Color4B c) {
    if (!image_) return;
    uint32_t a = c.a;
    uint32_t v = (a << 24) | (((c.r * a + 127) / 255) << 16) | (((c.g * a + 127) / 255) << 8) |
                 ((c.b * a + 127) / 255);
    std::fill(bits_, bits_ + size_t(width_) * size_t(height_), v);
}

AffineTransform PixmanRenderer::toPixels() const {
    float sx = design_.width > 0 ? float(width_) / design_.width : 1;
    float sy = design_.height > 0 ? float(height_) / design_.height : 1;
    return {sx, 0, 0, -sy, 0, float(height_)};
}

void PixmanRenderer::renderScene(Node* scene) {
    ++gFrame;
    clear({0, 0, 0, 255});
    visit(scene, AffineTransform::identity());
}

void PixmanRenderer::renderFrame() {
    Director& dir = Director::instance();
    Node* out = dir.getRunningScene();
    Node* in = dir.getIncomingScene();
    ++gFrame;
    clear({0, 0, 0, 255});
    if (!in) {
        visit(out, AffineTransform::identity());
        return;
    }
    float p = std::clamp(dir.transitionProgress(), 0.0f, 1.0f);
    Size full = design_;
    switch (dir.transitionKind()) {
        case TransitionKind::Fade: {
            // The outgoing scene darkens to black, then the incoming one brightens from it.
            bool first = p < 0.5f;
            visit(first ? out : in, AffineTransform::identity());
            float dark = first ? p * 2 : (1 - p) * 2;
            auto a = uint8_t(std::lround(std::clamp(dark, 0.0f, 1.0f) * 255));
            if (a > 0)
                fillRect(AffineTransform::identity(), full, {0, 0, 0, a}, BlendFunc::normal());
            break;
        }
        case TransitionKind::RadialClockwise:
            visit(out, AffineTransform::identity());
            drawRadialReveal(in, p);
            break;
        case TransitionKind::None:
            visit(in, AffineTransform::identity());
            break;
    }
}

void PixmanRenderer::drawRadialReveal(Node* incoming, float progress) {
    if (progress <= 0 || !image_) return;
    PixmanRenderer other(width_, height_, design_);
    other.clear({0, 0, 0, 255});
    other.visit(incoming, AffineTransform::identity());
    if (progress >= 1) {
        pixman_image_composite32(PIXMAN_OP_SRC, other.image_, nullptr, image_, 0, 0, 0, 0, 0, 0,
                                 width_, height_);
        return;
    }
    // A fan of triangles from the centre: from 12 o'clock clockwise along the frame's edge
    // to the sweep's angle (pixel space, y down, so clockwise is the angle growing).
    double cx = width_ / 2.0, cy = height_ / 2.0, W = width_, H = height_;
    double sweep = progress * 2 * M_PI;
    auto angleOf = [&](double x, double y) {
        double a = std::atan2(x - cx, cy - y);
        return a < 0 ? a + 2 * M_PI : a;
    };
    struct P {
        double x, y;
    };
    std::vector<P> rim{{cx, 0}};
    const P corners[] = {{W, 0}, {W, H}, {0, H}, {0, 0}};
    for (const P& c : corners)
        if (angleOf(c.x, c.y) < sweep) rim.push_back(c);
    double dx = std::sin(sweep), dy = -std::cos(sweep);
    double t = 1e30;
    if (dx > kEps) t = std::min(t, (W - cx) / dx);
    if (dx < -kEps) t = std::min(t, -cx / dx);
    if (dy > kEps) t = std::min(t, (H - cy) / dy);
    if (dy < -kEps) t = std::min(t, -cy / dy);
    rim.push_back({cx + dx * t, cy + dy * t});
    std::vector<pixman_triangle_t> tris;
    for (size_t i = 0; i + 1 < rim.size(); ++i)
        tris.push_back({fixedPoint(cx, cy), fixedPoint(rim[i].x, rim[i].y),
                        fixedPoint(rim[i + 1].x, rim[i + 1].y)});
    pixman_composite_triangles(PIXMAN_OP_OVER, other.image_, image_, PIXMAN_a8, 0, 0, 0, 0,
                               int(tris.size()), tris.data());
}

void PixmanRenderer::applyClip() {
    if (!image_) return;
    if (clips_.empty()) {
        pixman_image_set_clip_region32(image_, nullptr);
        return;
    }
    const ClipRect& c = clips_.back();
    pixman_region32_t region;
    pixman_region32_init_rect(&region, c.x0, c.y0, unsigned(std::max(0, c.x1 - c.x0)),
                              unsigned(std::max(0, c.y1 - c.y0)));
    pixman_image_set_clip_region32(image_, &region);
    pixman_region32_fini(&region);
}

void PixmanRenderer::visit(Node* node, const AffineTransform& parentWorld) {
    if (!node || !node->isVisible()) return;
    AffineTransform world = parentWorld * node->nodeToParentTransform();
    bool clipped = false;
    // Lists show their items only inside their own rectangle.
    if (auto* list = dynamic_cast<ui::ListView*>(node); list && list->isClippingEnabled()) {
        Size s = node->getContentSize();
        Rect r = (toPixels() * world).applyRect({0, 0, s.width, s.height});
        ClipRect c{int(std::lround(r.minX())), int(std::lround(r.minY())),
                   int(std::lround(r.maxX())), int(std::lround(r.maxY()))};
        if (!clips_.empty()) {
            const ClipRect& o = clips_.back();
            c = {std::max(c.x0, o.x0), std::max(c.y0, o.y0), std::min(c.x1, o.x1),
                 std::min(c.y1, o.y1)};
        }
        clips_.push_back(c);
        applyClip();
        clipped = true;
    }
    std::vector<Node*> kids = node->sortedChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) visit(kids[i], world);
    node->draw(*this, world);
    for (; i < kids.size(); ++i) visit(kids[i], world);
    if (clipped) {
        clips_.pop_back();
        applyClip();
    }
}

void PixmanRenderer::drawTexture(const Texture& texture, const AffineTransform& world, Size size,
                                 const DrawStyle& style) {
    if (!image_ || style.opacity <= 0 || size.width <= 0 || size.height <= 0) return;
    pixman_op_t op;
    if (!blendOperator(style.blend, op)) return;
    if (texture.width() <= 0 || texture.height() <= 0) return;
    TextureImage* ti = textureImage(texture);
    if (!ti) return;

    // The part of the picture shown: a view onto its pixels, no copy.
    pixman_image_t* src = ti->image;
    pixman_image_t* view = nullptr;
    int iw = texture.width(), ih = texture.height();
    const Rect& part = style.source;
    if (part.size.width > 0 && part.size.height > 0) {
        int x0 = std::clamp(int(std::lround(part.minX())), 0, iw);
        int y0 = std::clamp(int(std::lround(part.minY())), 0, ih);
        int x1 = std::clamp(int(std::lround(part.maxX())), x0, iw);
        int y1 = std::clamp(int(std::lround(part.maxY())), y0, ih);
        if (x1 <= x0 || y1 <= y0) return;
        if (x0 != 0 || y0 != 0 || x1 != iw || y1 != ih) {
            auto* base = const_cast<uint32_t*>(ti->data) + size_t(y0) * size_t(iw) + size_t(x0);
            view = pixman_image_create_bits(PIXMAN_a8r8g8b8, x1 - x0, y1 - y0, base, iw * 4);
            if (!view) return;
            src = view;
            iw = x1 - x0;
            ih = y1 - y0;
        }
    }

    // Texture pixels (rows top first) to node points (y up), flips folded in, then to
    // destination pixels.
    double kx = size.width / iw, ky = size.height / ih;
    Affine texToNode{style.flipX ? -kx : kx,
                     0,
                     0,
                     style.flipY ? ky : -ky,
                     style.flipX ? size.width : 0.0,
                     style.flipY ? 0.0 : size.height};
    Affine D = Affine::from(toPixels() * world) * texToNode;

    if (near(D.a, 1) && near(D.b, 0) && near(D.c, 0) && near(D.d, 1)) {
        // A plain copy: a sub-pixel offset is rounded to the nearest pixel.
        int dx = int(std::floor(D.tx + 0.5)), dy = int(std::floor(D.ty + 0.5));
        compositeStyled(op, src, 0, 0, image_, dx, dy, iw, ih, style.opacity, style.color);
        if (view) pixman_image_unref(view);
        return;
    }
    if (std::fabs(D.det()) < 1e-9) {
        if (view) pixman_image_unref(view);
        return;
    }

    int ix = int(std::floor(D.tx)), iy = int(std::floor(D.ty));
    double fx = D.tx - ix, fy = D.ty - iy;
    CacheKey key;
    if (style.snap) {
        // Width and height to whole pixels, the angle to a few degrees, the place to a pixel:
        // particles turn and grow a little every frame, and a copy a frame would cost more
        // than the filtering it saves.
        double sx = std::hypot(D.a, D.b) * iw, sy = std::hypot(D.c, D.d) * ih;
        double turn = std::atan2(D.b, D.a);
        bool mirrored = D.det() < 0;
        int64_t qsx = std::max<int64_t>(1, std::llround(sx)),
                qsy = std::max<int64_t>(1, std::llround(sy));
        int64_t qturn = std::llround(turn / kSnapAngle);
        key = {qsx, qsy, qturn, mirrored ? 1 : 0, 0, 0};
        double t = double(qturn) * kSnapAngle, cs = std::cos(t), sn = std::sin(t);
        double ux = double(qsx) / iw, uy = double(qsy) / ih * (mirrored ? -1 : 1);
        // The y axis is the x axis turned a quarter, flipped for a mirrored picture.
        D.a = cs * ux, D.b = sn * ux, D.c = -sn * uy, D.d = cs * uy;
        ix = int(std::floor(D.tx + 0.5)), iy = int(std::floor(D.ty + 0.5));
        fx = fy = 0;
    } else {
        key = {std::llround(D.a * 65536),         std::llround(D.b * 65536),
               std::llround(D.c * 65536),         std::llround(D.d * 65536),
               std::llround(fx * kSubPixelSteps), std::llround(fy * kSubPixelSteps)};
        fx = double(key.fx) / kSubPixelSteps, fy = double(key.fy) / kSubPixelSteps;
    }
    Affine local = D;
    local.tx = fx, local.ty = fy;

    CacheEntry* entry = nullptr;
    if (!view) {
        if (ti->lastSweep + 30 < gFrame || ti->cache.size() >= kMaxCacheEntries) ti->sweep();
        if (ti->cache.size() >= kMaxCacheEntries) {
            for (auto& [k, e] : ti->cache)
                if (e.image) pixman_image_unref(e.image);
            ti->cache.clear();
        }
        auto [it, fresh] = ti->cache.try_emplace(key);
        entry = &it->second;
        entry->lastUsed = gFrame;
        // Sprites get a copy once their transform holds still for a second draw; small
        // pictures that asked for it get one at once.
        if (!entry->image && !entry->tooLarge && (!fresh || style.snap)) {
            double x0, y0, x1, y1;
            bounds(local, iw, ih, x0, y0, x1, y1);
            int cx0 = int(std::floor(x0)), cy0 = int(std::floor(y0));
            int cw = int(std::ceil(x1)) - cx0, ch = int(std::ceil(y1)) - cy0;
            if (cw <= 0 || ch <= 0 || int64_t(cw) * ch > kMaxCachedPixels) {
                entry->tooLarge = true;
            } else {
                entry->image = pixman_image_create_bits(PIXMAN_a8r8g8b8, cw, ch, nullptr, 0);
                if (entry->image) {
                    Affine toCopy{1, 0, 0, 1, double(cx0), double(cy0)};
                    setTransform(src, (local.inverted() * toCopy));
                    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, entry->image, 0, 0, 0, 0,
                                             0, 0, cw, ch);
                    clearTransform(src);
                    entry->ox = cx0, entry->oy = cy0;
                }
            }
        }
    }
    if (entry && entry->image) {
        compositeStyled(op, entry->image, 0, 0, image_, ix + entry->ox, iy + entry->oy,
                        pixman_image_get_width(entry->image), pixman_image_get_height(entry->image),
                        style.opacity, style.color);
    } else {
        Affine placed = local;
        placed.tx += ix, placed.ty += iy;
        double x0, y0, x1, y1;
        bounds(placed, iw, ih, x0, y0, x1, y1);
        int bx0 = std::max(0, int(std::floor(x0))), by0 = std::max(0, int(std::floor(y0)));
        int bx1 = std::min(width_, int(std::ceil(x1))), by1 = std::min(height_, int(std::ceil(y1)));
        if (bx1 > bx0 && by1 > by0) {
            setTransform(src, placed.inverted());
            compositeStyled(op, src, bx0, by0, image_, bx0, by0, bx1 - bx0, by1 - by0,
                            style.opacity, style.color);
            clearTransform(src);
        }
    }
    if (view) pixman_image_unref(view);
}

void PixmanRenderer::fillRect(const AffineTransform& world, Size size, Color4B color,
                              BlendFunc blend) {
    if (!image_ || size.width <= 0 || size.height <= 0) return;
    pixman_op_t op;
    if (!blendOperator(blend, op)) return;
    if (color.a == 0 && op != PIXMAN_OP_SRC && op != PIXMAN_OP_CLEAR) return;
    unsigned a = color.a;
    pixman_color_t pc{uint16_t(color.r * a * 257 / 255), uint16_t(color.g * a * 257 / 255),
                      uint16_t(color.b * a * 257 / 255), wide(a)};
    if (op == PIXMAN_OP_OVER && a == 255) op = PIXMAN_OP_SRC;
    pixman_image_t* solid = pixman_image_create_solid_fill(&pc);
    Affine D = Affine::from(toPixels() * world);
    if (near(D.b, 0) && near(D.c, 0)) {
        double x0, y0, x1, y1;
        bounds(D, size.width, size.height, x0, y0, x1, y1);
        int px0 = std::max(0, int(std::lround(x0))), py0 = std::max(0, int(std::lround(y0)));
        int px1 = std::min(width_, int(std::lround(x1)));
        int py1 = std::min(height_, int(std::lround(y1)));
        if (px1 > px0 && py1 > py0)
            pixman_image_composite32(op, solid, nullptr, image_, 0, 0, 0, 0, px0, py0, px1 - px0,
                                     py1 - py0);
    } else {
        double xs[4], ys[4];
        D.apply(0, 0, xs[0], ys[0]);
        D.apply(size.width, 0, xs[1], ys[1]);
        D.apply(size.width, size.height, xs[2], ys[2]);
        D.apply(0, size.height, xs[3], ys[3]);
        pixman_triangle_t tris[2] = {
            {fixedPoint(xs[0], ys[0]), fixedPoint(xs[1], ys[1]), fixedPoint(xs[2], ys[2])},
            {fixedPoint(xs[0], ys[0]), fixedPoint(xs[2], ys[2]), fixedPoint(xs[3], ys[3])}};
        if (op == PIXMAN_OP_SRC) op = PIXMAN_OP_OVER;
        pixman_composite_triangles(op, solid, image_, PIXMAN_a8, 0, 0, 0, 0, 2, tris);
    }
    pixman_image_unref(solid);
}

bool PixmanRenderer::writePng(const std::string& path, bool opaque) const {
    return writePngPixels(path, bits_, width_, height_, opaque);
}

}  // namespace engine
