// Escaping and numbers of the JSON writer.
#include "engine/json.h"

#include <cmath>
#include <cstdio>

#include "engine/float_text.h"

namespace engine {
namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
size_t utf8Length(std::string_view s, size_t i) {
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The top bits of the first byte give the length: 0xE2 >> 4 is 14, so three bytes. A
    // continuation byte such as 0x80 matches no pattern and gives 0.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text counts as invalid, which also keeps the reads
    // below inside s.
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

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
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
            char buf[8];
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
    return ShortestFloatText(value);
}

std::string JsonNumbers(std::initializer_list<float> values) {
    std::string out = "[";
    for (float v : values) {
        // Anything beyond the opening bracket means a number is already there, so a comma is due;
        // an empty list gives [].
        if (out.size() > 1) out += ',';
        out += JsonNumber(v);
    }
    out += ']';
    return out;
}

std::string JsonFixed(double value, int decimals) {
    char buf[64];
    // The value is rounded or padded to the count asked for: 2.5 with three decimals is 2.500.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::isfinite(value) ? value : 0.0);
    return buf;
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json) {
    // The first field opens the brace and later ones add a comma. The closing brace is added by
    // str() to a copy, so more fields can follow after str() was called.
    text_ += text_.empty() ? "{" : ",";
    text_ += JsonString(name);
    text_ += ':';
    text_ += json;
    return *this;
}

}  // namespace engine
