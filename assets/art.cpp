// Drawing a picture from its art lines: each line is one layer, bottom first, taken from an
// icon of the emoji package, one of our SVG templates or another picture of the pack, placed
// in the picture's box and rendered by librsvg with cairo at the picture's pixel size.
//
// Sections: layer words · colours · SVG text · drawing · colour check
#include "assets/art.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

namespace assetgen {
namespace {

// Set through setArtSources and read without a lock, so they must be in place before drawing
// starts and stay unchanged while another thread draws.
std::string gEmojiDir, gTemplateDir;

// [SECTION] layer words

struct Layer {
    std::string kind;    // icon, tpl or ref
    std::string source;  // icon name, template path, picture name
    // Sorted by key, which also fixes the order of the CSS rules parameterStyle writes.
    std::map<std::string, std::string> opts;
};

// Words that place or recolour a layer; every other word is a template parameter.
const std::set<std::string> kLayerWords = {"box",  "fit",  "scale", "dx",    "dy",   "rot",
                                           "flip", "crop", "trim",  "alpha", "hue",  "sat",
                                           "tint", "map",  "light", "show",  "hide", "only"};

// Cuts the first word at its first colon and reads the rest as options: "tpl:bag main=#e05080
// box=0,0,0.5,1" gives kind "tpl", source "bag" and two options. The options are added to what
// `out` already holds, so callers pass a fresh Layer; after a failure it may be half filled.
bool parseLayer(const std::string& line, Layer& out, std::string& error) {
    std::istringstream words(line);
    std::string head, w;
    words >> head;
    size_t colon = head.find(':');
    // An empty line has no colon and fails here, as does "icon:" with no name after it.
    if (colon == std::string::npos || colon + 1 == head.size()) {
        error = "an art line starts with icon:NAME, tpl:PATH or ref:PICTURE, not '" + head + "'";
        return false;
    }
    out.kind = head.substr(0, colon);
    out.source = head.substr(colon + 1);
    // Words are split at white space, so a space inside a name has to be written as '~'.
    std::replace(out.source.begin(), out.source.end(), '~', ' ');  // names with spaces
    if (out.kind != "icon" && out.kind != "tpl" && out.kind != "ref") {
        error = "unknown art source '" + out.kind + "' (icon, tpl or ref)";
        return false;
    }
    // The source becomes part of a file path. The test looks at the text alone, so a name such as
    // "a..b" is refused too.
    if (out.source.find("..") != std::string::npos) {
        error = "an art source stays inside its folder: '" + out.source + "'";
        return false;
    }
    while (words >> w) {
        size_t eq = w.find('=');
        if (eq == std::string::npos || eq == 0) {
            if (w == "trim") {
                out.opts["trim"] = "1";
                continue;
            }
            error = "art words are key=value, not '" + w + "'";
            return false;
        }
        // Later code asks only whether "trim" is present, so "trim=0" would switch trimming on; it
        // is refused instead.
        if (w.compare(0, eq, "trim") == 0) {
            error = "'trim' is a word of its own (it trims the source), not '" + w + "'";
            return false;
        }
        // Only the first '=' separates, so a value may hold more of them. A key given twice keeps
        // its last value.
        std::string value = w.substr(eq + 1);
        std::replace(value.begin(), value.end(), '~', ' ');
        out.opts[w.substr(0, eq)] = value;
    }
    return true;
}

// Reads exactly `count` comma-separated numbers. `out` is cleared first and may be partly filled
// when the result is false.
bool numbers(const std::string& s, std::vector<double>& out, size_t count) {
    out.clear();
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ',')) {
        char* end = nullptr;
        double v = std::strtod(part.c_str(), &end);
        // The end pointer catches trailing text such as "1px"; isfinite catches "nan" and "inf",
        // which strtod accepts.
        if (part.empty() || *end != '\0' || !std::isfinite(v)) return false;
        out.push_back(v);
    }
    return out.size() == count;
}

// Gives the fallback both for a missing option and for a bad one, so only `error` tells them
// apart. Callers may read several options in a row and check `error` once afterwards, provided it
// was empty at the start.
double number(const Layer& l, const char* key, double fallback, std::string& error) {
    auto it = l.opts.find(key);
    if (it == l.opts.end()) return fallback;
    std::vector<double> v;
    if (!numbers(it->second, v, 1)) {
        error = std::string("'") + key + "=" + it->second + "' is not a number";
        return fallback;
    }
    return v[0];
}

// [SECTION] colours

struct Rgb {
    // Channels run from 0 to 1, not premultiplied.
    double r, g, b;
};

