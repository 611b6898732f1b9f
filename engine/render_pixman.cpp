#include "engine/render_pixman.h"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "engine/director.h"
#include "engine/frame_bars.h"
#include "engine/frame_stats.h"
#include "engine/list_view.h"
#include "engine/node.h"
#include "engine/screenshot.h"
#include "engine/texture.h"

namespace engine {
namespace {

// Counts rendered frames, so cached filtered pictures that went unused can be dropped. Like
// everything here, used by the thread that draws only.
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
    bool finite() const {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) &&
               std::isfinite(tx) && std::isfinite(ty);
    }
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
// Pixels beyond this from the frame's origin are never on it.
constexpr double kFarAway = 1 << 24;

// A place that is not a number, or further off than any frame reaches, shows nothing (and
// its pixel coordinates would not fit an int).
bool placeable(const Affine& D) {
    return D.finite() && std::fabs(D.tx) <= kFarAway && std::fabs(D.ty) <= kFarAway;
}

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
// sub-pixel offset, which is all that decides the filtered pixels. A large copy reaching past
// the frame keeps only what lies inside it; its key then holds its place and the frame's size.
struct CacheKey {
    int64_t a, b, c, d, fx, fy;
    int64_t px = 0, py = 0, tw = 0, th = 0;
    int64_t solidEdges = 0;
    bool operator==(const CacheKey&) const = default;
};
struct CacheKeyHash {
    size_t operator()(const CacheKey& k) const {
        uint64_t h = 1469598103934665603ull;
        for (int64_t v : {k.a, k.b, k.c, k.d, k.fx, k.fy, k.px, k.py, k.tw, k.th, k.solidEdges})
            h = (h ^ uint64_t(v)) * 1099511628211ull;
        return size_t(h);
    }
};
struct CacheEntry {
    pixman_image_t* image = nullptr;  // null until the transform is seen a second time
    int ox = 0, oy = 0;               // where the copy's corner lies from the whole-pixel place
    uint64_t lastUsed = 0;
    size_t bytes = 0;
    bool tooLarge = false;
};

struct TextureImage;
// Every texture's kept copies count against one budget, so pictures that stopped being drawn
// give their copies back to those drawn now.
size_t gCopyBytes = 0;
// The budget grows with the director's frame: the same copies of a denser frame are larger.
size_t gCopyBudget = PixmanRenderer::kFilteredCopyBudget;
std::unordered_set<TextureImage*>& imagesWithCopies() {
    static auto* images = new std::unordered_set<TextureImage*>;
    return *images;
}

// What the renderer keeps with each texture: pixman images over its pixels and the filtered
// copies. An opaque picture has a second image that calls itself x8r8g8b8, which pixman
// copies without blending; filtering reads the a8r8g8b8 one, for which pixman has fast paths.
struct TextureImage {
    pixman_image_t* image = nullptr;
    pixman_image_t* opaqueImage = nullptr;
    const uint32_t* data = nullptr;
    std::unordered_map<CacheKey, CacheEntry, CacheKeyHash> cache;
    uint64_t lastSweep = 0;

    TextureImage() { imagesWithCopies().insert(this); }
    ~TextureImage() {
        clearCopies();
        imagesWithCopies().erase(this);
        if (image) pixman_image_unref(image);
        if (opaqueImage) pixman_image_unref(opaqueImage);
    }
    TextureImage(const TextureImage&) = delete;
    TextureImage& operator=(const TextureImage&) = delete;

