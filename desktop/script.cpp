// The parser of QA script lines. Numbers are plain decimals ("12", "-3.5"): no exponents, no
// hexadecimal, nothing that is not a finite number.
#include "desktop/script.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "app/natives.h"

namespace script {
namespace {

// The set is fixed, so the locale has no say, and a negative char is harmless here, where
// std::isspace would need a cast to unsigned char first.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// Splits at runs of whitespace, so no word is ever empty. There is no quoting: text that may hold
// spaces goes through restAfterWords instead.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && isSpace(s[i])) ++i;
        size_t start = i;
        while (i < s.size() && !isSpace(s[i])) ++i;
        // With whitespace at the end of `s`, the last pass finds no word and `i` equals `start`;
        // without the test an empty word would be added.
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && isSpace(s[b])) ++b;
    while (e > b && isSpace(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// What follows the first `count` words of the line, trimmed: the free text of echo and
// expect log keeps its inner spaces.
std::string restAfterWords(const std::string& line, int count) {
    size_t i = 0;
    for (int w = 0; w < count; ++w) {
        while (i < line.size() && isSpace(line[i])) ++i;
        while (i < line.size() && !isSpace(line[i])) ++i;
    }
    // For "expect log  a  b" and a count of 2, `i` stops just after "log" and the result is "a
    // b". With fewer words than `count`, `i` is the line's length and substr gives an empty
    // string.
    return trim(line.substr(i));
}

// The shape is checked by hand because strtod alone would also take "1e5", "0x10", "inf", "nan"
// and leading spaces.
bool decimal(const std::string& s, double& out) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++fracDigits;
    }
    // One digit on either side of the point is enough: "5." and ".5" pass, while "-" and "." fail.
    if (i != s.size() || intDigits + fracDigits == 0) return false;
    out = std::strtod(s.c_str(), nullptr);
    // Several hundred digits have a valid shape but overflow to infinity, which is refused here;
    // `out` has been written by then, so it counts only when the result is true.
    return std::isfinite(out);
}

// Both bounds are inclusive. A number outside them is still stored in `out`, so callers must look
// at the result first.
bool integer(const std::string& s, long long lo, long long hi, long long& out) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Eighteen digits at most, leading zeros included: 999999999999999999 is below 2^63, so
    // strtoll cannot overflow.
    if (i == s.size() || s.size() - i > 18) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    out = std::strtoll(s.c_str(), nullptr, 10);
    return out >= lo && out <= hi;
}

