// Pictures of the pack: one drawing style per manifest category, so a person looking at the
// running game can tell a tool from a target, an overlay, a button or a character, and read
// each picture's short name on it. Colours follow the names (water is blue, dust brown...).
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
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "assets/art.h"
#include "assets/canvas.h"
#include "assets/generator.h"

namespace assetgen {
namespace {

constexpr float kPi = 3.14159265f;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool has(const std::string& lowerName, const char* word) {
    return lowerName.find(word) != std::string::npos;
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

// The scene a background belongs to: "Girl_HandSpa_Bg" -> "Girl HandSpa".
std::string sceneName(const std::string& name) {
    std::string s = stem(name);
    std::string l = lower(s);
    size_t cut = l.rfind("_bg");
    if (cut != std::string::npos && cut > 0) s = s.substr(0, cut);
    return spaced(s);
}

std::vector<int> numbersIn(const std::string& s) {
    std::vector<int> out;
    for (size_t i = 0; i < s.size();) {
        if (std::isdigit(static_cast<unsigned char>(s[i]))) {
            int v = 0;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
                v = v * 10 + (s[i] - '0');
                ++i;
            }
            out.push_back(v);
        } else {
            ++i;
        }
    }
    return out;
}

float hue(const std::string& s) {
    return static_cast<float>(hashName(s) % 1000) / 1000.0f;
}

// The colour of a material named in a picture's name.
Color materialColor(const std::string& n, float fallbackHue) {
    struct Pair {
        const char* word;
        Color color;
    };
    static const Pair kMaterials[] = {
        {"chiro", {0.70f, 0.12f, 0.15f, 1}},      {"bandaid", {0.96f, 0.80f, 0.58f, 1}},
        {"blood", {0.62f, 0.05f, 0.08f, 1}},      {"khado", {0.45f, 0.20f, 0.15f, 1}},
        {"kido", {0.12f, 0.10f, 0.10f, 1}},       {"zombie", {0.45f, 0.78f, 0.30f, 1}},
        {"fodki", {0.98f, 0.86f, 0.35f, 1}},      {"tube_fin", {1.00f, 0.94f, 0.86f, 1}},
        {"hand_tube", {1.00f, 0.96f, 0.90f, 1}},  {"tube", {0.95f, 0.95f, 0.97f, 1}},
        {"pimple", {0.90f, 0.30f, 0.30f, 1}},     {"gumdu", {0.92f, 0.52f, 0.50f, 1}},
        {"deadskin", {0.93f, 0.88f, 0.62f, 1}},   {"burn", {0.80f, 0.42f, 0.22f, 1}},
        {"purplenail", {0.62f, 0.25f, 0.80f, 1}}, {"zigzag", {0.86f, 0.72f, 0.78f, 1}},
        {"squarenail", {1.00f, 0.78f, 0.84f, 1}}, {"shine", {1.00f, 0.45f, 0.70f, 1}},
        {"cuting", {0.98f, 0.70f, 0.78f, 1}},     {"dust_nail", {0.70f, 0.55f, 0.45f, 1}},
        {"nail_cut", {0.98f, 0.86f, 0.88f, 1}},   {"nail", {1.00f, 0.65f, 0.78f, 1}},
        {"hair_dust", {0.72f, 0.62f, 0.50f, 1}},  {"hair", {0.25f, 0.16f, 0.10f, 1}},
        {"tola", {1.00f, 0.85f, 0.20f, 1}},       {"web", {0.80f, 0.82f, 0.86f, 1}},
        {"dust", {0.55f, 0.42f, 0.28f, 1}},       {"dast", {0.55f, 0.42f, 0.28f, 1}},
        {"mask", {0.45f, 0.78f, 0.48f, 1}},       {"water", {0.45f, 0.72f, 1.00f, 1}},
        {"oil", {0.96f, 0.80f, 0.28f, 1}},        {"soap", {0.94f, 0.94f, 1.00f, 1}},
        {"sampoo", {0.80f, 0.64f, 0.96f, 1}},     {"shampoo_fin", {0.97f, 0.97f, 1.00f, 1}},
        {"shampoo", {0.80f, 0.64f, 0.96f, 1}},    {"conditionar", {1.00f, 0.70f, 0.80f, 1}},
        {"creme", {1.00f, 0.95f, 0.84f, 1}},      {"plant_1", {0.62f, 0.55f, 0.25f, 1}},
        {"plant", {0.30f, 0.70f, 0.30f, 1}},      {"glass", {0.60f, 0.55f, 0.45f, 1}},
    };
    for (const Pair& p : kMaterials) {
        if (has(n, p.word)) return p.color;
    }
    return hsv(fallbackHue, 0.55f, 0.92f);
}

// A polygon filled over its own bounding box.
void fillPolygon(Canvas& c, const std::vector<Vec>& v, Color color, float soft = 1.0f) {
    if (v.empty()) return;
    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
    for (Vec q : v) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    c.fill(
        x0 - soft, y0 - soft, x1 + soft, y1 + soft, [&](Vec p) { return sdPolygon(p, v); }, color,
        soft);
}

// A filled shape with a darker outline of `t` pixels around it.
void outlined(Canvas& c, float x0, float y0, float x1, float y1,
              const std::function<float(Vec)>& sdf, Color fill, Color line, float t) {
    c.fill(
        x0 - t, y0 - t, x1 + t, y1 + t, [&](Vec p) { return sdf(p) - t; }, line);
    c.fill(x0, y0, x1, y1, sdf, fill);
}

void label(Canvas& c, const std::string& text, float cx, float cy, float maxW, float maxH,
           Color color = rgb(1, 1, 1), Color halo = rgb(0.1f, 0.05f, 0.15f, 0.9f)) {
    float m = std::min(maxW, maxH * 3);
    int maxSize = std::clamp(static_cast<int>(m / 7), 8, 22);
    drawLabel(c, text, cx, cy, maxW, maxH, maxSize, 7, color, halo);
}

void bigNumber(Canvas& c, int n, float cx, float cy, float size) {
    int s = std::max(8, static_cast<int>(size));
    drawLabel(c, std::to_string(n), cx, cy, size * 3, size * 1.3f, s, std::max(7, s / 3),
              rgb(1, 1, 1), rgb(0.1f, 0.05f, 0.15f, 0.95f));
}

// Numbered corner badge of an animation frame.
void frameBadge(Canvas& c, int n, float share = 0.2f) {
    float W = static_cast<float>(c.width()), H = static_cast<float>(c.height());
    float r = std::max(7.0f, std::min(W, H) * share);
    Vec ctr{W - r - 1, r + 1};
    outlined(
        c, ctr.x - r, ctr.y - r, ctr.x + r, ctr.y + r,
        [&](Vec p) { return sdCircle(p, ctr, r - 1.5f); }, rgb(0.15f, 0.15f, 0.45f), rgb(1, 1, 1),
        1.5f);
    bigNumber(c, n, ctr.x, ctr.y, r * 1.1f);
}

std::vector<Vec> heartPoints(Vec c, float s) {
    std::vector<Vec> v;
    for (int i = 0; i < 40; ++i) {
        float t = 2 * kPi * static_cast<float>(i) / 40.0f;
        float x = 16 * std::pow(std::sin(t), 3.0f);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        v.push_back({c.x + x * s / 17.0f, c.y - y * s / 17.0f});
    }
    return v;
}

void drawBackground(Canvas& c, const Entry& e, bool animated) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    float h = hue(sceneName(e.name));
    Color top = hsv(h, 0.30f, 0.98f), bottom = hsv(h + 0.06f, 0.50f, 0.78f);
    Color floorC = hsv(h + 0.5f, 0.25f, 0.80f);
    c.fill(
        0, 0, W, H, [](Vec) { return -10.0f; },
        [&](Vec p) {
            if (p.y > H * 0.72f)
                return mix(floorC, shade(floorC, 0.8f), (p.y - H * 0.72f) / (H * 0.28f));
            return mix(top, bottom, p.y / (H * 0.72f));
        });
    c.fill(
        0, H * 0.72f - 3, W, H * 0.72f + 3, [&](Vec p) { return std::fabs(p.y - H * 0.72f) - 2; },
        rgb(1, 1, 1, 0.6f));
    Rng rng(hashName(e.name));
    for (int i = 0; i < 16; ++i) {
        Vec ctr{rng.range(0, W), rng.range(0, H * 0.7f)};
        float r = rng.range(18, 70);
        c.fill(
            ctr.x - r, ctr.y - r, ctr.x + r, ctr.y + r, [&](Vec p) { return sdCircle(p, ctr, r); },
            rgb(1, 1, 1, rng.range(0.08f, 0.2f)), 6);
    }
    drawLabel(c, sceneName(e.name), W / 2, H * 0.1f, W * 0.9f, H * 0.16f, 52, 14, rgb(1, 1, 1),
              rgb(0.2f, 0.1f, 0.3f, 0.9f));
    if (animated) {
        std::vector<int> n = numbersIn(stem(e.name));
        if (!n.empty()) {
            drawLabel(c, "frame " + std::to_string(n.back()), W - 130, H - 60, 240, 80, 40, 12,
                      rgb(1, 1, 1), rgb(0.2f, 0.1f, 0.3f, 0.9f));
        }
    }
}

void drawPanel(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    float r = std::min(W, H) * 0.25f;
    Color fill = hsv(0.08f + hue(e.name) * 0.1f, 0.35f, 0.88f, 0.93f);
    outlined(
        c, 3, 3, W - 3, H - 3,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H / 2}, W / 2 - 4, H / 2 - 4, r);
        },
        fill, rgb(0.45f, 0.28f, 0.18f), 3);
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H * 0.3f}, W / 2 - 14, H * 0.08f, H * 0.08f);
        },
        rgb(1, 1, 1, 0.25f));
    label(c, shortName(e.name), W / 2, H / 2, W - 16, H * 0.5f, rgb(0.3f, 0.18f, 0.1f),
          rgb(1, 1, 1, 0.6f));
}

