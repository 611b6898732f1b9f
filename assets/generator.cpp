// asset_gen: writes the whole asset pack from the manifest into a folder of the build tree.
// Usage: asset_gen <manifest> <output folder> <font to copy as the game's font>
//          [--emoji DIR] [--templates DIR] [--override DIR] [--labels]
//        asset_gen <manifest> --check-colours [--emoji DIR] [--templates DIR]
// Files are drawn on all cores; the folder ends up holding exactly the manifest's files and
// the expanded manifest.tsv beside them. A file whose inputs (its manifest line, the icons,
// templates and pictures it is drawn from, the generator itself) did not change since the
// last run is kept as it is, so a rebuild redraws only what changed.
//
// Sections: costs and the font · what changed since the last run · drawing on every core · main
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "assets/art.h"
#include "assets/canvas.h"
#include "assets/generator.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] costs and the font

// Rough work of one file, so the largest start first and the cores finish together.
double cost(const assetgen::Entry& e) {
    if (e.kind == "picture") {
        double px = static_cast<double>(e.width) * e.height;
        return e.category == "piece" ? px + 324000.0 : px;
    }
    if (e.kind == "sound" || e.kind == "music") return 400000.0;
    if (e.kind == "particle") return 5000.0;
    return 1000.0;
}

bool copyFont(const std::string& from, const std::string& to, std::string& error) {
    std::ifstream in(from, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // TrueType and OpenType fonts open with one of these four-byte tags.
    bool font =
        bytes.size() > 12 && (bytes.compare(0, 4, std::string("\0\1\0\0", 4)) == 0 ||
                              bytes.compare(0, 4, "OTTO") == 0 || bytes.compare(0, 4, "true") == 0);
    if (!font) {
        error = "the font " + from + " cannot be read as a TrueType font";
        return false;
    }
    return assetgen::writeFile(to, bytes, error);
}

// [SECTION] what changed since the last run

bool readAll(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

uint64_t fnv64(const std::string& s, uint64_t h = 14695981039346656037ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// What a file is made from, as one number: when it is unchanged, so is the file.
class Keys {
public:
    Keys(const std::vector<assetgen::Entry>& all, std::string base, std::string overrides)
        : all_(all), base_(std::move(base)), overrides_(std::move(overrides)) {
        for (const assetgen::Entry& e : all_) byName_[e.name] = &e;
    }

    uint64_t of(const assetgen::Entry& e, int depth = 0) {
        if (auto it = memo_.find(e.name); it != memo_.end()) return it->second;
        uint64_t h = fnv64(base_);
        h = fnv64(e.name + '|' + e.kind + '|' + std::to_string(e.width) + 'x' +
                      std::to_string(e.height) + '|' + e.category,
                  h);
        for (const auto& [k, v] : e.extras) h = fnv64(k + '=' + v + ';', h);
        for (const std::string& line : e.art) h = fnv64(line + '\n', h);
        std::string bytes;
        for (const std::string& f : assetgen::artFiles(e))
            h = fnv64(readAll(f, bytes) ? bytes : "missing " + f, h);
        if (readAll(overrides_ + "/" + e.name, bytes)) h = fnv64("override" + bytes, h);
        std::vector<std::string> refs = assetgen::artRefs(e);
        for (const char* k : {"from", "texture"}) {
            if (auto it = e.extras.find(k); it != e.extras.end()) {
                std::string name = it->second;
                std::replace(name.begin(), name.end(), '~', ' ');
                refs.push_back(name);
            }
        }
        for (const std::string& r : refs) {
            auto it = byName_.find(r);
            if (it != byName_.end() && it->second != &e && depth < 8)
                h = fnv64(std::to_string(of(*it->second, depth + 1)), h);
        }
        memo_[e.name] = h;
        return h;
    }

private:
    const std::vector<assetgen::Entry>& all_;
    std::string base_, overrides_;
    std::map<std::string, const assetgen::Entry*> byName_;
    std::map<std::string, uint64_t> memo_;
};

std::map<std::string, std::string> readKeys(const std::string& path) {
    std::map<std::string, std::string> keys;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) keys[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return keys;
}

// [SECTION] drawing on every core

unsigned drawingThreads() {
    unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    if (const char* jobs = std::getenv("JOBS"); jobs && std::atoi(jobs) > 0)
        cores = std::min(cores, static_cast<unsigned>(std::atoi(jobs)));
    return cores;
}

// --check-colours: every colour parameter of every series must change its pixels.
int checkColourParameters(const std::string& manifest, const std::string& emojiDir,
                          const std::string& templateDir) {
    std::vector<assetgen::Entry> entries;
    std::string error;
    if (!assetgen::readManifest(manifest, entries, error)) {
        std::fprintf(stderr, "asset_gen: %s\n", error.c_str());
        return 1;
    }
    assetgen::setArtSources(emojiDir, templateDir);
    if (!assetgen::warmUpText()) {
        std::fprintf(stderr, "asset_gen: the SVG renderer cannot be started\n");
        return 1;
    }
    std::vector<std::string> faults = assetgen::inertColourParameters(entries, drawingThreads());
    for (const std::string& f : faults)
        std::fprintf(stderr, "asset_gen: %s: %s\n", manifest.c_str(), f.c_str());
    if (faults.empty()) std::printf("asset_gen: every colour parameter changes its pictures\n");
    return faults.empty() ? 0 : 1;
}

// One file to write: an entry of the manifest, or the denser picture of one.
struct Job {
    const assetgen::Entry* e;
    const std::vector<assetgen::Entry>* all;  // the set it is drawn with (refs, pieces)
    std::string file;                         // its name in the pack's folder
    std::string overrides;                    // where a finished file replacing it would lie
    std::string key;                          // what it is made from
};

}  // namespace

// [SECTION] main

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc), plain;
    std::string emojiDir, templateDir, overrideDir;
    bool labels = false, checkColours = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string* target = args[i] == "--emoji"       ? &emojiDir
                              : args[i] == "--templates" ? &templateDir
                              : args[i] == "--override"  ? &overrideDir
                                                         : nullptr;
        if (target && i + 1 < args.size()) {
            *target = args[++i];
        } else if (args[i] == "--labels") {
            labels = true;
        } else if (args[i] == "--check-colours") {
            checkColours = true;
        } else {
            plain.push_back(args[i]);
        }
    }
    if (checkColours && plain.size() == 1)
        return checkColourParameters(plain[0], emojiDir, templateDir);
    if (plain.size() != 3) {
        std::fprintf(stderr,
                     "usage: %s <manifest> <output folder> <font file> [--emoji DIR] "
                     "[--templates DIR] [--override DIR] [--labels]\n"
                     "       %s <manifest> --check-colours [--emoji DIR] [--templates DIR]\n",
                     argv[0], argv[0]);
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    const std::string manifest = plain[0], dir = plain[1], fontFile = plain[2];

    std::vector<assetgen::Entry> entries;
    std::string error;
    if (!assetgen::readManifest(manifest, entries, error)) {
        std::fprintf(stderr, "asset_gen: %s\n", error.c_str());
        return 1;
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "asset_gen: cannot create %s: %s\n", dir.c_str(),
                     ec.message().c_str());
        return 1;
    }
    assetgen::setFontPath(fontFile);
    assetgen::setArtSources(emojiDir, templateDir);
    assetgen::setLabels(labels);
    assetgen::preparePictureWriter();

    // The generator's own bytes are part of every key: a new drawing code redraws everything.
    std::string self, fontBytes;
    readAll("/proc/self/exe", self);
    readAll(fontFile, fontBytes);
    const std::string base = std::to_string(fnv64(self)) + (labels ? " labels " : " plain ") +
                             std::to_string(fnv64(fontBytes));
    // Every file of the pack, then the denser set of its pictures in their own folder. A
    // picture replaced by a finished file in the override folder is in the denser set only
    // when that folder has a denser file of it too; the game shows the other one otherwise.
    const std::vector<assetgen::Entry> dense = assetgen::denseEntries(entries);
    const std::string denseFolder = assetgen::kDenseFolder;
    const std::string denseOverrides = overrideDir.empty() ? "" : overrideDir + "/" + denseFolder;
    Keys keys(entries, base, overrideDir), denseKeys(dense, base, denseOverrides);
    std::vector<Job> jobs;
    for (size_t i = 0; i < entries.size(); ++i)
        jobs.push_back({&entries[i], &entries, entries[i].name, overrideDir,
                        std::to_string(keys.of(entries[i]))});
    for (size_t i = 0; i < dense.size(); ++i) {
        const assetgen::Entry& e = dense[i];
        if (e.kind != "picture") continue;
        std::error_code missing;
        if (!overrideDir.empty() && fs::is_regular_file(overrideDir + "/" + e.name, missing) &&
            !fs::is_regular_file(denseOverrides + "/" + e.name, missing))
            continue;
        jobs.push_back({&e, &dense, denseFolder + "/" + e.name, denseOverrides,
                        std::to_string(denseKeys.of(e))});
    }
    fs::create_directories(dir + "/" + denseFolder, ec);
    const std::string keyFile = dir + "/.pack-keys";
    std::map<std::string, std::string> oldKeys = readKeys(keyFile);
    // Nothing is trusted from an interrupted run: the key file is written last.
    fs::remove(keyFile, ec);

    std::vector<size_t> order(jobs.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cost(*jobs[a].e) > cost(*jobs[b].e); });

    // The sound table is measured as the sounds are made, so when one sound is made again,
    // all are (there are few, and quick).
    bool soundsStale = !fs::exists(dir + "/SOUNDS.md");
    for (const Job& job : jobs) {
        const assetgen::Entry& e = *job.e;
        auto old = oldKeys.find(job.file);
        if ((e.kind == "sound" || e.kind == "music") &&
            (old == oldKeys.end() || old->second != job.key || !fs::exists(dir + "/" + job.file)))
            soundsStale = true;
    }
    std::atomic<size_t> next{0}, drawn{0};
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < order.size();) {
            const Job& job = jobs[order[k]];
            const assetgen::Entry& e = *job.e;
            auto old = oldKeys.find(job.file);
            bool sound = e.kind == "sound" || e.kind == "music";
            if (old != oldKeys.end() && old->second == job.key &&
                fs::exists(dir + "/" + job.file) && !(sound && soundsStale))
                continue;
            drawn.fetch_add(1);
            std::string err;
            bool ok = true;
            std::string overridden = job.overrides.empty() ? "" : job.overrides + "/" + e.name;
            std::string folder = fs::path(dir + "/" + job.file).parent_path().string();
            if (!overridden.empty() && fs::is_regular_file(overridden)) {
                std::string bytes;
                ok = readAll(overridden, bytes) &&
                     assetgen::writeFile(dir + "/" + job.file, bytes, err);
                if (!ok && err.empty()) err = "cannot read the override " + overridden;
            } else if (e.kind == "picture") {
                ok = assetgen::writePicture(e, *job.all, folder, err);
            } else if (e.kind == "particle") {
                ok = assetgen::writeParticle(e, entries, dir, err);
            } else if (e.kind == "sound" || e.kind == "music") {
                ok = assetgen::writeSound(e, dir, err);
            } else if (e.kind == "font") {
                ok = copyFont(fontFile, dir + "/" + e.name, err);
            }
            if (!ok) {
                std::lock_guard<std::mutex> lock(errorsMutex);
                errors.push_back(manifest + ":" + std::to_string(e.line) + ": " + err);
            }
        }
    };
    // Pango and fontconfig set themselves up once, before the threads share them.
    if (!assetgen::warmUpText()) {
        std::fprintf(stderr, "asset_gen: the SVG renderer cannot be started\n");
        return 1;
    }
    unsigned cores = drawingThreads();
    std::vector<std::thread> pool;
    for (unsigned i = 1; i < cores; ++i) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();

    if (!errors.empty()) {
        std::sort(errors.begin(), errors.end());
        for (const std::string& e : errors) std::fprintf(stderr, "asset_gen: %s\n", e.c_str());
        return 1;
    }
    if (!assetgen::writeFile(dir + "/manifest.tsv", assetgen::expandedManifest(entries), error)) {
        std::fprintf(stderr, "asset_gen: %s\n", error.c_str());
        return 1;
    }
    // Sounds kept from an earlier run are not measured again: their table is kept too.
    if (std::string table = assetgen::soundTable(); table.find("| ") != std::string::npos) {
        bool allSounds = true;
        for (const assetgen::Entry& e : entries) {
            if ((e.kind == "sound" || e.kind == "music") &&
                table.find("| " + e.name + " |") == std::string::npos)
                allSounds = false;
        }
        if (allSounds && !assetgen::writeFile(dir + "/SOUNDS.md", table, error)) {
            std::fprintf(stderr, "asset_gen: %s\n", error.c_str());
            return 1;
        }
    }
    std::string keyText;
    for (const Job& job : jobs) keyText += job.file + '\t' + job.key + '\n';
    if (!assetgen::writeFile(keyFile, keyText, error)) {
        std::fprintf(stderr, "asset_gen: %s\n", error.c_str());
        return 1;
    }

    // Pack files dropped from the manifest must not linger: the game would still find them.
    // Only the pack's own kinds of file are touched.
    std::set<std::string> keep;
    for (const Job& job : jobs) keep.insert(job.file);
    const std::set<std::string> packTypes = {".png", ".jpg", ".plist", ".mp3", ".ttf"};
    int removed = 0;
    for (const std::string& folder : {std::string(), denseFolder + "/"}) {
        for (const auto& item : fs::directory_iterator(dir + "/" + folder, ec)) {
            std::string ext = item.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (item.is_regular_file() && packTypes.count(ext) &&
                !keep.count(folder + item.path().filename().string())) {
                fs::remove(item.path(), ec);
                ++removed;
            }
        }
    }

    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf(
        "asset_gen: %zu files in %s (%zu of them denser pictures), %zu drawn (%.1f s, %u "
        "threads%s)\n",
        jobs.size(), dir.c_str(), jobs.size() - entries.size(), drawn.load(), secs, cores,
        removed ? ", stale files removed" : "");
    return 0;
}
