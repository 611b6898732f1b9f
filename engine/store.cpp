// The key-value store over SQLite: one table of (key, type, value), WAL journal and
// synchronous=FULL so a flushed unlock survives a kill or a power cut. Nothing of the player's
// is ever deleted: a file that cannot be read is moved aside after its readable keys are
// saved into a new one, a row that cannot be used is dropped after a copy of the file is set
// aside, and a file that can be read but not written is played from memory while every flush
// tries it again.
//
// Sections: files beside the store · reading a store · Impl · opening · the API.
#include "engine/store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "engine/log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

// Marks the file as ours, so a stranger's database at our path is recognised as such.
constexpr int kApplicationId = 0x44534b46;  // "DSKF"
// How long an open waits for another process holding the file before giving up on it.
constexpr int kBusyTimeoutMs = 2000;
// The files SQLite keeps beside a database; they belong to it and move with it.
const char* const kCompanions[] = {"-wal", "-shm", "-journal"};
// A warning names at most this many bad rows; the copy aside holds them all.
constexpr size_t kBadRowsNamed = 3;
// SQLite's integrity report can run to pages; the warning carries its start.
constexpr size_t kReasonLength = 120;

enum class OpenResult {
    Ok,
    Unusable,    // the file is there but is not a store of ours, or cannot be used in place
    Busy,        // the file is held by someone else or memory ran out: leave it alone
    CannotOpen,  // no file was there and none could be made
    DiskFault,   // the disk failed while reading or preparing the file (full, I/O error)
};

struct Value {
    KeyValueStore::Type type;
    int value;
};

// ---- files beside the store

bool exists(const fs::path& p) {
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

// Copies the file and its companions to PATH.<tag>-N, leaving them where they are.
bool copyAside(const std::string& path, const char* tag, std::string& dest, std::string& error) {
    if (!freeName(path, tag, dest)) {
        error = "no free name beside it";
        return false;
    }
    return copySet(path, dest, {"", "-wal", "-shm", "-journal"}, error);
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

// ---- reading a store

// What an SQLite error says about the file: damage of its own (corrupt, not a database, a
// schema of another program), or a fault of the place it is in (the disk, the rights, the
// locks), which says nothing about the file and must never set it aside.
OpenResult classify(int rc, bool existed) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
            return OpenResult::Busy;
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_NOLFS:
            return existed ? OpenResult::DiskFault : OpenResult::CannotOpen;
        default:
            return existed ? OpenResult::Unusable : OpenResult::CannotOpen;
    }
}

// A prepared statement released with its scope.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return rc_ == SQLITE_OK && stmt_ != nullptr; }
    int prepareCode() const { return rc_; }
    sqlite3_stmt* get() const { return stmt_; }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int rc_ = SQLITE_OK;
};

std::string formatValue(KeyValueStore::Type type, int value) {
    if (type == KeyValueStore::Type::Boolean) return value ? "true" : "false";
    return std::to_string(value);
}

// What a read of a store's table found. Rows read before a read broke off are kept, so a
// damaged file still gives up every key it can.
struct Loaded {
    int tables = 0;
    std::map<std::string, Value> good;
    std::vector<std::string> badRows;  // what is wrong with each, for the warning
    std::vector<std::unique_ptr<sqlite3_value, void (*)(sqlite3_value*)>> badKeys;
    std::string badRowsCopy;  // where the file was copied before they were dropped
    std::string badRowsCopyError;
};

// A connection to one file and the checks that tell a whole store of ours.
class Reader {
public:
    Reader(sqlite3* db, bool existed) : db_(db), existed_(existed) {}

