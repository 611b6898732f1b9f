// The key-value store over SQLite: one table of (key, type, value), WAL journal and
// synchronous=FULL so a flushed unlock survives a kill or a power cut. Every key is kept in
// memory for reads; a flush commits the pending writes in one transaction. A file that
// cannot be used as it is goes to the recovery (engine/store_recovery.cpp), which never
// deletes anything of the player's.
//
// Sections: reading a store · Impl · opening · the API
#include "engine/store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "engine/log.h"
#include "engine/store_recovery.h"

namespace engine {
namespace fs = std::filesystem;
using namespace store_detail;

// [SECTION] reading a store

namespace {

// How long an open waits for another process holding the file before giving up on it.
constexpr int kBusyTimeoutMs = 2000;
// SQLite's integrity report can run to pages; the warning carries its start.
constexpr size_t kReasonLength = 120;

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

}  // namespace

namespace store_detail {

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

OpenResult readStore(sqlite3* db, bool existed, Loaded& out, std::string& reason, bool salvage) {
    Reader reader(db, existed);
    OpenResult result = reader.read(out, reason);
    if (result != OpenResult::Ok && salvage) {
        out = Loaded{};
        reader.salvage(out);
    }
    return result;
}

}  // namespace store_detail

// [SECTION] Impl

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
        OpenResult read = readStore(db, existed, loaded, reason);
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

// [SECTION] opening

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
    if (std::string odd = setAsideOddCompanions(path); !odd.empty()) notes.push_back(odd);
    std::string stray = setAsideStrayJournal(path);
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

    // The file is there but cannot be used in place: the recovery reads it from a copy and
    // says whether to play its keys from memory or to start a new file with them.
    Recovery recovery = recoverUnusable(
        path, reason, [](const std::string& file, Loaded& probed, std::string& why) {
            Impl probe;
            return probe.tryOpen(file, probed, why, false);
        });
    switch (recovery.then) {
        case Recovery::Then::PlayFromMemory:
            warn(recovery.warning);
            impl.keepInMemory(std::move(recovery.keys));
            return store;
        case Recovery::Then::MemoryOnly:
            warn(recovery.warning);
            impl.adopt(std::move(recovery.keys));
            return store;
        case Recovery::Then::OpenAnew:
            break;
    }
    Loaded fresher;
    std::string newReason;
    std::string tail;
    if (impl.tryOpen(path, fresher, newReason) == OpenResult::Ok) {
        // The keys saved from the old file go into the new one at once.
        std::lock_guard lock(impl.writeMutex);
        impl.adopt(std::move(recovery.keys));
        {
            std::lock_guard dataLock(impl.dataMutex);
            for (const auto& entry : impl.values) impl.dirty.insert(entry.first);
        }
        impl.flushLocked(path);
    } else {
        tail = "; cannot open a new one (" + newReason + ")" + retrying;
        impl.keepInMemory(std::move(recovery.keys));
    }
    warn(recovery.warning + tail);
    return store;
}

// [SECTION] the API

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