void drawFrame(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    float t = std::max(4.0f, std::min(W, H) * 0.06f);
    float r = std::min(W, H) * 0.2f;
    auto outer = [&](Vec p) { return sdRoundBox(p, {W / 2, H / 2}, W / 2 - 1, H / 2 - 1, r); };
    c.fill(0, 0, W, H, outer, rgb(0.1f, 0.05f, 0.2f, 0.45f));
    c.fill(
        0, 0, W, H, [&](Vec p) { return std::max(outer(p), -(outer(p) + t)); },
        rgb(0.55f, 0.3f, 0.65f));
    if (H > 100) label(c, shortName(e.name), W / 2, t * 2.2f, W - 4 * t, t * 2.5f);
}

void drawBar(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    float m = std::max(3.0f, H * 0.12f);
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H / 2}, W / 2 - m, H / 2 - m, H / 2 - m);
        },
        [&](Vec p) {
            bool stripe = static_cast<int>((p.x + p.y) / 14.0f) % 2 == 0;
            Color base = mix(rgb(0.3f, 0.85f, 0.4f), rgb(0.95f, 0.9f, 0.3f), p.x / W);
            return stripe ? base : shade(base, 0.88f);
        });
}

void drawPopup(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    float r = std::min(W, H) * 0.08f;
    outlined(
        c, 6, 6, W - 6, H - 6,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H / 2}, W / 2 - 10, H / 2 - 10, r);
        },
        hsv(hue(e.name), 0.22f, 1.0f), rgb(0.55f, 0.25f, 0.55f), 6);
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H / 2}, W / 2 - 34, H / 2 - 34, r * 0.7f);
        },
        rgb(1, 1, 1, 0.55f));
    label(c, shortName(e.name), W / 2, 26, W - 80, 34, rgb(0.45f, 0.2f, 0.45f), rgb(1, 1, 1, 0.8f));
}

const char* const kLanguages[] = {"",
                                  "PL Polski",
                                  "ZH Chinese",
                                  "EN English",
                                  "FR Francais",
                                  "DE Deutsch",
                                  "NL Nederlands",
                                  "RU Russian",
                                  "PT Portugues",
                                  "HU Magyar",
                                  "JA Japanese",
                                  "ES Espanol"};

std::string languageOf(const std::string& name) {
    std::vector<int> n = numbersIn(stem(name));
    if (n.empty() || n.back() < 1 || n.back() > 11) return {};
    return kLanguages[n.back()];
}

void drawTitle(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    outlined(
        c, 6, 6, W - 6, H - 6,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H / 2}, W / 2 - 8, H / 2 - 8, H * 0.3f);
        },
        rgb(0.9f, 0.45f, 0.75f), rgb(1.0f, 0.82f, 0.3f), 5);
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H * 0.3f}, W / 2 - 24, H * 0.12f, H * 0.12f);
        },
        rgb(1, 1, 1, 0.25f));
    drawLabel(c, "Duskfell Makeover", W / 2, H * 0.4f, W - 40, H * 0.4f, 56, 10, rgb(1, 1, 1),
              rgb(0.45f, 0.1f, 0.4f, 0.95f));
    drawLabel(c, languageOf(e.name), W / 2, H * 0.75f, W - 60, H * 0.22f, 30, 8,
              rgb(1.0f, 0.95f, 0.6f), rgb(0.45f, 0.1f, 0.4f, 0.95f));
}

// White icons drawn on buttons, chosen by the button's name.
void drawIcon(Canvas& c, const std::string& n, Vec ctr, float r) {
    Color w = rgb(1, 1, 1, 0.95f);
    auto cap = [&](Vec a, Vec b, float t) {
        c.fill(
            std::min(a.x, b.x) - t, std::min(a.y, b.y) - t, std::max(a.x, b.x) + t,
            std::max(a.y, b.y) + t, [&](Vec p) { return sdCapsule(p, a, b, t); }, w);
    };
    auto poly = [&](const std::vector<Vec>& v) { fillPolygon(c, v, w); };
    if (has(n, "play")) {
        poly({{ctr.x - r * 0.35f, ctr.y - r * 0.5f},
              {ctr.x + r * 0.55f, ctr.y},
              {ctr.x - r * 0.35f, ctr.y + r * 0.5f}});
    } else if (has(n, "close") || has(n, "sound-off")) {
        Vec o = has(n, "sound-off") ? Vec{ctr.x + r * 0.35f, ctr.y} : ctr;
        float s = has(n, "sound-off") ? r * 0.25f : r * 0.45f;
        if (has(n, "sound-off")) {
            poly({{ctr.x - r * 0.6f, ctr.y - r * 0.2f},
                  {ctr.x - r * 0.35f, ctr.y - r * 0.2f},
                  {ctr.x - r * 0.05f, ctr.y - r * 0.5f},
                  {ctr.x - r * 0.05f, ctr.y + r * 0.5f},
                  {ctr.x - r * 0.35f, ctr.y + r * 0.2f},
                  {ctr.x - r * 0.6f, ctr.y + r * 0.2f}});
        }
        cap({o.x - s, o.y - s}, {o.x + s, o.y + s}, r * 0.09f);
        cap({o.x - s, o.y + s}, {o.x + s, o.y - s}, r * 0.09f);
    } else if (has(n, "sound-on")) {
        poly({{ctr.x - r * 0.6f, ctr.y - r * 0.2f},
              {ctr.x - r * 0.35f, ctr.y - r * 0.2f},
              {ctr.x - r * 0.05f, ctr.y - r * 0.5f},
              {ctr.x - r * 0.05f, ctr.y + r * 0.5f},
              {ctr.x - r * 0.35f, ctr.y + r * 0.2f},
              {ctr.x - r * 0.6f, ctr.y + r * 0.2f}});
        for (float k : {0.3f, 0.55f}) {
            Vec o{ctr.x - r * 0.05f, ctr.y};
            float rr = r * k;
            c.fill(
                ctr.x - r, ctr.y - r, ctr.x + r, ctr.y + r,
                [&](Vec p) {
                    float ring = std::fabs(sdCircle(p, o, rr)) - r * 0.06f;
                    return std::max(ring, -(p.x - o.x - rr * 0.2f));
                },
                w);
        }
    } else if (has(n, "rate")) {
        poly(starPoints(ctr, r * 0.6f, r * 0.26f, 5));
    } else if (has(n, "setting")) {
        auto teeth = starPoints(ctr, r * 0.62f, r * 0.48f, 8);
        c.fill(
            ctr.x - r, ctr.y - r, ctr.x + r, ctr.y + r,
            [&](Vec p) { return std::max(sdPolygon(p, teeth), -sdCircle(p, ctr, r * 0.2f)); }, w);
    } else if (has(n, "home")) {
        poly({{ctr.x, ctr.y - r * 0.55f},
              {ctr.x + r * 0.55f, ctr.y - r * 0.05f},
              {ctr.x + r * 0.38f, ctr.y - r * 0.05f},
              {ctr.x + r * 0.38f, ctr.y + r * 0.45f},
              {ctr.x - r * 0.38f, ctr.y + r * 0.45f},
              {ctr.x - r * 0.38f, ctr.y - r * 0.05f},
              {ctr.x - r * 0.55f, ctr.y - r * 0.05f}});
    } else if (has(n, "menu")) {
        for (float k : {-0.3f, 0.0f, 0.3f})
            cap({ctr.x - r * 0.4f, ctr.y + r * k}, {ctr.x + r * 0.4f, ctr.y + r * k}, r * 0.08f);
    } else if (has(n, "share")) {
        Vec a{ctr.x - r * 0.35f, ctr.y}, b{ctr.x + r * 0.35f, ctr.y - r * 0.35f},
            d{ctr.x + r * 0.35f, ctr.y + r * 0.35f};
        cap(a, b, r * 0.06f);
        cap(a, d, r * 0.06f);
        for (Vec v : {a, b, d}) cap(v, v, r * 0.16f);
    } else if (has(n, "more")) {
        for (float k : {-0.35f, 0.0f, 0.35f})
            cap({ctr.x + r * k, ctr.y}, {ctr.x + r * k, ctr.y}, r * 0.12f);
    } else if (has(n, "multi")) {
        c.fill(
            ctr.x - r, ctr.y - r, ctr.x + r, ctr.y + r,
            [&](Vec p) { return std::fabs(sdCircle(p, ctr, r * 0.5f)) - r * 0.06f; }, w);
        c.fill(
            ctr.x - r, ctr.y - r, ctr.x + r, ctr.y + r,
            [&](Vec p) { return std::fabs(sdEllipse(p, ctr, r * 0.22f, r * 0.5f)) - r * 0.05f; },
            w);
        cap({ctr.x - r * 0.5f, ctr.y}, {ctr.x + r * 0.5f, ctr.y}, r * 0.05f);
    }
}

