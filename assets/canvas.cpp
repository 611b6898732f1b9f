// The generator's canvas: premultiplied float pixels, shapes filled through their signed
// distance (smooth edges for free), glyphs from FreeType with one library per thread.
#include "assets/canvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

namespace assetgen {

namespace {
constexpr float kPi = 3.14159265f;
}

Color rgb(float r, float g, float b, float a) {
    return Color{r, g, b, a};
}

// Shifts the point into the frame of one corner, since the box is symmetric, and measures to an
// inner box shrunk by radius. Outside, the length of the positive parts counts; inside, the nearer
// side does. With hw 10, hh 5, radius 2 and the box at the origin, the point (12, 0) gives qx 4,
// qy -3, so 4 + 0 - 2 = 2; the centre gives 0 - 3 - 2 = -5.
float sdRoundBox(Vec p, Vec c, float hw, float hh, float radius) {
    // A radius beyond half a side would turn the inner box inside out; capped, a square box
    // becomes a circle at most.
    radius = std::min({radius, hw, hh});
    float qx = std::fabs(p.x - c.x) - hw + radius;
    float qy = std::fabs(p.y - c.y) - hh + radius;
    float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return length(ox, oy) + std::min(std::max(qx, qy), 0.0f) - radius;
}

// Every pixel starts as transparent black. The sizes must not be negative, as they are cast to
// size_t.
Canvas::Canvas(int w, int h)
    : w_(w), h_(h), px_(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0.0f) {}

// Source-over: `c` comes with straight colour and is multiplied by its alpha here, while the
// stored pixel already is. Half-covered white over opaque black gives 1 * 0.5 + 0 * 0.5 = 0.5 with
// alpha 0.5 + 1 * 0.5 = 1.
void Canvas::blend(int x, int y, Color c, float coverage) {
    // Text and pasted canvases rely on this clipping: they pass positions beyond the edges.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0) return;
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    float k = 1.0f - a;
    p[0] = c.r * a + p[0] * k;
    p[1] = c.g * a + p[1] * k;
    p[2] = c.b * a + p[2] * k;
    p[3] = a + p[3] * k;
}

void Canvas::fill(float x0, float y0, float x1, float y1, const std::function<float(Vec)>& sdf,
                  const std::function<Color(Vec)>& paint, float soft) {
    // The box grows by one pixel for the outer half of the soft edge, so a `soft` above 2 needs
    // that room already in the box. ix1 and iy1 are exclusive.
    int ix0 = std::max(0, static_cast<int>(std::floor(x0 - 1)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0 - 1)));
    int ix1 = std::min(w_, static_cast<int>(std::ceil(x1 + 1)));
    int iy1 = std::min(h_, static_cast<int>(std::ceil(y1 + 1)));
    // Keeps the division by soft below finite when a caller asks for a hard edge with 0.
    soft = std::max(soft, 0.01f);
    // A distance measured at a tile's centre tells whether the whole tile lies outside or
    // inside the shape; only tiles on the edge are measured pixel by pixel. The margin covers
    // the approximate distances (ellipses, unions).
    constexpr int kTile = 8;
    // 8 * 0.7072 is the tile's half diagonal, 5.66; with soft 1 the margin is (5.66 + 1) * 1.5,
    // about 10 pixels.
    const float margin = (kTile * 0.7072f + soft) * 1.5f;
    for (int ty = iy0; ty < iy1; ty += kTile) {
        for (int tx = ix0; tx < ix1; tx += kTile) {
            int ex = std::min(tx + kTile, ix1), ey = std::min(ty + kTile, iy1);
            float d = sdf({(tx + ex) * 0.5f, (ty + ey) * 0.5f});
            if (d > margin) continue;
            bool inside = d < -margin;
            for (int y = ty; y < ey; ++y) {
                for (int x = tx; x < ex; ++x) {
                    Vec p{x + 0.5f, y + 0.5f};
                    // Coverage is one half on the outline and falls across `soft` pixels: with
                    // soft 1, distance -0.5 gives 1, 0 gives 0.5 and 0.5 gives 0.
                    float cov = inside ? 1.0f : std::clamp(0.5f - sdf(p) / soft, 0.0f, 1.0f);
                    if (cov > 0) blend(x, y, paint(p), cov);
                }
            }
        }
    }
}

void Canvas::fill(float x0, float y0, float x1, float y1, const std::function<float(Vec)>& sdf,
                  Color c, float soft) {
    fill(
        x0, y0, x1, y1, sdf, [c](Vec) { return c; }, soft);
}

