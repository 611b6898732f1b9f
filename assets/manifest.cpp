// Reading the asset manifest: "|"-separated lines, comments after "#", printf patterns
// expanded over the ranges given in their extras, "> " art lines under an entry (what its
// picture shows) and "@list" declarations the art lines pick from.
//
// Sections: fields and patterns · art lines · reading the manifest · writing
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "assets/generator.h"

namespace assetgen {
namespace {

// [SECTION] fields and patterns

std::string trim(const std::string& s) {
    // Carriage returns count as blank here, so a manifest with CRLF line ends reads like one with
    // LF. A line of blanks gives an empty string, which readManifest skips.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Empty parts are kept: n separators give n + 1 parts, so "a||b" gives three and an empty string
// gives one empty part. The column count in readManifest depends on this.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Takes plain digits only, without sign or blanks. The limit of six characters keeps the value at
// 999999 or less, so the sum cannot overflow an int. `out` is left alone on failure.
bool parseInt(const std::string& s, int& out) {
    if (s.empty() || s.size() > 6) return false;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

// Must recognise the same fields as fill(): exactly "%d". A form with a width such as "%02d" is
// not counted, and fill() copies it as plain text.
int countFields(const std::string& name) {
    int n = 0;
    for (size_t i = 0; (i = name.find('%', i)) != std::string::npos; ++i) {
        if (i + 1 < name.size() && name[i + 1] == 'd') ++n;
    }
    return n;
}

// The "%d" fields take the values from left to right: "a%d_%d" with {2, 5} gives "a2_5". Once the
// values run out, a further "%d" stays as text.
std::string fill(const std::string& pattern, const std::vector<int>& values) {
    std::string out;
    size_t k = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 'd' &&
            k < values.size()) {
            out += std::to_string(values[k++]);
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// The words allowed in the second column. Of these, "picture" alone must carry a size.
const std::set<std::string> kKinds = {"picture", "particle", "sound", "music", "font"};

using Lists = std::map<std::string, std::vector<std::string>>;

// [SECTION] art lines

bool parseSigned(const std::string& s, long& out) {
    // Nine characters, a minus sign included, keep the value within a 32-bit long. A lone "-" has
    // no digits and fails in the check below.
    if (s.empty() || s.size() > 9) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    out = s[0] == '-' ? -v : v;
    return true;
}

// "{k}" becomes the k-th field of the expanded name.
bool substituteFields(std::string& s, const std::vector<int>& fields, std::string& error) {
    // The result is built aside and assigned at the end, so `s` is unchanged on an error. With the
    // fields {3, 7}, "x{2}" becomes "x7".
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '{') {
            out += s[i];
            continue;
        }
        size_t close = s.find('}', i);
        int k = 0;
        if (close == std::string::npos || !parseInt(s.substr(i + 1, close - i - 1), k) || k < 1 ||
            k > static_cast<int>(fields.size())) {
            error = "'{...}' must name a field of the name, 1.." + std::to_string(fields.size());
            return false;
        }
        out += std::to_string(fields[static_cast<size_t>(k - 1)]);
        // The loop's own ++i then steps past the closing brace.
        i = close;
    }
    s = out;
    return true;
}

// "NAME[n]" becomes the n-th word (from 1, wrapping round) of the list NAME.
bool substituteLists(std::string& s, const Lists& lists, std::string& error) {
    // Text already replaced is not scanned again, so a list word that itself holds brackets stays
    // as it is.
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        size_t open = s.find('[', i);
        if (open == std::string::npos) break;
        // Walk back from the bracket over letters, digits and underscores to find where the name
        // starts. Stopping at `i` keeps the name out of text that has already been copied.
        size_t start = open;
        while (start > i &&
               (std::isalnum(static_cast<unsigned char>(s[start - 1])) || s[start - 1] == '_'))
            --start;
        size_t close = s.find(']', open);
        std::string name = s.substr(start, open - start);
        // A bracket with no name before it, or with no closing one, is ordinary text: copy up to
        // and including it and search on behind it.
        if (name.empty() || close == std::string::npos) {
            out += s.substr(i, open - i + 1);
            i = open + 1;
            continue;
        }
        auto it = lists.find(name);
        long n = 0;
        if (it == lists.end() || !parseSigned(s.substr(open + 1, close - open - 1), n)) {
            error = "'" + s.substr(start, close - start + 1) + "' names no @list word";
            return false;
        }
        // The index wraps in both directions. With three words, n = 4 gives (3 % 3 + 3) % 3 = 0,
        // the first word, and n = 0 gives (-1 % 3 + 3) % 3 = 2, the last. The inner remainder can
        // be negative, hence the added size. The size is not zero, because readManifest refuses an
        // empty list.
        long size = static_cast<long>(it->second.size());
        out += s.substr(i, start - i) +
               it->second[static_cast<size_t>(((n - 1) % size + size) % size)];
        i = close + 1;
    }
    out += s.substr(i);
    s = out;
    return true;
}

// A leading "(A op B)" keeps the art line only where the comparison holds.
bool keepByCondition(std::string& s, bool& keep, std::string& error) {
    // The return value tells whether the condition could be read; whether the line stays is in
    // `keep`. A line without a condition is kept.
    keep = true;
    if (s.empty() || s[0] != '(') return true;
    size_t close = s.find(')');
    if (close == std::string::npos) {
        error = "a condition '(A op B)' is not closed";
        return false;
    }
    std::string cond = s.substr(1, close - 1);
    // The two-character operators must be tried first: in "3<=5" a search for "=" would split off
    // "3<", which is no number.
    static const char* const kOps[] = {"<=", ">=", "!=", "=", "<", ">"};
    for (const char* op : kOps) {
        size_t at = cond.find(op);
        if (at == std::string::npos) continue;
        long a = 0, b = 0;
        if (!parseSigned(trim(cond.substr(0, at)), a) ||
            !parseSigned(trim(cond.substr(at + std::string(op).size())), b)) {
            // The first operator found decides; if its two sides are not numbers, no other
            // operator is tried.
            break;
        }
        std::string o = op;
        keep = o == "<="   ? a <= b
               : o == ">=" ? a >= b
               : o == "!=" ? a != b
               : o == "="  ? a == b
               : o == "<"  ? a < b
                           : a > b;
        // Take the condition off, so that only the drawing text goes on to substituteLists.
        s = trim(s.substr(close + 1));
        return true;
    }
    error = "the condition '(" + cond + ")' compares two whole numbers with = != < > <= >=";
    return false;
}

}  // namespace

// [SECTION] reading the manifest

uint32_t hashName(const std::string& s) {
    // 32-bit FNV-1a. The unsigned product wraps, and reading the characters as unsigned keeps
    // bytes above 127 from being sign-extended, so a name has the same hash on every platform.
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

// Appends to `out` without clearing it, and a failure can leave the entries read so far in there,
// so callers must go by the return value.
bool readManifest(const std::string& path, std::vector<Entry>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the manifest " + path;
        return false;
    }
    // Holds expanded names for the whole file, so two different patterns that produce the same
    // file name are caught too.
    std::set<std::string> seen;
    // Filled in reading order. An entry's art is expanded before a later "@list" is stored, so it
    // sees the lists as they stood above it; declaring a name again changes it for the entries
    // that follow.
    Lists lists;
    // Art lines belong to the entry above them; they are expanded once the entry is complete.
    struct Pending {
        size_t first = 0;  // its expanded files in `out`
        std::vector<std::pair<int, std::string>> art;
    } pending;
    // True from an entry's line until the next line that is neither art, blank nor comment; after
    // a "@list" an art line is therefore an error.
    bool inEntry = false;
    // Runs each art line through the three steps for each file of the entry. Fields come first
    // because conditions and list indexes may contain them: for field 2, "({1}<3) ..." turns into
    // "(2<3) ...". Lists come last and only for kept lines, so an unknown list in a dropped line
    // is not reported.
    auto expandArt = [&](std::string& err) {
        for (size_t i = pending.first; i < out.size(); ++i) {
            Entry& x = out[i];
            for (const auto& [artLine, text] : pending.art) {
                std::string t = text, why;
                bool keep = true;
                if (!substituteFields(t, x.fields, why) || !keepByCondition(t, keep, why) ||
                    (keep && !substituteLists(t, lists, why))) {
                    // The art line's own number is used, since by now the reader has moved on to a
                    // later line.
                    err = path + ":" + std::to_string(artLine) + ": " + why;
                    return false;
                }
                if (keep) {
                    // `art` and `artLines` grow together, so an index into one fits the other.
                    x.art.push_back(t);
                    x.artLines.push_back(artLine);
                }
            }
        }
        // Without this, an entry followed by a "@list" and another entry would get its art twice,
        // as each such line calls expandArt.
        pending.art.clear();
        return true;
    };
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw);
        // Blank lines and comments do not end an entry, so its art may go on below them. A "#"
        // starts a comment only at the head of a line.
        if (line.empty() || line[0] == '#') continue;
        auto where = [&] { return path + ":" + std::to_string(lineNo) + ": "; };
        if (line[0] == '>') {
            if (!inEntry) {
                error = where() + "an art line '>' belongs under an entry";
                return false;
            }
            pending.art.emplace_back(lineNo, trim(line.substr(1)));
            continue;
        }
        // This line closes the entry above. Its art must be expanded before `lists` changes or
        // `out` grows, because expandArt works from pending.first to the end of `out`.
        if (!expandArt(error)) return false;
        inEntry = false;
        if (line.rfind("@list", 0) == 0) {
            std::istringstream words(line.substr(5));
            std::string name, w;
            words >> name;
            std::vector<std::string> items;
            while (words >> w) items.push_back(w);
            if (name.empty() || items.empty()) {
                error = where() + "write '@list NAME word word ...'";
                return false;
            }
            lists[name] = items;
            continue;
        }
        std::vector<std::string> cols = split(line, '|');
        if (cols.size() < 5 || cols.size() > 6) {
            error = where() + "expected 5 or 6 columns separated by |";
            return false;
        }
        for (auto& c : cols) c = trim(c);
        Entry e;
        e.name = cols[0];
        e.kind = cols[1];
        e.category = cols[4];
        e.line = lineNo;
        if (e.name.empty() || e.name.find('/') != std::string::npos) {
            error = where() + "a file name without folders is needed";
            return false;
        }
        if (!kKinds.count(e.kind)) {
            error = where() + "unknown kind '" + e.kind + "'";
            return false;
        }
        if (e.category.empty()) {
            error = where() + "a category is needed";
            return false;
        }
        if (e.kind == "picture") {
            if (!parseInt(cols[2], e.width) || !parseInt(cols[3], e.height) || e.width < 1 ||
                e.height < 1 || e.width > 4096 || e.height > 4096) {
                error = where() + "a picture needs a width and height of 1..4096 pixels";
                return false;
            }
        } else if (cols[2] != "-" || cols[3] != "-") {
            error = where() + "only pictures have a size; write - for the others";
            return false;
        }
        // Words end at blanks, so a value cannot contain one.
        if (cols.size() == 6) {
            std::istringstream words(cols[5]);
            std::string w;
            while (words >> w) {
                // The first "=" splits the word, so a value may hold more of them, and "key="
                // gives an empty value. A key written twice keeps its last value.
                size_t eq = w.find('=');
                if (eq == std::string::npos || eq == 0) {
                    error = where() + "extras are key=value words, not '" + w + "'";
                    return false;
                }
                e.extras[w.substr(0, eq)] = w.substr(eq + 1);
            }
        }