    // Checks the schema and reads every row into `out`. Nothing is written.
    OpenResult read(Loaded& out, std::string& reason) {
        {
            // Reading the schema is the first touch of the file: garbage shows up here.
            Statement count(db_, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
            if (!count.ok()) return fail(count.prepareCode(), reason);
            int rc = sqlite3_step(count.get());
            if (rc != SQLITE_ROW) return fail(rc, reason);
            out.tables = sqlite3_column_int(count.get(), 0);
        }
        // A file with no tables yet is checked too: its first write would build on whatever
        // its header says (a free-page list pointing anywhere).
        OpenResult checked = out.tables == 0 ? OpenResult::Ok : checkSchema(reason);
        if (checked == OpenResult::Ok) checked = checkIntegrity(reason);
        if (checked != OpenResult::Ok || out.tables == 0) return checked;
        return readRows(out, reason);
    }

    // Reads whatever rows can be read, checks or no checks, for a file about to be set aside.
    void salvage(Loaded& out) {
        std::string ignored;
        readRows(out, ignored);
    }

private:
    OpenResult fail(int rc, std::string& reason) {
        reason = sqlite3_errmsg(db_);
        return classify(rc, existed_);
    }
    static OpenResult rejected(const std::string& why, std::string& reason) {
        reason = why;
        return OpenResult::Unusable;
    }

    OpenResult checkSchema(std::string& reason) {
        Statement appId(db_, "PRAGMA application_id");
        if (!appId.ok()) return fail(appId.prepareCode(), reason);
        int rc = sqlite3_step(appId.get());
        if (rc != SQLITE_ROW) return fail(rc, reason);
        int id = sqlite3_column_int(appId.get(), 0);
        if (id != kApplicationId && id != 0)
            return rejected("it belongs to another program", reason);

        Statement info(db_, "PRAGMA table_info(entries)");
        if (!info.ok()) return fail(info.prepareCode(), reason);
        std::map<std::string, int> columns;  // name to primary-key position
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(info.get(), 1);
            if (name)
                columns[reinterpret_cast<const char*>(name)] = sqlite3_column_int(info.get(), 5);
        }
        if (rc != SQLITE_DONE) return fail(rc, reason);
        std::map<std::string, int> expected{{"key", 1}, {"type", 0}, {"value", 0}};
        if (columns != expected) return rejected("it does not hold the store's table", reason);
        return OpenResult::Ok;
    }

    OpenResult checkIntegrity(std::string& reason) {
        // The whole check, indexes against their table too: a store is small, and an index that
        // disagrees with its table would let the same key be written twice.
        Statement check(db_, "PRAGMA integrity_check(5)");
        if (!check.ok()) return fail(check.prepareCode(), reason);
        int rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, reason);
        const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
        std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
        if (text.size() > kReasonLength) text = text.substr(0, kReasonLength) + "...";
        if (text != "ok") return rejected("integrity check failed: " + text, reason);
        return OpenResult::Ok;
    }

    // A row no writer of ours makes (a boolean 7, a key that is not text) is set apart in
    // `out.badRows`; the good rows are kept whatever the others hold.
    OpenResult readRows(Loaded& out, std::string& reason) {
        Statement rows(db_, "SELECT key, type, value FROM entries");
        if (!rows.ok()) return fail(rows.prepareCode(), reason);
        int rc;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = rows.get();
            bool keyOk = sqlite3_column_type(s, 0) == SQLITE_TEXT;
            std::string key =
                keyOk ? std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                    static_cast<size_t>(sqlite3_column_bytes(s, 0)))
                      : std::string();
            std::string shown =
                key.size() > kReasonLength ? key.substr(0, kReasonLength) + "..." : key;
            std::string problem;
            if (!keyOk) {
                problem = "a key that is not text";
            } else if (sqlite3_column_type(s, 1) != SQLITE_INTEGER ||
                       sqlite3_column_type(s, 2) != SQLITE_INTEGER) {
                problem = "key " + shown + " holds something other than a number";
            } else {
                sqlite3_int64 type = sqlite3_column_int64(s, 1);
                sqlite3_int64 value = sqlite3_column_int64(s, 2);
                bool typeOk = type == 0 || (type == 1 && (value == 0 || value == 1));
                bool rangeOk = value >= std::numeric_limits<int>::min() &&
                               value <= std::numeric_limits<int>::max();
                if (typeOk && rangeOk) {
                    out.good[key] = Value{
                        type == 1 ? KeyValueStore::Type::Boolean : KeyValueStore::Type::Integer,
                        static_cast<int>(value)};
                    continue;
                }
                problem = "key " + shown + " holds " + std::to_string(value) +
                          (type == 1   ? " as a boolean"
                           : type == 0 ? ""
                                       : " of an unknown type");
            }
            out.badRows.push_back(problem);
            out.badKeys.emplace_back(sqlite3_value_dup(sqlite3_column_value(s, 0)),
                                     sqlite3_value_free);
        }
        if (rc != SQLITE_DONE) return fail(rc, reason);
        return OpenResult::Ok;
    }

    sqlite3* db_;
    bool existed_;
};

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
        Reader reader(db, true);
        result = reader.read(out, reason);
        if (result != OpenResult::Ok && salvage) {
            out = Loaded{};
            reader.salvage(out);
        }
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
        result = Reader(db, true).read(out, reason);
    }
    sqlite3_close_v2(db);
    return result;
}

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

}  // namespace