    static void release(CacheEntry& e) {
        if (e.image) pixman_image_unref(e.image);
        gCopyBytes -= e.bytes;
        e.image = nullptr;
        e.bytes = 0;
    }
    void clearCopies() {
        for (auto& [k, e] : cache) release(e);
        cache.clear();
    }
    void sweep() {
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.lastUsed + 2 < gFrame) {
                release(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
        lastSweep = gFrame;
    }
};

// Drops the least recently used copies, never one drawn in this frame, until at most
// `target` bytes are kept.
void trimCopies(size_t target) {
    if (gCopyBytes <= target) return;
    struct Victim {
        uint64_t lastUsed;
        TextureImage* owner;
        CacheKey key;
    };
    std::vector<Victim> victims;
    for (TextureImage* ti : imagesWithCopies())
        for (auto& [k, e] : ti->cache)
            if (e.image && e.lastUsed < gFrame) victims.push_back({e.lastUsed, ti, k});
    std::sort(victims.begin(), victims.end(),
              [](const Victim& x, const Victim& y) { return x.lastUsed < y.lastUsed; });
    for (const Victim& v : victims) {
        if (gCopyBytes <= target) break;
        auto it = v.owner->cache.find(v.key);
        TextureImage::release(it->second);
        v.owner->cache.erase(it);
    }
}

constexpr size_t kMaxCacheEntries = 1024;
// Angle step of the copies kept for snapped pictures: 4 degrees.
constexpr double kSnapAngle = M_PI / 45;
// A copy larger than a quarter of the frame that reaches past it keeps only what is inside.
constexpr int64_t kClipCopiesAbove = 4;
// Sub-pixel offsets are rounded to an eighth of a pixel, so a brush dragged along a stroke
// reuses a handful of copies.
constexpr double kSubPixelSteps = 8;

TextureImage* textureImage(const Texture& texture) {
    const std::vector<uint32_t>& px = texture.pixels();
    auto* ti = static_cast<TextureImage*>(texture.rendererData.get());
    if (ti && texture.rendererVersion == texture.version() && ti->data == px.data()) return ti;
    auto fresh = std::make_shared<TextureImage>();
    fresh->data = px.data();
    auto* bits = const_cast<uint32_t*>(px.data());
    const int w = texture.pixelWidth(), h = texture.pixelHeight();
    fresh->image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, bits, w * 4);
    if (!fresh->image) return nullptr;
    if (texture.isOpaque())
        fresh->opaqueImage = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, bits, w * 4);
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

// Texture pixels (rows top first, `pw` by `ph` of them shown) to node points (y up), flips
// folded in, then through `toTarget` to destination pixels.
Affine placement(const AffineTransform& toTarget, Size size, const DrawStyle& style, int pw,
                 int ph) {
    double kx = size.width / pw, ky = size.height / ph;
    Affine texToNode{style.flipX ? -kx : kx,
                     0,
                     0,
                     style.flipY ? ky : -ky,
                     style.flipX ? size.width : 0.0,
                     style.flipY ? 0.0 : size.height};
    return Affine::from(toTarget) * texToNode;
}

// Operators under which a wholly transparent source leaves the destination as it is, so that
// the transparent margins of a picture need not be drawn at all.
bool keepsUnderTransparent(pixman_op_t op) {
    return op == PIXMAN_OP_OVER || op == PIXMAN_OP_ADD || op == PIXMAN_OP_OUT_REVERSE ||
           op == PIXMAN_OP_ATOP || op == PIXMAN_OP_OVER_REVERSE || op == PIXMAN_OP_XOR;
}

bool isPlainCopy(const Affine& D) {
    return near(D.a, 1) && near(D.b, 0) && near(D.c, 0) && near(D.d, 1);
}

// The part of a picture a draw shows (given in its points), in its pixels; false when nothing
// of it is.
bool sourcePart(const Texture& texture, const Rect& part, int& x0, int& y0, int& x1, int& y1) {
    int iw = texture.pixelWidth(), ih = texture.pixelHeight();
    x0 = 0, y0 = 0, x1 = iw, y1 = ih;
    if (part.size.width > 0 && part.size.height > 0 && texture.width() > 0 &&
        texture.height() > 0) {
        double kx = double(iw) / texture.width(), ky = double(ih) / texture.height();
        x0 = std::clamp(int(std::lround(part.minX() * kx)), 0, iw);
        y0 = std::clamp(int(std::lround(part.minY() * ky)), 0, ih);
        x1 = std::clamp(int(std::lround(part.maxX() * kx)), x0, iw);
        y1 = std::clamp(int(std::lround(part.maxY() * ky)), y0, ih);
    }
    return x1 > x0 && y1 > y0;
}

// Where a filtered draw of a picture lands and the key of the copy it may keep: `D` takes the
// shown part's pixels (`iw` by `ih`) to the frame's (`frameW` by `frameH`).
struct FilteredPlace {
    CacheKey key;
    Affine local;        // the part's pixels to the copy's, from the whole-pixel place
    int ix = 0, iy = 0;  // the whole-pixel place
    int cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;  // the copy's rectangle from there
};

FilteredPlace filteredPlace(Affine D, bool snap, bool solidEdges, int iw, int ih, int frameW,
                            int frameH) {
    FilteredPlace p;
    int ix = int(std::floor(D.tx)), iy = int(std::floor(D.ty));
    double fx = D.tx - ix, fy = D.ty - iy;
    CacheKey& key = p.key;
    if (snap) {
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
        key.solidEdges = solidEdges ? 1 : 0;
        fx = double(key.fx) / kSubPixelSteps, fy = double(key.fy) / kSubPixelSteps;
    }
    p.local = D;
    p.local.tx = fx, p.local.ty = fy;
    p.ix = ix, p.iy = iy;

    // The copy's rectangle from the whole-pixel place; a large one reaching past the frame is
    // cut to it.
    double bx0, by0, bx1, by1;
    bounds(p.local, iw, ih, bx0, by0, bx1, by1);
    p.cx0 = int(std::floor(bx0)), p.cy0 = int(std::floor(by0));
    p.cx1 = int(std::ceil(bx1)), p.cy1 = int(std::ceil(by1));
    int64_t frameArea = int64_t(frameW) * frameH;
    bool outside = ix + p.cx0 < 0 || iy + p.cy0 < 0 || ix + p.cx1 > frameW || iy + p.cy1 > frameH;
    if (!snap && outside &&
        int64_t(p.cx1 - p.cx0) * (p.cy1 - p.cy0) > frameArea / kClipCopiesAbove) {
        p.cx0 = std::max(p.cx0, -ix), p.cy0 = std::max(p.cy0, -iy);
        p.cx1 = std::min(p.cx1, frameW - ix), p.cy1 = std::min(p.cy1, frameH - iy);
        key.px = ix, key.py = iy, key.tw = frameW, key.th = frameH;
    }
    return p;
}

// The picture's kept copy under `key`, made when missing, marked as used in this frame;
// `still` tells whether it was used in the frame before too.
CacheEntry& keptCopy(TextureImage& ti, const CacheKey& key, bool& still) {
    if (ti.lastSweep + 30 < gFrame || ti.cache.size() >= kMaxCacheEntries) ti.sweep();
    if (ti.cache.size() >= kMaxCacheEntries) ti.clearCopies();
    auto [it, fresh] = ti.cache.try_emplace(key);
    CacheEntry& entry = it->second;
    still = !fresh && entry.lastUsed + 1 >= gFrame;
    entry.lastUsed = gFrame;
    return entry;
}

// Filters `src` into a copy for `entry` as `place` says, within the copies' budget. False
// when it got none (too large, or no room).
bool makeCopy(CacheEntry& entry, pixman_image_t* src, const FilteredPlace& place,
              int64_t frameArea) {
    int cw = place.cx1 - place.cx0, ch = place.cy1 - place.cy0;
    size_t bytes = size_t(std::max(0, cw)) * size_t(std::max(0, ch)) * 4;
    if (cw <= 0 || ch <= 0 || int64_t(cw) * ch > frameArea) {
        entry.tooLarge = true;
        return false;
    }
    const size_t kBudget = gCopyBudget;
    if (gCopyBytes + bytes > kBudget)
        trimCopies(kBudget * 3 / 4 > bytes ? kBudget * 3 / 4 - bytes : 0);
    if (gCopyBytes + bytes <= kBudget)
        entry.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, cw, ch, nullptr, 0);
    if (!entry.image) return false;
    Affine toCopy{1, 0, 0, 1, double(place.cx0), double(place.cy0)};
    setTransform(src, (place.local.inverted() * toCopy));
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, entry.image, 0, 0, 0, 0, 0, 0, cw, ch);
    clearTransform(src);
    entry.ox = place.cx0, entry.oy = place.cy0;
    entry.bytes = bytes;
    gCopyBytes += bytes;
    return true;
}

