// The key-value store over SQLite: one table of (key, type, value), WAL journal and
// synchronous=FULL so a flushed unlock survives a kill or a power cut. Files that cannot be
// used are moved aside, never deleted, and the store then runs from defaults.
#include "engine/store.h"

#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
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

enum class OpenResult {
    Ok,
    Unusable,    // the file is there but is not a store of ours: move it aside
    Busy,        // the file is held by someone else or memory ran out: leave it alone
    CannotOpen,  // no file was there and none could be made
};

struct Value {
    KeyValueStore::Type type;
    int value;
};

bool exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

bool anyFileExists(const std::string& path) {
    if (exists(path)) return true;
    for (const char* suffix : kCompanions) {
        if (exists(path + suffix)) return true;
    }
    return false;
}

// Renames the file and its companions to PATH.<tag>-N, the first N that names nothing yet,
// keeping the companions' suffixes so the moved set still opens as one database. The
// companions go first and the main file last; if any rename fails the ones done are undone,
// so a journal is never left beside a file it does not belong to.
bool moveAside(const std::string& path, const char* tag, std::string& dest, std::string& error) {
    for (int n = 1; n < 100000; ++n) {
        std::string candidate = path + "." + tag + "-" + std::to_string(n);
        if (anyFileExists(candidate)) continue;
        std::vector<std::pair<std::string, std::string>> moves;
        for (const char* suffix : kCompanions) {
            if (exists(path + suffix)) moves.emplace_back(path + suffix, candidate + suffix);
        }
        if (exists(path)) moves.emplace_back(path, candidate);
        for (size_t i = 0; i < moves.size(); ++i) {
            std::error_code ec;
            fs::rename(moves[i].first, moves[i].second, ec);
            if (ec) {
                error = "moving " + moves[i].first + ": " + ec.message();
                while (i-- > 0) fs::rename(moves[i].second, moves[i].first, ec);
                return false;
            }
        }
        dest = candidate;
        return true;
    }
    error = "no free name beside it";
    return false;
}

OpenResult classify(int rc, bool existed) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_INTERRUPT:
            return OpenResult::Busy;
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

    // Opens the file at `path`, sets it up when new, checks that it is a whole store of
    // ours and loads every key. On anything short of Ok the handle is closed again.
    OpenResult tryOpen(const std::string& path, std::string& reason) {
        std::error_code ec;
        fs::file_status status = fs::symlink_status(path, ec);
        bool existed = fs::exists(status);
        if (fs::is_directory(status)) {
            reason = "it is a folder";
            return OpenResult::Unusable;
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
            reason = "it cannot be written";
            closeDb();
            return existed ? OpenResult::Unusable : OpenResult::CannotOpen;
        }

        // Reading the schema is the first touch of the file: garbage shows up here. Everything
        // is checked before the journal mode is set, since that rewrites the file's header and
        // a file that is not ours must be moved aside exactly as it was.
        int tables = 0;
        {
            Statement count(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table'");
            if (!count.ok()) return fail(count.prepareCode(), existed, reason);
            rc = sqlite3_step(count.get());
            if (rc != SQLITE_ROW) return fail(rc, existed, reason);
            tables = sqlite3_column_int(count.get(), 0);
        }
        if (tables > 0) {
            OpenResult checked = checkSchema(existed, reason);
            if (checked == OpenResult::Ok) checked = load(existed, reason);
            if (checked != OpenResult::Ok) return checked;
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
        if (tables > 0) {
            sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
            return OpenResult::Ok;
        }

        std::string setup =
            "BEGIN IMMEDIATE;"
            "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL,"
            "                      value INTEGER NOT NULL);"
            "PRAGMA application_id = " +
            std::to_string(kApplicationId) + ";COMMIT;";
        rc = sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            exec("ROLLBACK");
            return fail(rc, existed, reason);
        }
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        return OpenResult::Ok;
    }

    OpenResult rejected(const std::string& why, std::string& reason) {
        reason = why;
        closeDb();
        return OpenResult::Unusable;
    }

    OpenResult checkSchema(bool existed, std::string& reason) {
        Statement appId(db, "PRAGMA application_id");
        if (!appId.ok()) return fail(appId.prepareCode(), existed, reason);
        int rc = sqlite3_step(appId.get());
        if (rc != SQLITE_ROW) return fail(rc, existed, reason);
        int id = sqlite3_column_int(appId.get(), 0);
        if (id != kApplicationId && id != 0)
            return rejected("it belongs to another program", reason);

        Statement info(db, "PRAGMA table_info(entries)");
        if (!info.ok()) return fail(info.prepareCode(), existed, reason);
        std::map<std::string, int> columns;  // name to primary-key position
        while ((rc = sqlite3_step(info.get())) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(info.get(), 1);
            if (name)
                columns[reinterpret_cast<const char*>(name)] = sqlite3_column_int(info.get(), 5);
        }
        if (rc != SQLITE_DONE) return fail(rc, existed, reason);
        std::map<std::string, int> expected{{"key", 1}, {"type", 0}, {"value", 0}};
        if (columns != expected) return rejected("it does not hold the store's table", reason);

        Statement check(db, "PRAGMA quick_check");
        if (!check.ok()) return fail(check.prepareCode(), existed, reason);
        rc = sqlite3_step(check.get());
        if (rc != SQLITE_ROW) return fail(rc, existed, reason);
        const unsigned char* verdict = sqlite3_column_text(check.get(), 0);
        std::string text = verdict ? reinterpret_cast<const char*>(verdict) : "";
        if (text != "ok") return rejected("integrity check failed: " + text, reason);
        return OpenResult::Ok;
    }

    OpenResult load(bool existed, std::string& reason) {
        Statement rows(db, "SELECT key, type, value FROM entries");
        if (!rows.ok()) return fail(rows.prepareCode(), existed, reason);
        std::map<std::string, Value> loaded;
        int rc;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            sqlite3_stmt* s = rows.get();
            if (sqlite3_column_type(s, 0) != SQLITE_TEXT ||
                sqlite3_column_type(s, 1) != SQLITE_INTEGER ||
                sqlite3_column_type(s, 2) != SQLITE_INTEGER) {
                return rejected("a row of the wrong kind", reason);
            }
            std::string key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                            static_cast<size_t>(sqlite3_column_bytes(s, 0)));
            sqlite3_int64 type = sqlite3_column_int64(s, 1);
            sqlite3_int64 value = sqlite3_column_int64(s, 2);
            bool typeOk = type == 0 || (type == 1 && (value == 0 || value == 1));
            bool rangeOk = value >= std::numeric_limits<int>::min() &&
                           value <= std::numeric_limits<int>::max();
            if (!typeOk || !rangeOk) return rejected("key " + key + " holds a bad value", reason);
            loaded[key] = Value{type == 1 ? Type::Boolean : Type::Integer, static_cast<int>(value)};
        }
        if (rc != SQLITE_DONE) return fail(rc, existed, reason);
        std::lock_guard lock(dataMutex);
        values = std::move(loaded);
        return OpenResult::Ok;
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

    // Caller holds writeMutex. Returns false, with a warn line, when the commit failed.
    bool flushLocked(const std::string& path) {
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
            EventLog::warn("store: flush to " + path + " failed (" + error + "); " +
                           std::to_string(pending.size()) + " writes kept for the next flush");
            return false;
        }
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
};