// Takes three or six hex digits with or without '#'; each short digit is doubled, so "#f80" reads
// as ff8800. `out` keeps its old value on failure, and an empty string fails the length test.
bool parseHex(const std::string& s, Rgb& out) {
    std::string h = s[0] == '#' ? s.substr(1) : s;
    if (h.size() == 3) h = {h[0], h[0], h[1], h[1], h[2], h[2]};
    if (h.size() != 6 || h.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    unsigned v = static_cast<unsigned>(std::strtoul(h.c_str(), nullptr, 16));
    out = {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0};
    return true;
}

// Writes one spelling for each colour, lower case with six digits. Palette's map depends on this:
// "#F80" and "#ff8800" both become the key "#ff8800".
std::string hex(Rgb c) {
    auto byte = [](double v) {
        return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
    };
    // Exactly '#', six digits and the terminator; the clamp in byte() keeps each channel to two
    // digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return buf;
}

// All three results run from 0 to 1, hue being a fraction of a turn. For #ff8000 the extremes are
// 1 and 0, so l is 0.5 and s is 1; h is about 0.502 / 6 = 0.084, or 30 degrees.
void toHsl(Rgb c, double& h, double& s, double& l) {
    double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    l = (mx + mn) / 2;
    double d = mx - mn;
    // A grey has no hue, and the divisions below would divide by zero.
    if (d < 1e-9) {
        h = s = 0;
        return;
    }
    s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    // When blue exceeds green the quotient is negative; adding 6 sixths of a turn brings the hue
    // back into range.
    if (mx == c.r)
        h = (c.g - c.b) / d + (c.g < c.b ? 6 : 0);
    else if (mx == c.g)
        h = (c.b - c.r) / d + 2;
    else
        h = (c.r - c.g) / d + 4;
    h /= 6;
}

// One curve serves the three channels, shifted by 0, 8 and 4 twelfths of a turn. For h 0, s 1, l
// 0.5 the factor a is 0.5: f(0) gives 0.5 + 0.5 = 1, while f(8) and f(4) give 0.5 - 0.5 = 0, which
// is pure red.
Rgb fromHsl(double h, double s, double l) {
    auto f = [&](double n) {
        double k = std::fmod(n + h * 12, 12.0);
        double a = s * std::min(l, 1 - l);
        return l - a * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
    };
    return {f(0), f(8), f(4)};
}

// t = 0 gives `a`, t = 1 gives `b`.
Rgb mixRgb(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// The recolouring a layer asks for, applied to every colour of its SVG text.
struct Palette {
    // These defaults change nothing: hue is a turn in degrees, sat a factor, and light a share of
    // the way to white (positive) or black (negative).
    double hue = 0, sat = 1, light = 0;
    bool tinted = false;
    double tintH = 0, tintS = 0;
    std::map<std::string, std::string> map;  // lower-case #rrggbb -> #rrggbb

    // Lets svgText leave the text alone when no recolouring is asked for.
    bool any() const { return hue != 0 || sat != 1 || light != 0 || tinted || !map.empty(); }

    std::string apply(const std::string& colour) const {
        Rgb c{};
        // Text that is no colour goes back unchanged.
        if (!parseHex(colour, c)) return colour;
        std::string key = hex(c);
        // A mapped colour is final: tint, hue, sat and light do not touch it.
        if (auto it = map.find(key); it != map.end()) return it->second;
        double h, s, l;
        toHsl(c, h, s, l);
        if (tinted) {
            // Keeps the drawing's light and shade, takes the tint's colour.
            h = tintH;
            // A grey in the drawing takes 60% of the tint's saturation and a fully saturated
            // colour all of it: with tintS 0.5 that is 0.3 and 0.5.
            s = std::min(1.0, tintS * (0.6 + 0.4 * s));
        }
        // Adding a whole turn keeps the sum from going negative for turns back of up to 360
        // degrees: h 0.1 with hue -90 gives 0.1 - 0.25 + 1 = 0.85.
        h = std::fmod(h + hue / 360.0 + 1.0, 1.0);
        s = std::clamp(s * sat, 0.0, 1.0);
        // Moves by a share of the room left, so shades stay apart: l 0.4 becomes 0.7 with light
        // 0.5, and 0.2 with light -0.5.
        l = std::clamp(l + light * (light > 0 ? 1 - l : l), 0.0, 1.0);
        return hex(fromHsl(h, s, l));
    }
};

bool readPalette(const Layer& l, Palette& p, std::string& error) {
    p.hue = number(l, "hue", 0, error);
    p.sat = number(l, "sat", 1, error);
    p.light = number(l, "light", 0, error);
    // number() reports only through `error`, so this check must follow the three reads, and
    // `error` must be empty on entry.
    if (!error.empty()) return false;
    if (auto it = l.opts.find("tint"); it != l.opts.end()) {
        Rgb c{};
        if (!parseHex(it->second, c)) {
            error = "tint=" + it->second + " is not a colour #rrggbb";
            return false;
        }
        // The tint's own lightness is dropped, since apply() keeps that of the drawing.
        double lum;
        toHsl(c, p.tintH, p.tintS, lum);
        p.tinted = true;
    }
    if (auto it = l.opts.find("map"); it != l.opts.end()) {
        std::stringstream in(it->second);
        std::string pair;
        while (std::getline(in, pair, ',')) {
            size_t colon = pair.find(':');
            Rgb from{}, to{};
            if (colon == std::string::npos || !parseHex(pair.substr(0, colon), from) ||
                !parseHex(pair.substr(colon + 1), to)) {
                error = "map=" + it->second + " pairs colours as #from:#to,#from:#to";
                return false;
            }
            // Both sides go through hex(), so "#FFF:#eee" is stored as "#ffffff" to "#eeeeee" and
            // matches either spelling in the drawing. A later pair for the same colour wins.
            p.map[hex(from)] = hex(to);
        }
    }
    return true;
}

// Rewrites every "#rgb" / "#rrggbb" colour of the text through the palette.
std::string recolour(const std::string& text, const Palette& p) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '#') {
            // Counts up to seven digits, so that a longer run such as the eight of "#rrggbbaa" is
            // not mistaken for a six-digit colour.
            size_t n = 0;
            while (i + 1 + n < text.size() && n < 7 &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1 + n])))
                ++n;
            // Guards references to ids: in "url(#bedroom)" the digits "bed" are followed by a
            // letter, so the text is copied as it stands.
            bool boundary = i + 1 + n >= text.size() ||
                            !std::isalnum(static_cast<unsigned char>(text[i + 1 + n]));
            if ((n == 6 || n == 3) && boundary) {
                out += p.apply(text.substr(i, n + 1));
                // Steps over the digits; the loop's own increment then passes the last one.
                i += n;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// [SECTION] SVG text

bool readText(const std::string& path, std::string& out) {
    // Kept for the life of the process and shared by all threads, so a file changed on disk is not
    // read again. A failed open is not remembered. The caller gets a copy, because svgText edits
    // the text.
    static std::mutex mutex;
    static std::map<std::string, std::string> cache;
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = cache.find(path); it != cache.end()) {
        out = it->second;
        return true;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    cache[path] = out;
    return true;
}

// Lets a parameter stand in element text or in a double-quoted attribute without ending it.
std::string xmlEscape(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// "${name}" or "${name|default}" in a template become the layer's parameter.
bool fillParameters(std::string& text, const Layer& l, const std::string& where,
                    std::string& error) {
    // Built apart from `text`, so a failure leaves the template untouched, and inserted values are
    // not searched for "${" again.
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "${") != 0) {
            out += text[i];
            continue;
        }
        size_t close = text.find('}', i);
        if (close == std::string::npos) {
            error = where + ": a '${' is not closed";
            return false;
        }
        // "${label|Sale}" splits into the name "label" and the default "Sale"; "${label|}" makes
        // the parameter optional with an empty default. The first '}' closes the placeholder, so a
        // default cannot contain one.
        std::string inner = text.substr(i + 2, close - i - 2), fallback;
        size_t bar = inner.find('|');
        bool hasDefault = bar != std::string::npos;
        if (hasDefault) {
            fallback = inner.substr(bar + 1);
            inner = inner.substr(0, bar);
        }
        auto it = l.opts.find(inner);
        if (it == l.opts.end() && !hasDefault) {
            error = where + " needs the parameter '" + inner + "'";
            return false;
        }
        // The layer's value is escaped, but a default belongs to the template and goes in as
        // written.
        out += it != l.opts.end() ? xmlEscape(it->second) : fallback;
        i = close;
    }
    text = out;
    return true;
}

