// Photos are named "photo-YYYYMMDD-HHMMSS-NNNN-Activity.png" (UTC, then a counter that makes
// the name free), so the names sort by age and say all the album shows about a photo;
// nothing else is stored. A photo being written is ".photo-YYYYMMDD-HHMMSS-NNNN-PID.tmp".
// Each photo's thumbnail (half its size, for the grid) has the photo's name in the hidden
// folder ".thumbnails" beside them, written the same way; it goes when its photo goes.
//
// Sections: names · files · thumbnails · the album
#include "app/Album.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/log.h"
#include "engine/png.h"
#include "engine/texture.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] names

constexpr const char* kPrefix = "photo-";
constexpr const char* kTempPrefix = ".photo-";
constexpr unsigned kCounters = 10000;  // NNNN

bool digits(const std::string& s, size_t at, size_t n) {
    if (at + n > s.size()) return false;
    for (size_t i = at; i < at + n; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// "YYYYMMDD-HHMMSS-NNNN" at `at`.
bool stampAt(const std::string& s, size_t at) {
    return digits(s, at, 8) && s.size() > at + 8 && s[at + 8] == '-' && digits(s, at + 9, 6) &&
           s.size() > at + 15 && s[at + 15] == '-' && digits(s, at + 16, 4);
}

// The photo a file name stands for, or false when the name is not an album photo's.
bool parse(const std::string& name, Photo& out) {
    // photo- YYYYMMDD - HHMMSS - NNNN - Activity .png
    if (name.rfind(kPrefix, 0) != 0 || name.size() < 6 + 20 + 1 + 1 + 4) return false;
    if (!stampAt(name, 6) || name[26] != '-') return false;
    if (name.compare(name.size() - 4, 4, ".png") != 0) return false;
    std::string activity = name.substr(27, name.size() - 31);
    if (activity.empty() || !std::all_of(activity.begin(), activity.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '_';
        }))
        return false;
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

// Whether the name is one of the album's temporary files, and whose.
bool parseTemp(const std::string& name, long& pid) {
    // .photo- YYYYMMDD - HHMMSS - NNNN - PID .tmp
    constexpr size_t kPidAt = 7 + 20 + 1;
    if (name.rfind(kTempPrefix, 0) != 0 || name.size() < kPidAt + 1 + 4) return false;
    if (!stampAt(name, 7) || name[27] != '-') return false;
    if (name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
    size_t n = name.size() - 4 - kPidAt;
    if (n > 10 || !digits(name, kPidAt, n)) return false;
    pid = std::stol(name.substr(kPidAt, n));
    return true;
}

// [SECTION] files

// Another process that may still be writing its temporary file.
bool processAlive(long pid) {
    if (pid <= 0 || pid == long(getpid())) return false;
    if (kill(pid_t(pid), 0) == 0) return true;
    return errno == EPERM;
}

bool isRegularFile(const fs::path& p, struct stat& st) {
    return lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string sizeText(uintmax_t bytes) {
    char text[32];
    if (bytes >= (1u << 20))
        std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / double(1u << 20));
    else
        std::snprintf(text, sizeof text, "%ju bytes", bytes);
    return text;
}

// Why the file at `p` is not a PNG picture of `width` x `height` of at most `maxBytes`, or
// empty when it is one; `size` is its length. Only a regular file is opened, and only its
// first 24 bytes are read (the PNG signature and the header's size), unless `bytes` asks for
// the whole file, which is then read into it.
std::string notAPicture(const fs::path& p, uintmax_t maxBytes, int width, int height, size_t& size,
                        std::string* bytes = nullptr) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return std::strerror(errno);
    if (S_ISLNK(st.st_mode)) return "a link";
    if (S_ISDIR(st.st_mode)) return "a folder";
    // Not even opened unless it is a regular file: opening a device may do something.
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    // No following a link, and no waiting on a pipe, put there since the look above.
    int fd = open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    std::string why;
    unsigned char head[24] = {};
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "a folder" : "not a regular file";
    } else if (uintmax_t(st.st_size) > maxBytes) {
        why = sizeText(uintmax_t(st.st_size)) + ", too large for a photo";
    } else if (read(fd, head, sizeof head) != ssize_t(sizeof head) ||
               std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0 ||
               std::memcmp(head + 12, "IHDR", 4) != 0) {
        why = "not a PNG picture";
    } else {
        auto be32 = [&](int at) {
            return (uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) |
                   (uint32_t(head[at + 2]) << 8) | uint32_t(head[at + 3]);
        };
        uint32_t w = be32(16), h = be32(20);
        if (w != uint32_t(width) || h != uint32_t(height))
            why = std::to_string(w) + " x " + std::to_string(h) + " pixels, not a photo's size";
        size = size_t(st.st_size);
    }
    if (why.empty() && bytes) {
        bytes->assign(reinterpret_cast<const char*>(head), sizeof head);
        bytes->resize(size);
        size_t done = sizeof head;
        while (done < size) {
            ssize_t n = read(fd, bytes->data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
        if (done != size) why = "it could not be read whole";
    }
    close(fd);
    return why;
}

std::string notAPhoto(const fs::path& p, size_t& size) {
    return notAPicture(p, Album::kMaxPhotoBytes, Album::kPhotoWidth, Album::kPhotoHeight, size);
}

// Writes `bytes` to a new file at `p` that this call made (never through a link, never into
// a file that was there).
bool writeNew(const fs::path& p, const std::string& bytes, std::string& error) {
    int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? std::strerror(errno) : "nothing written";
            break;
        }
        done += size_t(n);
    }
    if (close(fd) != 0 && done == bytes.size()) error = std::strerror(errno);
    if (done == bytes.size() && error.empty()) return true;
    unlink(p.c_str());
    return false;
}

enum class Placed { Yes, Taken, Failed };

// Gives the finished file `temp` the name `target`, unless a file of that name is there.
Placed placeNew(const fs::path& temp, const fs::path& target, std::string& error) {
    // A hard link is made only where the name is free, so nothing there is ever replaced.
    if (link(temp.c_str(), target.c_str()) == 0) {
        unlink(temp.c_str());
        return Placed::Yes;
    }
    if (errno == EEXIST) return Placed::Taken;
    // A file system without hard links (a FAT card, the browser's): look, then rename.
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return Placed::Taken;
    if (rename(temp.c_str(), target.c_str()) == 0) return Placed::Yes;
    error = std::strerror(errno);
    return Placed::Failed;
}

// [SECTION] thumbnails

constexpr const char* kThumbnails = ".thumbnails";
constexpr uintmax_t kMaxThumbnailBytes = 2u << 20;

// Half the size in each direction: each pixel the mean of four (premultiplied, so edges of
// any opacity mean what they show).
std::vector<uint32_t> halved(const uint32_t* px, int w, int h) {
    const int tw = w / 2, th = h / 2;
    std::vector<uint32_t> out(size_t(tw) * size_t(th));
    for (int y = 0; y < th; ++y) {
        const uint32_t* a = px + size_t(2 * y) * size_t(w);
        const uint32_t* b = a + w;
        for (int x = 0; x < tw; ++x) {
            uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
            uint32_t v = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                uint32_t sum = 2;
                for (uint32_t q : p) sum += (q >> shift) & 0xff;
                v |= (sum / 4) << shift;
            }
            out[size_t(y) * size_t(tw) + size_t(x)] = v;
        }
    }
    return out;
}

