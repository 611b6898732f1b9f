// The store's recovery: what is done with a file that cannot be used as it is. It is read
// from private copies, or in place without a byte written; its readable keys are saved out
// of it; it is moved aside with its companions, never deleted. A -wal or -shm that is no
// file, or a journal that is not the file's, is set aside before the file is opened.
//
// Sections: files beside the store · reading without writing · journals beside the file · a file
// that cannot be used in place · texts of the warnings
#include "engine/store_recovery.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine::store_detail {
namespace fs = std::filesystem;

// [SECTION] files beside the store

namespace {

std::string folderOf(const std::string& path) {
    std::string folder = fs::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// Whether the store's file and its folder (where SQLite makes the journal) may be written.
// Asked with the effective rights, the ones every write will be made with.
bool mayAccess(const std::string& path, int mode) {
    return faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0;
}

// Whether the store's file and its folder (where SQLite makes the journal) may be written.
bool placeWritable(const std::string& path) {
    return mayAccess(path, W_OK) && mayAccess(folderOf(path), W_OK);
}

// PATH.<tag>-N for an N whose set of names is all free, in a bounded number of looks: names
// are taken in turn, so N doubles past the ones taken, then halves back to the first free one
// after a taken one (the first free one of all when none is missing in between). A path
// started fresh thousands of times finds its name in a few dozen looks, not thousands.
bool freeName(const std::string& path, const char* tag, std::string& dest) {
    constexpr long kLimit = 1L << 30;
    auto name = [&](long n) { return path + "." + tag + "-" + std::to_string(n); };
    long taken = 0, free = 1;
    while (anyFileExists(name(free))) {
        if (free >= kLimit) return false;
        taken = free;
        free *= 2;
    }
    // Invariant: `taken` is 0 or a taken number, `free` a free one, taken < free.
    while (free - taken > 1) {
        long mid = taken + (free - taken) / 2;
        (anyFileExists(name(mid)) ? taken : free) = mid;
    }
    dest = name(free);
    return true;
}

// Renames `moves` in order; if one fails the ones done are undone, so a journal is never left
// beside a file it does not belong to.
bool renameAll(const std::vector<std::pair<std::string, std::string>>& moves, std::string& error) {
    for (size_t i = 0; i < moves.size(); ++i) {
        std::error_code ec;
        fs::rename(moves[i].first, moves[i].second, ec);
        if (ec) {
            error = "moving " + moves[i].first + ": " + ec.message();
            while (i-- > 0) fs::rename(moves[i].second, moves[i].first, ec);
            return false;
        }
    }
    return true;
}

// Copies the file and the companions in `suffixes` to `dest`, each under its own suffix.
bool copySet(const std::string& path, const std::string& dest,
             const std::vector<const char*>& suffixes, std::string& error) {
    for (const char* suffix : suffixes) {
        std::string from = path + suffix;
        // A companion that is no regular file holds no journal: passed by.
        if (*suffix && (!exists(from) || !notAFile(from, false).empty())) continue;
        std::error_code ec;
        fs::copy_file(from, dest + suffix, ec);
        if (ec) {
            error = "copying " + from + ": " + ec.message();
            return false;
        }
    }
    return true;
}

uintmax_t sizeOf(const std::string& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    return ec ? 0 : size;
}

// A journal SQLite would replay: one whose first bytes are the WAL's magic number.
bool walLooksValid(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char magic[4] = {};
    in.read(reinterpret_cast<char*>(magic), 4);
    return in && magic[0] == 0x37 && magic[1] == 0x7f && magic[2] == 0x06 &&
           (magic[3] == 0x82 || magic[3] == 0x83);
}

// A private folder for copies that are read instead of the player's files; removed with its
// scope (it holds only our own copies).
class ScratchFolder {
public:
    ScratchFolder() {
        std::error_code ec;
        std::string pattern = (fs::temp_directory_path(ec) / "duskfell-store-XXXXXX").string();
        if (!ec && mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    bool ok() const { return !path_.empty(); }
    std::string file() const { return path_ + "/store.sqlite"; }

private:
    std::string path_;
};

}  // namespace

bool exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// What stands at `p` when it is neither a regular file nor nothing at all ("a device", "a
// pipe", "a folder"...); empty otherwise. The store's own file may be a link to a file (a
// player may keep it elsewhere); the companions beside it are SQLite's names, and a link
// there is not a journal.
std::string notAFile(const std::string& p, bool followLinks) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode)) {
        if (!followLinks) return "a link";
        if (stat(p.c_str(), &st) != 0) return "a link to nothing";
    }
    if (S_ISREG(st.st_mode)) return "";
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "not a file";
}