void drawButton(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::string n = lower(e.name);
    std::vector<int> nums = numbersIn(stem(e.name));
    Vec ctr{W / 2, H / 2};
    if (has(n, "levelscreen_button") || has(n, "language_")) {
        float h = nums.empty() ? hue(e.name) : static_cast<float>(nums.back()) * 0.137f;
        outlined(
            c, 5, 5, W - 5, H - 5,
            [&](Vec p) { return sdRoundBox(p, ctr, W / 2 - 6, H / 2 - 6, std::min(W, H) * 0.12f); },
            hsv(h, 0.45f, 0.95f), rgb(1, 1, 1), 5);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdEllipse(p, {W / 2, H * 0.28f}, W * 0.38f, H * 0.14f);
            },
            rgb(1, 1, 1, 0.25f));
        if (has(n, "language_")) {
            drawLabel(c, languageOf(e.name), W / 2, H * 0.45f, W - 30, H * 0.5f, 48, 10,
                      rgb(1, 1, 1), rgb(0.15f, 0.1f, 0.3f, 0.95f));
            label(c, shortName(e.name), W / 2, H * 0.82f, W - 30, H * 0.18f);
        } else {
            if (!nums.empty()) bigNumber(c, nums.back(), W / 2, H * 0.42f, H * 0.3f);
            label(c, "Level " + (nums.empty() ? std::string() : std::to_string(nums.back())), W / 2,
                  H * 0.78f, W - 30, H * 0.15f);
        }
        return;
    }
    float h = hue(e.name);
    if (has(n, "sound")) h = 0.33f;
    if (has(n, "rate")) h = 0.12f;
    if (has(n, "play")) h = 0.38f;
    if (has(n, "close")) h = 0.0f;
    if (has(n, "setting")) h = 0.6f;
    float aspect = W / H;
    bool round = aspect > 0.8f && aspect < 1.25f;
    auto body = [&](Vec p) {
        return round ? sdCircle(p, ctr, std::min(W, H) / 2 - 4)
                     : sdRoundBox(p, ctr, W / 2 - 4, H / 2 - 4, std::min(W, H) * 0.3f);
    };
    c.fill(
        0, 0, W, H, [&](Vec p) { return body(p) - 3; }, rgb(1, 1, 1));
    c.fill(0, 0, W, H, body,
           [&](Vec p) { return mix(hsv(h, 0.55f, 1.0f), hsv(h, 0.75f, 0.75f), p.y / H); });
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdEllipse(p, {W / 2, H * 0.3f}, W * 0.3f, H * 0.13f);
        },
        rgb(1, 1, 1, 0.3f));
    float r = std::min(W, H) / 2;
    bool iconic = has(n, "play") || has(n, "close") || has(n, "sound") || has(n, "rate") ||
                  has(n, "setting") || has(n, "home") || has(n, "menu") || has(n, "share") ||
                  has(n, "more") || has(n, "multi");
    if (has(n, "edit_button") && !nums.empty()) {
        static const char* const kEdit[] = {"", "+", "-", "<", ">", "x"};
        int k = nums.back();
        drawLabel(c, k >= 1 && k <= 5 ? kEdit[k] : "?", W / 2, H / 2, W * 0.8f, H * 0.8f,
                  static_cast<int>(H * 0.6f), 8, rgb(1, 1, 1), rgb(0.1f, 0.05f, 0.15f, 0.9f));
    } else if (iconic) {
        drawIcon(c, n, {ctr.x, ctr.y - r * 0.12f}, r * 0.85f);
        label(c, shortName(e.name), W / 2, H * 0.8f, W * 0.8f, H * 0.18f);
    } else if (!nums.empty()) {
        bigNumber(c, nums.back(), W / 2, H * 0.42f, H * 0.35f);
        label(c, shortName(e.name), W / 2, H * 0.78f, W * 0.8f, H * 0.2f);
    } else {
        label(c, shortName(e.name), W / 2, H / 2, W * 0.8f, H * 0.6f);
    }
}

void drawBadge(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    Color gold = rgb(0.98f, 0.78f, 0.2f), dark = rgb(0.45f, 0.3f, 0.05f);
    Vec sc{W / 2, H * 0.42f};
    float sr = W * 0.28f;
    c.fill(
        0, 0, W, H,
        [&](Vec p) { return std::max(std::fabs(sdCircle(p, sc, sr)) - W * 0.09f, p.y - sc.y - 2); },
        dark);
    c.fill(
        0, 0, W, H,
        [&](Vec p) { return std::max(std::fabs(sdCircle(p, sc, sr)) - W * 0.06f, p.y - sc.y - 2); },
        rgb(0.8f, 0.8f, 0.85f));
    outlined(
        c, 4, H * 0.42f, W - 4, H - 3,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H * 0.7f}, W / 2 - 5, H * 0.27f, W * 0.12f);
        },
        gold, dark, 2);
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return std::min(sdCircle(p, {W / 2, H * 0.66f}, W * 0.08f),
                            sdCapsule(p, {W / 2, H * 0.66f}, {W / 2, H * 0.8f}, W * 0.035f));
        },
        dark);
}

void drawTool(Canvas& c, const Entry& e, bool animated) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    float h = hue(stem(e.name));
    Color body = hsv(h, 0.6f, 0.9f), line = hsv(h, 0.8f, 0.35f);
    float m = std::min(W, H) * 0.1f;
    Vec ctr{W / 2, H / 2};
    // Handle towards the lower left, body upper right: reads as a hand-held tool.
    Vec a{m + W * 0.1f, H - m - H * 0.08f}, b{W * 0.45f, H * 0.55f};
    float ht = std::min(W, H) * 0.08f;
    outlined(
        c, 0, 0, W, H, [&](Vec p) { return sdCapsule(p, a, b, ht); }, hsv(h + 0.5f, 0.3f, 0.85f),
        line, 2);
    outlined(
        c, m, m, W - m, H - m,
        [&](Vec p) {
            return sdRoundBox(p, {W * 0.58f, H * 0.42f}, W * 0.36f - m / 2, H * 0.3f - m / 2,
                              std::min(W, H) * 0.14f);
        },
        body, line, 3);
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdEllipse(p, {W * 0.5f, H * 0.26f}, W * 0.2f, H * 0.06f);
        },
        rgb(1, 1, 1, 0.45f));
    (void)ctr;
    label(c, shortName(e.name), W / 2, H * 0.45f, W * 0.8f, H * 0.5f);
    if (animated) {
        std::vector<int> n = numbersIn(stem(e.name));
        if (!n.empty()) frameBadge(c, n.back());
    }
}