std::vector<uint8_t> Canvas::rgba() const {
    std::vector<uint8_t> out(px_.size());
    for (size_t i = 0; i < px_.size(); i += 4) {
        float a = px_[i + 3];
        for (int k = 0; k < 3; ++k) {
            // Undoes the premultiplying; a fully transparent pixel has no colour to recover and
            // becomes black.
            float v = a > 0 ? px_[i + k] / a : 0.0f;
            // Adding 0.5 makes the cast round to nearest: 0.5 becomes 128.
            out[i + k] = static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
        out[i + 3] = static_cast<uint8_t>(std::clamp(a, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    return out;
}

Canvas Canvas::fromRgba(int w, int h, const std::vector<uint8_t>& rgba) {
    Canvas out(w, h);
    // A short buffer leaves the remaining pixels transparent, and bytes beyond the canvas are
    // ignored.
    for (size_t i = 0; i + 3 < rgba.size() && i < out.px_.size(); i += 4) {
        float a = rgba[i + 3] / 255.0f;
        for (int k = 0; k < 3; ++k) out.px_[i + k] = rgba[i + k] / 255.0f * a;
        out.px_[i + 3] = a;
    }
    return out;
}

Canvas Canvas::crop(int x, int y, int w, int h) const {
    Canvas out(w, h);
    for (int j = 0; j < h; ++j) {
        int sy = y + j;
        if (sy < 0 || sy >= h_) continue;
        for (int i = 0; i < w; ++i) {
            int sx = x + i;
            if (sx < 0 || sx >= w_) continue;
            for (int k = 0; k < 4; ++k) {
                // Both sides are premultiplied floats, so the copy loses nothing to rounding.
                out.px_[(static_cast<size_t>(j) * w + i) * 4 + k] =
                    px_[(static_cast<size_t>(sy) * w_ + sx) * 4 + k];
            }
        }
    }
    return out;
}

void Canvas::drawCanvas(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.h_; ++j) {
        for (int i = 0; i < src.w_; ++i) {
            const float* s = &src.px_[(static_cast<size_t>(j) * src.w_ + i) * 4];
            if (s[3] <= 0) continue;
            // blend() multiplies by alpha itself, so the stored colour is divided first; the check
            // above keeps zero out of the division.
            Color c{s[0] / s[3], s[1] / s[3], s[2] / s[3], s[3]};
            blend(x + i, y + j, c, 1.0f);
        }
    }
}

namespace {

// Read once per thread, when its Font is built: set it before any text is measured or drawn, as a
// later change does not reach fonts already open.
std::string gFontPath;

// One coverage byte per pixel, rows packed without padding. left and top place the bitmap relative
// to the pen and the baseline, top counting upwards.
struct Glyph {
    int width = 0, rows = 0, left = 0, top = 0;
    float advance = 0;
    std::vector<uint8_t> bitmap;
};

// One FreeType library per thread: a library and its faces must not be shared.
class Font {
public:
    Font() {
        if (FT_Init_FreeType(&lib_) != 0) return;
        // Without a face, glyph() returns null and text has zero width and draws nothing.
        if (FT_New_Face(lib_, gFontPath.c_str(), 0, &face_) != 0) {
            face_ = nullptr;
            return;
        }
    }
    ~Font() {
        // The face goes first, because closing the library also destroys the faces it still holds.
        if (face_) FT_Done_Face(face_);
        if (lib_) FT_Done_FreeType(lib_);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Rendered glyphs are kept by size and code point. The returned pointer stays valid while the
    // Font lives, since map nodes do not move. A glyph that fails to load is stored blank with no
    // advance, so it is not tried again.
    const Glyph* glyph(uint32_t code, int size) {
        if (!face_) return nullptr;
        auto key = std::make_pair(size, code);
        auto it = cache_.find(key);
        if (it != cache_.end()) return &it->second;
        Glyph g;
        if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size)) == 0 &&
            FT_Load_Char(face_, code, FT_LOAD_RENDER) == 0) {
            FT_GlyphSlot slot = face_->glyph;
            g.width = static_cast<int>(slot->bitmap.width);
            g.rows = static_cast<int>(slot->bitmap.rows);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            // FreeType counts advances in 64ths of a pixel: 640 is 10 pixels.
            g.advance = static_cast<float>(slot->advance.x) / 64.0f;
            for (int r = 0; r < g.rows; ++r) {
                // Rows in FreeType's buffer lie pitch bytes apart, which may exceed the width, so
                // they are copied one by one.
                const uint8_t* row = slot->bitmap.buffer + r * slot->bitmap.pitch;
                g.bitmap.insert(g.bitmap.end(), row, row + g.width);
            }
        }
        return &cache_.emplace(key, std::move(g)).first->second;
    }

private:
    FT_Library lib_ = nullptr;
    FT_Face face_ = nullptr;
    std::map<std::pair<int, uint32_t>, Glyph> cache_;
};

Font& font() {
    thread_local Font f;
    return f;
}

// UTF-8 to code points; bad bytes become '?'.
std::vector<uint32_t> decode(const std::string& s) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length; 0 marks a byte that cannot start
        // one.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the string also counts as bad; stepping a single byte
        // lets decoding resume at the next one.
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back('?');
            ++i;
            continue;
        }
        // Keeps the lead byte's payload bits. For E2 82 AC, len is 3, E2 & 0x0f is 2, and the two
        // following bytes bring it to 0x20AC.
        uint32_t cp = len == 1 ? c : c & (0x7f >> len);
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

}  // namespace