// Filtering a copy costs about this much of this thread a pixel here (pixman's bilinear
// path): what a copy made in spare time is expected to cost before it is made.
constexpr double kCopySecondsPerPixel = 3e-9;

}  // namespace

struct PixmanRenderer::PlacedPicture {
    pixman_op_t op = PIXMAN_OP_OVER;
    int sx0 = 0, sy0 = 0, iw = 0, ih = 0;
    Affine D;
    ClipRect area{0, 0, 0, 0};
    bool plain = false, part = false;
};

PixmanRenderer::PixmanRenderer(int width, int height, Size design)
    : PixmanRenderer(FrameLayout::make(width, height, design, FrameFit::ExactFit), design) {}

PixmanRenderer::PixmanRenderer(const FrameLayout& layout, Size design)
    : width_(layout.width), height_(layout.height), design_(design), layout_(layout) {
    own_.assign(size_t(width_) * size_t(height_), 0xff000000u);
    bits_ = own_.data();
    image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, bits_, width_ * 4);
}

PixmanRenderer::PixmanRenderer(uint32_t* pixels, int width, int height, Size design)
    : width_(width),
      height_(height),
      design_(design.width > 0 && design.height > 0 ? design : Size{float(width), float(height)}),
      layout_(FrameLayout::make(width, height, design_, FrameFit::ExactFit)),
      ownsPixels_(false),
      bits_(pixels) {
    if (bits_ && width_ > 0 && height_ > 0)
        image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, bits_, width_ * 4);
}

void PixmanRenderer::setLayout(const FrameLayout& layout) {
    if (!ownsPixels_ || layout == layout_) return;
    if (layout.width != width_ || layout.height != height_) {
        if (image_) pixman_image_unref(image_);
        width_ = std::max(1, layout.width);
        height_ = std::max(1, layout.height);
        own_.assign(size_t(width_) * size_t(height_), 0xff000000u);
        own_.shrink_to_fit();
        bits_ = own_.data();
        image_ = pixman_image_create_bits(PIXMAN_a8r8g8b8, width_, height_, bits_, width_ * 4);
        appliedClip_ = -1;
    }
    layout_ = layout;
    layout_.width = width_;
    layout_.height = height_;
    incoming_.reset();
    bars_.reset();
    barsSource_ = {};
    barsDirty_ = true;
}

PixmanRenderer::~PixmanRenderer() {
    if (image_) pixman_image_unref(image_);
}

size_t PixmanRenderer::filteredCopyBytes() {
    return gCopyBytes;
}

size_t PixmanRenderer::filteredCopyBudget() {
    return gCopyBudget;
}