void drawTarget(Canvas& c, const Entry& e, bool animated) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::string n = lower(e.name);
    Color col = materialColor(n, hue(e.name));
    Color line = shade(col, 0.55f);
    Vec ctr{W / 2, H / 2};
    float t = std::max(1.0f, std::min(W, H) * 0.06f);
    if (has(n, "web")) {
        for (int k = 0; k < 8; ++k) {
            float a = kPi * static_cast<float>(k) / 4.0f;
            Vec to{ctr.x + std::cos(a) * W * 0.48f, ctr.y + std::sin(a) * H * 0.48f};
            c.fill(
                0, 0, W, H, [&](Vec p) { return sdCapsule(p, ctr, to, 1.2f); }, col);
        }
        for (float r : {0.15f, 0.28f, 0.42f}) {
            c.fill(
                0, 0, W, H,
                [&](Vec p) { return std::fabs(sdEllipse(p, ctr, W * r, H * r)) - 1.0f; }, col);
        }
    } else if (has(n, "clothes")) {
        col = hsv(hue(e.name), 0.6f, 0.9f);
        std::vector<Vec> shirt = {
            {W * 0.3f, H * 0.08f}, {W * 0.42f, H * 0.16f}, {W * 0.58f, H * 0.16f},
            {W * 0.7f, H * 0.08f}, {W * 0.96f, H * 0.32f}, {W * 0.82f, H * 0.48f},
            {W * 0.74f, H * 0.4f}, {W * 0.74f, H * 0.94f}, {W * 0.26f, H * 0.94f},
            {W * 0.26f, H * 0.4f}, {W * 0.18f, H * 0.48f}, {W * 0.04f, H * 0.32f}};
        outlined(
            c, 0, 0, W, H, [&](Vec p) { return sdPolygon(p, shirt); }, col, shade(col, 0.5f), 1.5f);
    } else if (has(n, "bandaid") && !has(n, "chiro")) {
        auto strip = [&](Vec p) { return sdRoundBox(p, ctr, W / 2 - 2, H * 0.32f, H * 0.3f); };
        outlined(c, 0, 0, W, H, strip, col, shade(col, 0.7f), 1.5f);
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdRoundBox(p, ctr, W * 0.14f, H * 0.26f, 3); },
            rgb(1, 0.95f, 0.9f));
    } else if (has(n, "nail") && !has(n, "nail_cut")) {
        std::vector<Vec> shape;
        if (has(n, "zigzag")) {
            shape = {{W * 0.1f, H * 0.95f}, {W * 0.1f, H * 0.2f},   {W * 0.25f, H * 0.05f},
                     {W * 0.4f, H * 0.22f}, {W * 0.55f, H * 0.04f}, {W * 0.7f, H * 0.22f},
                     {W * 0.9f, H * 0.06f}, {W * 0.9f, H * 0.95f}};
            outlined(
                c, 0, 0, W, H, [&](Vec p) { return sdPolygon(p, shape); }, col, line, t);
        } else {
            outlined(
                c, t, t, W - t, H - t,
                [&](Vec p) { return sdRoundBox(p, ctr, W / 2 - t - 1, H / 2 - t - 1, W * 0.42f); },
                col, line, t);
        }
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdEllipse(p, {W * 0.38f, H * 0.35f}, W * 0.12f, H * 0.18f);
            },
            rgb(1, 1, 1, 0.5f));
        if (has(n, "shine")) {
            fillPolygon(c, starPoints({W * 0.62f, H * 0.3f}, W * 0.25f, W * 0.07f, 4),
                        rgb(1, 1, 1));
        }
        if (has(n, "dust")) {
            Rng rng(hashName(e.name));
            for (int k = 0; k < 6; ++k) {
                Vec d{rng.range(W * 0.2f, W * 0.8f), rng.range(H * 0.2f, H * 0.8f)};
                c.fill(
                    0, 0, W, H, [&](Vec p) { return sdCircle(p, d, std::max(1.0f, W * 0.07f)); },
                    rgb(0.4f, 0.3f, 0.2f));
            }
        }
    } else if (has(n, "hair") && !has(n, "dust")) {
        for (int k = 0; k < 3; ++k) {
            float x = W * (0.3f + 0.2f * static_cast<float>(k));
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdCapsule(p, {x, H * 0.1f}, {x + W * 0.12f, H * 0.9f},
                                     std::max(1.0f, W * 0.05f));
                },
                col);
        }
    } else if (has(n, "zombie")) {
        outlined(
            c, 0, 0, W, H, [&](Vec p) { return sdEllipse(p, ctr, W / 2 - 3, H / 2 - 3); }, col,
            shade(col, 0.5f), 2);
        for (float k : {-1.0f, 1.0f}) {
            Vec eye{W / 2 + k * W * 0.18f, H * 0.38f};
            c.fill(
                0, 0, W, H, [&](Vec p) { return sdCircle(p, eye, W * 0.12f); }, rgb(1, 1, 1));
            c.fill(
                0, 0, W, H, [&](Vec p) { return sdCircle(p, eye, W * 0.05f); }, rgb(0, 0, 0));
        }
    } else if (has(n, "tube") && !has(n, "fin")) {
        outlined(
            c, 0, 0, W, H,
            [&](Vec p) {
                return sdCapsule(p, {W / 2, H * 0.2f}, {W / 2, H * 0.85f}, W * 0.36f);
            },
            col, rgb(0.5f, 0.5f, 0.55f), 1.5f);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdCircle(p, {W / 2, H * 0.15f}, W * 0.3f);
            },
            rgb(0.3f, 0.25f, 0.25f));
    } else if (has(n, "kido")) {
        for (int k = 0; k < 3; ++k) {
            float y = H * (0.3f + 0.2f * static_cast<float>(k));
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdCapsule(p, {W * 0.1f, y}, {W * 0.9f, y + H * 0.05f}, 1.2f);
                },
                col);
        }
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdEllipse(p, ctr, W * 0.3f, H * 0.38f); }, col);
    } else {
        float rx = W / 2 - t - 1, ry = H / 2 - t - 1;
        outlined(
            c, t, t, W - t, H - t, [&](Vec p) { return sdEllipse(p, ctr, rx, ry); }, col, line, t);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdEllipse(p, {W * 0.4f, H * 0.36f}, rx * 0.35f, ry * 0.25f);
            },
            rgb(1, 1, 1, 0.45f));
    }
    if (W >= 40 && H >= 40) label(c, shortName(e.name), W / 2, H / 2, W - 4, H * 0.6f);
    if (animated) {
        std::vector<int> nums = numbersIn(stem(e.name));
        if (!nums.empty()) frameBadge(c, nums.back());
    }
}

void drawOverlay(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::string n = lower(e.name);
    Color col = materialColor(n, hue(e.name));
    col.a = 0.55f;
    Rng rng(hashName(e.name));
    struct Blob {
        Vec c;
        float r;
    };
    std::vector<Blob> blobs;
    float R = std::min(W, H);
    blobs.push_back({{W / 2, H / 2}, R * 0.3f});
    for (int k = 0; k < 8; ++k) {
        float a = rng.range(0, 2 * kPi);
        float d = rng.range(0.1f, 0.3f);
        float r = R * rng.range(0.14f, 0.22f);
        Vec ctr{W / 2 + std::cos(a) * W * d, H / 2 + std::sin(a) * H * d};
        blobs.push_back({ctr, r});
    }
    float soft = std::max(2.0f, R * 0.04f);
    auto sdf = [&](Vec p) {
        float d = sdEllipse(p, {W / 2, H / 2}, W * 0.38f, H * 0.38f);
        for (const Blob& b : blobs) d = std::min(d, sdCircle(p, b.c, b.r));
        // Keep the soft edge inside the picture.
        return std::max(d, sdRoundBox(p, {W / 2, H / 2}, W / 2 - soft, H / 2 - soft, 1));
    };
    c.fill(0, 0, W, H, sdf, col, soft);
    bool bubbly = has(n, "soap") || has(n, "sampoo") || has(n, "shampoo") ||
                  has(n, "conditionar") || has(n, "water") || has(n, "creme") || has(n, "tube");
    bool specks = has(n, "dust") || has(n, "dast") || has(n, "khado") || has(n, "glass");
    int count = static_cast<int>(std::clamp(W * H / 900.0f, 3.0f, 40.0f));
    for (int k = 0; k < count && (bubbly || specks); ++k) {
        Vec p0{rng.range(W * 0.2f, W * 0.8f), rng.range(H * 0.2f, H * 0.8f)};
        float r = bubbly ? R * rng.range(0.02f, 0.05f) : R * rng.range(0.01f, 0.025f);
        if (bubbly) {
            c.fill(
                p0.x - r - 2, p0.y - r - 2, p0.x + r + 2, p0.y + r + 2,
                [&](Vec p) { return std::fabs(sdCircle(p, p0, r)) - 1.0f; }, rgb(1, 1, 1, 0.7f));
        } else {
            c.fill(
                p0.x - r - 2, p0.y - r - 2, p0.x + r + 2, p0.y + r + 2,
                [&](Vec p) { return sdCircle(p, p0, std::max(1.0f, r)); },
                rgb(0.3f, 0.2f, 0.1f, 0.6f));
        }
    }
    if (W >= 60 && H >= 40) {
        label(c, shortName(e.name), W / 2, H / 2, W * 0.8f, H * 0.4f, rgb(1, 1, 1, 0.9f),
              rgb(0.1f, 0.05f, 0.15f, 0.6f));
    }
}