struct KeyValueStore::Impl {
    // Serialises writers and flushes, so the log's "store set" and "store flush" lines come
    // in the order the writes happened; readers never take it, so a flush's fsync never
    // stalls the game's reads.
    std::mutex writeMutex;
    // Guards the values; held only for short copies.
    mutable std::mutex dataMutex;
    std::map<std::string, Value> values;
    std::set<std::string> dirty;
    sqlite3* db = nullptr;  // null: memory only; used only under writeMutex after open
    // The file could not be written when it was opened: every flush tries it again, and on
    // the first that works every key in memory is written.
    bool retryOpen = false;
    // A failure has been warned about and no flush has worked since: say it once, not at
    // every flush of a child's play on a full disk.
    bool failing = false;
    std::atomic<uint64_t> commits{0};

    ~Impl() {
        if (db) sqlite3_close_v2(db);
    }

    void closeDb() {
        // close_v2: on an error path a statement may still be in scope; the handle then
        // closes when that statement is finalized, before the file is moved aside.
        if (db) sqlite3_close_v2(db);
        db = nullptr;
    }

    // Runs one statement that returns no rows, or only rows we ignore.
    int exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

    OpenResult fail(int rc, bool existed, std::string& reason) {
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        closeDb();
        return classify(rc, existed);
    }