// The words a template understands: its "${NAME}" text parameters, the classes its colour
// parameters paint, and the ids of the groups a picture may show or hide.
struct TemplateWords {
    std::set<std::string> texts, classes, ids;
};

// The values of every `attr="..."` (or '...') in the text.
void attributeValues(const std::string& text, const std::string& attr,
                     const std::function<void(const std::string&)>& each) {
    for (size_t at = text.find(attr + "="); at != std::string::npos;
         at = text.find(attr + "=", at + 1)) {
        // " class=" but not " subclass=": the attribute starts after a space.
        if (at == 0 || !std::isspace(static_cast<unsigned char>(text[at - 1]))) continue;
        size_t open = at + attr.size() + 1;
        if (open >= text.size() || (text[open] != '"' && text[open] != '\'')) continue;
        size_t close = text.find(text[open], open + 1);
        if (close == std::string::npos) return;
        each(text.substr(open + 1, close - open - 1));
    }
}

TemplateWords templateWords(const std::string& text) {
    TemplateWords w;
    for (size_t at = text.find("${"); at != std::string::npos; at = text.find("${", at + 2)) {
        size_t end = text.find_first_of("|}", at + 2);
        if (end != std::string::npos) w.texts.insert(text.substr(at + 2, end - at - 2));
    }
    attributeValues(text, "class", [&](const std::string& v) {
        std::istringstream names(v);
        for (std::string name; names >> name;) w.classes.insert(name);
    });
    attributeValues(text, "id", [&](const std::string& v) { w.ids.insert(v); });
    return w;
}

// The classes a colour parameter paints (see parameterStyle).
constexpr const char* kColourClassEnds[] = {"",      "-s",    "-dk",      "-lt",
                                            "-line", "-stop", "-dk-stop", "-lt-stop"};

bool isColourValue(const std::string& value) {
    Rgb c{};
    return value.size() > 1 && value[0] == '#' && parseHex(value, c);
}

