// Pictures of the pack: every picture is drawn from its art lines (assets/art.cpp); a puzzle
// piece is cut from its full picture around its slot. Then encoded: PNG with straight alpha,
// or JPEG for ".jpg" names. The debugging variant writes each picture's short name on it.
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
    // The white rim keeps its width in points at every density.
    float k = static_cast<float>(densityOf(e));
    c.fill(
        0, 0, W, H,
        [&](Vec p) {
            return std::fabs(sdRoundBox(p, {W / 2, H / 2}, W / 2 - 2 * k, H / 2 - 2 * k, 10 * k)) -
                   1.5f * k;
        },
        rgb(1, 1, 1, 0.9f), k);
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

// Extras of a piece that are design points, drawn at the picture's density.
const char* const kPointExtras[] = {"at", "slot"};

}  // namespace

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
