/*
 * Finds the game's files by name, first in the search folders in their order, then in an optional
 * asset source. resolve looks in the folders alone, locateFirstOf in both, and readAll starts from
 * resolve and turns to the source when no folder has the file. Accepted names are noted as they
 * are looked for, which is what asked() returns. The folders, source and stream are process-wide
 * function statics, built on first use.
 */
#include "engine/files.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_set>

namespace engine {
namespace {

std::vector<std::string>& paths() {
    static std::vector<std::string> p;
    return p;
}

std::shared_ptr<AssetSource>& source() {
    static std::shared_ptr<AssetSource> s;
    return s;
}

std::shared_ptr<PackStream>& stream() {
    static std::shared_ptr<PackStream> s;
    return s;
}

// The names asked for, kept from the first call on: about as many as the pack has files.
struct Asked {
    std::mutex mutex;
    std::unordered_set<std::string> seen;
    std::vector<std::string> order;

    // The set turns repeats away and the vector keeps the order of first asks, so both must change
    // under the same lock.
    void note(const std::string& name) {
        std::lock_guard lock(mutex);
        if (seen.insert(name).second) order.push_back(name);
    }
};

Asked& askedNames() {
    static Asked a;
    return a;
}

// Compares whole path components, so "a/../b" is refused while "a..b" passes.
bool isSafeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    std::filesystem::path p(name);
    for (const auto& part : p) {
        if (part == "..") return false;
    }
    return true;
}

}  // namespace

namespace {
std::atomic<uint64_t> gGeneration{1};
}  // namespace

void Files::setSearchPaths(std::vector<std::string> folders) {
    paths() = std::move(folders);
    // Rises on every call, even when the same folders are set again.
    ++gGeneration;
}

uint64_t Files::generation() {
    return gGeneration.load();
}
const std::vector<std::string>& Files::searchPaths() {
    return paths();
}

void Files::setSource(std::shared_ptr<AssetSource> s) {
    source() = std::move(s);
    ++gGeneration;
}

std::string Files::resolve(const std::string& name) {
    if (!isSafeName(name)) return {};
    askedNames().note(name);
    // With an error code, a folder that is missing or cannot be examined counts as not holding the
    // file instead of throwing.
    std::error_code ec;
    for (const auto& folder : paths()) {
        std::filesystem::path full = std::filesystem::path(folder) / name;
        if (std::filesystem::is_regular_file(full, ec)) return full.string();
    }
    return {};
}

std::string Files::locate(const std::string& name) {
    size_t which = 0;
    return locateFirstOf({name}, &which);
}

// Folder order outranks name order: if the first folder holds only names[1] and the second holds
// names[0], the first folder's file wins and which becomes 1. When nothing is found, which keeps
// its old value.
std::string Files::locateFirstOf(const std::vector<std::string>& names, size_t* which) {
    for (const std::string& name : names)
        if (isSafeName(name)) askedNames().note(name);
    std::error_code ec;
    for (const auto& folder : paths()) {
        for (size_t i = 0; i < names.size(); ++i) {
            if (!isSafeName(names[i])) continue;
            std::filesystem::path full = std::filesystem::path(folder) / names[i];
            if (!std::filesystem::is_regular_file(full, ec)) continue;
            if (which) *which = i;
            return full.string();
        }
    }
    // A path always has a folder before the name, so this cannot be mistaken for one.
    for (size_t i = 0; i < names.size(); ++i) {
        if (!isSafeName(names[i]) || !source() || !source()->contains(names[i])) continue;
        if (which) *which = i;
        return kSourceMark + names[i];
    }
    return {};
}

bool Files::readAll(const std::string& name, std::string& out) {
    std::string full = resolve(name);
    // An empty path can also mean a refused name, so the name is checked again before the source
    // is asked.
    if (full.empty()) return isSafeName(name) && source() && source()->read(name, out);
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

std::vector<std::string> Files::asked() {
    Asked& a = askedNames();
    std::lock_guard lock(a.mutex);
    return a.order;
}

void Files::setStream(std::shared_ptr<PackStream> s) {
    stream() = std::move(s);
}

// Without a stream a part counts as fully arrived, so callers need no separate case for a pack
// that is all there.
double Files::arrived(const std::string& part) {
    return stream() ? stream()->arrived(part) : 1;
}

void Files::hurry(const std::string& part) {
    if (stream()) stream()->hurry(part);
}

std::string Files::arrivingAt(const std::string& name) {
    return stream() && isSafeName(name) ? stream()->arrivingAt(name) : std::string();
}

}  // namespace engine