// Writes the thumbnail of photo `file` atomically (a temporary file of this process's, then
// renamed over whatever stale one of ours was there). Quietly does nothing when it cannot:
// the grid makes a missing one again.
void keepThumbnail(const fs::path& folder, const std::string& file,
                   const std::vector<uint32_t>& thumb) {
    fs::path thumbs = folder / kThumbnails;
    std::error_code ec;
    fs::create_directory(thumbs, ec);
    std::string bytes =
        engine::EncodePng(thumb.data(), Album::kThumbWidth, Album::kThumbHeight, true);
    // The photo's own stamp: two makers of one thumbnail (two visits) never share a file.
    fs::path temp = thumbs / (std::string(kTempPrefix) + file.substr(6, 20) + "-" +
                              std::to_string(getpid()) + ".tmp");
    std::string error;
    if (bytes.empty() || !writeNew(temp, bytes, error)) return;
    struct stat st;
    fs::path target = thumbs / file;
    if ((lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) ||
        rename(temp.c_str(), target.c_str()) != 0)
        unlink(temp.c_str());
}

// Reads and decodes a PNG of exactly `w` x `h`; false (nothing said) when it is not one.
bool loadPicture(const fs::path& p, uintmax_t maxBytes, int w, int h, std::vector<uint32_t>& px,
                 bool& opaque) {
    size_t size = 0;
    std::string bytes;
    int dw = 0, dh = 0;
    return notAPicture(p, maxBytes, w, h, size, &bytes).empty() &&
           engine::TextureCache::decodePixels(bytes, dw, dh, px, opaque) && dw == w && dh == h;
}