    // Opens the file at `path` in place, sets it up when new, checks that it is a whole store
    // of ours and reads every key into `loaded`. Rows that cannot be used are dropped from the
    // file after a copy of it is set aside (when `keepBadRowsCopy`). On anything short of Ok
    // the handle is closed again.
    OpenResult tryOpen(const std::string& path, Loaded& loaded, std::string& reason,
                       bool keepBadRowsCopy = true) {
        std::error_code ec;
        fs::file_status status = fs::symlink_status(path, ec);
        bool existed = fs::exists(status);
        if (fs::is_directory(status)) {
            reason = "it is a folder";
            return OpenResult::Unusable;
        }
        // SQLite would open, lock and write beside whatever it is given: only regular files,
        // with companions that are regular files too, are handed to it.
        if (std::string what = notAFile(path, true); !what.empty()) {
            reason = "it is " + what;
            return OpenResult::Unusable;
        }
        if (std::string odd = oddCompanion(path); !odd.empty()) {
            reason = odd;
            return OpenResult::DiskFault;
        }
        int rc = sqlite3_open_v2(path.c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) return fail(rc, existed, reason);
        sqlite3_extended_result_codes(db, 1);
        // The last connection to close checkpoints and deletes the -wal and -shm files. Until
        // the file has passed every check that must not happen: a file that fails is moved
        // aside with its companions exactly as they were.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // SQLite quietly opens a file it may not write read-only; every flush would then fail.
        if (sqlite3_db_readonly(db, "main") == 1) {
            reason = "it is read-only";
            closeDb();
            return existed ? OpenResult::Unusable : OpenResult::CannotOpen;
        }

        // Everything is checked before the journal mode is set, since that rewrites the
        // file's header and a file that is not ours must be moved aside exactly as it was.
        OpenResult read = Reader(db, existed).read(loaded, reason);
        if (read != OpenResult::Ok) {
            closeDb();
            return read;
        }
        if (!loaded.badRows.empty() && keepBadRowsCopy &&
            !copyAside(path, "corrupt", loaded.badRowsCopy, loaded.badRowsCopyError)) {
            loaded.badRowsCopy.clear();
        }
        {
            Statement mode(db, "PRAGMA journal_mode = WAL");
            if (!mode.ok()) return fail(mode.prepareCode(), existed, reason);
            rc = sqlite3_step(mode.get());
            if (rc != SQLITE_ROW) return fail(rc, existed, reason);
            const unsigned char* text = sqlite3_column_text(mode.get(), 0);
            if (!text || std::string(reinterpret_cast<const char*>(text)) != "wal") {
                reason = "the WAL journal cannot be used";
                closeDb();
                return existed ? OpenResult::Unusable : OpenResult::CannotOpen;
            }
        }
        rc = exec("PRAGMA synchronous = FULL");
        if (rc != SQLITE_OK) return fail(rc, existed, reason);
        if (loaded.tables == 0) {
            std::string setup =
                "BEGIN IMMEDIATE;"
                "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
                "                      value INTEGER NOT NULL);"
                "PRAGMA application_id = " +
                std::to_string(kApplicationId) + ";COMMIT;";
            rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) {
                // Read the message before the rollback, which clears it.
                reason = sqlite3_errmsg(db);
                exec("ROLLBACK");
                closeDb();
                return classify(rc, existed);
            }
        }
        dropBadRows(loaded);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return OpenResult::Ok;
    }

    // Whether a private copy of the file (with its -wal) fails to open as a store for a fault
    // of its own; `reason` then says why. A copy that cannot be made proves nothing: false.
    static bool refusedElsewhere(const std::string& path, std::string& reason) {
        ScratchFolder scratch;
        std::string error;
        if (!scratch.ok() || !copySet(path, scratch.file(), {"", "-wal"}, error)) return false;
        Impl probe;
        Loaded loaded;
        std::string why;
        OpenResult result = probe.tryOpen(scratch.file(), loaded, why, false);
        if (result == OpenResult::Ok || result == OpenResult::Busy) return false;
        reason = why;
        return true;
    }

    // Deletes the rows that cannot be used; when that fails they stay in the file, unread.
    void dropBadRows(const Loaded& loaded) {
        if (loaded.badKeys.empty() || loaded.badRowsCopy.empty()) return;
        if (exec("BEGIN IMMEDIATE") != SQLITE_OK) return;
        bool ok = true;
        {
            Statement drop(db, "DELETE FROM entries WHERE key IS ?");
            ok = drop.ok();
            for (size_t i = 0; ok && i < loaded.badKeys.size(); ++i) {
                sqlite3_bind_value(drop.get(), 1, loaded.badKeys[i].get());
                ok = sqlite3_step(drop.get()) == SQLITE_DONE;
                sqlite3_reset(drop.get());
            }
        }
        if (!ok || exec("COMMIT") != SQLITE_OK) exec("ROLLBACK");
    }

    // Writes every dirty key in one transaction; on failure nothing is committed.
    bool commit(const std::map<std::string, Value>& pending, std::string& error) {
        if (exec("BEGIN IMMEDIATE") != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            return false;
        }
        bool ok = true;
        {
            Statement insert(db,
                             "INSERT OR REPLACE INTO entries (key, type, value) VALUES (?, ?, ?)");
            ok = insert.ok();
            for (auto it = pending.begin(); ok && it != pending.end(); ++it) {
                sqlite3_stmt* s = insert.get();
                sqlite3_bind_text(s, 1, it->first.data(), static_cast<int>(it->first.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int(s, 2, it->second.type == Type::Boolean ? 1 : 0);
                sqlite3_bind_int(s, 3, it->second.value);
                ok = sqlite3_step(s) == SQLITE_DONE;
                sqlite3_reset(s);
            }
            if (!ok) error = sqlite3_errmsg(db);
        }
        if (ok && exec("COMMIT") != SQLITE_OK) {
            error = sqlite3_errmsg(db);
            ok = false;
        }
        if (!ok && !sqlite3_get_autocommit(db)) exec("ROLLBACK");
        return ok;
    }

    // The file could not be used before: try it again in place. Once it can be, the two are
    // joined: what was written since the start wins, the file's own keys come next (memory
    // may have held none or only some of them), and keys only memory holds go into the file
    // (it may have been replaced meanwhile).
    bool reopen(const std::string& path) {
        Loaded file;
        std::string reason;
        if (tryOpen(path, file, reason, false) != OpenResult::Ok) return false;
        retryOpen = false;
        std::lock_guard lock(dataMutex);
        for (const auto& [key, v] : file.good)
            if (!dirty.count(key)) values[key] = v;
        for (const auto& [key, v] : values)
            if (!file.good.count(key)) dirty.insert(key);
        return true;
    }

    // Caller holds writeMutex. Returns false when nothing could be committed; the first
    // failure after a working flush says so in a warn line, later ones stay quiet.
    bool flushLocked(const std::string& path) {
        if (!db && retryOpen && !reopen(path)) return false;
        if (!db) {
            std::lock_guard lock(dataMutex);
            dirty.clear();
            return true;
        }
        std::map<std::string, Value> pending;
        {
            std::lock_guard lock(dataMutex);
            for (const std::string& key : dirty) pending[key] = values.at(key);
        }
        if (pending.empty()) return true;
        std::string error;
        if (!commit(pending, error)) {
            if (!failing) {
                EventLog::warn("store: flush to " + path + " failed (" + error + "); " +
                               std::to_string(pending.size()) +
                               " writes kept in memory, and every flush tries again");
            }
            failing = true;
            return false;
        }
        failing = false;
        commits.fetch_add(1, std::memory_order_release);
        std::lock_guard lock(dataMutex);
        dirty.clear();  // writers are held off by writeMutex, so nothing new is in it
        return true;
    }

    void set(const std::string& key, Type type, int value) {
        std::lock_guard writeLock(writeMutex);
        {
            std::lock_guard lock(dataMutex);
            values[key] = Value{type, value};
            dirty.insert(key);
        }
        EventLog::write("store", "set " + key + " " + formatValue(type, value));
    }

    bool lookup(const std::string& key, int& value) const {
        std::lock_guard lock(dataMutex);
        auto it = values.find(key);
        if (it == values.end()) return false;
        value = it->second.value;
        return true;
    }

    void adopt(std::map<std::string, Value> keys) {
        std::lock_guard lock(dataMutex);
        values = std::move(keys);
    }

    // Plays on from memory and tries the file again at every flush; the caller's warning is
    // the one this failure gets.
    void keepInMemory(std::map<std::string, Value> keys) {
        adopt(std::move(keys));
        retryOpen = true;
        failing = true;
    }

    // A -wal, -shm or -journal that is no regular file (a folder, a pipe, a link) holds no
    // journal, and SQLite cannot work beside it: it is moved aside to the companion names of
    // PATH.corrupt-N, so SQLite makes its own and the file reads as it is. Returns the warning.
    static std::string setAsideOddCompanions(const std::string& path) {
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
    static std::string setAsideStrayJournal(const std::string& path) {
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
                if (lost > both.badRows.size())
                    why = "it drops " + keysText(lost) + " of the file's";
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
        return "store: " + wal + " does not belong to " + path + " (" + why + "); moved it to " +
               dest + "-wal beside a copy of the file at " + dest + ", and kept the file's " +
               keysText(alone.good.size());
    }
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}

KeyValueStore::~KeyValueStore() {
    std::lock_guard lock(impl_->writeMutex);
    bool pending;
    {
        std::lock_guard dataLock(impl_->dataMutex);
        pending = !impl_->dirty.empty();
    }
    if (pending && (impl_->db || impl_->retryOpen) && impl_->flushLocked(path_))
        EventLog::write("store", "flush");
}

std::unique_ptr<KeyValueStore> KeyValueStore::inMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore());
}