KeyValueStore::KeyValueStore() : impl_(std::make_unique<Impl>()) {}

KeyValueStore::~KeyValueStore() {
    std::lock_guard lock(impl_->writeMutex);
    bool pending;
    {
        std::lock_guard dataLock(impl_->dataMutex);
        pending = !impl_->dirty.empty();
    }
    if (pending && impl_->db && impl_->flushLocked(path_)) EventLog::write("store", "flush");
}

std::unique_ptr<KeyValueStore> KeyValueStore::inMemory() {
    return std::unique_ptr<KeyValueStore>(new KeyValueStore());
}

std::unique_ptr<KeyValueStore> KeyValueStore::open(const std::string& path, bool fresh) {
    std::unique_ptr<KeyValueStore> store(new KeyValueStore());
    store->path_ = path;
    Impl& impl = *store->impl_;
    const std::string memoryOnly = "; keeping keys in memory only";
    if (path.empty()) {
        EventLog::warn("store: no file given" + memoryOnly);
        return store;
    }

    fs::path folder = fs::path(path).parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec) {
            EventLog::warn("store: cannot make the folder " + folder.string() + " (" +
                           ec.message() + ")" + memoryOnly);
            return store;
        }
    }

    std::string dest, error;
    if (fresh && anyFileExists(path)) {
        if (!moveAside(path, "fresh", dest, error)) {
            EventLog::warn("store: cannot move " + path + " aside for a fresh start (" + error +
                           ")" + memoryOnly);
            return store;
        }
        EventLog::write("store", "fresh start: moved " + path + " aside to " + dest);
    }

    std::string reason;
    OpenResult result = impl.tryOpen(path, reason);
    if (result == OpenResult::Unusable) {
        if (!moveAside(path, "corrupt", dest, error)) {
            EventLog::warn("store: " + path + " is unreadable (" + reason +
                           ") and cannot be moved aside (" + error + ")" + memoryOnly);
            return store;
        }
        EventLog::warn("store: " + path + " is unreadable (" + reason + "); moved it aside to " +
                       dest + " and started from defaults");
        {
            std::lock_guard lock(impl.dataMutex);
            impl.values.clear();  // a check after loading may have failed
        }
        result = impl.tryOpen(path, reason);
    }
    switch (result) {
        case OpenResult::Ok:
            break;
        case OpenResult::Busy:
            EventLog::warn("store: " + path + " cannot be used now (" + reason + ")" + memoryOnly);
            break;
        case OpenResult::Unusable:
        case OpenResult::CannotOpen:
            EventLog::warn("store: cannot open " + path + " (" + reason + ")" + memoryOnly);
            break;
    }
    return store;
}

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