// What the album shows of a photo it cannot decode (a file cut short): its frame's white.
bool blank(const std::string& file, int w, int h, std::vector<uint32_t>& px, bool& opaque) {
    engine::EventLog::warn("album: " + file + " cannot be read; shown blank");
    px.assign(size_t(w) * size_t(h), 0xfff4f0f8u);
    opaque = true;
    return true;
}

// Deletes what is at `p` when it is a regular file; links and the rest stay.
void unlinkFile(const fs::path& p) {
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(p.c_str());
}

// Clears the temporary files a crash left in `folder` (see setFolder).
void clearTemporaryFiles(const fs::path& folder) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec)) {
        long pid = 0;
        struct stat st;
        if (parseTemp(item.path().filename().string(), pid) && isRegularFile(item.path(), st) &&
            !processAlive(pid))
            unlink(item.path().c_str());
    }
}

}  // namespace

// [SECTION] the album

Album& Album::shared() {
    static Album album;
    return album;
}

std::string Album::folderBeside(const std::string& storePath) {
    fs::path parent = fs::path(storePath).parent_path();
    return (parent.empty() ? fs::path("photos") : parent / "photos").string();
}

void Album::setFolder(const std::string& folder) {
    folder_ = folder;
    warned_.clear();
    if (folder_.empty()) return;
    std::error_code ec;
    fs::create_directories(folder_, ec);
    // A photo or a thumbnail whose writing a crash cut short is only ever a temporary file
    // of ours: it goes, unless the game that writes it is still running.
    clearTemporaryFiles(folder_);
    clearTemporaryFiles(fs::path(folder_) / kThumbnails);
}

std::vector<Photo> Album::named() const {
    std::vector<Photo> out;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder_, ec)) {
        Photo p;
        if (parse(item.path().filename().string(), p)) out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(),
              [](const Photo& a, const Photo& b) { return a.file > b.file; });
    return out;
}

std::vector<Photo> Album::scan(size_t most, std::vector<std::string>& passedBy) const {
    std::vector<Photo> kept;
    for (Photo& p : named()) {
        if (most && kept.size() == most) break;
        std::string why = notAPhoto(fs::path(folder_) / p.file, p.size);
        if (why.empty())
            kept.push_back(std::move(p));
        else
            passedBy.push_back(p.file + " (" + why + ")");
    }
    return kept;
}

void Album::warnPassedBy(const std::vector<std::string>& passedBy) const {
    std::string named;
    size_t count = 0;
    for (const std::string& entry : passedBy) {
        if (!warned_.insert(entry).second) continue;
        named += (count++ ? ", " : "") + entry;
    }
    if (count)
        engine::EventLog::warn("album: passed by " + std::to_string(count) +
                               (count == 1 ? " file" : " files") + " in " + folder_ +
                               " named like a photo but not one: " + named);
}

std::vector<Photo> Album::photos() const {
    if (folder_.empty()) return {};
    std::vector<std::string> passedBy;
    std::vector<Photo> out = scan(kKeep, passedBy);
    warnPassedBy(passedBy);
    std::reverse(out.begin(), out.end());
    return out;
}

std::string Album::path(const std::string& file) const {
    Photo p;
    if (folder_.empty() || !parse(file, p)) return {};
    return (fs::path(folder_) / file).string();
}