// ---- opening

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::string& path, bool fresh) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->path_ = path;
    Impl& impl = *store->impl_;
    const std::string retrying = "; keeping keys in memory and trying again at every flush";
    if (path.empty()) {
        EventLog::warn("store: no file given; keeping keys in memory only");
        return store;
    }

    // Only a regular file (or a link to one) is ever the store: a device, a pipe or a socket
    // at its path is left exactly as it is, never renamed, opened or written beside.
    if (std::string what = notAFile(path, true); !what.empty() && what != "a folder") {
        EventLog::warn("store: " + path + " is " + what + ", not a store file: left alone" +
                       retrying);
        impl.keepInMemory({});
        return store;
    }

    fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            EventLog::warn("store: cannot make the folder " + folder.string() + " (" +
                           ec.message() + ")" + retrying);
            impl.keepInMemory({});
            return store;
        }
    }

    std::string dest, error;
    if (fresh && anyFileExists(path)) {
        if (!moveAside(path, "fresh", dest, error)) {
            EventLog::warn("store: cannot move " + path + " aside for a fresh start (" + error +
                           "); keeping keys in memory only");
            return store;
        }
        EventLog::write("store", "fresh start: moved " + path + " aside to " + dest);
    }

    // What this open did, said in one warn line at the end.
    std::vector<std::string> notes;
    auto warn = [&](std::string text) {
        if (!text.empty()) notes.push_back(std::move(text));
        std::string line;
        for (const std::string& note : notes) line += (line.empty() ? "" : "; ") + note;
        if (!line.empty()) EventLog::warn(line);
    };
    if (std::string odd = Impl::setAsideOddCompanions(path); !odd.empty()) notes.push_back(odd);
    std::string stray = Impl::setAsideStrayJournal(path);
    if (!stray.empty()) notes.push_back(stray);

    Loaded loaded;
    std::string reason;
    OpenResult result = impl.tryOpen(path, loaded, reason);
    if (result == OpenResult::Ok) {
        size_t kept = loaded.good.size();
        impl.adopt(std::move(loaded.good));
        warn(loaded.badRows.empty()
                 ? ""
                 : "store: " + path + ": " + badRowsText(loaded) + ", kept " + keysText(kept));
        return store;
    }
    if (result == OpenResult::Busy) {
        warn("store: " + path + " cannot be used now (" + reason +
             "); keeping keys in memory only");
        return store;
    }
    if (!exists(path)) {
        warn("store: cannot open " + path + " (" + reason + ")" + retrying);
        impl.keepInMemory({});
        return store;
    }

    // The file is there but cannot be used in place. Read a copy. A file that reads whole is
    // never set aside, since what failed is its place (the rights, the disk, a thing beside
    // it): it is played from memory until the place works again. One whose copy cannot be
    // made or read for a fault of the disk cannot be judged: it stays as it is, read at the
    // next start, its keys meanwhile read in place without writing. Only one that does not
    // read is set aside.
    Loaded copy;
    std::string copyReason;
    OpenResult read = readCopy(path, true, copy, copyReason, true);
    // A file that reads whole but is refused even in a private folder, where nothing of the
    // place can be at fault, refuses by itself (a header that forbids writing): it is set
    // aside like one that does not read, or every start would play it from memory again.
    if (read == OpenResult::Ok && placeWritable(path) && Impl::refusedElsewhere(path, reason)) {
        read = OpenResult::Unusable;
        copyReason = reason;
    }
    std::string bad = copy.badRows.empty() ? "" : "; " + badRowsText(copy);
    if (read == OpenResult::Ok) {
        warn("store: " + path +
             (placeWritable(path) ? " cannot be used in place (" : " cannot be written (") +
             reason + "); playing on with its " + keysText(copy.good.size()) +
             " in memory and trying again at every flush" + bad);
        impl.keepInMemory(std::move(copy.good));
        return store;
    }
    if (read != OpenResult::Unusable) {
        Loaded alone;
        std::string aloneReason;
        readImmutable(path, alone, aloneReason);
        warn("store: " + path + " cannot be read now (" + reason + "; " + copyReason +
             "); left as it is for the next start, playing on with its " +
             keysText(alone.good.size()) +
             " that could be read in memory and trying again at every flush");
        impl.keepInMemory(std::move(alone.good));
        return store;
    }
    reason = copyReason;
    size_t kept = copy.good.size();
    std::string saved =
        kept ? "kept its " + keysText(kept) + " that could be read" : "started from defaults";
    if (!moveAside(path, "corrupt", dest, error)) {
        warn("store: " + path + " is unreadable (" + reason + ") and cannot be moved aside (" +
             error + "); " + (kept ? saved + " in memory" : "keeping keys in memory only") + bad);
        impl.adopt(std::move(copy.good));
        return store;
    }
    Loaded fresher;
    std::string newReason;
    std::string tail;
    if (impl.tryOpen(path, fresher, newReason) == OpenResult::Ok) {
        // The keys saved from the old file go into the new one at once.
        std::lock_guard lock(impl.writeMutex);
        impl.adopt(std::move(copy.good));
        {
            std::lock_guard dataLock(impl.dataMutex);
            for (const auto& entry : impl.values) impl.dirty.insert(entry.first);
        }
        impl.flushLocked(path);
    } else {
        tail = "; cannot open a new one (" + newReason + ")" + retrying;
        impl.keepInMemory(std::move(copy.good));
    }
    warn("store: " + path + " is unreadable (" + reason + "); moved it aside to " + dest + " and " +
         saved + bad + tail);
    return store;
}

