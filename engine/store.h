// The durable key-value store: integers and booleans, every key kept in memory for reads,
// writes committed to SQLite by an explicit flush. The host's thread may write (an unlock
// earned by a rewarded video) while the game's thread reads, so every method is thread-safe.
#pragma once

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
    // installation starts empty (the old file is moved aside, never deleted). A corrupt or
    // unreadable file is moved aside with its -wal and -shm companions, with one `warn`
    // line, and the store starts from defaults. Never fails: at worst it lives in memory.
    static std::unique_ptr<KeyValueStore> open(const std::string& path, bool fresh = false);
    // An in-memory store for tests that need no file.
    static std::unique_ptr<KeyValueStore> inMemory();
    ~KeyValueStore();

    int getInteger(const std::string& key, int defaultValue = 0) const;
    bool getBool(const std::string& key, bool defaultValue = false) const;
    // Writes go to memory at once (logged "store set KEY VALUE") and to disk at the next flush.
    void setInteger(const std::string& key, int value);
    void setBool(const std::string& key, bool value);
    // Commits every pending write in one transaction (logged "store flush").
    void flush();

    // Every key, sorted by name, for `dump store`.
    std::vector<Entry> entries() const;
    const std::string& path() const { return path_; }

    // The process-wide store the game uses; set once at start-up.
    static KeyValueStore& shared();
    static void setShared(std::unique_ptr<KeyValueStore> store);

private:
    KeyValueStore();
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string path_;
};

}  // namespace engine