// A word the layer's source does not know is a mistake (a misspelt "mian=" would otherwise
// draw the default colour without a word): every parameter must reach the template, every
// shown or hidden group must exist, and icons and other pictures take only layer words.
bool checkWords(const Layer& l, const std::string& text, std::string& error) {
    const std::string what = (l.kind == "icon"  ? "icon '"
                              : l.kind == "tpl" ? "template '"
                                                : "picture '") +
                             l.source + "'";
    TemplateWords words = templateWords(text);
    for (const auto& [key, value] : l.opts) {
        if (key == "show" || key == "hide" || key == "only") {
            std::stringstream in(value);
            for (std::string id; std::getline(in, id, ',');) {
                // "none" stands for no group, in lists whose members show different ones.
                if (!id.empty() && id != "none" && !words.ids.count(id)) {
                    error = key + "=" + id + ": " + what + " has no group with the id '" + id + "'";
                    return false;
                }
            }
            continue;
        }
        if (kLayerWords.count(key)) continue;
        if (l.kind != "tpl") {
            error = "'" + key + "=" + value + "' is no layer word, and " + what +
                    " takes no parameters";
            return false;
        }
        if (words.texts.count(key)) continue;
        if (!isColourValue(value)) {
            error = "'" + key + "=" + value + "': " + what + " has no parameter '${" + key + "}'";
            return false;
        }
        bool painted = false;
        for (const char* end : kColourClassEnds)
            painted = painted || words.classes.count(key + end);
        if (!painted) {
            error = "'" + key + "=" + value + "': " + what + " has no colour '" + key +
                    "' (no element of class " + key + ", " + key + "-s, " + key + "-dk, " + key +
                    "-lt, " + key + "-line or " + key + "-stop)";
            return false;
        }
    }
    return true;
}

// Colour parameters reach the template through its classes: "main=#e05080" paints class
// "main" (fill), "main-s" (stroke), "main-dk" and "main-lt" (darker and lighter fills),
// "main-line" (the darker outline) and "main-stop" (gradient stops). The rules are
// !important, so they also win over the style="fill:..." attributes an SVG editor writes on
// the shapes it touches: a series stays a series after an artist's edit.
std::string parameterStyle(const Layer& l) {
    std::string css;
    auto ids = [](const std::string& list) {
        std::string sel;
        std::stringstream in(list);
        std::string id;
        while (std::getline(in, id, ',')) {
            if (!id.empty()) sel += (sel.empty() ? "#" : ",#") + id;
        }
        return sel;
    };
    for (const auto& [key, value] : l.opts) {
        Rgb c{};
        if (key == "show" && !ids(value).empty()) {
            css += ids(value) + "{display:inline !important}";
        } else if (key == "only" && !ids(value).empty()) {
            // Everything is hidden but these groups, shown even where the template hides them,
            // with everything in them: the template's own layout and transforms stay, so a
            // part drawn alone lands exactly where it lies in the whole picture. (Visibility,
            // unlike display, comes back in a group inside a hidden one.)
            css += "svg>:not(defs):not(style){visibility:hidden !important}";
            css += ids(value) + "{display:inline !important;visibility:visible !important}";
        } else if (key == "hide" && !ids(value).empty()) {
            css += ids(value) + "{display:none !important}";
        } else if (!kLayerWords.count(key) && value.size() > 1 && value[0] == '#' &&
                   parseHex(value, c)) {
            std::string dk = hex(mixRgb(c, {0, 0, 0}, 0.22)), lt = hex(mixRgb(c, {1, 1, 1}, 0.45)),
                        line = hex(mixRgb(c, {0.1, 0, 0.05}, 0.5)), v = hex(c);
            auto rule = [&](const char* end, const char* property, const std::string& colour) {
                css += "." + key + end + "{" + property + ":" + colour + " !important}";
            };
            rule("", "fill", v);
            rule("-s", "stroke", v);
            rule("-dk", "fill", dk);
            rule("-lt", "fill", lt);
            rule("-line", "stroke", line);
            rule("-stop", "stop-color", v);
            rule("-dk-stop", "stop-color", dk);
            rule("-lt-stop", "stop-color", lt);
        }
    }
    return css;
}

bool svgText(const Layer& l, std::string& text, std::string& error) {
    std::string path = l.kind == "icon" ? gEmojiDir + "/" + l.source + ".svg"
                                        : gTemplateDir + "/" + l.source + ".svg";
    if (!readText(path, text)) {
        error = l.kind == "icon" ? "no icon '" + l.source + "' in " + gEmojiDir +
                                       " (run scripts/setup.sh to fetch the emoji package)"
                                 : "no template '" + l.source + "' (" + path + ")";
        return false;
    }
    if (!checkWords(l, text, error)) return false;
    if (l.kind == "tpl") {
        if (!fillParameters(text, l, "template '" + l.source + "'", error)) return false;
        std::string css = parameterStyle(l);
        size_t end = text.rfind("</svg>");
        if (end == std::string::npos) {
            error = "template '" + l.source + "' is not an SVG file";
            return false;
        }
        if (!css.empty()) text.insert(end, "<style>" + css + "</style>");
    }
    Palette p;
    if (!readPalette(l, p, error)) return false;
    if (p.any()) text = recolour(text, p);
    return true;
}

// [SECTION] drawing

struct Source {
    // Pixels for a ref; for an SVG, the units of its viewBox or size.
    double x = 0, y = 0, w = 1, h = 1;  // the part of the source to place, in its own units
};

// The bounds of the opaque pixels of a premultiplied surface, or false when it is empty.
bool inkBounds(cairo_surface_t* s, Source& out) {
    // cairo must finish pending drawing before the pixels are read directly.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    // Starts inside out, so the first inked pixel sets all four edges and x1 stays -1 if there is
    // none.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(d + y * stride);
        for (int x = 0; x < w; ++x) {
            // The top byte is alpha. Values up to 8 of 255 are ignored, so a faint antialiased
            // fringe does not widen the bounds.
            if ((row[x] >> 24) > 8) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) return false;
    // Both edges are included: ink from column 3 to column 7 is 5 wide.
    out = {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(x1 - x0 + 1),
           static_cast<double>(y1 - y0 + 1)};
    return true;
}

