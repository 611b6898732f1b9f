#include "engine/frame_bars.h"

#include <pixman.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {
namespace {

// The blur: three box passes of this many cells each way, close to a Gaussian of about 3
// cells (24 points of the game), which is what a cell of the bars can see of the game area.
constexpr int kBlurRadius = 3, kBlurPasses = 3;
constexpr int kBlurReach = kBlurRadius * kBlurPasses;
// Samples a cell takes of the source, each way.
constexpr int kSamples = 3;
// The bars stay recognisably the scene's own, only quieter than the stage: a little darker and
// less saturated, more so towards the frame's edge, with a soft shade along the game area.
constexpr float kNearLight = 0.88f, kFarLight = 0.74f, kGrey = 0.12f;
constexpr float kShadeDepth = 0.22f, kShadePixels = 28;

using Cell = std::array<float, 4>;  // premultiplied b, g, r, a

// `p` reflected into [lo, hi), as a mirror laid at each edge would show it.
double mirror(double p, double lo, double hi) {
    double len = hi - lo;
    if (len <= 0) return lo;
    double t = std::fmod(p - lo, 2 * len);
    if (t < 0) t += 2 * len;
    if (t >= len) t = 2 * len - t;
    return lo + std::clamp(t, 0.0, len - 1e-3);
}

// One box pass along rows (step 1) or columns (step `cols`), edges held.
void boxPass(std::vector<Cell>& cells, std::vector<Cell>& scratch, int cols, int rows,
             bool alongRows) {
    int lines = alongRows ? rows : cols, length = alongRows ? cols : rows;
    size_t step = alongRows ? 1 : size_t(cols);
    float norm = 1.0f / float(2 * kBlurRadius + 1);
    for (int line = 0; line < lines; ++line) {
        size_t first = alongRows ? size_t(line) * size_t(cols) : size_t(line);
        auto at = [&](int k) -> const Cell& {
            return cells[first + size_t(std::clamp(k, 0, length - 1)) * step];
        };
        Cell sum{0, 0, 0, 0};
        for (int k = -kBlurRadius; k <= kBlurRadius; ++k)
            for (int c = 0; c < 4; ++c) sum[size_t(c)] += at(k)[size_t(c)];
        for (int k = 0; k < length; ++k) {
            Cell& out = scratch[first + size_t(k) * step];
            for (int c = 0; c < 4; ++c) out[size_t(c)] = sum[size_t(c)] * norm;
            for (int c = 0; c < 4; ++c)
                sum[size_t(c)] +=
                    at(k + kBlurRadius + 1)[size_t(c)] - at(k - kBlurRadius)[size_t(c)];
        }
    }
    cells.swap(scratch);
}

}  // namespace

FrameBars::~FrameBars() {
    reset();
}

void FrameBars::reset() {
    if (image_) pixman_image_unref(image_);
    image_ = nullptr;
    cells_.clear();
}