void drawOutline(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    Vec ctr{W / 2, H / 2};
    c.fill(
        0, 0, W, H,
        [&](Vec p) { return std::fabs(sdEllipse(p, ctr, W / 2 - 8, H / 2 - 8)) - 3.0f; },
        [&](Vec p) {
            float a = std::atan2(p.y - ctr.y, p.x - ctr.x);
            return rgb(1.0f, 0.95f, 0.4f, std::sin(a * 24.0f) > 0 ? 0.95f : 0.0f);
        });
    c.fill(
        0, 0, W, H, [&](Vec p) { return sdEllipse(p, ctr, W / 2 - 14, H / 2 - 14); },
        rgb(1, 1, 0.6f, 0.12f));
    label(c, shortName(e.name), W / 2, H / 2, W * 0.7f, H * 0.3f);
}

void drawMarker(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::string n = lower(e.name);
    Vec ctr{W / 2, H / 2};
    float r = std::min(W, H) / 2;
    if (has(n, "fire")) {
        // A soft round brush: opaque in the middle, fading to the edge (it also erases).
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdCircle(p, ctr, r - 1); },
            [&](Vec p) {
                float d = length(p.x - ctr.x, p.y - ctr.y) / r;
                Color col = mix(rgb(1.0f, 0.95f, 0.4f), rgb(1.0f, 0.35f, 0.1f),
                                std::clamp(d * 1.2f, 0.0f, 1.0f));
                col.a = std::clamp(1.3f - d, 0.0f, 1.0f);
                return col;
            });
    } else {
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdCircle(p, ctr, r - 2); },
            rgb(0.6f, 0.85f, 1.0f, 0.6f));
        c.fill(
            0, 0, W, H, [&](Vec p) { return std::fabs(sdCircle(p, ctr, r - 3)) - 1.5f; },
            rgb(0.1f, 0.3f, 0.6f));
        if (W >= 50) label(c, shortName(e.name), W / 2, H / 2, W - 6, H * 0.5f);
    }
}

void drawHint(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    Vec ctr{W / 2, H / 2};
    float r = std::min(W, H) / 2;
    c.fill(
        0, 0, W, H, [&](Vec p) { return std::fabs(sdCircle(p, ctr, r * 0.78f)) - r * 0.14f; },
        rgb(1.0f, 0.85f, 0.1f, 0.95f));
    c.fill(
        0, 0, W, H, [&](Vec p) { return std::fabs(sdCircle(p, ctr, r * 0.78f)) - r * 0.04f; },
        rgb(1, 1, 1));
}

Color skin() {
    return rgb(1.0f, 0.84f, 0.72f);
}
Color skinLine() {
    return rgb(0.55f, 0.35f, 0.28f);
}

void drawPointer(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    // Pointing up: the index finger's tip at the top centre.
    auto hand = [&](Vec p) {
        float palm = sdRoundBox(p, {W * 0.5f, H * 0.7f}, W * 0.32f, H * 0.2f, W * 0.14f);
        float finger = sdCapsule(p, {W * 0.5f, H * 0.12f}, {W * 0.5f, H * 0.6f}, W * 0.1f);
        float thumb = sdCapsule(p, {W * 0.2f, H * 0.62f}, {W * 0.1f, H * 0.45f}, W * 0.09f);
        return std::min({palm, finger, thumb});
    };
    outlined(c, 0, 0, W, H, hand, skin(), skinLine(), 2.5f);
    for (float k : {0.62f, 0.76f}) {
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdCapsule(p, {W * 0.62f, H * k}, {W * 0.8f, H * k}, 0.8f);
            },
            skinLine());
    }
}

void drawBeam(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    // The beam leaves the tool at its right end, 30% from the top (anchor (1, 0.7)).
    float oy = H * 0.3f;
    std::vector<Vec> cone = {{W, oy - 3}, {W, oy + 3}, {0, H}, {0, 0}};
    c.fill(
        0, 0, W, H, [&](Vec p) { return sdPolygon(p, cone); },
        [&](Vec p) { return rgb(1.0f, 0.95f, 0.5f, 0.25f + 0.55f * p.x / W); });
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdCapsule(p, {W, oy}, {0, H * 0.5f}, 1.5f);
        },
        rgb(1, 1, 1, 0.8f));
    label(c, shortName(e.name), W * 0.4f, H * 0.5f, W * 0.6f, H * 0.6f);
}