// Converts straight RGBA bytes into the premultiplied words cairo draws from, the reverse of the
// last step of renderArt. `rgba` must hold w * h * 4 bytes, and the caller destroys the surface.
cairo_surface_t* surfaceFromRgba(const std::vector<uint8_t>& rgba, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    unsigned char* d = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(d + y * stride);
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            uint32_t a = p[3];
            // Division by 255 with rounding: c 200 under a 128 gives (25600 + 127) / 255 = 100.
            auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    // Tells cairo that the pixels were written behind its back.
    cairo_surface_mark_dirty(s);
    return s;
}

// Places the source rectangle `src` into the layer's box on `cr` and calls `draw` in the
// source's units.
template <typename Draw>
bool place(cairo_t* cr, const Layer& l, int W, int H, Source src, std::string& error, Draw draw) {
    std::vector<double> box = {0, 0, 1, 1};
    if (auto it = l.opts.find("box"); it != l.opts.end() && !numbers(it->second, box, 4)) {
        error = "box=" + it->second + " is x,y,w,h in fractions of the picture";
        return false;
    }
    double bx = box[0] * W, by = box[1] * H, bw = box[2] * W, bh = box[3] * H;
    std::string fit = l.opts.count("fit") ? l.opts.at("fit") : "contain";
    // For a 50 x 50 source in a box of 100 x 50 pixels the factors are 2 and 1: contain takes 1
    // and leaves the sides free, cover takes 2 and reaches outside the box, stretch keeps both and
    // distorts.
    double sx = bw / src.w, sy = bh / src.h;
    if (fit == "contain") {
        sx = sy = std::min(sx, sy);
    } else if (fit == "cover") {
        sx = sy = std::max(sx, sy);
    } else if (fit != "stretch") {
        error = "fit=" + fit + " is contain, cover or stretch";
        return false;
    }
    // scale works about the centre of the box, since the source is centred there below; dx and dy
    // are fractions of the whole picture, not of the box.
    double scale = number(l, "scale", 1, error), rot = number(l, "rot", 0, error),
           dx = number(l, "dx", 0, error), dy = number(l, "dy", 0, error),
           alpha = number(l, "alpha", 1, error);
    if (!error.empty()) return false;
    std::string flip = l.opts.count("flip") ? l.opts.at("flip") : "";
    if (flip.find_first_not_of("hv") != std::string::npos) {
        error = "flip=" + flip + " is h, v or hv";
        return false;
    }
    const double kx = sx * scale, ky = sy * scale;
    const bool turned = rot != 0 || !flip.empty();
    // A turned or mirrored layer is drawn upright first and then placed as a picture:
    // librsvg cannot size the groups of its opacities under a mirroring transform.
    cairo_surface_t* upright = nullptr;
    bool ok = true;
    cairo_t* target = cr;
    int iw = 0, ih = 0;
    if (turned) {
        // Rounded up so that a partly covered last pixel is kept. A surface needs at least one
        // pixel each way, and the upper limit holds it to 8192 * 8192 * 4 bytes, 256 MiB.
        iw = std::clamp(static_cast<int>(std::ceil(src.w * kx)), 1, 8192);
        ih = std::clamp(static_cast<int>(std::ceil(src.h * ky)), 1, 8192);
        upright = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, iw, ih);
        target = cairo_create(upright);
        cairo_scale(target, kx, ky);
        // Puts the top left corner of the source rectangle at the surface's origin.
        cairo_translate(target, -src.x, -src.y);
    } else {
        cairo_save(cr);
        // Takes effect from the last call to the first: the source's centre goes to the origin, is
        // scaled, and then moves to the centre of the box plus the offset.
        cairo_translate(cr, bx + bw / 2 + dx * W, by + bh / 2 + dy * H);
        cairo_scale(cr, kx, ky);
        cairo_translate(cr, -src.x - src.w / 2, -src.y - src.h / 2);
        // Collects the layer in a group so it fades as one; fading each shape by itself would let
        // overlapping shapes show through each other.
        if (alpha < 1) cairo_push_group(cr);
    }
    // A crop shows only its part: the rest of the source may reach outside the box.
    if (l.opts.count("crop")) {
        // The transform is already set, so the rectangle is given in the source's units.
        cairo_rectangle(target, src.x, src.y, src.w, src.h);
        cairo_clip(target);
    }
    // A failure is only noted here, because the context and the surface still have to be unwound
    // below.
    ok = draw(target);
    if (turned) {
        cairo_destroy(target);
        cairo_save(cr);
        cairo_translate(cr, bx + bw / 2 + dx * W, by + bh / 2 + dy * H);
        // The picture is centred, mirrored and only then turned, so a flip follows the drawing's
        // own axes. With y pointing down, a positive rot turns clockwise.
        cairo_rotate(cr, rot * M_PI / 180.0);
        cairo_scale(cr, flip.find('h') != std::string::npos ? -1 : 1,
                    flip.find('v') != std::string::npos ? -1 : 1);
        cairo_translate(cr, -iw / 2.0, -ih / 2.0);
        cairo_set_source_surface(cr, upright, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0));
        // The context's source pattern holds its own reference, so the pixels live until cairo
        // lets go of them.
        cairo_surface_destroy(upright);
    } else if (alpha < 1) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, std::clamp(alpha, 0.0, 1.0));
    }
    // Pairs with the cairo_save made in either branch, so the next layer starts from the picture's
    // plain coordinates.
    cairo_restore(cr);
    return ok;
}