void setFontPath(const std::string& path) {
    gFontPath = path;
}

// Sums the same advances, without kerning, that drawText() steps by, so centring matches what is
// drawn.
float textWidth(const std::string& text, int size) {
    float w = 0;
    for (uint32_t cp : decode(text)) {
        if (const Glyph* g = font().glyph(cp, size)) w += g->advance;
    }
    return w;
}

void drawText(Canvas& c, const std::string& text, float cx, float cy, int size, Color color) {
    float x = cx - textWidth(text, size) / 2.0f;
    // Centre on the height of capitals, about 0.72 of the em.
    float baseline = cy + 0.36f * static_cast<float>(size);
    for (uint32_t cp : decode(text)) {
        const Glyph* g = font().glyph(cp, size);
        if (!g) continue;
        // Only the drawing position is rounded; x keeps its fraction, so rounding errors do not
        // add up along the line.
        int ox = static_cast<int>(std::lround(x)) + g->left;
        int oy = static_cast<int>(std::lround(baseline)) - g->top;
        for (int r = 0; r < g->rows; ++r) {
            for (int k = 0; k < g->width; ++k) {
                uint8_t v = g->bitmap[static_cast<size_t>(r) * g->width + k];
                if (v) c.blend(ox + k, oy + r, color, v / 255.0f);
            }
        }
        x += g->advance;
    }
}

// Tries sizes from the largest down, wrapping greedily afresh at each, and draws only once
// everything fits. Text without words counts as fitting. The halo is not measured, so it may reach
// a pixel past the text's limits.
bool drawLabel(Canvas& c, const std::string& text, float cx, float cy, float maxW, float maxH,
               int maxSize, int minSize, Color color, Color halo) {
    std::vector<std::string> words;
    {
        std::istringstream in(text);
        std::string w;
        while (in >> w) words.push_back(w);
    }
    if (words.empty()) return true;
    for (int size = maxSize; size >= minSize; --size) {
        std::vector<std::string> lines;
        std::string cur;
        bool fits = true;
        for (const std::string& w : words) {
            std::string next = cur.empty() ? w : cur + " " + w;
            if (textWidth(next, size) <= maxW) {
                cur = next;
            } else {
                if (!cur.empty()) lines.push_back(cur);
                cur = w;
                // Words are never split, so one word wider than maxW rules out this size.
                if (textWidth(w, size) > maxW) fits = false;
            }
        }
        if (!cur.empty()) lines.push_back(cur);
        float lineH = static_cast<float>(size) * 1.15f;
        if (!fits || lineH * static_cast<float>(lines.size()) > maxH) continue;
        // Centre of the first line. Two lines at size 20 are 23 pixels high each: around cy 100
        // they sit at 100 - 23 + 11.5 = 88.5 and at 111.5.
        float top = cy - lineH * static_cast<float>(lines.size()) / 2.0f + lineH / 2.0f;
        for (size_t i = 0; i < lines.size(); ++i) {
            float y = top + lineH * static_cast<float>(i);
            // The halo is the line drawn eight times, shifted by a pixel each way; it must come
            // before the text to lie beneath it.
            if (halo.a > 0) {
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if (dx || dy) drawText(c, lines[i], cx + dx, y + dy, size, halo);
                    }
                }
            }
            drawText(c, lines[i], cx, y, size, color);
        }
        return true;
    }
    return false;
}

}  // namespace assetgen