// The first companion that is there but is no regular file, as "PATH-wal is a pipe".
std::string oddCompanion(const std::string& path) {
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (std::string what = notAFile(path + suffix, false); !what.empty())
            return path + suffix + " is " + what;
    }
    return "";
}

bool anyFileExists(const std::string& path) {
    if (exists(path)) return true;
    for (const char* suffix : kCompanions) {
        if (exists(path + suffix)) return true;
    }
    return false;
}

// Renames the file and its companions to PATH.<tag>-N, keeping the companions' suffixes so
// the moved set still opens as one database. The companions go first and the main file last.
bool moveAside(const std::string& path, const char* tag, std::string& dest, std::string& error) {
    if (!freeName(path, tag, dest)) {
        error = "no free name beside it";
        return false;
    }
    std::vector<std::pair<std::string, std::string>> moves;
    for (const char* suffix : kCompanions) {
        if (exists(path + suffix)) moves.emplace_back(path + suffix, dest + suffix);
    }
    if (exists(path)) moves.emplace_back(path, dest);
    return renameAll(moves, error);
}

// Copies the file and its companions to PATH.<tag>-N, leaving them where they are.
bool copyAside(const std::string& path, const char* tag, std::string& dest, std::string& error) {
    if (!freeName(path, tag, dest)) {
        error = "no free name beside it";
        return false;
    }
    return copySet(path, dest, {"", "-wal", "-shm", "-journal"}, error);
}

// [SECTION] reading without writing

namespace {

// Opens `path` for reading and writing without making it.
int openExisting(const std::string& path, sqlite3** db) {
    int rc =
        sqlite3_open_v2(path.c_str(), db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (*db) sqlite3_extended_result_codes(*db, 1);
    return rc;
}

// SQLite refuses a file shorter than its header says. Filled up to that length with zeros,
// the pages still there read again and only the lost ones read as damaged.
void padToHeaderLength(const std::string& file) {
    constexpr uintmax_t kLargest = 64u << 20;  // far beyond any store; a broken header lies
    unsigned char header[32] = {};
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(header), sizeof(header));
    if (!in || std::memcmp(header, "SQLite format 3", 16) != 0) return;
    uintmax_t pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    uintmax_t pages =
        (uintmax_t{header[28]} << 24) | (header[29] << 16) | (header[30] << 8) | header[31];
    uintmax_t length = pageSize * pages;
    if (length > sizeOf(file) && length <= kLargest) {
        std::error_code ec;
        fs::resize_file(file, length, ec);
    }
}

// Opens an existing file and reads it as a store; with `salvage`, whatever rows can be read
// are kept even when the checks fail.
OpenResult readFile(const std::string& file, Loaded& out, std::string& reason, bool salvage) {
    sqlite3* db = nullptr;
    int rc = openExisting(file, &db);
    OpenResult result;
    if (rc != SQLITE_OK) {
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        result = classify(rc, true);
    } else {
        result = readStore(db, true, out, reason, salvage);
    }
    sqlite3_close_v2(db);
    return result;
}

// Reads the file alone, in place, as SQLite reads a file on a read-only medium: no lock, no
// journal, no index beside it, not a byte written anywhere, so it works on a full disk. What
// a journal beside it holds is not seen.
OpenResult readImmutable(const std::string& path, Loaded& out, std::string& reason) {
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/._-~", c)) {
            uri += char(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            uri += hex;
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    OpenResult result;
    if (rc != SQLITE_OK) {
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        result = classify(rc, true);
    } else {
        result = readStore(db, true, out, reason);
    }
    sqlite3_close_v2(db);
    return result;
}

// Reads the store from a private copy of its file (and of its journal when `withJournal`),
// so a file that may not be written, or is about to be set aside, is read without touching
// it. Unusable: the file itself cannot be read. CannotOpen: no copy could be made.
OpenResult readCopy(const std::string& path, bool withJournal, Loaded& out, std::string& reason,
                    bool salvage = false) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || !mayAccess(path, R_OK)) {
        reason = fs::is_directory(path, ec) ? "it is a folder" : "it cannot be read";
        return OpenResult::Unusable;
    }
    ScratchFolder scratch;
    std::string error;
    std::vector<const char*> suffixes{""};
    if (withJournal) suffixes.push_back("-wal");
    if (!scratch.ok() || !copySet(path, scratch.file(), suffixes, error)) {
        reason = "no private copy of it can be made" + (error.empty() ? "" : " (" + error + ")");
        return OpenResult::CannotOpen;
    }
    OpenResult result = readFile(scratch.file(), out, reason, false);
    if (result != OpenResult::Ok && salvage) {
        out = Loaded{};
        padToHeaderLength(scratch.file());
        std::string ignored;
        readFile(scratch.file(), out, ignored, true);
    }
    return result;
}

}  // namespace