// Without a crop the whole source is used. crop=0.5,0,0.5,1 on a 32 x 32 drawing gives x 16, y 0,
// width 16, height 32, its right half.
bool cropOf(const Layer& l, double w, double h, Source& src, std::string& error) {
    src = {0, 0, w, h};
    if (auto it = l.opts.find("crop"); it != l.opts.end()) {
        std::vector<double> c;
        if (!numbers(it->second, c, 4)) {
            error = "crop=" + it->second + " is x,y,w,h in fractions of the source";
            return false;
        }
        src = {c[0] * w, c[1] * h, c[2] * w, c[3] * h};
    }
    return true;
}

bool drawSvgLayer(cairo_t* cr, const Layer& l, int W, int H, std::string& error) {
    std::string text;
    if (!svgText(l, text, error)) return false;
    GError* gerr = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(text.data()), text.size(), &gerr);
    const std::string what = (l.kind == "icon" ? "icon '" : "template '") + l.source + "'";
    if (!handle) {
        error = what + " is not valid SVG: " + (gerr ? gerr->message : "unknown error");
        if (gerr) g_error_free(gerr);
        return false;
    }
    gboolean hasW, hasH, hasBox;
    RsvgLength lw, lh;
    RsvgRectangle vb;
    rsvg_handle_get_intrinsic_dimensions(handle, &hasW, &lw, &hasH, &lh, &hasBox, &vb);
    // The viewBox comes first, then the file's width and height, then 32 for a file that gives
    // neither.
    double w = hasBox ? vb.width : (hasW ? lw.length : 32),
           h = hasBox ? vb.height : (hasH ? lh.length : 32);
    Source src;
    bool ok = cropOf(l, w, h, src, error);
    auto render = [&](cairo_t* c) {
        // A viewport of the drawing's own size makes one unit here equal one source unit, which
        // the transforms of place() and of the probe below rely on.
        RsvgRectangle viewport{0, 0, w, h};
        GError* e = nullptr;
        if (!rsvg_handle_render_document(handle, c, &viewport, &e)) {
            error = what + " could not be drawn: " + (e ? e->message : "unknown error");
            if (e) g_error_free(e);
            return false;
        }
        return true;
    };
    if (ok && l.opts.count("trim")) {
        // Finds the drawing's ink at a scale close to the final one, then places just that.
        double k = std::max(1.0, std::max(W, H) / std::max(w, h));
        int tw = static_cast<int>(std::ceil(w * k)), th = static_cast<int>(std::ceil(h * k));
        cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
        cairo_t* pc = cairo_create(probe);
        cairo_scale(pc, k, k);
        ok = render(pc);
        cairo_destroy(pc);
        Source ink;
        // Dividing by k turns probe pixels back into drawing units. A drawing without ink keeps
        // the rectangle it had.
        if (ok && inkBounds(probe, ink)) src = {ink.x / k, ink.y / k, ink.w / k, ink.h / k};
        cairo_surface_destroy(probe);
    }
    if (ok) ok = place(cr, l, W, H, src, error, render);
    g_object_unref(handle);
    return ok;
}

// Counts nested refs on this thread alone, so pictures drawn in parallel do not add to each
// other's depth.
thread_local int gDepth = 0;

// A picture cut from a larger one ("part=X,Y,W,H" in its extras: the picture is the part at
// X, Y of a W by H whole): its art is laid out on the whole, so its layers keep the whole's
// boxes (a face's look drawn with the face's own layer), and only the part is kept.
struct Whole {
    int x = 0, y = 0, w = 0, h = 0;
};
bool wholeOf(const Entry& e, Whole& out, std::string& error) {
    out = {0, 0, e.width, e.height};
    auto it = e.extras.find("part");
    if (it == e.extras.end()) return true;
    std::vector<double> v;
    if (!numbers(it->second, v, 4)) {
        error = e.name + ": part=" + it->second + " is X,Y,W,H: the part's place in a W by H whole";
        return false;
    }
    out = {int(std::lround(v[0])), int(std::lround(v[1])), int(std::lround(v[2])),
           int(std::lround(v[3]))};
    if (out.x < 0 || out.y < 0 || out.x + e.width > out.w || out.y + e.height > out.h) {
        error = e.name + ": part=" + it->second + " does not hold the picture's " +
                std::to_string(e.width) + " x " + std::to_string(e.height) + " pixels";
        return false;
    }
    return true;
}

bool renderLayers(const Entry& e, const std::vector<Entry>& all, int W, int H,
                  std::vector<uint8_t>& rgba, std::string& error);

// What a ref: layer shows of another picture: the picture, or for a part, the part where it
// lies on its whole (so a part is referred to with the whole's boxes, as it was drawn).
bool renderReferred(const Entry& ref, const std::vector<Entry>& all, std::vector<uint8_t>& rgba,
                    int& w, int& h, std::string& error) {
    Whole whole;
    if (!wholeOf(ref, whole, error) || !renderPicture(ref, all, rgba, error)) return false;
    w = whole.w, h = whole.h;
    if (!ref.extras.count("part")) return true;
    std::vector<uint8_t> placed(size_t(whole.w) * size_t(whole.h) * 4, 0);
    for (int y = 0; y < ref.height; ++y)
        std::copy_n(&rgba[size_t(y) * size_t(ref.width) * 4], size_t(ref.width) * 4,
                    &placed[(size_t(whole.y + y) * size_t(whole.w) + size_t(whole.x)) * 4]);
    rgba = std::move(placed);
    return true;
}

