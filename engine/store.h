// The durable key-value store: integers and booleans, every key kept in memory for reads,
// writes committed to SQLite by an explicit flush. The host's thread may write (an unlock
// earned by a rewarded video) while the game's thread reads, so every method is thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class KeyValueStore {
public:
    enum class Type { Integer, Boolean };
    struct Entry {
        std::string key;
        Type type;
        int value;  // booleans as 0 or 1
    };

    // Opens the store at `path`, creating it and its folder when missing. With `fresh` the
    // installation starts empty (the old file is moved aside to PATH.fresh-N, never deleted).
    // A corrupt or unreadable file is moved aside to PATH.corrupt-N with its -wal and -shm
    // companions, with one `warn` line, and the store starts from the keys that could be
    // read. A file that reads whole but cannot be used in place (no rights, a full disk) is
    // never moved: it is played from memory and every flush tries it again. Nothing that is
    // not a regular file is opened, moved or written beside: at the path it is left alone; as
    // a -wal, -shm or -journal it is moved aside. Never fails: when no file can be used at all
    // it lives in memory, with a `warn` line saying so.
    static std::unique_ptr<KeyValueStore> open(const std::string& path, bool fresh = false);
    // An in-memory store for tests that need no file.
    static std::unique_ptr<KeyValueStore> inMemory();
    // Commits writes still pending, so a store dropped without a flush loses nothing.
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // Reads come from memory and never touch the file. A key is read whatever type it was
    // written as: an integer read as a boolean is true when non-zero, a boolean read as an
    // integer is 0 or 1.
    int getInteger(const std::string& key, int defaultValue = 0) const;
    bool getBool(const std::string& key, bool defaultValue = false) const;
    // Writes go to memory at once (logged "store set KEY VALUE") and to disk at the next flush.
    // The key takes the type of its last write.
    void setInteger(const std::string& key, int value);
    void setBool(const std::string& key, bool value);
    // Commits every pending write in one transaction (logged "store flush"). When the commit
    // fails the writes stay pending for the next flush and a `warn` line says so.
    void flush();

    // How many flushes have committed writes to the file so far. The browser build copies its
    // files to the page's storage whenever this moves.
    uint64_t commitCount() const;

    // Every key, sorted by name, for `dump store`.
    std::vector<Entry> entries() const;
    // The file behind the store; empty for a store made by inMemory().
    const std::string& path() const { return path_; }
    // False when the store lives in memory only (inMemory(), or no file could be used).
    bool persistent() const;

    // The per-user file: $XDG_DATA_HOME/duskfell_makeover/store.sqlite, else
    // $HOME/.local/share/duskfell_makeover/store.sqlite.
    static std::string defaultPath();

    // The process-wide store the game uses; set once at start-up, before other threads use
    // it. Without one, shared() makes an in-memory store on first use.
    static KeyValueStore& shared();
    static void setShared(std::unique_ptr<KeyValueStore> store);

private:
    KeyValueStore();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace engine