        // One list of numbers for each "%d": "ranges=1-2,1-3" gives {1, 2} and {1, 2, 3}. A single
        // number is written "4-4".
        std::vector<std::vector<int>> ranges;
        int fields = countFields(e.name);
        if (auto it = e.extras.find("ranges"); it != e.extras.end()) {
            for (const std::string& r : split(it->second, ',')) {
                std::vector<std::string> ends = split(r, '-');
                int lo = 0, hi = 0;
                if (ends.size() != 2 || !parseInt(ends[0], lo) || !parseInt(ends[1], hi) ||
                    lo > hi) {
                    error = where() + "bad range '" + r + "' (write first-last)";
                    return false;
                }
                std::vector<int> values;
                for (int v = lo; v <= hi; ++v) values.push_back(v);
                ranges.push_back(values);
            }
        }
        if (static_cast<int>(ranges.size()) != fields) {
            error = where() + "the name has " + std::to_string(fields) + " %d fields but " +
                    std::to_string(ranges.size()) + " ranges";
            return false;
        }

        // Expand with the last field running fastest, in the order a reader counts.
        pending.first = out.size();
        inEntry = true;
        // Without ranges the product stays 1, so a plain name passes once through the loop and
        // gives one entry with no fields.
        size_t total = 1;
        for (const auto& r : ranges) total *= r.size();
        for (size_t n = 0; n < total; ++n) {
            std::vector<int> values(ranges.size());
            // Read n as a number whose digits have the ranges as their bases, last digit first.
            // With the ranges 1-2 and 1-3, n = 4 gives 4 % 3 = 1, the value 2, and leaves 4 / 3 =
            // 1, which picks 2 from the first range.
            size_t rest = n;
            for (size_t i = ranges.size(); i-- > 0;) {
                values[i] = ranges[i][rest % ranges[i].size()];
                rest /= ranges[i].size();
            }
            Entry x = e;
            x.pattern = e.name;
            x.name = fill(e.name, values);
            x.fields = values;
            x.extras.erase("ranges");
            if (!seen.insert(x.name).second) {
                error = where() + "'" + x.name + "' is listed twice";
                return false;
            }
            out.push_back(std::move(x));
        }
    }
    // The last entry has no line after it to trigger this.
    if (!expandArt(error)) return false;
    if (out.empty()) {
        error = path + ": no files listed";
        return false;
    }
    return true;
}

// [SECTION] writing

std::string expandedManifest(const std::vector<Entry>& entries) {
    // Art lines and extras are left out; entries keep the order of `entries`.
    std::string s =
        "# The asset pack, one line a file: name, kind, width, height, category (tab-separated;"
        " width and height in pixels for pictures, - otherwise).\n";
    for (const Entry& e : entries) {
        s += e.name + '\t' + e.kind + '\t';
        if (e.kind == "picture") {
            s += std::to_string(e.width) + '\t' + std::to_string(e.height);
        } else {
            s += "-\t-";
        }
        s += '\t' + e.category + '\n';
    }
    return s;
}

bool writeFile(const std::string& path, const std::string& bytes, std::string& error) {
    // Binary mode keeps newlines and picture bytes as they are on every platform.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail to reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace assetgen