// Figures drawn for character pictures, chosen by the manifest's figure= word.
void drawFigure(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::string fig = e.extras.count("figure") ? e.extras.at("figure") : "girl";
    Color sk = skin(), ln = skinLine();
    Color cloth = hsv(hue(e.name), 0.5f, 0.9f);
    Color hair = rgb(0.45f, 0.25f, 0.12f);
    auto face = [&](Vec hc, float r, bool girl) {
        outlined(
            c, 0, 0, W, H, [&](Vec p) { return sdCircle(p, hc, r); }, sk, ln, 2);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return std::max(sdEllipse(p, {hc.x, hc.y - r * 0.45f}, r * 1.02f, r * 0.62f),
                                p.y - (hc.y - r * 0.35f));
            },
            hair);
        for (float k : {-1.0f, 1.0f}) {
            Vec eye{hc.x + k * r * 0.38f, hc.y + r * 0.05f};
            c.fill(
                0, 0, W, H, [&](Vec p) { return sdEllipse(p, eye, r * 0.12f, r * 0.16f); },
                rgb(0.15f, 0.1f, 0.2f));
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdCircle(p, {eye.x + r * 0.04f, eye.y - r * 0.05f}, r * 0.04f);
                },
                rgb(1, 1, 1));
            if (girl) {
                c.fill(
                    0, 0, W, H,
                    [&](Vec p) {
                        return sdEllipse(p, {hc.x + k * r * 0.55f, hc.y + r * 0.38f}, r * 0.14f,
                                         r * 0.08f);
                    },
                    rgb(1.0f, 0.55f, 0.6f, 0.6f));
            }
        }
        Vec mc{hc.x, hc.y + r * 0.2f};
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return std::max(std::fabs(sdCircle(p, mc, r * 0.38f)) - r * 0.04f,
                                -(p.y - mc.y - r * 0.2f));
            },
            rgb(0.75f, 0.2f, 0.3f));
    };
    if (fig == "girl" || fig == "boy") {
        bool girl = fig == "girl";
        float R = std::min(H * 0.11f, W * 0.28f);
        Vec hc{W / 2, R * 1.25f + H * 0.02f};
        float sh = hc.y + R + H * 0.02f;
        float armT = W * 0.05f;
        if (girl) {
            // Long hair behind the head and shoulders, drawn first so the body covers it.
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdEllipse(p, {hc.x, hc.y + R * 0.5f}, R * 1.3f, R * 1.45f);
                },
                hair);
        }
        for (float k : {-1.0f, 1.0f}) {
            Vec a{W / 2 + k * W * 0.24f, sh + H * 0.04f}, b{W / 2 + k * W * 0.34f, H * 0.52f};
            outlined(
                c, 0, 0, W, H, [&](Vec p) { return sdCapsule(p, a, b, armT); }, sk, ln, 1.5f);
            Vec la{W / 2 + k * W * 0.11f, H * 0.6f}, lb{W / 2 + k * W * 0.12f, H * 0.93f};
            outlined(
                c, 0, 0, W, H, [&](Vec p) { return sdCapsule(p, la, lb, W * 0.065f); },
                girl ? sk : rgb(0.3f, 0.35f, 0.6f), ln, 1.5f);
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdEllipse(p, {lb.x + k * W * 0.03f, H * 0.955f}, W * 0.1f, H * 0.03f);
                },
                rgb(0.35f, 0.2f, 0.25f));
        }
        std::vector<Vec> torso;
        if (girl) {
            torso = {{W * 0.32f, sh},       {W * 0.68f, sh},       {W * 0.76f, H * 0.45f},
                     {W * 0.92f, H * 0.7f}, {W * 0.08f, H * 0.7f}, {W * 0.24f, H * 0.45f}};
        } else {
            torso = {
                {W * 0.26f, sh}, {W * 0.74f, sh}, {W * 0.72f, H * 0.62f}, {W * 0.28f, H * 0.62f}};
        }
        outlined(
            c, 0, 0, W, H, [&](Vec p) { return sdPolygon(p, torso); }, cloth, shade(cloth, 0.5f),
            2);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdCapsule(p, {W / 2, sh - R * 0.3f}, {W / 2, sh + 2}, R * 0.28f);
            },
            sk);
        face(hc, R, girl);
    } else if (fig == "face" || fig == "boyface") {
        bool girl = fig == "face";
        float rx = W * 0.34f, ry = H * 0.3f;
        Vec hc{W / 2, H * 0.4f};
        if (girl)
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdEllipse(p, {hc.x, hc.y + ry * 0.25f}, rx * 1.3f, ry * 1.35f);
                },
                hair);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdEllipse(p, {W / 2, H * 0.97f}, W * 0.48f, H * 0.12f);
            },
            cloth);
        outlined(
            c, 0, 0, W, H,
            [&](Vec p) {
                return sdRoundBox(p, {W / 2, H * 0.76f}, W * 0.1f, H * 0.12f, W * 0.05f);
            },
            sk, ln, 2);
        outlined(
            c, 0, 0, W, H, [&](Vec p) { return sdEllipse(p, hc, rx, ry); }, sk, ln, 2);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return std::max(sdEllipse(p, {hc.x, hc.y - ry * 0.55f}, rx * 1.04f, ry * 0.62f),
                                p.y - (hc.y - ry * 0.45f));
            },
            hair);
        for (float k : {-1.0f, 1.0f}) {
            Vec eye{hc.x + k * rx * 0.38f, hc.y + ry * 0.02f};
            c.fill(
                0, 0, W, H, [&](Vec p) { return sdEllipse(p, eye, rx * 0.12f, ry * 0.1f); },
                rgb(0.15f, 0.1f, 0.2f));
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdCapsule(p, {eye.x - rx * 0.14f, eye.y - ry * 0.2f},
                                     {eye.x + rx * 0.14f, eye.y - ry * 0.22f}, 2);
                },
                hair);
        }
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdEllipse(p, {hc.x, hc.y + ry * 0.28f}, rx * 0.07f, ry * 0.05f);
            },
            shade(sk, 0.85f));
        Vec mc{hc.x, hc.y + ry * 0.35f};
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return std::max(std::fabs(sdCircle(p, mc, rx * 0.25f)) - 3.0f,
                                -(p.y - mc.y - rx * 0.12f));
            },
            rgb(0.75f, 0.2f, 0.3f));
    } else if (fig == "hand") {
        auto shape = [&](Vec p) {
            float palm = sdRoundBox(p, {W * 0.48f, H * 0.66f}, W * 0.3f, H * 0.2f, W * 0.14f);
            float wrist = sdRoundBox(p, {W * 0.48f, H * 0.92f}, W * 0.2f, H * 0.1f, W * 0.05f);
            float d = std::min(palm, wrist);
            const float xs[] = {0.25f, 0.4f, 0.55f, 0.7f};
            const float tops[] = {0.14f, 0.05f, 0.04f, 0.1f};
            for (int k = 0; k < 4; ++k) {
                d = std::min(d, sdCapsule(p, {W * xs[k], H * tops[k] + W * 0.07f},
                                          {W * xs[k], H * 0.55f}, W * 0.07f));
            }
            return std::min(
                d, sdCapsule(p, {W * 0.74f, H * 0.68f}, {W * 0.93f, H * 0.38f}, W * 0.075f));
        };
        outlined(c, 0, 0, W, H, shape, sk, ln, 2);
    } else if (fig == "hands") {
        for (float side : {-1.0f, 1.0f}) {
            float cx = W / 2 + side * W * 0.23f;
            auto shape = [&](Vec p) {
                float palm = sdEllipse(p, {cx, H * 0.3f}, W * 0.13f, H * 0.25f);
                float d = palm;
                for (int k = 0; k < 4; ++k) {
                    float dx = (static_cast<float>(k) - 1.5f) * W * 0.06f;
                    d = std::min(
                        d,
                        sdCapsule(p, {cx + dx, H * 0.4f},
                                  {cx + dx * 1.5f,
                                   H * (0.82f - 0.04f * std::fabs(static_cast<float>(k) - 1.5f))},
                                  W * 0.025f));
                }
                return std::min(d, sdCapsule(p, {cx - side * W * 0.1f, H * 0.38f},
                                             {cx - side * W * 0.17f, H * 0.62f}, W * 0.025f));
            };
            outlined(c, 0, 0, W, H, shape, sk, ln, 2);
        }
    } else if (fig == "legs") {
        for (float side : {-1.0f, 1.0f}) {
            float cx = W / 2 + side * W * 0.17f;
            auto shape = [&](Vec p) {
                float leg = sdCapsule(p, {cx, 0}, {cx, H * 0.78f}, W * 0.11f);
                float foot = sdEllipse(p, {cx, H * 0.86f}, W * 0.15f, H * 0.1f);
                return std::min(leg, foot);
            };
            outlined(c, 0, 0, W, H, shape, sk, ln, 2);
            for (int k = 0; k < 5; ++k) {
                Vec toe{cx + (static_cast<float>(k) - 2.0f) * W * 0.055f, H * 0.94f};
                outlined(
                    c, 0, 0, W, H, [&](Vec p) { return sdCircle(p, toe, W * 0.025f); }, sk, ln, 1);
            }
        }
    } else if (fig == "back") {
        Vec hc{W / 2, H * 0.13f};
        float r = W * 0.16f;
        std::vector<Vec> torso = {{W * 0.12f, H * 0.3f},
                                  {W * 0.88f, H * 0.3f},
                                  {W * 0.76f, H * 0.98f},
                                  {W * 0.24f, H * 0.98f}};
        outlined(
            c, 0, 0, W, H,
            [&](Vec p) {
                return std::min(sdPolygon(p, torso) - W * 0.04f,
                                sdCapsule(p, {W / 2, H * 0.2f}, {W / 2, H * 0.3f}, W * 0.08f));
            },
            sk, ln, 2);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdCapsule(p, {W / 2, H * 0.35f}, {W / 2, H * 0.9f}, 1.5f);
            },
            shade(sk, 0.8f));
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdCircle(p, hc, r); }, hair);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdEllipse(p, {W / 2, H * 0.24f}, r * 1.1f, H * 0.08f);
            },
            hair);
    } else if (fig == "shoe") {
        std::vector<Vec> shoe = {{W * 0.08f, H * 0.55f}, {W * 0.3f, H * 0.5f},
                                 {W * 0.45f, H * 0.15f}, {W * 0.62f, H * 0.1f},
                                 {W * 0.7f, H * 0.45f},  {W * 0.95f, H * 0.6f},
                                 {W * 0.95f, H * 0.85f}, {W * 0.05f, H * 0.85f}};
        outlined(
            c, 0, 0, W, H, [&](Vec p) { return sdPolygon(p, shoe); }, cloth, shade(cloth, 0.45f),
            2);
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdRoundBox(p, {W / 2, H * 0.88f}, W * 0.46f, H * 0.06f, H * 0.05f);
            },
            rgb(0.3f, 0.2f, 0.2f));
    }
    float lh = std::min(40.0f, H * 0.1f);
    label(c, shortName(e.name), W / 2, H - lh, W * 0.9f, lh * 1.6f);
}

// Dress-up and decoration items: the scene picks the hue family, the category the shape, the
// item the colour; thumbnails use the same colours so a button matches what it puts on.
struct ItemLook {
    int category = 1, item = 1, variant = 0;
    float h = 0;
};

ItemLook itemLook(const std::string& name) {
    std::string s = stem(name);
    ItemLook look;
    size_t at = s.find("_Use_Item_");
    if (at == std::string::npos) at = s.find("_Panel_Item_");
    std::string scene = at == std::string::npos ? s : s.substr(0, at);
    std::vector<int> n = numbersIn(at == std::string::npos ? s : s.substr(at));
    if (!n.empty()) look.category = n[0];
    if (n.size() >= 2) look.item = n.back();
    if (n.size() == 3) {
        if (scene.find("Shoes") != std::string::npos) {
            look.item = n[1];
            look.variant = n[2];
        } else {
            look.item = n[2];  // category, nail, item: every nail shows the item alike
        }
    }
    look.h = hue(scene) + 0.137f * static_cast<float>(look.item) +
             0.053f * static_cast<float>(look.variant);
    return look;
}