bool drawRefLayer(cairo_t* cr, const Layer& l, const Entry& e, const std::vector<Entry>& all, int W,
                  int H, std::string& error) {
    const Entry* ref = nullptr;
    for (const Entry& x : all) {
        if (x.name == l.source) ref = &x;
    }
    if (!ref || ref->kind != "picture" || ref == &e) {
        error = "ref:" + l.source + " names no other picture of the manifest";
        return false;
    }
    if (gDepth > 4) {
        error = "ref:" + l.source + " refers round in a circle";
        return false;
    }
    if (!checkWords(l, "", error)) return false;
    // Recolouring rewrites a drawing's colours; another picture is pixels, which it would
    // leave as they are without a word.
    for (const char* word : {"hue", "sat", "light", "tint", "map"}) {
        if (l.opts.count(word)) {
            error = std::string("'") + word + "=' recolours drawings: a ref: layer (" + l.source +
                    ") is a picture's pixels and cannot take it";
            return false;
        }
    }
    std::vector<uint8_t> rgba;
    int rw = 0, rh = 0;
    ++gDepth;
    bool ok = renderReferred(*ref, all, rgba, rw, rh, error);
    --gDepth;
    if (!ok) return false;
    cairo_surface_t* s = surfaceFromRgba(rgba, rw, rh);
    Source src;
    ok = cropOf(l, rw, rh, src, error);
    if (ok && l.opts.count("trim") && !inkBounds(s, src)) {
        error = "ref:" + l.source + " is empty, nothing to trim to";
        ok = false;
    }
    if (ok) {
        ok = place(cr, l, W, H, src, error, [&](cairo_t* c) {
            cairo_set_source_surface(c, s, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_GOOD);
            cairo_paint(c);
            return true;
        });
    }
    cairo_surface_destroy(s);
    return ok;
}

}  // namespace

// Draws one letter into a throwaway surface, so the setup of text and fonts happens in this call
// and not within the first real picture. The pixels are dropped and only success is reported.
bool warmUpText() {
    static const char kSvg[] =
        "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><text x='0' y='8' "
        "font-family='Comfortaa' font-size='8'>a</text></svg>";
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* cr = cairo_create(s);
    // The size leaves out the terminating null, which is not part of the XML.
    RsvgHandle* h =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(kSvg), sizeof kSvg - 1, nullptr);
    RsvgRectangle viewport{0, 0, 8, 8};
    bool ok = h && rsvg_handle_render_document(h, cr, &viewport, nullptr);
    if (h) g_object_unref(h);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return ok;
}

// Call this before artFiles and before any drawing. A '/' is put between folder and name, so the
// folders need none at the end.
void setArtSources(const std::string& emojiDir, const std::string& templateDir) {
    gEmojiDir = emojiDir;
    gTemplateDir = templateDir;
}

// Lists the files the entry's own lines name, without following refs, checking that they exist or
// removing repeats.
std::vector<std::string> artFiles(const Entry& e) {
    std::vector<std::string> files;
    for (const std::string& line : e.art) {
        Layer l;
        std::string error;
        // Unreadable lines are passed over here; renderArt reports them when the picture is drawn.
        if (!parseLayer(line, l, error)) continue;
        if (l.kind == "icon") files.push_back(gEmojiDir + "/" + l.source + ".svg");
        if (l.kind == "tpl") files.push_back(gTemplateDir + "/" + l.source + ".svg");
    }
    return files;
}

// Gives the names as written, whether or not the manifest has such pictures; drawRefLayer checks
// that.
std::vector<std::string> artRefs(const Entry& e) {
    std::vector<std::string> refs;
    for (const std::string& line : e.art) {
        Layer l;
        std::string error;
        if (parseLayer(line, l, error) && l.kind == "ref") refs.push_back(l.source);
    }
    return refs;
}

// [SECTION] colour check

namespace {

// A colour far from `c`: its complement, or black or white where the complement is close
// (the greys in the middle).
std::string farColour(const std::string& c) {
    Rgb v{};
    parseHex(c, v);
    Rgb far{1 - v.r, 1 - v.g, 1 - v.b};
    double d = std::abs(far.r - v.r) + std::abs(far.g - v.g) + std::abs(far.b - v.b);
    if (d < 0.9) far = (v.r + v.g + v.b) / 3 > 0.5 ? Rgb{0, 0, 0.3} : Rgb{1, 1, 0.7};
    return hex(far);
}

// The art line with one word's value replaced.
std::string withWord(const std::string& line, const std::string& key, const std::string& value) {
    std::istringstream words(line);
    std::string out, w;
    while (words >> w) {
        if (w.compare(0, key.size() + 1, key + "=") == 0) w = key + "=" + value;
        out += (out.empty() ? "" : " ") + w;
    }
    return out;
}

// The colour parameters of a template art line, by key and value.
std::vector<std::pair<std::string, std::string>> colourParameters(const std::string& line) {
    Layer l;
    std::string error;
    std::vector<std::pair<std::string, std::string>> out;
    if (!parseLayer(line, l, error) || l.kind != "tpl") return out;
    for (const auto& [key, value] : l.opts)
        if (!kLayerWords.count(key) && isColourValue(value)) out.emplace_back(key, value);
    return out;
}

bool drawOneLayer(const Entry& e, const std::vector<Entry>& all, const std::string& line,
                  std::vector<uint8_t>& rgba, std::string& error) {
    Entry alone = e;
    alone.art = {line};
    alone.artLines.clear();
    return renderArt(alone, all, rgba, error);
}

}  // namespace

