// Pictures of the pack: every picture is drawn from its art lines (assets/art.cpp); a puzzle
// piece is cut from its full picture around its slot. Then encoded: PNG with straight alpha,
// or JPEG for ".jpg" names. The debugging variant writes each picture's short name on it.
//
// Sections: labels · puzzle pieces · jigsaw shapes · encoding · densities · writing a picture
#include <zlib.h>

#include <cstdlib>

// stb's own deflate is slow; zlib writes the same format several times faster.
static unsigned char* zlibCompress(unsigned char* data, int length, int* outLength, int quality);
#define STBIW_ZLIB_COMPRESS zlibCompress
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

static unsigned char* zlibCompress(unsigned char* data, int length, int* outLength, int quality) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    int level = std::min(9, std::max(1, quality - 2));
    if (compress2(out, &size, data, static_cast<uLong>(length), level) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "assets/art.h"
#include "assets/canvas.h"
#include "assets/generator.h"

namespace assetgen {
namespace {

// [SECTION] labels

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string stem(const std::string& name) {
    std::string s = name;
    // "Home_Button.png.png" keeps its inner ".png" out of the label too.
    while (true) {
        size_t dot = s.rfind('.');
        if (dot == std::string::npos || dot == 0) break;
        std::string ext = lower(s.substr(dot));
        if (ext != ".png" && ext != ".jpg") break;
        s = s.substr(0, dot);
    }
    size_t d = s.find("_Duskfell");
    if (d != std::string::npos) s.erase(d, 9);
    return s;
}

const char* const kScenePrefixes[] = {
    "Girl_HandNail_Decoration_",
    "Girl_Purse_Decoration_",
    "Girl_HandNail_Spa_",
    "Boy_Face_DressUp_",
    "Shoes_Decoration_",
    "Room_Decoration_",
    "Girl_FullLegSpa_",
    "Boy_FaceSpa_view_",
    "Girl_Face_Spa_",
    "Girl_HandSpa_",
    "Girl_HairSpa_",
    "Girl_BackSpa_",
    "Girl_LegSpa_",
    "Girl_MakeUp_",
    "Girl_DressUp_",
    "Boy_DressUp_",
    "Room_Cleaning_",
    "PuzzleView_",
};

std::string spaced(std::string s) {
    for (char& c : s) {
        if (c == '_' || c == '-') c = ' ';
    }
    return s;
}

// The name a person reads on the picture: without the scene prefix, theme word and extension.
std::string shortName(const std::string& name) {
    std::string s = stem(name);
    for (const char* p : kScenePrefixes) {
        std::string prefix = p;
        if (s.rfind(prefix, 0) == 0 && s.size() > prefix.size()) {
            s = s.substr(prefix.size());
            break;
        }
    }
    return spaced(s);
}

void label(Canvas& c, const std::string& text, float cx, float cy, float maxW, float maxH,
           Color color = rgb(1, 1, 1), Color halo = rgb(0.1f, 0.05f, 0.15f, 0.9f)) {
    float m = std::min(maxW, maxH * 3);
    int maxSize = std::clamp(static_cast<int>(m / 7), 8, 22);
    drawLabel(c, text, cx, cy, maxW, maxH, maxSize, 7, color, halo);
}

// [SECTION] puzzle pieces

// Pieces of one puzzle share their full picture: drawn once, kept for the run.
const Canvas* puzzlePicture(const Entry& full, const std::vector<Entry>& all, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Canvas>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    // Each density has its own.
    std::unique_ptr<Canvas>& slot = cache[full.name + "@" + std::to_string(full.width)];
    if (!slot) {
        std::vector<uint8_t> rgba;
        if (!renderPicture(full, all, rgba, error)) return nullptr;
        slot = std::make_unique<Canvas>(Canvas::fromRgba(full.width, full.height, rgba));
    }
    return slot.get();
}

const Entry* findEntry(const std::vector<Entry>& all, const std::string& name) {
    for (const Entry& x : all) {
        if (x.name == name) return &x;
    }
    return nullptr;
}

bool parsePoint(const std::string& s, float& x, float& y) {
    size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    char* end = nullptr;
    x = std::strtof(s.c_str(), &end);
    if (end != s.c_str() + comma) return false;
    y = std::strtof(s.c_str() + comma + 1, &end);
    return end == s.c_str() + s.size();
}

// [SECTION] jigsaw shapes
//
// The pieces of one puzzle share its full picture, each a box of its own size around its
// slot; the boxes overlap a little. Every point of the picture that some box holds belongs to
// exactly one piece: between two neighbours whose boxes overlap along an edge, a straight
// line runs along one side of the overlap and the other piece reaches across it with a round
// knob on a neck, the way jigsaw pieces lock (whose knob it is alternates from pair to pair);
// where boxes meet only at a corner, the line runs through the middle. So a piece keeps its box
// (its hit box), and the placed pieces fill the picture without a gap or an overlap.
struct PieceBox {
    float sx, sy;          // slot, in the full picture's pixels (rows down)
    float x0, y0, x1, y1;  // box
};

struct PiecePair {
    int tab, other;   // the piece with the knob, and the one it reaches into
    float nx, ny;     // unit normal from the tab's piece towards the other
    float base;       // the line: points with (p - tab slot) . n below it are the tab's
    bool knob;        // an edge long enough for one
    float kx, ky, r;  // the knob's centre and radius
    float neck;       // the neck's half width
};

class Jigsaw {
public:
    // `k`: pixels a design point (the knobs' sizes are in points).
    Jigsaw(std::vector<PieceBox> boxes, float width, float height, float k)
        : boxes_(std::move(boxes)), width_(width), height_(height), k_(k) {
        for (int a = 0; a < int(boxes_.size()); ++a)
            for (int b = a + 1; b < int(boxes_.size()); ++b) addPair(a, b);
    }

    // The piece that holds the point, or -1 where no box does or the picture ends.
    int owner(float x, float y) const {
        if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
        int best = -1;
        for (int k = 0; k < int(boxes_.size()); ++k) {
            if (!inside(k, x, y)) continue;
            if (best < 0 || beats(k, best, x, y)) best = k;
        }
        return best;
    }

private:
    bool inside(int k, float x, float y) const {
        const PieceBox& b = boxes_[size_t(k)];
        return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1;
    }
    void addPair(int a, int b) {
        const PieceBox &A = boxes_[size_t(a)], &B = boxes_[size_t(b)];
        float ix0 = std::max(A.x0, B.x0), iy0 = std::max(A.y0, B.y0);
        float ix1 = std::min(A.x1, B.x1), iy1 = std::min(A.y1, B.y1);
        if (ix1 <= ix0 || iy1 <= iy0) return;
        PiecePair p{};
        p.tab = (a + b) % 2 ? a : b;
        p.other = p.tab == a ? b : a;
        const PieceBox &T = boxes_[size_t(p.tab)], &O = boxes_[size_t(p.other)];
        // Pieces meet along straight lines, across the overlap's thinner side: side by side
        // along an upright line, one above the other along a level one.
        bool sideBySide = ix1 - ix0 < iy1 - iy0;
        float toward = sideBySide ? O.sx - T.sx : O.sy - T.sy;
        if (toward == 0)
            toward = sideBySide ? (O.x0 + O.x1) - (T.x0 + T.x1) : (O.y0 + O.y1) - (T.y0 + T.y1);
        p.nx = sideBySide ? (toward < 0 ? -1.0f : 1.0f) : 0.0f;
        p.ny = sideBySide ? 0.0f : (toward < 0 ? -1.0f : 1.0f);
        // The overlap, seen along the normal (from the tab's slot) and across it.
        float t0 = 1e9f, t1 = -1e9f, u0 = 1e9f, u1 = -1e9f;
        for (float cx : {ix0, ix1})
            for (float cy : {iy0, iy1}) {
                float t = (cx - T.sx) * p.nx + (cy - T.sy) * p.ny;
                float u = -(cx - T.sx) * p.ny + (cy - T.sy) * p.nx;
                t0 = std::min(t0, t), t1 = std::max(t1, t), u0 = std::min(u0, u),
                u1 = std::max(u1, u);
            }
        float depth = t1 - t0, edge = u1 - u0;
        p.knob = edge > 3 * depth && depth >= 10 * k_;
        if (p.knob) {
            // The line at the overlap's near side; the knob across it, within the tab's box.
            p.base = t0;
            p.r = std::clamp(0.4f * depth, 5 * k_, 24 * k_);
            float along = t0 + depth - p.r - 1.5f * k_, mid = (u0 + u1) / 2;
            p.kx = T.sx + p.nx * along - p.ny * mid;
            p.ky = T.sy + p.ny * along + p.nx * mid;
            p.neck = 0.5f * p.r;
        } else {
            p.base = (t0 + t1) / 2;
        }
        pairs_.push_back(p);
    }
    // Whether piece k rather than piece j holds the point (both boxes hold it).
    bool beats(int k, int j, float x, float y) const {
        for (const PiecePair& p : pairs_) {
            if (!((p.tab == k && p.other == j) || (p.tab == j && p.other == k))) continue;
            const PieceBox& T = boxes_[size_t(p.tab)];
            float t = (x - T.sx) * p.nx + (y - T.sy) * p.ny;
            bool tabs = t < p.base;
            if (!tabs && p.knob) {
                float dx = x - p.kx, dy = y - p.ky;
                float across = std::fabs(-dx * p.ny + dy * p.nx);
                float toKnob = dx * p.nx + dy * p.ny;  // negative: between the line and the knob
                tabs = std::hypot(dx, dy) <= p.r || (across <= p.neck && toKnob <= 0);
                tabs = tabs && inside(p.tab, x, y);
            }
            return tabs == (p.tab == k);
        }
        // Boxes that overlap only by a point: the nearer slot.
        const PieceBox &K = boxes_[size_t(k)], &J = boxes_[size_t(j)];
        return std::hypot(x - K.sx, y - K.sy) < std::hypot(x - J.sx, y - J.sy);
    }

    std::vector<PieceBox> boxes_;
    float width_, height_, k_;
    std::vector<PiecePair> pairs_;
};

bool drawPiece(Canvas& c, const Entry& e, const std::vector<Entry>& all, std::string& error) {
    auto get = [](const Entry& x, const char* k) {
        std::string v = x.extras.count(k) ? x.extras.at(k) : std::string();
        std::replace(v.begin(), v.end(), '~', ' ');
        return v;
    };
    std::string from = get(e, "from");
    const Entry* full = findEntry(all, from);
    float ax = 0, ay = 0, sx = 0, sy = 0;
    if (!full || full->kind != "picture" || !parsePoint(get(e, "at"), ax, ay) ||
        !parsePoint(get(e, "slot"), sx, sy)) {
        error = e.name + ": a piece needs from=<full picture> at=x,y slot=x,y";
        return false;
    }
    const Canvas* whole = puzzlePicture(*full, all, error);
    if (!whole) return false;
    // Design points have y up; the picture's rows run down from its top edge.
    float left = ax - static_cast<float>(full->width) / 2,
          top = ay + static_cast<float>(full->height) / 2;
    // Every piece cut from the same picture (this one among them), in the picture's pixels.
    std::vector<PieceBox> boxes;
    int self = -1;
    for (const Entry& x : all) {
        float px = 0, py = 0, qx = 0, qy = 0;
        if (x.category != "piece" || get(x, "from") != from ||
            !parsePoint(get(x, "slot"), px, py) || !parsePoint(get(x, "at"), qx, qy))
            continue;
        if (&x == &e) self = int(boxes.size());
        float cx = px - left, cy = top - py, hw = float(x.width) / 2, hh = float(x.height) / 2;
        boxes.push_back({cx, cy, std::round(cx - hw), std::round(cy - hh),
                         std::round(cx - hw) + float(x.width),
                         std::round(cy - hh) + float(x.height)});
    }
    if (self < 0) {
        error = e.name + ": not among its picture's pieces";
        return false;
    }
    // Edges, rims and shadows keep their width in points at every density.
    const float k = static_cast<float>(densityOf(e));
    Jigsaw jigsaw(boxes, float(full->width), float(full->height), k);
    const int W = e.width, H = e.height;
    const int x = static_cast<int>(boxes[size_t(self)].x0),
              y = static_cast<int>(boxes[size_t(self)].y0);
    std::vector<uint8_t> picture = whole->crop(x, y, W, H).rgba();

    // What of the box is this piece's, 4 x 4 samples a pixel for smooth edges.
    std::vector<float> mask(size_t(W) * size_t(H), 0);
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            int mine = 0;
            for (int q = 0; q < 16; ++q)
                mine += jigsaw.owner(float(x + i) + (float(q % 4) + 0.5f) / 4,
                                     float(y + j) + (float(q / 4) + 0.5f) / 4) == self;
            // Only what the picture draws: a piece is transparent outside its picture's shape.
            size_t n = size_t(j) * size_t(W) + size_t(i);
            mask[n] = float(mine) / 16 * float(picture[n * 4 + 3]) / 255;
        }
    auto at = [&](const std::vector<float>& m, int i, int j) {
        return i < 0 || j < 0 || i >= W || j >= H ? 0.0f : m[size_t(j) * size_t(W) + size_t(i)];
    };
    // Its rim: what lies within 3 points of the piece's edge (the mask less its erosion).
    const int kRim = static_cast<int>(std::lround(3 * k));
    std::vector<float> inner(mask.size());
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            float m = at(mask, i, j);
            for (int dj = -kRim; dj <= kRim && m > 0; ++dj)
                for (int di = -kRim; di <= kRim; ++di)
                    if (di * di + dj * dj <= kRim * kRim) m = std::min(m, at(mask, i + di, j + dj));
            inner[size_t(j) * size_t(W) + size_t(i)] = m;
        }
    // A soft shadow, the mask moved down and right and blurred, under the piece.
    Canvas out(W, H);
    out.fill(
        0, 0, float(W), float(H), [](Vec) { return -1.0f; },
        [&](Vec p) {
            int i = int(p.x), j = int(p.y), blur = int(std::lround(2 * k));
            int dx = int(std::lround(2 * k)), dy = int(std::lround(3 * k));
            float sum = 0;
            for (int dj = -blur; dj <= blur; ++dj)
                for (int di = -blur; di <= blur; ++di) sum += at(mask, i - dx + di, j - dy + dj);
            float taps = float((2 * blur + 1) * (2 * blur + 1));
            return rgb(0.2f, 0.1f, 0.25f, 0.28f * sum / taps);
        });
    for (int j = 0; j < H; ++j)
        for (int i = 0; i < W; ++i) {
            size_t n = size_t(j) * size_t(W) + size_t(i);
            float m = mask[n];
            if (m <= 0) continue;
            const uint8_t* px = &picture[n * 4];
            out.blend(i, j, rgb(px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, px[3] / 255.0f), m);
            out.blend(i, j, rgb(1, 1, 1, 0.92f), std::max(0.0f, m - inner[n]));
        }
    c.drawCanvas(out, 0, 0);
    return true;
}

// [SECTION] encoding

bool isJpeg(const std::string& name) {
    std::string l = lower(name);
    return l.size() > 4 && l.substr(l.size() - 4) == ".jpg";
}

void writeToString(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

bool gLabels = false;

// Extras of a piece that are design points, drawn at the picture's density.
const char* const kPointExtras[] = {"at", "slot"};

}  // namespace

// [SECTION] densities

double densityOf(const Entry& e) {
    auto it = e.extras.find(kDensityExtra);
    return it == e.extras.end() ? 1.0 : std::atof(it->second.c_str());
}

std::vector<Entry> denseEntries(const std::vector<Entry>& entries) {
    std::vector<Entry> dense = entries;
    for (Entry& e : dense) {
        if (e.kind != "picture") continue;
        double k = kDenseDensity;
        if (auto it = e.extras.find("shown");
            it != e.extras.end() && std::atof(it->second.c_str()) > 1)
            k *= std::atof(it->second.c_str());
        e.width = static_cast<int>(std::lround(e.width * k));
        e.height = static_cast<int>(std::lround(e.height * k));
        if (auto it = e.extras.find("part"); it != e.extras.end()) {
            double x = 0, y = 0, w = 0, h = 0;
            if (std::sscanf(it->second.c_str(), "%lf,%lf,%lf,%lf", &x, &y, &w, &h) == 4) {
                char text[96];
                std::snprintf(text, sizeof text, "%g,%g,%g,%g", x * k, y * k, w * k, h * k);
                it->second = text;
            }
        }
        for (const char* key : kPointExtras) {
            auto it = e.extras.find(key);
            float x = 0, y = 0;
            if (it == e.extras.end() || !parsePoint(it->second, x, y)) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%g,%g", x * k, y * k);
            it->second = text;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%g", k);
        e.extras[kDensityExtra] = text;
    }
    return dense;
}

// [SECTION] writing a picture

void setLabels(bool on) {
    gLabels = on;
}

bool renderPicture(const Entry& e, const std::vector<Entry>& all, std::vector<uint8_t>& rgba,
                   std::string& error) {
    if (!e.art.empty()) {
        if (!renderArt(e, all, rgba, error)) return false;
        if (gLabels) {
            // The debugging variant: the picture's short name in small type over the art.
            Canvas c = Canvas::fromRgba(e.width, e.height, rgba);
            float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
            label(c, shortName(e.name), W / 2, H / 2, W * 0.9f, H * 0.5f);
            rgba = c.rgba();
        }
        return true;
    }
    if (e.category == "piece") {
        Canvas c(e.width, e.height);
        if (!drawPiece(c, e, all, error)) return false;
        rgba = c.rgba();
        return true;
    }
    error = e.name + ": no art lines say what it shows (see the top of assets/manifest.txt)";
    return false;
}

void preparePictureWriter() {
    // One filter for every row: "up" (each row against the one above), which suits flat
    // illustrations: measured on this pack, files are a little smaller than with Paeth and
    // the game decodes them twice as fast (4 against 9 ns a pixel). zlib level 6 (8 - 2).
    stbi_write_force_png_filter = 2;
    stbi_write_png_compression_level = 8;
}

bool encodePicture(const Entry& e, const std::vector<Entry>& all, std::string& bytes,
                   std::string& error) {
    std::vector<uint8_t> rgba;
    if (!renderPicture(e, all, rgba, error)) return false;
    bytes.clear();
    int ok = 0;
    if (isJpeg(e.name)) {
        std::vector<uint8_t> rgbBytes;
        rgbBytes.reserve(rgba.size() / 4 * 3);
        for (size_t i = 0; i < rgba.size(); i += 4) {
            float a = rgba[i + 3] / 255.0f;
            for (int k = 0; k < 3; ++k)
                rgbBytes.push_back(static_cast<uint8_t>(std::lround(rgba[i + k] * a)));
        }
        ok = stbi_write_jpg_to_func(writeToString, &bytes, e.width, e.height, 3, rgbBytes.data(),
                                    88);
    } else {
        ok = stbi_write_png_to_func(writeToString, &bytes, e.width, e.height, 4, rgba.data(),
                                    e.width * 4);
    }
    if (!ok) error = e.name + ": the picture could not be encoded";
    return ok != 0;
}

bool writePicture(const Entry& e, const std::vector<Entry>& all, const std::string& dir,
                  std::string& error) {
    std::string bytes;
    return encodePicture(e, all, bytes, error) && writeFile(dir + "/" + e.name, bytes, error);
}

}  // namespace assetgen