void itemShape(Canvas& c, int category, Vec ctr, float hw, float hh, Color fill, Color line) {
    float W = static_cast<float>(c.width()), H = static_cast<float>(c.height());
    std::function<float(Vec)> sdf;
    switch ((category - 1) % 6) {
        case 0:
            sdf = [=](Vec p) { return sdRoundBox(p, ctr, hw, hh, std::min(hw, hh) * 0.4f); };
            break;
        case 1:
            sdf = [=](Vec p) { return sdEllipse(p, ctr, hw, hh); };
            break;
        case 2: {
            auto pts = starPoints(ctr, std::min(hw, hh), std::min(hw, hh) * 0.5f, 5);
            for (Vec& v : pts) v.x = ctr.x + (v.x - ctr.x) * hw / std::min(hw, hh);
            sdf = [pts](Vec p) { return sdPolygon(p, pts); };
            break;
        }
        case 3: {
            auto pts = heartPoints(ctr, std::min(hw, hh));
            for (Vec& v : pts) v.x = ctr.x + (v.x - ctr.x) * hw / std::min(hw, hh);
            sdf = [pts](Vec p) { return sdPolygon(p, pts); };
            break;
        }
        case 4: {
            std::vector<Vec> crown = {{ctr.x - hw, ctr.y + hh},   {ctr.x - hw, ctr.y - hh * 0.6f},
                                      {ctr.x - hw * 0.5f, ctr.y}, {ctr.x, ctr.y - hh},
                                      {ctr.x + hw * 0.5f, ctr.y}, {ctr.x + hw, ctr.y - hh * 0.6f},
                                      {ctr.x + hw, ctr.y + hh}};
            sdf = [crown](Vec p) { return sdPolygon(p, crown); };
            break;
        }
        default: {
            std::vector<Vec> gem = {
                {ctr.x, ctr.y - hh}, {ctr.x + hw, ctr.y}, {ctr.x, ctr.y + hh}, {ctr.x - hw, ctr.y}};
            sdf = [gem](Vec p) { return sdPolygon(p, gem); };
        }
    }
    outlined(c, 0, 0, W, H, sdf, fill, line, std::max(1.5f, std::min(hw, hh) * 0.05f));
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return sdEllipse(p, {ctr.x - hw * 0.25f, ctr.y - hh * 0.4f}, hw * 0.3f, hh * 0.15f);
        },
        rgb(1, 1, 1, 0.35f));
}

void drawItem(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    ItemLook look = itemLook(e.name);
    Color fill = hsv(look.h, 0.6f, 0.95f), line = hsv(look.h, 0.8f, 0.4f);
    itemShape(c, look.category, {W / 2, H / 2}, W / 2 - 4, H / 2 - 4, fill, line);
    bigNumber(c, look.item, W / 2, H * 0.45f, std::min(H * 0.35f, W * 0.3f));
    if (look.variant) frameBadge(c, look.variant);
    if (H >= 60) label(c, shortName(e.name), W / 2, H * 0.82f, W * 0.8f, H * 0.2f);
}

void drawThumb(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    ItemLook look = itemLook(e.name);
    Color ring = hsv(look.h, 0.5f, 0.8f);
    outlined(
        c, 3, 3, W - 3, H - 3,
        [&](Vec p) {
            return sdRoundBox(p, {W / 2, H / 2}, W / 2 - 4, H / 2 - 4, W * 0.18f);
        },
        rgb(1, 1, 1, 0.95f), ring, 3);
    itemShape(c, look.category, {W / 2, H * 0.44f}, W * 0.3f, H * 0.26f, hsv(look.h, 0.6f, 0.95f),
              hsv(look.h, 0.8f, 0.4f));
    bigNumber(c, look.item, W / 2, H * 0.44f, H * 0.22f);
    label(c, shortName(e.name), W / 2, H * 0.84f, W - 12, H * 0.18f, rgb(0.25f, 0.2f, 0.3f),
          rgb(1, 1, 1, 0));
}

void drawProp(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::string n = lower(e.name);
    Color wood = rgb(0.72f, 0.5f, 0.32f), dark = rgb(0.4f, 0.25f, 0.15f);
    if (has(n, "chair")) {
        outlined(
            c, 0, 0, W, H,
            [&](Vec p) {
                float back = sdRoundBox(p, {W * 0.7f, H * 0.3f}, W * 0.12f, H * 0.28f, 10);
                float seat = sdRoundBox(p, {W * 0.5f, H * 0.62f}, W * 0.42f, H * 0.06f, 8);
                float l1 = sdRoundBox(p, {W * 0.15f, H * 0.82f}, W * 0.04f, H * 0.16f, 4);
                float l2 = sdRoundBox(p, {W * 0.82f, H * 0.82f}, W * 0.04f, H * 0.16f, 4);
                return std::min({back, seat, l1, l2});
            },
            wood, dark, 2);
    } else if (has(n, "table")) {
        outlined(
            c, 0, 0, W, H,
            [&](Vec p) {
                float top = sdRoundBox(p, {W / 2, H * 0.2f}, W * 0.48f, H * 0.12f, 10);
                float l1 = sdRoundBox(p, {W * 0.12f, H * 0.6f}, W * 0.03f, H * 0.38f, 4);
                float l2 = sdRoundBox(p, {W * 0.88f, H * 0.6f}, W * 0.03f, H * 0.38f, 4);
                return std::min({top, l1, l2});
            },
            wood, dark, 2);
    } else if (has(n, "dastben") || has(n, "tool_1_use")) {
        bool bin = has(n, "dastben");
        std::vector<Vec> body = {{W * 0.08f, H * 0.25f},
                                 {W * 0.92f, H * 0.25f},
                                 {W * 0.8f, H * 0.96f},
                                 {W * 0.2f, H * 0.96f}};
        Color col = bin ? rgb(0.45f, 0.6f, 0.7f) : rgb(0.85f, 0.65f, 0.35f);
        outlined(
            c, 0, 0, W, H, [&](Vec p) { return sdPolygon(p, body); }, col, shade(col, 0.5f), 2);
        for (int k = 1; k < 4; ++k) {
            float y = H * (0.25f + 0.18f * static_cast<float>(k));
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdCapsule(p, {W * 0.15f, y}, {W * 0.85f, y}, 1.5f);
                },
                shade(col, 0.6f));
        }
        if (bin) {
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return sdRoundBox(p, {W / 2, H * 0.2f}, W * 0.47f, H * 0.05f, 4);
                },
                shade(col, 0.7f));
        } else {
            c.fill(
                0, 0, W, H,
                [&](Vec p) {
                    return std::max(
                        std::fabs(sdEllipse(p, {W / 2, H * 0.3f}, W * 0.3f, H * 0.25f)) - 4,
                        p.y - H * 0.28f);
                },
                shade(col, 0.6f));
        }
    } else if (has(n, "plant")) {
        Color leaf = materialColor(n, 0.3f);
        fillPolygon(c,
                    {{W * 0.25f, H * 0.7f},
                     {W * 0.75f, H * 0.7f},
                     {W * 0.65f, H * 0.98f},
                     {W * 0.35f, H * 0.98f}},
                    rgb(0.75f, 0.4f, 0.25f));
        bool wilted = has(n, "plant_1");
        for (int k = 0; k < 5; ++k) {
            float a = -kPi / 2 + (static_cast<float>(k) - 2.0f) * (wilted ? 0.7f : 0.35f);
            Vec base{W / 2, H * 0.7f}, tip{W / 2 + std::cos(a) * W * 0.45f,
                                           H * 0.7f + std::sin(a) * H * (wilted ? 0.35f : 0.62f)};
            c.fill(
                0, 0, W, H, [&](Vec p) { return sdCapsule(p, base, tip, W * 0.07f); }, leaf);
        }
    } else {
        outlined(
            c, 4, 4, W - 4, H - 4,
            [&](Vec p) {
                return sdRoundBox(p, {W / 2, H / 2}, W / 2 - 5, H / 2 - 5, 12);
            },
            wood, dark, 3);
    }
    label(c, shortName(e.name), W / 2, H / 2, W * 0.8f, H * 0.3f);
}

