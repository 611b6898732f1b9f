// Photos are named "photo-YYYYMMDD-HHMMSS-NNNN-Activity.png" (UTC, then a counter), so the
// names sort by age and say all the album shows about a photo; nothing else is stored.
#include "app/Album.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include "engine/log.h"
#include "engine/png.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "photo-";
// The leading dot makes parse reject these names, so an unfinished photo is never listed.
constexpr const char* kTempPrefix = ".photo-";

bool digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// The photo a file name stands for, or false when the name is not an album photo's.
bool parse(const std::string& name, Photo& out) {
    // photo- YYYYMMDD - HHMMSS - NNNN - Activity .png
    if (name.rfind(kPrefix, 0) != 0 || name.size() < 6 + 8 + 1 + 6 + 1 + 4 + 1 + 1 + 4)
        return false;
    // With Girl_MakeUp as the activity a name has 42 characters: date at 6, time at 15, counter at
    // 22, activity at 27, whose length is 42 - 31 = 11.
    if (!digits(name, 6, 8) || name[14] != '-' || !digits(name, 15, 6) || name[21] != '-' ||
        !digits(name, 22, 4) || name[26] != '-')
        return false;
    if (name.compare(name.size() - 4, 4, ".png") != 0) return false;
    std::string activity = name.substr(27, name.size() - 31);
    // With slashes and dots refused here, an accepted name cannot point outside the folder; path
    // and remove depend on that.
    if (activity.empty() || !std::all_of(activity.begin(), activity.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_';
        }))
        return false;
    // timegm reads the fields as UTC, matching gmtime_r in add. A tm counts years from 1900 and
    // months from 0, hence the subtractions.
    std::tm t{};
    t.tm_year = std::stoi(name.substr(6, 4)) - 1900;
    t.tm_mon = std::stoi(name.substr(10, 2)) - 1;
    t.tm_mday = std::stoi(name.substr(12, 2));
    t.tm_hour = std::stoi(name.substr(15, 2));
    t.tm_min = std::stoi(name.substr(17, 2));
    t.tm_sec = std::stoi(name.substr(19, 2));
    out.file = name;
    out.time = timegm(&t);
    out.activity = activity;
    return true;
}

}  // namespace

Album& Album::shared() {
    static Album album;
    return album;
}

std::string Album::folderBeside(const std::string& storePath) {
    fs::path parent = fs::path(storePath).parent_path();
    return (parent.empty() ? fs::path("photos") : parent / "photos").string();
}

// An empty folder switches the album off: add and path return empty and photos lists nothing.
// Errors go to ec instead of being thrown, and a folder that cannot be opened just gives an empty
// loop.
void Album::setFolder(const std::string& folder) {
    folder_ = folder;
    if (folder_.empty()) return;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // A photo whose writing a crash cut short is only ever a temporary file: it goes.
    for (const auto& item : fs::directory_iterator(folder_, ec)) {
        std::string name = item.path().filename().string();
        if (name.rfind(kTempPrefix, 0) == 0) fs::remove(item.path(), ec);
    }
}

std::vector<Photo> Album::photos() const {
    std::vector<Photo> out;
    if (folder_.empty()) return out;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder_, ec)) {
        Photo p;
        if (!item.is_regular_file(ec) || !parse(item.path().filename().string(), p)) continue;
        p.size = static_cast<size_t>(item.file_size(ec));
        out.push_back(p);
    }
    // The date, time and counter are zero-padded, so text order is time order; within one second
    // the counter decides.
    std::sort(out.begin(), out.end(),
              [](const Photo& a, const Photo& b) { return a.file < b.file; });
    return out;
}

std::string Album::path(const std::string& file) const {
    Photo p;
    if (folder_.empty() || !parse(file, p)) return {};
    return (fs::path(folder_) / file).string();
}

std::string Album::add(const uint32_t* pixels, int width, int height, const std::string& activity) {
    if (folder_.empty()) return {};
    // Characters that parse would refuse become underscores, and an empty name becomes Photo, so
    // that what add writes is later listed: Nail Spa! turns into Nail_Spa_.
    std::string safe;
    for (char c : activity)
        safe += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    if (safe.empty()) safe = "Photo";
    std::time_t now = clock_ ? clock_() : std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char stamp[64];
    // The remainder keeps the counter at four digits: after 9999 comes 0000. A fifth digit would
    // move the dash that parse expects at 26.
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d-%04u", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, taken_++ % 10000);
    std::string name = std::string(kPrefix) + stamp + "-" + safe + ".png";
    std::string bytes = engine::EncodePng(pixels, width, height, true);
    fs::path target = fs::path(folder_) / name;
    // The process's own temporary name: a second game on the same album never shares it.
    fs::path temp = fs::path(folder_) /
                    (std::string(kTempPrefix) + stamp + "-" + std::to_string(getpid()) + ".tmp");
    {
        // The inner block closes the stream before the rename below. Flushing first makes a late
        // write error show in the stream's state when it is tested.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (bytes.empty() || !out) {
            out.close();
            std::error_code ec;
            fs::remove(temp, ec);
            engine::EventLog::warn("album: cannot write a photo into " + folder_);
            return {};
        }
    }
    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        engine::EventLog::warn("album: cannot keep a photo in " + folder_ + ": " + ec.message());
        return {};
    }
    // With 62 photos the indexes 0 and 1 satisfy i + 60 < 62, so the two oldest go; with 60 none
    // do. Adding to i avoids all.size() - kKeep, which would wrap around below 60.
    std::vector<Photo> all = photos();
    for (size_t i = 0; i + kKeep < all.size(); ++i) fs::remove(fs::path(folder_) / all[i].file, ec);
    return name;
}

// Gives false for a name that path refuses, for a file already gone and for a failed deletion.
bool Album::remove(const std::string& file) {
    std::string full = path(file);
    std::error_code ec;
    return !full.empty() && fs::remove(full, ec);
}