uint32_t PixmanRenderer::pixel(int x, int y) const {
    if (!bits_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return bits_[size_t(y) * size_t(width_) + size_t(x)];
}

void PixmanRenderer::touch(int x, int y, int w, int h) {
    int x0 = std::max(0, x), y0 = std::max(0, y);
    int x1 = std::min(width_, x + w), y1 = std::min(height_, y + h);
    if (x1 <= x0 || y1 <= y0) return;
    if (touched_.empty()) {
        touched_ = {x0, y0, x1, y1};
        return;
    }
    touched_ = {std::min(touched_.x0, x0), std::min(touched_.y0, y0), std::max(touched_.x1, x1),
                std::max(touched_.y1, y1)};
}

void PixmanRenderer::clear(Color4B c) {
    if (!image_) return;
    touched_ = c.a ? PixelBox{0, 0, width_, height_} : PixelBox{};
    uint32_t a = c.a;
    uint32_t v = (a << 24) | (((c.r * a + 127) / 255) << 16) | (((c.g * a + 127) / 255) << 8) |
                 ((c.b * a + 127) / 255);
    std::fill(bits_, bits_ + size_t(width_) * size_t(height_), v);
}

AffineTransform PixmanRenderer::toPixels() const {
    return layout_.designToPixels();
}

void PixmanRenderer::renderScene(Node* scene) {
    ++gFrame;
    beginFrame(nullptr);
    visit(scene, AffineTransform::identity());
    endFrame();
}

void PixmanRenderer::renderFrame() {
    double start = ThreadCpuSeconds();
    drawDirectorFrame();
    Director::instance().noteDrawing(ThreadCpuSeconds() - start);
}

void PixmanRenderer::drawDirectorFrame() {
    Director& dir = Director::instance();
    if (const View* view = dir.getView()) {
        design_ = view->designResolutionSize();
        setLayout(view->frameLayout());
        double area = double(width_) * height_ / (double(kFrameWidth) * kFrameHeight);
        gCopyBudget = size_t(double(kFilteredCopyBudget) * std::max(1.0, std::sqrt(area)));
    }
    Node* out = dir.getRunningScene();
    Node* in = dir.getIncomingScene();
    ++gFrame;
    beginFrame(nullptr);
    if (!in) {
        visit(out, AffineTransform::identity());
        endFrame();
        return;
    }
    float p = std::clamp(dir.transitionProgress(), 0.0f, 1.0f);
    switch (dir.transitionKind()) {
        case TransitionKind::Fade: {
            // The outgoing scene darkens to black, then the incoming one brightens from it.
            bool first = p < 0.5f;
            visit(first ? out : in, AffineTransform::identity());
            float dark = first ? p * 2 : (1 - p) * 2;
            auto a = uint8_t(std::lround(std::clamp(dark, 0.0f, 1.0f) * 255));
            if (a > 0)
                fillRect(AffineTransform::identity(), design_, {0, 0, 0, a}, BlendFunc::normal());
            endFrame();
            darkenBars(a);
            // While the outgoing scene darkens, what is left of the frame prepares the
            // coming one's filtered copies, so its first frames need not filter everything.
            if (first) prepareCopies(in, dir.spareSeconds());
            break;
        }
        case TransitionKind::RadialClockwise:
            visit(out, AffineTransform::identity());
            endFrame();
            drawRadialReveal(in, p);
            // The incoming scene's bars came in with its fan.
            if (layout_.hasBars()) barsDirty_ = true;
            prepareCopies(in, dir.spareSeconds());
            break;
        case TransitionKind::None:
            visit(in, AffineTransform::identity());
            endFrame();
            break;
    }
}

void PixmanRenderer::beginFrame(const ClipRect* bound) {
    draws_.clear();
    clipStack_.clear();
    clipRects_.clear();
    appliedClip_ = -2;  // whatever the image holds now, set afresh
    useClip(-1);
    // The frame draws inside its game area only (the bars are painted apart), and inside
    // `bound` when one is given.
    area_ = gameArea();
    if (bound)
        area_ = {std::max(area_.x0, bound->x0), std::max(area_.y0, bound->y0),
                 std::min(area_.x1, bound->x1), std::min(area_.y1, bound->y1)};
    if (bound || layout_.hasBars()) {
        clipRects_.push_back(area_);
        clipStack_.push_back(0);
    }
    recording_ = true;
}

void PixmanRenderer::endFrame() {
    recording_ = false;
    clipStack_.clear();
    // Everything under the last draw that hides the whole frame is never drawn.
    size_t first = draws_.size();
    while (first > 0 && !coversFrame(draws_[first - 1])) --first;
    const Draw* cover = nullptr;
    if (first == 0) {
        fillArea(area_, 0xff000000u);
    } else {
        --first;
        draws_[first].solidEdges = true;
        cover = &draws_[first];
    }
    for (size_t i = first; i < draws_.size(); ++i) execute(draws_[i]);
    useClip(-1);
    if (layout_.hasBars()) paintBars(cover);
    draws_.clear();
}

void PixmanRenderer::paintBars(const Draw* cover) {
    BarsSource source;
    source.layout = layout_;
    const uint32_t* pixels = nullptr;
    int pw = 0, ph = 0;
    int sx0, sy0, sx1, sy1;
    if (cover && cover->texture &&
        sourcePart(*cover->texture, cover->style.source, sx0, sy0, sx1, sy1)) {
        // The scene's background, as the cover draw lays it onto the game area.
        const Texture& t = *cover->texture;
        Affine D =
            placement(toPixels() * cover->world, cover->size, cover->style, sx1 - sx0, sy1 - sy0);
        if (placeable(D) && std::fabs(D.det()) > 1e-9) {
            Affine toSource = Affine{1, 0, 0, 1, double(sx0), double(sy0)} * D.inverted();
            double m[6] = {toSource.a, toSource.b,  toSource.c,
                           toSource.d, toSource.tx, toSource.ty};
            std::copy(m, m + 6, source.toSource);
            source.texture = &t;
            source.version = t.version();
            pixels = t.pixels().data();
            pw = t.pixelWidth();
            ph = t.pixelHeight();
        }
    }
    if (!bars_) bars_ = std::make_unique<FrameBars>();
    if (pixels && !(source == barsSource_)) {
        bars_->build(layout_, pixels, pw, ph, source.toSource);
        barsSource_ = source;
        barsDirty_ = true;
    } else if (!pixels && !bars_->built()) {
        // No background to carry out: the game area's own pixels, until a background comes.
        double identity[6] = {1, 0, 0, 1, 0, 0};
        bars_->build(layout_, bits_, width_, height_, identity);
        barsSource_ = {};
        barsDirty_ = true;
    }
    if (!barsDirty_) return;
    if (image_) pixman_image_set_clip_region32(image_, nullptr);
    appliedClip_ = -2;
    bars_->paint(image_);
    barsDirty_ = false;
}

void PixmanRenderer::darkenBars(uint8_t alpha) {
    if (!layout_.hasBars() || alpha == 0 || !image_) return;
    pixman_color_t black{0, 0, 0, uint16_t(alpha * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&black);
    pixman_region32_t bars, game;
    pixman_region32_init_rect(&bars, 0, 0, unsigned(width_), unsigned(height_));
    pixman_region32_init_rect(&game, layout_.x0, layout_.y0, unsigned(layout_.x1 - layout_.x0),
                              unsigned(layout_.y1 - layout_.y0));
    pixman_region32_subtract(&bars, &bars, &game);
    pixman_image_set_clip_region32(image_, &bars);
    appliedClip_ = -2;
    pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, image_, 0, 0, 0, 0, 0, 0, width_,
                             height_);
    pixman_image_set_clip_region32(image_, nullptr);
    pixman_region32_fini(&bars);
    pixman_region32_fini(&game);
    pixman_image_unref(solid);
    barsDirty_ = true;
}

void PixmanRenderer::fillArea(const ClipRect& r, uint32_t pixel) {
    if (!bits_ || r.x1 <= r.x0 || r.y1 <= r.y0) return;
    for (int y = r.y0; y < r.y1; ++y)
        std::fill(bits_ + size_t(y) * size_t(width_) + size_t(r.x0),
                  bits_ + size_t(y) * size_t(width_) + size_t(r.x1), pixel);
}

void PixmanRenderer::drawRadialReveal(Node* incoming, float progress) {
    if (progress <= 0 || !image_) return;
    if (!incoming_) incoming_ = std::make_unique<PixmanRenderer>(layout_, design_);
    PixmanRenderer& other = *incoming_;
    other.drawLog_ = drawLog_;
    if (progress >= 1) {
        other.beginFrame(nullptr);
        other.visit(incoming, AffineTransform::identity());
        other.endFrame();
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
    P rim[6];
    size_t n = 0;
    rim[n++] = {cx, 0};
    const P corners[] = {{W, 0}, {W, H}, {0, H}, {0, 0}};
    for (const P& c : corners)
        if (angleOf(c.x, c.y) < sweep) rim[n++] = c;
    double dx = std::sin(sweep), dy = -std::cos(sweep);
    double t = 1e30;
    if (dx > kEps) t = std::min(t, (W - cx) / dx);
    if (dx < -kEps) t = std::min(t, -cx / dx);
    if (dy > kEps) t = std::min(t, (H - cy) / dy);
    if (dy < -kEps) t = std::min(t, -cy / dy);
    rim[n++] = {cx + dx * t, cy + dy * t};
    // Only the part of the incoming scene inside the fan is drawn.
    double x0 = cx, y0 = cy, x1 = cx, y1 = cy;
    for (size_t i = 0; i < n; ++i) {
        x0 = std::min(x0, rim[i].x), y0 = std::min(y0, rim[i].y);
        x1 = std::max(x1, rim[i].x), y1 = std::max(y1, rim[i].y);
    }
    ClipRect fan{int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1)), int(std::ceil(y1))};
    other.beginFrame(&fan);
    other.visit(incoming, AffineTransform::identity());
    other.endFrame();
    pixman_triangle_t tris[5];
    for (size_t i = 0; i + 1 < n; ++i)
        tris[i] = {fixedPoint(cx, cy), fixedPoint(rim[i].x, rim[i].y),
                   fixedPoint(rim[i + 1].x, rim[i + 1].y)};
    pixman_composite_triangles(PIXMAN_OP_OVER, other.image_, image_, PIXMAN_a8, 0, 0, 0, 0,
                               int(n - 1), tris);
}