void drawTexture(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::string n = lower(e.name);
    Vec ctr{W / 2, H / 2};
    float r = std::min(W, H) / 2;
    if (has(n, "star")) {
        fillPolygon(c, starPoints(ctr, r - 1, r * 0.42f, 5), rgb(1, 1, 1), 1.2f);
    } else if (has(n, "heart")) {
        fillPolygon(c, heartPoints({ctr.x, ctr.y + 1}, r - 2), rgb(1, 1, 1), 1.2f);
    } else if (has(n, "sparkle")) {
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdCircle(p, ctr, r); },
            [&](Vec p) {
                return rgb(
                    1, 1, 1,
                    std::pow(std::clamp(1 - length(p.x - ctr.x, p.y - ctr.y) / r, 0.0f, 1.0f),
                             2.0f) *
                        0.6f);
            });
        fillPolygon(c, starPoints(ctr, r - 1, r * 0.12f, 4), rgb(1, 1, 1), 1.0f);
    } else if (has(n, "balloon")) {
        Vec bc{W / 2, H * 0.4f};
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdEllipse(p, bc, W * 0.44f, H * 0.37f); },
            [&](Vec p) {
                float d = length((p.x - bc.x + W * 0.15f) / W, (p.y - bc.y + H * 0.12f) / H);
                float v = std::clamp(1.05f - d * 0.9f, 0.7f, 1.0f);
                return rgb(v, v, v);
            });
        fillPolygon(c, {{W / 2, H * 0.76f}, {W * 0.56f, H * 0.82f}, {W * 0.44f, H * 0.82f}},
                    rgb(0.9f, 0.9f, 0.9f));
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdCapsule(p, {W / 2, H * 0.82f}, {W * 0.47f, H * 0.99f}, 0.8f);
            },
            rgb(0.8f, 0.8f, 0.8f));
        c.fill(
            0, 0, W, H,
            [&](Vec p) {
                return sdEllipse(p, {W * 0.36f, H * 0.25f}, W * 0.08f, H * 0.1f);
            },
            rgb(1, 1, 1, 0.9f));
    } else {
        c.fill(
            0, 0, W, H, [&](Vec p) { return sdCircle(p, ctr, r); },
            [&](Vec p) {
                float d = length(p.x - ctr.x, p.y - ctr.y) / r;
                return rgb(1, 1, 1, std::clamp(1.0f - d * d, 0.0f, 1.0f));
            });
    }
}

// A puzzle picture: sky, sun, hills, a house and the puzzle's number; pieces are cut from it.
void drawPuzzlePicture(Canvas& c, const Entry& e) {
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    std::vector<int> nums = numbersIn(stem(e.name));
    int p = nums.empty() ? 1 : nums.back();
    float h = 0.55f + 0.23f * static_cast<float>(p);
    c.fill(
        0, 0, W, H, [](Vec) { return -10.0f; },
        [&](Vec q) { return mix(hsv(h, 0.35f, 1.0f), hsv(h, 0.55f, 0.85f), q.y / H); });
    Vec sun{W * 0.8f, H * 0.2f};
    fillPolygon(c, starPoints(sun, W * 0.11f, W * 0.08f, 12), rgb(1.0f, 0.85f, 0.2f));
    c.fill(
        0, 0, W, H,
        [&](Vec q) {
            return std::min(sdEllipse(q, {W * 0.25f, H}, W * 0.5f, H * 0.45f),
                            sdEllipse(q, {W * 0.85f, H * 1.05f}, W * 0.5f, H * 0.4f));
        },
        hsv(0.3f + 0.05f * static_cast<float>(p), 0.55f, 0.75f));
    Color wall = hsv(h + 0.4f, 0.4f, 0.95f);
    outlined(
        c, 0, 0, W, H,
        [&](Vec q) {
            return sdRoundBox(q, {W * 0.42f, H * 0.68f}, W * 0.14f, H * 0.12f, 4);
        },
        wall, shade(wall, 0.5f), 2);
    fillPolygon(c, {{W * 0.24f, H * 0.57f}, {W * 0.42f, H * 0.38f}, {W * 0.6f, H * 0.57f}},
                hsv(h + 0.1f, 0.7f, 0.75f));
    c.fill(
        0, 0, W, H,
        [&](Vec q) {
            return sdRoundBox(q, {W * 0.42f, H * 0.74f}, W * 0.03f, H * 0.06f, 3);
        },
        rgb(0.45f, 0.3f, 0.2f));
    Rng rng(hashName(e.name));
    for (int k = 0; k < 9; ++k) {
        Vec f{rng.range(W * 0.05f, W * 0.95f), rng.range(H * 0.8f, H * 0.95f)};
        Color petal = hsv(rng.unit(), 0.6f, 1.0f);
        fillPolygon(c, starPoints(f, W * 0.025f, W * 0.012f, 5), petal);
    }
    drawLabel(c, "Puzzle " + std::to_string(p), W * 0.3f, H * 0.15f, W * 0.5f, H * 0.2f, 56, 12,
              rgb(1, 1, 1), rgb(0.2f, 0.1f, 0.3f, 0.95f));
    c.fill(
        0, 0, W, H,
        [&](Vec q) {
            return std::fabs(sdRoundBox(q, {W / 2, H / 2}, W / 2 - 2, H / 2 - 2, 6)) - 2;
        },
        rgb(1, 1, 1, 0.8f));
}

// Pieces of one puzzle share their full picture: drawn once, kept for the run.
const Canvas* puzzlePicture(const Entry& full, const std::vector<Entry>& all, std::string& error) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<Canvas>> cache;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<Canvas>& slot = cache[full.name];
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

bool drawPiece(Canvas& c, const Entry& e, const std::vector<Entry>& all, std::string& error) {
    auto get = [&](const char* k) { return e.extras.count(k) ? e.extras.at(k) : std::string(); };
    std::string from = get("from");
    for (char& ch : from) {
        if (ch == '~') ch = ' ';
    }
    const Entry* full = findEntry(all, from);
    float ax = 0, ay = 0, sx = 0, sy = 0;
    if (!full || full->kind != "picture" || !parsePoint(get("at"), ax, ay) ||
        !parsePoint(get("slot"), sx, sy)) {
        error = e.name + ": a piece needs from=<full picture> at=x,y slot=x,y";
        return false;
    }
    const Canvas* whole = puzzlePicture(*full, all, error);
    if (!whole) return false;
    // Design points have y up; the picture's rows run down from its top edge.
    float left = ax - static_cast<float>(full->width) / 2,
          top = ay + static_cast<float>(full->height) / 2;
    int x = static_cast<int>(std::lround(sx - left - static_cast<float>(e.width) / 2));
    int y = static_cast<int>(std::lround(top - sy - static_cast<float>(e.height) / 2));
    c.drawCanvas(whole->crop(x, y, e.width, e.height), 0, 0);
    float W = static_cast<float>(e.width), H = static_cast<float>(e.height);
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return std::fabs(sdRoundBox(p, {W / 2, H / 2}, W / 2 - 2, H / 2 - 2, 10)) - 1.5f;
        },
        rgb(1, 1, 1, 0.9f));
    return true;
}

bool isJpeg(const std::string& name) {
    std::string l = lower(name);
    return l.size() > 4 && l.substr(l.size() - 4) == ".jpg";
}

void writeToString(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
}

bool gLabels = false;

bool renderPlaceholder(const Entry& e, const std::vector<Entry>& all, std::vector<uint8_t>& rgba,
                       std::string& error);

}  // namespace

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
    return renderPlaceholder(e, all, rgba, error);
}

namespace {

bool renderPlaceholder(const Entry& e, const std::vector<Entry>& all, std::vector<uint8_t>& rgba,
                       std::string& error) {
    Canvas c(e.width, e.height);
    const std::string& k = e.category;
    if (k == "background")
        drawBackground(c, e, false);
    else if (k == "background-anim")
        drawBackground(c, e, true);
    else if (k == "cover")
        c.clear(rgb(0, 0, 0));
    else if (k == "popup")
        drawPopup(c, e);
    else if (k == "panel")
        drawPanel(c, e);
    else if (k == "frame")
        drawFrame(c, e);
    else if (k == "bar")
        drawBar(c, e);
    else if (k == "title")
        drawTitle(c, e);
    else if (k == "button")
        drawButton(c, e);
    else if (k == "badge")
        drawBadge(c, e);
    else if (k == "tool")
        drawTool(c, e, false);
    else if (k == "tool-anim")
        drawTool(c, e, true);
    else if (k == "target")
        drawTarget(c, e, false);
    else if (k == "target-anim")
        drawTarget(c, e, true);
    else if (k == "overlay")
        drawOverlay(c, e);
    else if (k == "outline")
        drawOutline(c, e);
    else if (k == "character")
        drawFigure(c, e);
    else if (k == "item")
        drawItem(c, e);
    else if (k == "thumb")
        drawThumb(c, e);
    else if (k == "marker")
        drawMarker(c, e);
    else if (k == "hint")
        drawHint(c, e);
    else if (k == "pointer")
        drawPointer(c, e);
    else if (k == "beam")
        drawBeam(c, e);
    else if (k == "prop")
        drawProp(c, e);
    else if (k == "texture")
        drawTexture(c, e);
    else if (k == "picture")
        drawPuzzlePicture(c, e);
    else if (k == "piece") {
        if (!drawPiece(c, e, all, error)) return false;
    } else {
        error = e.name + ": no drawing style for the category '" + k + "'";
        return false;
    }
    rgba = c.rgba();
    return true;
}

}  // namespace

void preparePictureWriter() {
    // One filter for every row (Paeth) instead of trying all five: much faster, files barely
    // larger. zlib level 6 (quality 8 - 2).
    stbi_write_force_png_filter = 4;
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
