// JSON for the dumps, written by hand: the objects are flat and their fields fixed.
#include "desktop/dump.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "engine/float_text.h"

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    if (n == 2 && c < 0xC2) return 0;                          // overlong
    if (n == 3 && c == 0xE0 && byte(i + 1) < 0xA0) return 0;   // overlong
    if (n == 3 && c == 0xED && byte(i + 1) >= 0xA0) return 0;  // surrogates
    if (n == 4 &&
        (c > 0xF4 || (c == 0xF0 && byte(i + 1) < 0x90) || (c == 0xF4 && byte(i + 1) >= 0x90)))
        return 0;
    return n;
}

void collect(engine::Node* node, int depth, std::vector<TreeEntry>& out) {
    out.push_back({node, depth});
    for (engine::Node* child : node->sortedChildren()) collect(child, depth + 1, out);
}

std::string optionalString(const std::optional<std::string>& s) {
    return s ? JsonString(*s) : std::string("null");
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        char buf[8];
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c >= 0x80) {
            size_t n = utf8Length(text, i);
            if (n == 0) {
                // Not UTF-8: shown as the replacement character rather than breaking the line.
                out += "\\ufffd";
                ++i;
                continue;
            }
            out.append(text.substr(i, n));
            i += n;
            continue;
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++i;
    }
    out.push_back('"');
    return out;
}

std::string JsonNumber(float value) {
    if (!std::isfinite(value)) return "null";
    if (value == 0) return "0";  // also -0
    return engine::ShortestFloatText(value);
}

std::vector<TreeEntry> TreeOrder(engine::Node* root) {
    std::vector<TreeEntry> out;
    if (root) collect(root, 0, out);
    return out;
}

bool VisibleWithAncestors(const engine::Node* node) {
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

std::string NodeJson(const engine::Node& node, int depth) {
    engine::Vec2 position = node.getPosition();
    engine::Vec2 world =
        node.getParent() ? node.getParent()->nodeToWorldTransform().apply(position) : position;
    engine::Rect box = node.worldBoundingBox();
    std::string s = "{\"depth\":" + std::to_string(depth);
    s += ",\"kind\":" + JsonString(node.kind());
    // The scene names its screen by its layer's class, but it is no game class itself: its
    // layer, one line down, carries the class.
    bool isScene = dynamic_cast<const engine::Scene*>(&node) != nullptr;
    s += ",\"class\":" + JsonString(isScene ? std::string(node.kind()) : node.className());
    s += ",\"picture\":" + optionalString(node.picture());
    s += ",\"text\":" + optionalString(node.text());
    s += ",\"tag\":" + std::to_string(node.getTag());
    s += ",\"z\":" + std::to_string(node.getLocalZOrder());
    s += std::string(",\"visible\":") + (node.isVisible() ? "true" : "false");
    s += ",\"opacity\":" + std::to_string(node.getOpacity());
    s += ",\"x\":" + JsonNumber(position.x);
    s += ",\"y\":" + JsonNumber(position.y);
    s += ",\"wx\":" + JsonNumber(world.x);
    s += ",\"wy\":" + JsonNumber(world.y);
    s += ",\"sx\":" + JsonNumber(node.getScaleX());
    s += ",\"sy\":" + JsonNumber(node.getScaleY());
    s += ",\"rot\":" + JsonNumber(node.getRotation());
    s += ",\"box\":[" + JsonNumber(box.minX()) + "," + JsonNumber(box.minY()) + "," +
         JsonNumber(box.maxX()) + "," + JsonNumber(box.maxY()) + "]";
    s += ",\"running_actions\":" + std::to_string(node.numberOfRunningActions());
    s += "}";
    return s;
}

std::string StoreEntryJson(const engine::KeyValueStore::Entry& entry) {
    bool isBool = entry.type == engine::KeyValueStore::Type::Boolean;
    std::string value = isBool ? (entry.value ? "true" : "false") : std::to_string(entry.value);
    return "{\"key\":" + JsonString(entry.key) + ",\"type\":\"" + (isBool ? "bool" : "int") +
           "\",\"value\":" + value + "}";
}

std::string PhotoJson(const Photo& photo) {
    std::tm t{};
    gmtime_r(&photo.time, &t);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &t);
    return "{\"file\":" + JsonString(photo.file) + ",\"size\":" + std::to_string(photo.size) +
           ",\"time\":" + JsonString(when) + ",\"activity\":" + JsonString(photo.activity) + "}";
}

namespace {
std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(value) ? value : 0.0);
    return buf;
}
}  // namespace

std::string FrameStatsJson(const engine::FrameStats::Summary& s, bool drawn) {
    std::string out = "{\"frames\":" + std::to_string(s.frames);
    out += std::string(",\"drawn\":") + (drawn ? "true" : "false");
    out += ",\"median_ms\":" + fixed(s.medianMs, 3);
    out += ",\"p99_ms\":" + fixed(s.p99Ms, 3);
    out += ",\"worst_ms\":" + fixed(s.worstMs, 3);
    out += ",\"worst_t\":" + fixed(s.worstTime, 3);
    out += ",\"worst_scene\":" + (s.frames ? JsonString(s.worstScene) : std::string("null"));
    out += ",\"worst_incoming\":" +
           (s.worstIncoming.empty() ? std::string("null") : JsonString(s.worstIncoming));
    out += ",\"worst_decode_ms\":" + fixed(s.worstDecodeMs, 3);
    out += ",\"decode_ms\":" + fixed(s.decodeMs, 3);
    out += "}";
    return out;
}
