// A small RGBA canvas for the generator: anti-aliased shapes from signed distances and text
// through FreeType. Coordinates are pixels, origin top-left, y down (as the files store them).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

Color rgb(float r, float g, float b, float a = 1.0f);

struct Vec {
    float x = 0, y = 0;
};

// sqrt(x² + y²) without std::hypot's care for overflow, which these sizes never need.
inline float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Signed distances: negative inside, in pixels.
float sdRoundBox(Vec p, Vec c, float hw, float hh, float radius);

class Canvas {
public:
    Canvas(int w, int h);
    int width() const { return w_; }
    int height() const { return h_; }

    // Composites `c` (its alpha times the coverage) over the pixel.
    void blend(int x, int y, Color c, float coverage);
    // Fills the shape whose signed distance is `sdf` inside the box x0..x1, y0..y1; `soft` is
    // the width in pixels of the anti-aliased edge; `paint` colours each point.
    void fill(float x0, float y0, float x1, float y1, const std::function<float(Vec)>& sdf,
              const std::function<Color(Vec)>& paint, float soft = 1.0f);
    void fill(float x0, float y0, float x1, float y1, const std::function<float(Vec)>& sdf, Color c,
              float soft = 1.0f);

    // Straight-alpha 8-bit RGBA, out and in.
    std::vector<uint8_t> rgba() const;
    static Canvas fromRgba(int w, int h, const std::vector<uint8_t>& rgba);
    // A copy of the rectangle at x, y (may lie partly outside: transparent there).
    Canvas crop(int x, int y, int w, int h) const;
    void drawCanvas(const Canvas& src, int x, int y);

private:
    int w_, h_;
    std::vector<float> px_;  // premultiplied RGBA
};

// Text in the label font. `size` is the pixel height of the em square.
void setFontPath(const std::string& path);
float textWidth(const std::string& text, int size);
// Draws `text` centred on (cx, baseline-centred cy).
void drawText(Canvas& c, const std::string& text, float cx, float cy, int size, Color color);
// Wraps words into lines no wider than maxW and picks the largest size in minSize..maxSize
// that fits maxW x maxH; draws nothing and returns false when even minSize does not fit.
bool drawLabel(Canvas& c, const std::string& text, float cx, float cy, float maxW, float maxH,
               int maxSize, int minSize, Color color, Color halo);

}  // namespace assetgen