std::string Album::add(const uint32_t* pixels, int width, int height, const std::string& activity) {
    if (folder_.empty()) {
        engine::EventLog::warn("album: no folder to keep photos in; the photo is not kept");
        return {};
    }
    if (!pixels || width != kPhotoWidth || height != kPhotoHeight) {
        engine::EventLog::warn("album: a photo of " + std::to_string(width) + " x " +
                               std::to_string(height) + " pixels is not of the album's size");
        return {};
    }
    std::string safe;
    for (char c : activity)
        safe += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    if (safe.empty()) safe = "Photo";
    std::time_t now = clock_ ? clock_() : std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    auto stamp = [&](unsigned counter) {
        char text[64];
        std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d-%04u", t.tm_year + 1900,
                      t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, counter % kCounters);
        return std::string(text);
    };
    const unsigned first = taken_++;
    std::string bytes = engine::EncodePng(pixels, width, height, true);
    // The process's own temporary name: a second game on the same album never shares it.
    fs::path temp = fs::path(folder_) / (std::string(kTempPrefix) + stamp(first) + "-" +
                                         std::to_string(getpid()) + ".tmp");
    std::string error = bytes.empty() ? "it could not be encoded" : "";
    if (!error.empty() || !writeNew(temp, bytes, error)) {
        engine::EventLog::warn("album: cannot write a photo into " + folder_ + " (" + error +
                               "); the photo is not kept");
        return {};
    }
    // A name another photo has (a second run of a script, a clock set back, a folder put
    // back from a copy) goes on to the next counter: a photo never replaces another.
    std::string name;
    for (unsigned k = 0; k < kCounters && name.empty(); ++k) {
        std::string candidate = kPrefix + stamp(first + k) + "-" + safe + ".png";
        Placed placed = placeNew(temp, fs::path(folder_) / candidate, error);
        if (placed == Placed::Yes) name = candidate;
        if (placed == Placed::Failed) break;
    }
    if (name.empty()) {
        unlink(temp.c_str());
        engine::EventLog::warn("album: cannot keep a photo in " + folder_ + " (" +
                               (error.empty() ? "no free name in its second" : error) +
                               "); the photo is not kept");
        return {};
    }
    keepThumbnail(folder_, name, halved(pixels, width, height));
    prune();
    return name;
}

void Album::prune() const {
    // Names alone tell whether there can be more than kKeep photos; only then is each looked
    // at (a photo is deleted only once it is known to be one), so keeping one costs no reads.
    std::vector<Photo> all = named();
    if (all.size() > kKeep) {
        std::vector<std::string> passedBy;
        all = scan(0, passedBy);
        warnPassedBy(passedBy);
        for (size_t i = kKeep; i < all.size(); ++i) {
            unlink((fs::path(folder_) / all[i].file).c_str());
            all[i].file.clear();
        }
    }
    // Thumbnails go with their photos, and so does one whose photo went some other way.
    std::set<std::string> kept;
    for (const Photo& p : all)
        if (!p.file.empty()) kept.insert(p.file);
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(fs::path(folder_) / kThumbnails, ec)) {
        Photo p;
        std::string name = item.path().filename().string();
        if (parse(name, p) && !kept.count(name)) unlinkFile(item.path());
    }
}

bool Album::remove(const std::string& file) {
    std::string full = path(file);
    size_t size = 0;
    if (full.empty() || !notAPhoto(full, size).empty() || unlink(full.c_str()) != 0) return false;
    unlinkFile(thumbnailPath(file));
    return true;
}

std::string Album::thumbnailPath(const std::string& file) const {
    Photo p;
    if (folder_.empty() || !parse(file, p)) return {};
    return (fs::path(folder_) / kThumbnails / file).string();
}

std::shared_ptr<engine::Texture> Album::thumbnail(const Photo& photo) const {
    if (path(photo.file).empty()) return nullptr;
    fs::path folder = folder_;
    std::string file = photo.file;
    return engine::TextureCache::instance().fromLoader(
        "album:" + file, kThumbWidth, kThumbHeight,
        [folder, file](std::vector<uint32_t>& px, bool& opaque) {
            if (loadPicture(folder / kThumbnails / file, kMaxThumbnailBytes, kThumbWidth,
                            kThumbHeight, px, opaque))
                return true;
            // None kept (a photo from before thumbnails, or one that went): made from the
            // photo now, here on the worker, and kept for the next visit.
            std::vector<uint32_t> full;
            if (!loadPicture(folder / file, kMaxPhotoBytes, kPhotoWidth, kPhotoHeight, full,
                             opaque))
                return blank(file, kThumbWidth, kThumbHeight, px, opaque);
            px = halved(full.data(), kPhotoWidth, kPhotoHeight);
            keepThumbnail(folder, file, px);
            return true;
        });
}

std::shared_ptr<engine::Texture> Album::picture(const Photo& photo) const {
    if (path(photo.file).empty()) return nullptr;
    fs::path folder = folder_;
    std::string file = photo.file;
    return engine::TextureCache::instance().fromLoader(
        "album:" + file, kPhotoWidth, kPhotoHeight,
        [folder, file](std::vector<uint32_t>& px, bool& opaque) {
            if (loadPicture(folder / file, kMaxPhotoBytes, kPhotoWidth, kPhotoHeight, px, opaque))
                return true;
            return blank(file, kPhotoWidth, kPhotoHeight, px, opaque);
        });
}
