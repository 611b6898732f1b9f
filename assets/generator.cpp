// asset_gen: writes the whole asset pack from the manifest into a folder of the build tree.
// Usage: asset_gen <manifest> <output folder> <font to copy as the game's font>
// Files are drawn on all cores; the folder ends up holding exactly the manifest's files and
// the expanded manifest.tsv beside them.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "assets/canvas.h"
#include "assets/generator.h"

namespace fs = std::filesystem;

namespace {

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <manifest> <output folder> <font file>\n", argv[0]);
        return 2;
    }
    auto started = std::chrono::steady_clock::now();
    const std::string manifest = argv[1], dir = argv[2], fontFile = argv[3];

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
    assetgen::preparePictureWriter();

    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return cost(entries[a]) > cost(entries[b]); });

    std::atomic<size_t> next{0};
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    auto work = [&] {
        for (size_t k; (k = next.fetch_add(1)) < order.size();) {
            const assetgen::Entry& e = entries[order[k]];
            std::string err;
            bool ok = true;
            if (e.kind == "picture") {
                ok = assetgen::writePicture(e, entries, dir, err);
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
    unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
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

    // Pack files dropped from the manifest must not linger: the game would still find them.
    // Only the pack's own kinds of file are touched.
    std::set<std::string> keep;
    for (const assetgen::Entry& e : entries) keep.insert(e.name);
    const std::set<std::string> packTypes = {".png", ".jpg", ".plist", ".mp3", ".ttf"};
    int removed = 0;
    for (const auto& item : fs::directory_iterator(dir, ec)) {
        std::string ext = item.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (item.is_regular_file() && packTypes.count(ext) &&
            !keep.count(item.path().filename().string())) {
            fs::remove(item.path(), ec);
            ++removed;
        }
    }

    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("asset_gen: %zu files in %s (%.1f s, %u threads%s)\n", entries.size(), dir.c_str(),
                secs, cores, removed ? ", stale files removed" : "");
    return 0;
}