PixmanRenderer::ClipRect PixmanRenderer::clipRect(int clip) const {
    ClipRect frame = gameArea();
    if (clip < 0 || size_t(clip) >= clipRects_.size()) return frame;
    const ClipRect& c = clipRects_[size_t(clip)];
    return {std::max(c.x0, frame.x0), std::max(c.y0, frame.y0), std::min(c.x1, frame.x1),
            std::min(c.y1, frame.y1)};
}

void PixmanRenderer::useClip(int clip) {
    if (!image_ || clip == appliedClip_) return;
    appliedClip_ = clip;
    if (clip < 0 && !layout_.hasBars()) {
        pixman_image_set_clip_region32(image_, nullptr);
        return;
    }
    ClipRect c = clipRect(clip);
    pixman_region32_t region;
    pixman_region32_init_rect(&region, c.x0, c.y0, unsigned(std::max(0, c.x1 - c.x0)),
                              unsigned(std::max(0, c.y1 - c.y0)));
    pixman_image_set_clip_region32(image_, &region);
    pixman_region32_fini(&region);
}

void PixmanRenderer::visit(Node* node, const AffineTransform& parentWorld) {
    if (!node || !node->isVisible()) return;
    if (!recording_ && clipStack_.empty()) {
        // Drawing straight away (a render texture's stroke): this walk's clips start afresh.
        clipRects_.clear();
        useClip(-1);
        appliedClip_ = -1;
    }
    AffineTransform world = parentWorld * node->nodeToParentTransform();
    const bool posed = !node->getPose().isRest();
    if (posed) {
        world = world * node->getPose().transform();
        ++posedDepth_;
    }
    bool clipped = false;
    // Lists show their items only inside their own rectangle.
    if (auto* list = dynamic_cast<ui::ListView*>(node); list && list->isClippingEnabled()) {
        Size s = node->getContentSize();
        Rect r = (toPixels() * world).applyRect({0, 0, s.width, s.height});
        ClipRect c{int(std::lround(r.minX())), int(std::lround(r.minY())),
                   int(std::lround(r.maxX())), int(std::lround(r.maxY()))};
        if (!clipStack_.empty()) {
            const ClipRect& o = clipRects_[size_t(clipStack_.back())];
            c = {std::max(c.x0, o.x0), std::max(c.y0, o.y0), std::min(c.x1, o.x1),
                 std::min(c.y1, o.y1)};
        }
        clipRects_.push_back(c);
        clipStack_.push_back(int(clipRects_.size()) - 1);
        clipped = true;
    }
    std::vector<Node*> kids = node->sortedChildren();
    size_t i = 0;
    for (; i < kids.size() && kids[i]->getLocalZOrder() < 0; ++i) visit(kids[i], world);
    node->draw(*this, world);
    for (; i < kids.size(); ++i) visit(kids[i], world);
    if (clipped) {
        clipStack_.pop_back();
        if (!recording_) useClip(clipStack_.empty() ? -1 : clipStack_.back());
    }
    if (posed) --posedDepth_;
}