void FrameBars::build(const FrameLayout& layout, const uint32_t* source, int width, int height,
                      const double m[6]) {
    reset();
    if (!source || width <= 0 || height <= 0 || !layout.hasBars()) return;
    layout_ = layout;
    // The blur is as wide on every screen, in the game's points: a cell is a 96th of the game
    // area's height (8 pixels at 768), never under 4.
    const int kCell = std::max(4, (layout.y1 - layout.y0 + 48) / 96);
    cell_ = kCell;
    cols_ = (layout.width + kCell - 1) / kCell;
    rows_ = (layout.height + kCell - 1) / kCell;
    std::vector<Cell> cells(size_t(cols_) * size_t(rows_), Cell{0, 0, 0, 0});
    // Cells deeper inside the game area than the blur reaches never colour a bar.
    const double inner = double(kBlurReach + 1) * kCell;
    for (int j = 0; j < rows_; ++j) {
        for (int i = 0; i < cols_; ++i) {
            double cx0 = double(i) * kCell, cy0 = double(j) * kCell;
            if (cx0 >= layout.x0 + inner && cx0 + kCell <= layout.x1 - inner &&
                cy0 >= layout.y0 + inner && cy0 + kCell <= layout.y1 - inner)
                continue;
            Cell sum{0, 0, 0, 0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    double fx = mirror(cx0 + (sx + 0.5) * kCell / kSamples, layout.x0, layout.x1);
                    double fy = mirror(cy0 + (sy + 0.5) * kCell / kSamples, layout.y0, layout.y1);
                    double u = m[0] * fx + m[2] * fy + m[4], v = m[1] * fx + m[3] * fy + m[5];
                    int x = std::clamp(int(std::floor(u)), 0, width - 1);
                    int y = std::clamp(int(std::floor(v)), 0, height - 1);
                    uint32_t p = source[size_t(y) * size_t(width) + size_t(x)];
                    for (int c = 0; c < 4; ++c) sum[size_t(c)] += float((p >> (8 * c)) & 0xff);
                }
            }
            for (float& c : sum) c /= kSamples * kSamples;
            cells[size_t(j) * size_t(cols_) + size_t(i)] = sum;
        }
    }
    std::vector<Cell> scratch(cells.size());
    for (int pass = 0; pass < kBlurPasses; ++pass) {
        boxPass(cells, scratch, cols_, rows_, true);
        boxPass(cells, scratch, cols_, rows_, false);
    }

    // How far a cell lies out in its bar, as a share of the bar's depth, and from the game
    // area's edge in pixels.
    double barDepth = std::max({double(layout.x0), double(layout.width - layout.x1),
                                double(layout.y0), double(layout.height - layout.y1), 1.0});
    cells_.assign(cells.size(), 0xff000000u);
    for (int j = 0; j < rows_; ++j) {
        for (int i = 0; i < cols_; ++i) {
            double px = (i + 0.5) * kCell, py = (j + 0.5) * kCell;
            double dx = std::max({layout.x0 - px, px - layout.x1, 0.0});
            double dy = std::max({layout.y0 - py, py - layout.y1, 0.0});
            double out = std::hypot(dx, dy);
            float t = float(std::min(1.0, out / barDepth));
            float light = kNearLight + (kFarLight - kNearLight) * t;
            light *= 1 - kShadeDepth * std::max(0.0f, 1 - float(out) / kShadePixels);
            const Cell& c = cells[size_t(j) * size_t(cols_) + size_t(i)];
            float alpha = std::max(c[3], 1.0f);
            // Straight colour, greyed a little, darkened, then opaque: the bars hide nothing.
            float b = c[0] * 255 / alpha, g = c[1] * 255 / alpha, r = c[2] * 255 / alpha;
            float grey = 0.30f * r + 0.59f * g + 0.11f * b;
            auto channel = [&](float v) {
                float mixed = (v + (grey - v) * kGrey) * light;
                return uint32_t(std::clamp(std::lround(mixed), 0l, 255l));
            };
            cells_[size_t(j) * size_t(cols_) + size_t(i)] =
                0xff000000u | (channel(r) << 16) | (channel(g) << 8) | channel(b);
        }
    }
    image_ = pixman_image_create_bits(PIXMAN_x8r8g8b8, cols_, rows_, cells_.data(), cols_ * 4);
    if (!image_) return;
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(1.0 / cell_),
                                pixman_double_to_fixed(1.0 / cell_));
    pixman_image_set_transform(image_, &t);
    pixman_image_set_filter(image_, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_set_repeat(image_, PIXMAN_REPEAT_PAD);
}

void FrameBars::paint(pixman_image_t* frame) const {
    if (!image_ || !frame) return;
    const FrameLayout& l = layout_;
    struct Box {
        int x0, y0, x1, y1;
    };
    const Box bars[] = {{0, 0, l.x0, l.height},
                        {l.x1, 0, l.width, l.height},
                        {l.x0, 0, l.x1, l.y0},
                        {l.x0, l.y1, l.x1, l.height}};
    for (const Box& b : bars) {
        if (b.x1 <= b.x0 || b.y1 <= b.y0) continue;
        pixman_image_composite32(PIXMAN_OP_SRC, image_, nullptr, frame, b.x0, b.y0, 0, 0, b.x0,
                                 b.y0, b.x1 - b.x0, b.y1 - b.y0);
    }
}

}  // namespace engine