// [SECTION] journals beside the file

// A -wal, -shm or -journal that is no regular file (a folder, a pipe, a link) holds no
// journal, and SQLite cannot work beside it: it is moved aside to the companion names of
// PATH.corrupt-N, so SQLite makes its own and the file reads as it is. Returns the warning.
std::string setAsideOddCompanions(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> moves;
    std::string what;
    for (const char* suffix : kCompanions) {
        std::string kind = notAFile(path + suffix, false);
        if (kind.empty()) continue;
        moves.emplace_back(path + suffix, suffix);
        what += (what.empty() ? "" : ", ") + path + suffix + " is " + kind;
    }
    if (moves.empty()) return "";
    std::string dest, error;
    if (!freeName(path, "corrupt", dest)) {
        error = "no free name beside it";
    } else {
        for (auto& [from, to] : moves) to = dest + to;
        renameAll(moves, error);
    }
    if (!error.empty())
        return "store: " + what + ", not a journal, and cannot be moved aside (" + error +
               "); reading the file without it";
    std::string to;
    for (size_t i = 0; i < moves.size(); ++i)
        to += (i == 0 ? "" : i + 1 == moves.size() ? " and " : ", ") + moves[i].second;
    return "store: " + what + ", not a journal; moved " + (moves.size() == 1 ? "it" : "them") +
           " aside to " + to;
}

// A journal left by a kill is replayed on opening. One that is not this file's (another
// store's, or garbage) would replace the file's keys with a stranger's, or break it: when
// the file read alone holds keys the file read with its journal lacks, the journal is
// moved aside beside a copy of the file, and the file is read alone. Returns the warning,
// or nothing when the journal belongs.
std::string setAsideStrayJournal(const std::string& path) {
    std::string wal = path + "-wal";
    std::error_code ec;
    if (sizeOf(wal) == 0 || !fs::is_regular_file(path, ec)) return "";
    Loaded alone;
    std::string reason;
    if (readCopy(path, false, alone, reason) != OpenResult::Ok || alone.good.empty()) return "";
    std::string why;
    if (!walLooksValid(wal)) {
        why = "it is not a journal";
    } else {
        Loaded both;
        OpenResult read = readCopy(path, true, both, reason);
        if (read == OpenResult::CannotOpen) return "";  // no copy to judge by
        if (read != OpenResult::Ok) {
            why = "with it the file does not read: " + reason;
        } else {
            size_t lost = 0;
            for (const auto& entry : alone.good) lost += both.good.count(entry.first) == 0;
            // Bad rows count as present: a key the journal changed into a bad row is ours.
            if (lost > both.badRows.size()) why = "it drops " + keysText(lost) + " of the file's";
        }
    }
    if (why.empty()) return "";
    std::string dest, error;
    std::vector<std::pair<std::string, std::string>> moves{{wal, ""}, {path + "-shm", ""}};
    if (!freeName(path, "corrupt", dest) || !copySet(path, dest, {""}, error)) {
        return "store: " + wal + " does not belong to " + path + " (" + why +
               ") and cannot be set aside (" + (error.empty() ? "no free name" : error) +
               "); reading the file with it";
    }
    moves[0].second = dest + "-wal";
    moves[1].second = dest + "-shm";
    if (!exists(moves[1].first)) moves.pop_back();
    if (!renameAll(moves, error)) {
        return "store: " + wal + " does not belong to " + path + " (" + why +
               ") and cannot be moved aside (" + error + "); a copy of the file is at " + dest +
               "; reading the file with it";
    }
    return "store: " + wal + " does not belong to " + path + " (" + why + "); moved it to " + dest +
           "-wal beside a copy of the file at " + dest + ", and kept the file's " +
           keysText(alone.good.size());
}
// [SECTION] a file that cannot be used in place