std::vector<std::string> inertColourParameters(const std::vector<Entry>& all, unsigned threads) {
    // A series is the files of one manifest line; a parameter must change the pixels of its
    // layer in at least one of them (a list may give a colour to members that hide its part).
    std::map<int, std::vector<const Entry*>> series;
    for (const Entry& e : all)
        if (e.kind == "picture") series[e.line].push_back(&e);
    std::vector<const std::vector<const Entry*>*> work;
    for (const auto& [line, members] : series) work.push_back(&members);

    std::mutex mutex;
    std::vector<std::string> faults;
    std::atomic<size_t> next{0};
    auto check = [&] {
        for (size_t k; (k = next.fetch_add(1)) < work.size();) {
            // (art line, key) -> whether some member's pixels changed with it
            std::map<std::pair<int, std::string>, bool> changed;
            std::map<std::pair<int, std::string>, std::string> example;
            for (const Entry* e : *work[k]) {
                for (size_t i = 0; i < e->art.size(); ++i) {
                    int artLine = i < e->artLines.size() ? e->artLines[i] : e->line;
                    for (const auto& [key, value] : colourParameters(e->art[i])) {
                        auto id = std::make_pair(artLine, key);
                        if (changed[id]) continue;
                        std::vector<uint8_t> before, after;
                        std::string error;
                        if (!drawOneLayer(*e, all, e->art[i], before, error) ||
                            !drawOneLayer(*e, all, withWord(e->art[i], key, farColour(value)),
                                          after, error)) {
                            std::lock_guard<std::mutex> lock(mutex);
                            faults.push_back(error);
                            changed[id] = true;
                            continue;
                        }
                        changed[id] = before != after;
                        example.emplace(id, e->name);
                    }
                }
            }
            for (const auto& [id, yes] : changed) {
                if (yes) continue;
                std::lock_guard<std::mutex> lock(mutex);
                faults.push_back("line " + std::to_string(id.first) + ": " + example[id] +
                                 ": the colour '" + id.second +
                                 "' changes no pixel of its layer in any file of the series");
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < std::max(threads, 1u); ++i) pool.emplace_back(check);
    check();
    for (std::thread& t : pool) t.join();
    std::sort(faults.begin(), faults.end());
    return faults;
}

bool renderArt(const Entry& e, const std::vector<Entry>& all, std::vector<uint8_t>& rgba,
               std::string& error) {
    Whole whole;
    if (!wholeOf(e, whole, error)) return false;
    if (!e.extras.count("part")) return renderLayers(e, all, e.width, e.height, rgba, error);
    std::vector<uint8_t> all4;
    if (!renderLayers(e, all, whole.w, whole.h, all4, error)) return false;
    rgba.assign(size_t(e.width) * size_t(e.height) * 4, 0);
    for (int y = 0; y < e.height; ++y)
        std::copy_n(&all4[(size_t(whole.y + y) * size_t(whole.w) + size_t(whole.x)) * 4],
                    size_t(e.width) * 4, &rgba[size_t(y) * size_t(e.width) * 4]);
    return true;
}

namespace {

bool renderLayers(const Entry& e, const std::vector<Entry>& all, int W, int H,
                  std::vector<uint8_t>& rgba, std::string& error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
    cairo_t* cr = cairo_create(surface);
    bool ok = true;
    for (size_t i = 0; i < e.art.size(); ++i) {
        const std::string& line = e.art[i];
        Layer l;
        std::string why;
        ok = parseLayer(line, l, why) && (l.kind == "ref" ? drawRefLayer(cr, l, e, all, W, H, why)
                                                          : drawSvgLayer(cr, l, W, H, why));
        if (!ok) {
            error = e.name + ": " + why;
            if (i < e.artLines.size()) error += " (art line " + std::to_string(e.artLines[i]) + ")";
            break;
        }
    }
    cairo_destroy(cr);
    if (ok) {
        // cairo keeps premultiplied native-endian ARGB; the pack's files hold straight RGBA.
        cairo_surface_flush(surface);
        const unsigned char* d = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        rgba.assign(static_cast<size_t>(W) * H * 4, 0);
        for (int y = 0; y < H; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(d + y * stride);
            for (int x = 0; x < W; ++x) {
                uint32_t p = row[x], a = p >> 24;
                uint8_t* o = &rgba[(static_cast<size_t>(y) * W + x) * 4];
                if (a == 0) continue;
                auto un = [a](uint32_t c) {
                    return static_cast<uint8_t>(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
                };
                o[0] = un((p >> 16) & 255);
                o[1] = un((p >> 8) & 255);
                o[2] = un(p & 255);
                o[3] = static_cast<uint8_t>(a);
            }
        }
    }
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace

}  // namespace assetgen