// A coordinate: any finite decimal within float range.
bool coordinate(const std::string& s, float& out) {
    double d;
    // The range is tested before the cast, since converting a double beyond float's range is
    // undefined behaviour.
    if (!decimal(s, d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
    out = static_cast<float>(d);
    return true;
}

// Together with `ok` this keeps one rule: a result holds a message or a command, never both. Blank
// lines and comments hold neither.
Parsed error(std::string message) {
    return {std::nullopt, std::move(message)};
}
Parsed ok(Command c) {
    return {std::move(c), {}};
}

// A point from words w[first], w[first + 1].
bool point(const std::vector<std::string>& w, size_t first, float& x, float& y, std::string& why) {
    // The words are indexed without a check, so the caller must have tested the word count before.
    // `x` may already be set when `y` fails.
    if (!coordinate(w[first], x)) {
        why = "\"" + w[first] + "\" is not a number";
        return false;
    }
    if (!coordinate(w[first + 1], y)) {
        why = "\"" + w[first + 1] + "\" is not a number";
        return false;
    }
    return true;
}

// Matches exact lower case only and leaves `out` alone on failure, so a caller can go on to try
// the word as an integer.
bool boolWord(const std::string& s, int& out) {
    if (s == "true") return out = 1, true;
    if (s == "false") return out = 0, true;
    return false;
}

std::string nativeNames() {
    std::string names;
    for (const NativeEntry& e : Natives())
        names += (names.empty() ? "" : ", ") + std::string(e.name);
    return names;
}

// Frames in a run are counted in 32 bits' worth at most: about 400 days of game time.
constexpr long long kMaxFrames = std::numeric_limits<int32_t>::max();

}  // namespace

Parsed ParseLine(const std::string& line) {
    std::string text = trim(line);
    // A # starts a comment only at the beginning of a line: "wait 1 # x" has four words and fails
    // the count. Past this test `text` holds at least one word, so w[0] exists.
    if (text.empty() || text[0] == '#') return {};
    std::vector<std::string> w = words(text);
    const std::string& verb = w[0];
    size_t n = w.size();
    // `expected` counts the verb too, so "wait SECONDS" is 2. Each branch must check its count
    // before it indexes `w`.
    auto arity = [&](size_t expected, const char* form) -> std::optional<Parsed> {
        if (n != expected) return error(std::string("usage: ") + form);
        return std::nullopt;
    };

    if (verb == "wait") {
        if (auto e = arity(2, "wait SECONDS")) return *e;
        double s;
        if (!decimal(w[1], s) || s < 0)
            return error("wait: \"" + w[1] + "\" is not a number of seconds >= 0");
        // Sixty frames make a second, rounded to the nearest: 0.5 gives 30, 0.01 gives 1 (from
        // 0.6) and 0.008 gives 0 (from 0.48).
        double frames = std::round(s * 60);
        // Compared as a double before the cast below, which would be undefined for a value too
        // large for long long; an infinite product is caught too.
        if (frames > double(kMaxFrames)) return error("wait: " + w[1] + " seconds is too long");
        return ok(Frames{static_cast<long long>(frames)});
    }
    if (verb == "frames") {
        if (auto e = arity(2, "frames N")) return *e;
        long long count;
        if (!integer(w[1], 0, kMaxFrames, count))
            return error("frames: \"" + w[1] + "\" is not a whole number of frames >= 0");
        return ok(Frames{count});
    }
    if (verb == "down" || verb == "move" || verb == "up" || verb == "cancel" || verb == "tap") {
        // The joined string lives until the end of this declaration, and by then `arity` has
        // copied it into the message.
        if (auto e = arity(3, (verb + " X Y").c_str())) return *e;
        float x, y;
        std::string why;
        if (!point(w, 1, x, y, why)) return error(verb + ": " + why);
        if (verb == "tap") return ok(Tap{x, y});
        TouchPhase phase = verb == "down"   ? TouchPhase::Down
                           : verb == "move" ? TouchPhase::Move
                           : verb == "up"   ? TouchPhase::Up
                                            : TouchPhase::Cancel;
        return ok(Touch{phase, x, y});
    }
    if (verb == "drag") {
        if (auto e = arity(6, "drag X1 Y1 X2 Y2 N")) return *e;
        Drag d;
        std::string why;
        // The second point is not read when the first fails, so `why` names the first bad word.
        if (!point(w, 1, d.x1, d.y1, why) || !point(w, 3, d.x2, d.y2, why))
            return error("drag: " + why);
        long long steps;
        if (!integer(w[5], 1, 100000, steps))
            return error("drag: \"" + w[5] + "\" is not a number of moves from 1 to 100000");
        d.steps = static_cast<int>(steps);
        return ok(d);
    }
    if (verb == "tap-node") {
        if (n != 2 && n != 3) return error("usage: tap-node PICTURE [K]");
        // Stays 1 when no position is given. The upper limit below is int's, so the cast keeps the
        // value.
        long long k = 1;
        if (n == 3 && !integer(w[2], 1, std::numeric_limits<int>::max(), k))
            return error("tap-node: \"" + w[2] + "\" is not a position from 1");
        return ok(TapNode{w[1], static_cast<int>(k)});
    }
    if (verb == "gate") {
        if (n != 2 || (w[1] != "pass" && w[1] != "fail"))
            return error("usage: gate pass | gate fail");
        return ok(Gate{w[1] == "pass"});
    }
    if (verb == "key") {
        if (n != 2 || w[1] != "back") return error("usage: key back");
        return ok(KeyBack{});
    }
    if (verb == "native") {
        if (n < 2 || n > 3 || (n == 3 && w[2] != "thread"))
            return error("usage: native NAME [thread]");
        // The name is looked up while parsing, so a misspelt one fails here with the list of known
        // names. The METHOD of host-lacks gets no such check.
        if (!FindNative(w[1]))
            return error("native: unknown native \"" + w[1] + "\" (known: " + nativeNames() + ")");
        return ok(Native{w[1], n == 3});
    }
    if (verb == "host-lacks") {
        if (auto e = arity(2, "host-lacks METHOD")) return *e;
        return ok(HostLacks{w[1]});
    }
    if (verb == "store") {
        if (n != 4 || (w[2] != "int" && w[2] != "bool"))
            return error("usage: store KEY int V | store KEY bool true|false");
        // A bool is kept as 1 or 0 in the same int field, so `isBool` is what tells "bool true"
        // from "int 1".
        StoreWrite s{w[1], w[2] == "bool", 0};
        if (s.isBool) {
            if (!boolWord(w[3], s.value))
                return error("store: \"" + w[3] + "\" is not true or false");
        } else {
            long long v;
            if (!integer(w[3], std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
                return error("store: \"" + w[3] + "\" is not a 32-bit integer");
            s.value = static_cast<int>(v);
        }
        return ok(s);
    }
    if (verb == "screenshot") {
        // Taken from the line rather than from w[1], so a path may contain spaces.
        std::string path = restAfterWords(text, 1);
        if (path.empty()) return error("usage: screenshot PATH");
        return ok(Screenshot{path});
    }
    if (verb == "dump") {
        if (n == 2 && w[1] == "tree") return ok(Dump{DumpWhat::Tree});
        if (n == 2 && w[1] == "store") return ok(Dump{DumpWhat::Store});
        if (n == 2 && w[1] == "state") return ok(Dump{DumpWhat::State});
        if (n == 2 && w[1] == "frames") return ok(Dump{DumpWhat::Frames});
        if (n == 2 && w[1] == "photos") return ok(Dump{DumpWhat::Photos});
        if (n == 2 && w[1] == "files") return ok(Dump{DumpWhat::Files});
        return error(
            "usage: dump tree | dump store | dump state | dump frames | dump photos | dump files");
    }
    if (verb == "expect") {
        // A lone "expect" leaves this empty, matches none of the kinds and ends at the usage
        // message.
        std::string what = n >= 2 ? w[1] : "";
        if (what == "scene") {
            if (auto e = arity(3, "expect scene CLASS")) return *e;
            return ok(ExpectScene{w[2]});
        }
        if (what == "store") {
            if (auto e = arity(4, "expect store KEY VALUE")) return *e;
            ExpectStore s{w[2], false, 0};
            long long v;
            // No type word here, unlike `store`: the value's form decides. "true" expects a bool,
            // "1" an integer.
            if (boolWord(w[3], s.value)) {
                s.isBool = true;
            } else if (integer(w[3], std::numeric_limits<int>::min(),
                               std::numeric_limits<int>::max(), v)) {
                s.value = static_cast<int>(v);
            } else {
                return error("expect store: \"" + w[3] + "\" is not true, false or an integer");
            }
            return ok(s);
        }
        if (what == "log") {
            std::string t = restAfterWords(text, 2);
            if (t.empty()) return error("usage: expect log TEXT");
            return ok(ExpectLog{t});
        }
        return error("usage: expect scene CLASS | expect store KEY VALUE | expect log TEXT");
    }
    // Echo without text is accepted and carries an empty string, whereas screenshot and expect log
    // refuse an empty rest.
    if (verb == "echo") return ok(Echo{restAfterWords(text, 1)});
    if (verb == "quit") {
        if (auto e = arity(1, "quit")) return *e;
        return ok(Quit{});
    }
    // Verbs are compared exactly, so "Wait" ends up here as well.
    return error("unknown command \"" + verb + "\"");
}

}  // namespace script