// ---- the API

int KeyValueStore::getInteger(const std::string& key, int defaultValue) const {
    int value;
    return impl_->lookup(key, value) ? value : defaultValue;
}

bool KeyValueStore::getBool(const std::string& key, bool defaultValue) const {
    int value;
    return impl_->lookup(key, value) ? value != 0 : defaultValue;
}

void KeyValueStore::setInteger(const std::string& key, int value) {
    impl_->set(key, Type::Integer, value);
}

void KeyValueStore::setBool(const std::string& key, bool value) {
    impl_->set(key, Type::Boolean, value ? 1 : 0);
}

void KeyValueStore::flush() {
    std::lock_guard lock(impl_->writeMutex);
    if (impl_->flushLocked(path_)) EventLog::write("store", "flush");
}

uint64_t KeyValueStore::commitCount() const {
    return impl_->commits.load(std::memory_order_acquire);
}

std::vector<KeyValueStore::Entry> KeyValueStore::entries() const {
    std::lock_guard lock(impl_->dataMutex);
    std::vector<Entry> out;
    out.reserve(impl_->values.size());
    for (const auto& [key, v] : impl_->values) out.push_back(Entry{key, v.type, v.value});
    return out;
}

bool KeyValueStore::persistent() const {
    std::lock_guard lock(impl_->writeMutex);
    return impl_->db != nullptr;
}

std::string KeyValueStore::defaultPath() {
    const std::string tail = "duskfell_makeover/store.sqlite";
    // Relative values of XDG_DATA_HOME are invalid and ignored, as the base-directory rules say.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / tail).string();
    const char* home = std::getenv("HOME");
    std::string homeDir = home && home[0] ? home : "";
    if (homeDir.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) homeDir = pw->pw_dir;
    }
    if (homeDir.empty()) return "";
    return (fs::path(homeDir) / ".local/share" / tail).string();
}

namespace {
std::mutex& sharedMutex() {
    static std::mutex m;
    return m;
}
std::unique_ptr<KeyValueStore>& sharedStore() {
    static std::unique_ptr<KeyValueStore> s;
    return s;
}
}  // namespace

KeyValueStore& KeyValueStore::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedStore()) sharedStore() = inMemory();
    return *sharedStore();
}

void KeyValueStore::setShared(std::unique_ptr<KeyValueStore> store) {
    std::unique_ptr<KeyValueStore> old;
    {
        std::lock_guard lock(sharedMutex());
        old = std::move(sharedStore());
        sharedStore() = std::move(store);
    }
}

}  // namespace engine