void PixmanRenderer::record(const Draw& d) {
    if (drawLog_) {
        DrawRecord r;
        r.texture = d.texture;
        r.size = d.size;
        r.style = d.style;
        r.color = d.color;
        r.target = this;
        ClipRect c = clipRect(d.clip);
        r.clip[0] = c.x0, r.clip[1] = c.y0, r.clip[2] = c.x1, r.clip[3] = c.y1;
        Affine D = Affine::from(toPixels() * d.world);
        int x0, y0, x1, y1;
        if (d.texture && sourcePart(*d.texture, d.style.source, x0, y0, x1, y1)) {
            r.part[0] = x0, r.part[1] = y0, r.part[2] = x1 - x0, r.part[3] = y1 - y0;
            D = placement(toPixels() * d.world, d.size, d.style, x1 - x0, y1 - y0);
        }
        double m[6] = {D.a, D.b, D.c, D.d, D.tx, D.ty};
        std::copy(m, m + 6, r.toTarget);
        drawLog_->push_back(r);
    }
    if (recording_)
        draws_.push_back(d);
    else
        execute(d);
}

void PixmanRenderer::drawTexture(const Texture& texture, const AffineTransform& world, Size size,
                                 const DrawStyle& style) {
    Draw d{&texture, world, size, style, {}, clipStack_.empty() ? -1 : clipStack_.back()};
    d.posed = posedDepth_ > 0;
    record(d);
}

void PixmanRenderer::fillRect(const AffineTransform& world, Size size, Color4B color,
                              BlendFunc blend) {
    DrawStyle style;
    style.blend = blend;
    record({nullptr, world, size, style, color, clipStack_.empty() ? -1 : clipStack_.back()});
}

void PixmanRenderer::execute(const Draw& d) {
    useClip(d.clip);
    if (d.texture)
        drawPicture(d);
    else
        drawRect(d);
}

PixmanRenderer::Cover PixmanRenderer::cover(const Draw& d, bool mayDecode) const {
    constexpr Cover No = Cover::No, Yes = Cover::Yes;
    pixman_op_t op;
    if (!blendOperator(d.style.blend, op) || (op != PIXMAN_OP_OVER && op != PIXMAN_OP_SRC))
        return No;
    ClipRect c = clipRect(d.clip);
    if (c.x0 > area_.x0 || c.y0 > area_.y0 || c.x1 < area_.x1 || c.y1 < area_.y1) return No;
    if (d.size.width <= 0 || d.size.height <= 0) return No;
    if (!d.texture) {
        if (d.color.a != 255) return No;
        Affine D = Affine::from(toPixels() * d.world);
        if (!near(D.b, 0) || !near(D.c, 0)) return No;
        double x0, y0, x1, y1;
        bounds(D, d.size.width, d.size.height, x0, y0, x1, y1);
        return std::lround(x0) <= area_.x0 && std::lround(y0) <= area_.y0 &&
                       std::lround(x1) >= area_.x1 && std::lround(y1) >= area_.y1
                   ? Yes
                   : No;
    }
    if (d.style.opacity != 255 || d.texture->pixelWidth() <= 0 || d.texture->pixelHeight() <= 0)
        return No;
    int sx0, sy0, sx1, sy1;
    if (!sourcePart(*d.texture, d.style.source, sx0, sy0, sx1, sy1)) return No;
    int pw = sx1 - sx0, ph = sy1 - sy0;
    Affine D = placement(toPixels() * d.world, d.size, d.style, pw, ph);
    if (!placeable(D) || !near(D.b, 0) || !near(D.c, 0)) return No;
    bool covers;
    if (isPlainCopy(D)) {
        int dx = int(std::floor(D.tx + 0.5)), dy = int(std::floor(D.ty + 0.5));
        covers = dx <= area_.x0 && dy <= area_.y0 && dx + pw >= area_.x1 && dy + ph >= area_.y1;
    } else {
        // A filtered edge would fade over about a source pixel; the cover is drawn with its
        // edge pixels carried outwards instead (a background scaled to a frame of another
        // size meets the frame's edge exactly), so reaching the edge is enough.
        constexpr double kEdge = 1e-3;
        double x0, y0, x1, y1;
        bounds(D, pw, ph, x0, y0, x1, y1);
        covers = x0 <= area_.x0 + kEdge && y0 <= area_.y0 + kEdge && x1 >= area_.x1 - kEdge &&
                 y1 >= area_.y1 - kEdge;
    }
    // Last, as it needs the pixels: this picture is drawn either way.
    if (!covers) return No;
    if (!mayDecode && !d.texture->isReady()) return Cover::Unknown;
    return d.texture->isOpaque() ? Yes : No;
}

