// Reading the asset manifest: "|"-separated lines, comments after "#", printf patterns
// expanded over the ranges given in their extras.
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "assets/generator.h"

namespace assetgen {
namespace {

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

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

int countFields(const std::string& name) {
    int n = 0;
    for (size_t i = 0; (i = name.find('%', i)) != std::string::npos; ++i) {
        if (i + 1 < name.size() && name[i + 1] == 'd') ++n;
    }
    return n;
}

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

const std::set<std::string> kKinds = {"picture", "particle", "sound", "music", "font"};

}  // namespace

uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

bool readManifest(const std::string& path, std::vector<Entry>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the manifest " + path;
        return false;
    }
    std::set<std::string> seen;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        auto where = [&] { return path + ":" + std::to_string(lineNo) + ": "; };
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
        if (cols.size() == 6) {
            std::istringstream words(cols[5]);
            std::string w;
            while (words >> w) {
                size_t eq = w.find('=');
                if (eq == std::string::npos || eq == 0) {
                    error = where() + "extras are key=value words, not '" + w + "'";
                    return false;
                }
                e.extras[w.substr(0, eq)] = w.substr(eq + 1);
            }
        }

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
        size_t total = 1;
        for (const auto& r : ranges) total *= r.size();
        for (size_t n = 0; n < total; ++n) {
            std::vector<int> values(ranges.size());
            size_t rest = n;
            for (size_t i = ranges.size(); i-- > 0;) {
                values[i] = ranges[i][rest % ranges[i].size()];
                rest /= ranges[i].size();
            }
            Entry x = e;
            x.pattern = e.name;
            x.name = fill(e.name, values);
            x.extras.erase("ranges");
            if (!seen.insert(x.name).second) {
                error = where() + "'" + x.name + "' is listed twice";
                return false;
            }
            out.push_back(std::move(x));
        }
    }
    if (out.empty()) {
        error = path + ": no files listed";
        return false;
    }
    return true;
}

std::string expandedManifest(const std::vector<Entry>& entries) {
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
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write " + path;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace assetgen