namespace {

// Whether a private copy of the file (with its -wal) fails to open as a store for a fault
// of its own; `reason` then says why. A copy that cannot be made proves nothing: false.
bool refusedElsewhere(const std::string& path, const OpenInPlace& openInPlace,
                      std::string& reason) {
    ScratchFolder scratch;
    std::string error;
    if (!scratch.ok() || !copySet(path, scratch.file(), {"", "-wal"}, error)) return false;
    Loaded loaded;
    std::string why;
    OpenResult result = openInPlace(scratch.file(), loaded, why);
    if (result == OpenResult::Ok || result == OpenResult::Busy) return false;
    reason = why;
    return true;
}

}  // namespace

Recovery recoverUnusable(const std::string& path, const std::string& inPlaceReason,
                         const OpenInPlace& openInPlace) {
    Recovery out;
    std::string reason = inPlaceReason;
    // A file that reads whole is never set aside, since what failed is its place (the rights,
    // the disk, a thing beside it): it is played from memory until the place works again. One
    // whose copy cannot be made or read for a fault of the disk cannot be judged: it stays as
    // it is, read at the next start, its keys meanwhile read in place without writing. Only
    // one that does not read is set aside.
    Loaded copy;
    std::string copyReason;
    OpenResult read = readCopy(path, true, copy, copyReason, true);
    // A file that reads whole but is refused even in a private folder, where nothing of the
    // place can be at fault, refuses by itself (a header that forbids writing): it is set
    // aside like one that does not read, or every start would play it from memory again.
    if (read == OpenResult::Ok && placeWritable(path) &&
        refusedElsewhere(path, openInPlace, reason)) {
        read = OpenResult::Unusable;
        copyReason = reason;
    }
    std::string bad = copy.badRows.empty() ? "" : "; " + badRowsText(copy);
    if (read == OpenResult::Ok) {
        out.then = Recovery::Then::PlayFromMemory;
        out.warning =
            "store: " + path +
            (placeWritable(path) ? " cannot be used in place (" : " cannot be written (") + reason +
            "); playing on with its " + keysText(copy.good.size()) +
            " in memory and trying again at every flush" + bad;
        out.keys = std::move(copy.good);
        return out;
    }
    if (read != OpenResult::Unusable) {
        Loaded alone;
        std::string aloneReason;
        readImmutable(path, alone, aloneReason);
        out.then = Recovery::Then::PlayFromMemory;
        out.warning = "store: " + path + " cannot be read now (" + reason + "; " + copyReason +
                      "); left as it is for the next start, playing on with its " +
                      keysText(alone.good.size()) +
                      " that could be read in memory and trying again at every flush";
        out.keys = std::move(alone.good);
        return out;
    }
    reason = copyReason;
    size_t kept = copy.good.size();
    std::string saved =
        kept ? "kept its " + keysText(kept) + " that could be read" : "started from defaults";
    std::string dest, error;
    if (!moveAside(path, "corrupt", dest, error)) {
        out.then = Recovery::Then::MemoryOnly;
        out.warning = "store: " + path + " is unreadable (" + reason +
                      ") and cannot be moved aside (" + error + "); " +
                      (kept ? saved + " in memory" : "keeping keys in memory only") + bad;
        out.keys = std::move(copy.good);
        return out;
    }
    out.then = Recovery::Then::OpenAnew;
    out.warning = "store: " + path + " is unreadable (" + reason + "); moved it aside to " + dest +
                  " and " + saved + bad;
    out.keys = std::move(copy.good);
    return out;
}

// [SECTION] texts of the warnings

namespace {

// A warning names at most this many bad rows; the copy aside holds them all.
constexpr size_t kBadRowsNamed = 3;

}  // namespace

std::string badRowsText(const Loaded& loaded) {
    std::string text = "dropped " + std::to_string(loaded.badRows.size()) + " bad row" +
                       (loaded.badRows.size() == 1 ? "" : "s") + " (";
    for (size_t i = 0; i < loaded.badRows.size() && i < kBadRowsNamed; ++i)
        text += (i ? ", " : "") + loaded.badRows[i];
    if (loaded.badRows.size() > kBadRowsNamed)
        text += " and " + std::to_string(loaded.badRows.size() - kBadRowsNamed) + " more";
    text += ")";
    if (!loaded.badRowsCopy.empty()) text += "; a copy of the file is at " + loaded.badRowsCopy;
    if (!loaded.badRowsCopyError.empty())
        text += "; no copy of the file could be kept (" + loaded.badRowsCopyError + ")";
    return text;
}

std::string keysText(size_t n) {
    return std::to_string(n) + (n == 1 ? " key" : " keys");
}

}  // namespace engine::store_detail