bool PixmanRenderer::placePicture(const Draw& d, PlacedPicture& p) const {
    const Texture& texture = *d.texture;
    const DrawStyle& style = d.style;
    if (style.opacity <= 0 || d.size.width <= 0 || d.size.height <= 0) return false;
    if (!blendOperator(style.blend, p.op)) return false;
    if (texture.pixelWidth() <= 0 || texture.pixelHeight() <= 0) return false;
    int sx1, sy1;
    if (!sourcePart(texture, style.source, p.sx0, p.sy0, sx1, sy1)) return false;
    p.iw = sx1 - p.sx0, p.ih = sy1 - p.sy0;
    p.D = placement(toPixels() * d.world, d.size, d.style, p.iw, p.ih);
    if (!placeable(p.D) || std::fabs(p.D.det()) < 1e-9) return false;
    // Nothing of it inside the frame or the clip: not drawn, not even decoded.
    p.area = clipRect(d.clip);
    double x0, y0, x1, y1;
    bounds(p.D, p.iw, p.ih, x0, y0, x1, y1);
    if (x1 < p.area.x0 - 1 || y1 < p.area.y0 - 1 || x0 > p.area.x1 + 1 || y0 > p.area.y1 + 1)
        return false;
    if (p.area.x1 <= p.area.x0 || p.area.y1 <= p.area.y0) return false;
    p.plain = isPlainCopy(p.D);
    p.part =
        p.sx0 != 0 || p.sy0 != 0 || p.iw != texture.pixelWidth() || p.ih != texture.pixelHeight();
    return true;
}

void PixmanRenderer::drawPicture(const Draw& d) {
    const Texture& texture = *d.texture;
    const DrawStyle& style = d.style;
    PlacedPicture p;
    if (!image_ || !placePicture(d, p)) return;
    const pixman_op_t op = p.op;
    const int sx0 = p.sx0, sy0 = p.sy0, iw = p.iw, ih = p.ih;
    const Affine& D = p.D;
    const ClipRect& area = p.area;

    // What of the part shown is not wholly transparent (in the part's pixels, kx0..kx1 by
    // ky0..ky1): where an operator keeps what lies under a transparent source, a plain copy
    // draws only that, to exactly the same pixels. Filtered draws keep their whole rectangle:
    // a smaller one may make pixman take another path, whose rounding differs.
    int kx0 = 0, ky0 = 0, kx1 = iw, ky1 = ih;
    if (keepsUnderTransparent(op) && !style.snap && !d.solidEdges) {
        const PixelBox& ink = texture.inkBox();
        kx0 = std::clamp(ink.x0 - sx0, 0, iw), kx1 = std::clamp(ink.x1 - sx0, kx0, iw);
        ky0 = std::clamp(ink.y0 - sy0, 0, ih), ky1 = std::clamp(ink.y1 - sy0, ky0, ih);
        if (kx1 <= kx0 || ky1 <= ky0) return;
    }
    TextureImage* ti = textureImage(texture);
    if (!ti) return;
    // The part of the picture shown: a view onto its pixels, no copy.
    bool plain = p.plain;
    pixman_image_t* src = plain && ti->opaqueImage ? ti->opaqueImage : ti->image;
    pixman_image_t* view = nullptr;
    if (p.part) {
        auto* base = const_cast<uint32_t*>(ti->data) + size_t(sy0) * size_t(texture.pixelWidth()) +
                     size_t(sx0);
        view = pixman_image_create_bits(pixman_image_get_format(src), iw, ih, base,
                                        texture.pixelWidth() * 4);
        if (!view) return;
        src = view;
    }

    if (plain) {
        // A plain copy: a sub-pixel offset is rounded to the nearest pixel.
        int dx = int(std::floor(D.tx + 0.5)), dy = int(std::floor(D.ty + 0.5));
        touch(dx + kx0, dy + ky0, kx1 - kx0, ky1 - ky0);
        compositeStyled(op, src, kx0, ky0, image_, dx + kx0, dy + ky0, kx1 - kx0, ky1 - ky0,
                        style.opacity, style.color);
        if (view) pixman_image_unref(view);
        return;
    }

    // A cover's edge pixels reach out to the frame's edge rather than fading there.
    if (d.solidEdges) pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    FilteredPlace place = filteredPlace(D, style.snap, d.solidEdges, iw, ih, width_, height_);
    const Affine& local = place.local;
    const int ix = place.ix, iy = place.iy;
    CacheEntry* entry = nullptr;
    if (!view && !d.posed) {
        bool still = false;
        entry = &keptCopy(*ti, place.key, still);
        // Sprites get a copy once their transform holds still from one frame to the next (or
        // within a frame, as a brush's stamps along a stroke); small pictures that asked for
        // it get one at once.
        if (!entry->image && !entry->tooLarge && (still || style.snap))
            makeCopy(*entry, src, place, int64_t(width_) * height_);
    }
    if (entry && entry->image) {
        int cw = pixman_image_get_width(entry->image), ch = pixman_image_get_height(entry->image);
        touch(ix + entry->ox, iy + entry->oy, cw, ch);
        compositeStyled(op, entry->image, 0, 0, image_, ix + entry->ox, iy + entry->oy, cw, ch,
                        style.opacity, style.color);
    } else {
        Affine placed = local;
        placed.tx += ix, placed.ty += iy;
        double x0, y0, x1, y1;
        bounds(placed, iw, ih, x0, y0, x1, y1);
        int px0 = std::max(area.x0, int(std::floor(x0))),
            py0 = std::max(area.y0, int(std::floor(y0)));
        int px1 = std::min(area.x1, int(std::ceil(x1))),
            py1 = std::min(area.y1, int(std::ceil(y1)));
        if (px1 > px0 && py1 > py0) {
            touch(px0, py0, px1 - px0, py1 - py0);
            setTransform(src, placed.inverted());
            compositeStyled(op, src, px0, py0, image_, px0, py0, px1 - px0, py1 - py0,
                            style.opacity, style.color);
            clearTransform(src);
        }
    }
    if (d.solidEdges) pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
    if (view) pixman_image_unref(view);
}

void PixmanRenderer::prepareCopies(Node* scene, double seconds) {
    if (!scene || seconds <= 0 || !image_) return;
    const double start = ThreadCpuSeconds();
    // The scene's draws, gathered as its frame would gather them, none drawn or logged.
    std::vector<DrawRecord>* log = drawLog_;
    drawLog_ = nullptr;
    beginFrame(nullptr);
    visit(scene, AffineTransform::identity());
    recording_ = false;
    drawLog_ = log;
    std::vector<Draw> draws;
    draws.swap(draws_);
    clipStack_.clear();
    // From the cover up, as the frame will draw them; while a cover is still being decoded,
    // what lies under it waits.
    size_t first = draws.size();
    while (first > 0) {
        Cover c = cover(draws[first - 1], false);
        if (c == Cover::No) {
            --first;
            continue;
        }
        --first;
        if (c == Cover::Yes) draws[first].solidEdges = true;
        break;
    }
    const int64_t frameArea = int64_t(width_) * height_;
    for (size_t i = first; i < draws.size(); ++i) {
        const Draw& d = draws[i];
        PlacedPicture p;
        if (!d.texture || d.posed || !d.texture->isReady() || !placePicture(d, p) || p.plain ||
            p.part)
            continue;
        TextureImage* ti = textureImage(*d.texture);
        if (!ti) continue;
        FilteredPlace place =
            filteredPlace(p.D, d.style.snap, d.solidEdges, p.iw, p.ih, width_, height_);
        bool still = false;
        CacheEntry& entry = keptCopy(*ti, place.key, still);
        // As in a frame: a copy for what held still since the last look.
        if (entry.image || entry.tooLarge || !(still || d.style.snap)) continue;
        double cost =
            double(place.cx1 - place.cx0) * double(place.cy1 - place.cy0) * kCopySecondsPerPixel;
        if (ThreadCpuSeconds() - start + cost > seconds) continue;
        if (d.solidEdges) pixman_image_set_repeat(ti->image, PIXMAN_REPEAT_PAD);
        makeCopy(entry, ti->image, place, frameArea);
        if (d.solidEdges) pixman_image_set_repeat(ti->image, PIXMAN_REPEAT_NONE);
    }
}

void PixmanRenderer::drawRect(const Draw& d) {
    Size size = d.size;
    Color4B color = d.color;
    if (!image_ || size.width <= 0 || size.height <= 0) return;
    pixman_op_t op;
    if (!blendOperator(d.style.blend, op)) return;
    if (color.a == 0 && op != PIXMAN_OP_SRC && op != PIXMAN_OP_CLEAR) return;
    unsigned a = color.a;
    pixman_color_t pc{uint16_t(color.r * a * 257 / 255), uint16_t(color.g * a * 257 / 255),
                      uint16_t(color.b * a * 257 / 255), wide(a)};
    if (op == PIXMAN_OP_OVER && a == 255) op = PIXMAN_OP_SRC;
    pixman_image_t* solid = pixman_image_create_solid_fill(&pc);
    Affine D = Affine::from(toPixels() * d.world);
    if (near(D.b, 0) && near(D.c, 0)) {
        double x0, y0, x1, y1;
        bounds(D, size.width, size.height, x0, y0, x1, y1);
        int px0 = std::max(0, int(std::lround(x0))), py0 = std::max(0, int(std::lround(y0)));
        int px1 = std::min(width_, int(std::lround(x1)));
        int py1 = std::min(height_, int(std::lround(y1)));
        if (px1 > px0 && py1 > py0) {
            touch(px0, py0, px1 - px0, py1 - py0);
            pixman_image_composite32(op, solid, nullptr, image_, 0, 0, 0, 0, px0, py0, px1 - px0,
                                     py1 - py0);
        }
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
        double x0, y0, x1, y1;
        bounds(D, size.width, size.height, x0, y0, x1, y1);
        touch(int(std::floor(x0)), int(std::floor(y0)), int(std::ceil(x1 - std::floor(x0))),
              int(std::ceil(y1 - std::floor(y0))));
        pixman_composite_triangles(op, solid, image_, PIXMAN_a8, 0, 0, 0, 0, 2, tris);
    }
    pixman_image_unref(solid);
}

bool PixmanRenderer::writePng(const std::string& path, bool opaque) const {
    return writePngPixels(path, bits_, width_, height_, opaque);
}

void OpaqueRgbaBytes(const uint32_t* argb, size_t count, uint8_t* rgba) {
    for (size_t i = 0; i < count; ++i, rgba += 4) {
        const uint32_t p = argb[i];
        rgba[0] = uint8_t(p >> 16);
        rgba[1] = uint8_t(p >> 8);
        rgba[2] = uint8_t(p);
        rgba[3] = 0xff;
    }
}

}  // namespace engine
