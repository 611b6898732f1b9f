// The key-value store against real files: values survive a reopen and a kill after a flush,
// every kind of damaged store still starts and gives back what it can (the damaged-store
// table), and reads stay safe while another thread writes and flushes.
//
// Sections: fixture · values, log and kills · the damaged-store table · killed writers · moving
// aside and places · threads and the shared store
#include "engine/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "store/store_faults.h"

namespace fs = std::filesystem;
using engine::EventLog;
using engine::KeyValueStore;

namespace {

// [SECTION] fixture

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Runs SQL on a file directly, to build files the store did not write or look behind it.
std::string sql(const fs::path& p, const std::string& statements) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open(p.c_str(), &db) == SQLITE_OK) {
        auto collect = [](void* o, int n, char** values, char**) {
            for (int i = 0; i < n; ++i) *static_cast<std::string*>(o) += values[i] ? values[i] : "";
            return 0;
        };
        char* error = nullptr;
        if (sqlite3_exec(db, statements.c_str(), collect, &out, &error) != SQLITE_OK) {
            out = std::string("error: ") + (error ? error : "");
        }
        sqlite3_free(error);
    }
    sqlite3_close(db);
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "store_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        path_ = (dir_ / "store.sqlite").string();
        EventLog::setTime(0);
        EventLog::setSink([this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line.substr(line.find(' ') + 1));  // without the time stamp
        });
    }
    void TearDown() override {
        EventLog::setSink(nullptr);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> lines() {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }
    std::vector<std::string> warns() {
        std::vector<std::string> out;
        for (const std::string& line : lines()) {
            if (line.rfind("warn ", 0) == 0) out.push_back(line);
        }
        return out;
    }
    void clearLines() {
        std::lock_guard lock(linesMutex_);
        lines_.clear();
    }

    // A store file written and closed the ordinary way.
    void makeStore(const std::function<void(KeyValueStore&)>& fill) {
        auto store = KeyValueStore::open(path_);
        fill(*store);
        store->flush();
    }

    fs::path dir_;
    std::string path_;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

// [SECTION] values, log and kills

TEST_F(StoreTest, ValuesAndTypesSurviveReopen) {
    makeStore([](KeyValueStore& s) {
        s.setInteger("temp", 1);
        s.setInteger("low", INT_MIN);
        s.setInteger("high", INT_MAX);
        s.setBool("Rate_Once", true);
        s.setBool("Girl_DressUp_Item_lock[2][5]", false);
        s.setInteger("changed", 3);
        s.setBool("changed", true);  // the last write's type wins
    });
    auto store = KeyValueStore::open(path_);
    EXPECT_TRUE(store->persistent());
    EXPECT_EQ(store->getInteger("temp"), 1);
    EXPECT_EQ(store->getInteger("low"), INT_MIN);
    EXPECT_EQ(store->getInteger("high"), INT_MAX);
    EXPECT_TRUE(store->getBool("Rate_Once"));
    EXPECT_FALSE(store->getBool("Girl_DressUp_Item_lock[2][5]", true));

    std::vector<std::string> dump;
    for (const auto& e : store->entries()) {
        dump.push_back(e.key + (e.type == KeyValueStore::Type::Boolean ? " bool " : " int ") +
                       std::to_string(e.value));
    }
    EXPECT_EQ(dump, (std::vector<std::string>{
                        "Girl_DressUp_Item_lock[2][5] bool 0", "Rate_Once bool 1", "changed bool 1",
                        "high int 2147483647", "low int -2147483648", "temp int 1"}));
    EXPECT_EQ(sql(path_, "PRAGMA journal_mode"), "wal");
    EXPECT_TRUE(warns().empty());
}

TEST_F(StoreTest, AbsentKeysReadTheirDefaultAndTypesConvert) {
    auto store = KeyValueStore::inMemory();
    EXPECT_EQ(store->getInteger("PuzzleView_NO"), 0);
    EXPECT_EQ(store->getInteger("PuzzleView_NO", 7), 7);
    EXPECT_FALSE(store->getBool("Rate_Once"));
    EXPECT_TRUE(store->getBool("Rate_Once", true));

    store->setInteger("n", 5);
    store->setInteger("zero", 0);
    store->setBool("b", true);
    EXPECT_TRUE(store->getBool("n"));
    EXPECT_FALSE(store->getBool("zero", true));
    EXPECT_EQ(store->getInteger("b", 9), 1);
    EXPECT_FALSE(store->persistent());
}

TEST_F(StoreTest, LogLinesNameEveryWriteAndFlush) {
    EventLog::setTime(1.5);
    std::vector<std::string> full;
    EventLog::setSink([&](const std::string& line) { full.push_back(line); });
    {
        auto store = KeyValueStore::open(path_);
        store->setInteger("temp", 1);
        store->setInteger("offset", -12);
        store->setBool("Rate_Once", false);
        store->setBool("Shoes_Decoration_Item_lock[1][3]", true);
        store->flush();
        store->setInteger("PuzzleView_NO", 4);
    }  // dropped with a write pending: it is committed, and says so
    EXPECT_EQ(full,
              (std::vector<std::string>{"t=1.500 store set temp 1", "t=1.500 store set offset -12",
                                        "t=1.500 store set Rate_Once false",
                                        "t=1.500 store set Shoes_Decoration_Item_lock[1][3] true",
                                        "t=1.500 store flush", "t=1.500 store set PuzzleView_NO 4",
                                        "t=1.500 store flush"}));
    EXPECT_EQ(KeyValueStore::open(path_)->getInteger("PuzzleView_NO"), 4);
}

// The browser build copies the store's files to the page's storage when the count moves: it
// must move for every flush that wrote to the file, and only then.
TEST_F(StoreTest, CommitCountMovesWithEachFlushThatWroteTheFile) {
    auto store = KeyValueStore::open(path_);
    EXPECT_EQ(store->commitCount(), 0u);
    store->flush();
    EXPECT_EQ(store->commitCount(), 0u);
    store->setInteger("temp", 1);
    store->setBool("Rate_Once", false);
    store->flush();
    EXPECT_EQ(store->commitCount(), 1u);
    store->flush();
    EXPECT_EQ(store->commitCount(), 1u);
    store->setBool("Rate_Once", true);
    store->flush();
    EXPECT_EQ(store->commitCount(), 2u);

    auto memory = KeyValueStore::inMemory();
    memory->setInteger("temp", 1);
    memory->flush();
    EXPECT_EQ(memory->commitCount(), 0u);
}

// The child flushes one write, makes another without a flush and is killed before it closes
// anything: the flushed write must be there, the other not, and the file must open cleanly.
TEST_F(StoreTest, KillAfterFlushKeepsFlushedWritesOnly) {
    makeStore([](KeyValueStore& s) { s.setInteger("temp", 1); });
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        EventLog::setSink(nullptr);
        auto store = KeyValueStore::open(path_);
        store->setBool("Girl_MakeUp_Item_lock[3][2]", true);
        store->setInteger("PuzzleView_NO", 2);
        store->flush();
        store->setBool("Boy_DressUp_Item_lock[1][1]", true);
        store->setInteger("PuzzleView_NO", 3);
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Not closed, so not checkpointed: the flushed write lives in the journal.
    EXPECT_TRUE(fs::exists(path_ + "-wal"));

    auto store = KeyValueStore::open(path_);
    EXPECT_TRUE(store->persistent());
    EXPECT_TRUE(warns().empty());
    EXPECT_EQ(store->getInteger("temp"), 1);
    EXPECT_TRUE(store->getBool("Girl_MakeUp_Item_lock[3][2]"));
    EXPECT_EQ(store->getInteger("PuzzleView_NO"), 2);
    EXPECT_FALSE(store->getBool("Boy_DressUp_Item_lock[1][1]"));
    EXPECT_EQ(store->entries().size(), 3u);
}

// ---- the damaged-store table

// Every key of a store as "key" → "int 3" / "bool 1".
using Keys = std::map<std::string, std::string>;

// [SECTION] the damaged-store table

Keys keysOf(const KeyValueStore& store) {
    Keys keys;
    for (const auto& e : store.entries()) {
        keys[e.key] =
            (e.type == KeyValueStore::Type::Boolean ? "bool " : "int ") + std::to_string(e.value);
    }
    return keys;
}

// A good store as the game leaves it: the first-run keys and `locks` unlocked items.
Keys writeGood(const std::string& path, int locks) {
    auto store = KeyValueStore::open(path);
    store->setInteger("temp", 1);
    store->setInteger("PuzzleView_NO", 3);
    store->setBool("Rate_Once", true);
    for (int i = 0; i < locks; ++i) {
        store->setBool("Girl_DressUp_Item_lock[" + std::to_string(i % 7 + 1) + "][" +
                           std::to_string(i / 7 + 1) + "]",
                       true);
    }
    store->flush();
    Keys keys = keysOf(*store);
    return keys;
}

// A store whose last writes were flushed by a process killed before it closed the file:
// they live only in its -wal.
Keys writeKilled(const std::string& path, const std::string& key) {
    Keys keys = writeGood(path, 20);
    pid_t child = fork();
    if (child == 0) {
        EventLog::setSink(nullptr);
        auto store = KeyValueStore::open(path);
        store->setInteger(key, 42);
        store->setBool("Boy_DressUp_Item_lock[2][2]", true);
        store->flush();
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    keys[key] = "int 42";
    keys["Boy_DressUp_Item_lock[2][2]"] = "bool 1";
    return keys;
}

// Every file under `folder` that holds something of the player's, by name, with its bytes.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string name = fs::relative(entry.path(), folder).string();
        // An empty file has nothing to lose; the -shm index is rebuilt by every reader.
        if (entry.is_regular_file() && entry.file_size() > 0 && !name.ends_with("-shm")) {
            files[name] = readFile(entry.path());
        }
    }
    return files;
}

void flipBits(const std::string& path, unsigned seed, int flips) {
    std::string bytes = readFile(path);
    std::mt19937 random(seed);
    for (int i = 0; i < flips; ++i) {
        size_t at = random() % bytes.size();
        bytes[at] = static_cast<char>(bytes[at] ^ (1 << (random() % 8)));
    }
    writeFile(path, bytes);
}

// What a damaged store must still give back after opening.
enum class Kept {
    All,    // every good key, with its value
    Some,   // some of the good keys (a damaged file gives up what it can), nothing else
    Later,  // some at first (the file alone, maybe older values), all once the place works
    None,   // nothing was readable
    Any,    // whatever the damage left (bit flips may change a value undetectably)
};
// How the place behaves while the game plays on it.
enum class Place {
    Writable,
    ReadOnly,
    FullDisk,        // full from the first write on
    FullDiskAtOpen,  // full from before the start, until it is given space again
    NotAFile,        // no regular file at the store's path until it is taken away
};

struct Damage {
    std::string name;
    // Makes the damaged files at `path` and returns the good keys they hold.
    std::function<Keys(const std::string& path)> make;
    const char* warn;  // a piece of the one warn line, or nullptr: nothing to say
    Kept kept;
    Place place = Place::Writable;
    bool rootOnly = false;  // only root may make it (a device)
    bool fresh = false;     // started with --fresh
};

// A socket bound at `p`, left there as a crashed server leaves one.
void bindSocket(const std::string& p) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", p.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0) << p;
    close(fd);
}

// A good store with a companion at `suffix` that is no file (made by `make`).
std::function<Keys(const std::string&)> goodWithOdd(const char* suffix,
                                                    std::function<void(const std::string&)> make) {
    return [suffix, make](const std::string& p) {
        Keys keys = writeGood(p, 30);
        make(p + suffix);
        return keys;
    };
}

std::vector<Damage> damages() {
    std::vector<Damage> table = {
        {"truncated to half",
         [](const std::string& p) {
             Keys keys = writeGood(p, 400);
             fs::resize_file(p, fs::file_size(p) / 2);
             return keys;
         },
         "is unreadable", Kept::Some},
        {"truncated inside the header",
         [](const std::string& p) {
             Keys keys = writeGood(p, 40);
             fs::resize_file(p, 40);
             return keys;
         },
         "is unreadable", Kept::None},
        {"random bytes with random companions",
         [](const std::string& p) {
             std::string bytes;
             std::mt19937 random(7);
             for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(random()));
             writeFile(p, bytes);
             writeFile(p + "-wal", bytes.substr(100, 900));
             writeFile(p + "-shm", "not an index");
             return Keys{};
         },
         "is unreadable", Kept::None},
        // What a first start killed before its first write leaves: the empty store it is.
        {"zero length",
         [](const std::string& p) {
             writeFile(p, "");
             return Keys{};
         },
         nullptr, Kept::None},
        {"a folder in its place",
         [](const std::string& p) {
             fs::create_directories(p);
             writeFile(fs::path(p) / "inside.txt", "kept");
             return Keys{};
         },
         "it is a folder", Kept::None},
        {"another program's database",
         [](const std::string& p) {
             sql(p, "CREATE TABLE players (name TEXT); INSERT INTO players VALUES ('x');");
             return Keys{};
         },
         "does not hold the store's table", Kept::None},
        {"read-only file",
         [](const std::string& p) {
             Keys keys = writeGood(p, 30);
             fs::permissions(p, fs::perms::owner_read | fs::perms::group_read);
             return keys;
         },
         "cannot be written", Kept::All, Place::ReadOnly},
        {"read-only folder",
         [](const std::string& p) {
             Keys keys = writeGood(p, 30);
             fs::permissions(fs::path(p).parent_path(),
                             fs::perms::owner_read | fs::perms::owner_exec);
             return keys;
         },
         "cannot be written", Kept::All, Place::ReadOnly},
        {"read-only file with a journal left by a kill",
         [](const std::string& p) {
             Keys keys = writeKilled(p, "PuzzleView_NO");
             for (const char* suffix : {"", "-wal", "-shm"})
                 fs::permissions(p + suffix, fs::perms::owner_read);
             return keys;
         },
         "cannot be written", Kept::All, Place::ReadOnly},
        {"its own stale -wal and -shm",
         [](const std::string& p) { return writeKilled(p, "PuzzleView_NO"); }, nullptr, Kept::All},
        {"its own -wal beside a garbage -shm",
         [](const std::string& p) {
             Keys keys = writeKilled(p, "PuzzleView_NO");
             writeFile(p + "-shm", std::string(32768, 'y'));
             return keys;
         },
         nullptr, Kept::All},
        {"another store's -shm",
         [](const std::string& p) {
             Keys keys = writeKilled(p, "PuzzleView_NO");
             writeKilled(p + ".other", "temp");
             fs::copy_file(p + ".other-shm", p + "-shm", fs::copy_options::overwrite_existing);
             return keys;
         },
         nullptr, Kept::All},
        {"another store's -wal",
         [](const std::string& p) {
             Keys keys = writeGood(p, 30);
             std::string other = p + ".other";
             auto s = KeyValueStore::open(other);
             s->setInteger("temp", 1);
             s.reset();
             writeKilled(other, "set_language");
             fs::copy_file(other + "-wal", p + "-wal");
             return keys;
         },
         "does not belong", Kept::All},
        {"a -wal of garbage",
         [](const std::string& p) {
             Keys keys = writeGood(p, 30);
             writeFile(p + "-wal", std::string(4000, 'w'));
             return keys;
         },
         "it is not a journal", Kept::All},
        {"a boolean stored as 7 among good rows",
         [](const std::string& p) {
             Keys keys = writeGood(p, 30);
             sql(p,
                 "INSERT INTO entries VALUES ('Girl_MakeUp_Item_lock[1][1]', 1, 7);"
                 "INSERT INTO entries VALUES (x'00ff', 0, 1);"
                 "INSERT INTO entries VALUES ('set_language', 0, 'three');");
             return keys;
         },
         "dropped 3 bad rows", Kept::All},
        {"a full disk", [](const std::string& p) { return writeGood(p, 30); },
         "database or disk is full", Kept::All, Place::FullDisk},
        // A disk fault is no fault of the file: it stays where it is and is read again.
        {"a full disk at the start", [](const std::string& p) { return writeGood(p, 30); },
         "left as it is for the next start", Kept::All, Place::FullDiskAtOpen},
        {"a full disk at the start, the last writes in a journal",
         [](const std::string& p) { return writeKilled(p, "PuzzleView_NO"); },
         "left as it is for the next start", Kept::Later, Place::FullDiskAtOpen},
        // Whatever is at the store's path that is no file is never moved, opened or written
        // beside; once it is gone the writes land.
        {"a pipe in its place",
         [](const std::string& p) {
             EXPECT_EQ(mkfifo(p.c_str(), 0644), 0);
             return Keys{};
         },
         "is a pipe, not a store file", Kept::None, Place::NotAFile},
        {"a socket in its place",
         [](const std::string& p) {
             bindSocket(p);
             return Keys{};
         },
         "is a socket, not a store file", Kept::None, Place::NotAFile},
        {"a device in its place",
         [](const std::string& p) {
             EXPECT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
             return Keys{};
         },
         "is a device, not a store file", Kept::None, Place::NotAFile, true},
        {"a device in its place, started fresh",
         [](const std::string& p) {
             EXPECT_EQ(mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
             return Keys{};
         },
         "is a device, not a store file", Kept::None, Place::NotAFile, true, true},
        // A companion that is no file holds no journal: set aside, the file's keys kept.
        {"a folder named -wal",
         goodWithOdd("-wal", [](const std::string& p) { fs::create_directory(p); }),
         "-wal is a folder, not a journal", Kept::All},
        {"a pipe named -wal",
         goodWithOdd("-wal", [](const std::string& p) { EXPECT_EQ(mkfifo(p.c_str(), 0644), 0); }),
         "-wal is a pipe, not a journal", Kept::All},
        {"a pipe named -shm",
         goodWithOdd("-shm", [](const std::string& p) { EXPECT_EQ(mkfifo(p.c_str(), 0644), 0); }),
         "-shm is a pipe, not a journal", Kept::All},
        {"a link named -wal to a file elsewhere",
         goodWithOdd("-wal",
                     [](const std::string& p) {
                         writeFile(p + ".target", "someone else's");
                         fs::create_symlink(p + ".target", p);
                     }),
         "-wal is a link, not a journal", Kept::All},
    };
    // Whatever the flips hit, the game starts and says at most one thing about it.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        int flips = 1 << (seed % 4 * 2);  // 1, 4, 16 or 64 bits
        table.push_back({"bit flips, seed " + std::to_string(seed),
                         [seed, flips](const std::string& p) {
                             Keys keys = writeGood(p, 100);
                             flipBits(p, seed, flips);
                             return keys;
                         },
                         nullptr, Kept::Any});
    }
    return table;
}

// For each damage: the game starts, says what it did in at most one warn line, keeps every
// good key it can read, deletes no file, and plays on: its writes land once the place can
// be written again, with no second warning meanwhile.
TEST_F(StoreTest, DamagedStoresTable) {
    FullDisk::install();
    int n = 0;
    for (const Damage& damage : damages()) {
        SCOPED_TRACE(damage.name);
        fs::path folder = dir_ / ("case" + std::to_string(++n));
        fs::create_directories(folder);
        std::string path = (folder / "store.sqlite").string();
        if (damage.rootOnly && geteuid() != 0) {
            std::printf("skipped (needs root): %s\n", damage.name.c_str());
            continue;
        }
        EventLog::setSink(nullptr);
        Keys good = damage.make(path);
        const auto kindBefore = fs::symlink_status(path).type();
        std::map<std::string, std::string> before = snapshot(folder);
        EventLog::setSink([this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line.substr(line.find(' ') + 1));
        });
        clearLines();

        std::optional<WithoutOverride> readOnly;
        if (damage.place == Place::ReadOnly) readOnly.emplace();
        if (damage.place == Place::FullDiskAtOpen) FullDisk::full() = true;
        auto store = KeyValueStore::open(path, damage.fresh);
        size_t warnsAtOpen = damage.warn && damage.place != Place::FullDisk ? 1 : 0;
        size_t warnsAtAll = damage.warn ? 1 : 0;
        if (damage.kept == Kept::Any) {
            EXPECT_LE(warns().size(), 1u);
            warnsAtOpen = warnsAtAll = warns().size();
        }
        ASSERT_EQ(warns().size(), warnsAtOpen) << (warns().empty() ? "" : warns()[0]);
        if (warnsAtOpen && damage.warn) {
            EXPECT_NE(warns()[0].find(damage.warn), std::string::npos) << warns()[0];
        }

        Keys kept = keysOf(*store);
        switch (damage.kept) {
            case Kept::All:
                EXPECT_EQ(kept, good);
                break;
            case Kept::Later:
                // The file alone: fewer keys, some at the values they had before the journal.
                EXPECT_FALSE(kept.empty());
                EXPECT_NE(kept, good);
                for (const auto& [key, value] : kept) EXPECT_TRUE(good.count(key)) << key;
                break;
            case Kept::Some:
                EXPECT_FALSE(kept.empty());
                for (const auto& [key, value] : kept) {
                    auto it = good.find(key);
                    EXPECT_TRUE(it != good.end() && it->second == value) << key;
                }
                break;
            case Kept::None:
                EXPECT_TRUE(kept.empty());
                break;
            case Kept::Any:
                break;
        }

        if (damage.place == Place::NotAFile) {
            // Left exactly as it was, nothing made beside it.
            EXPECT_EQ(fs::symlink_status(path).type(), kindBefore);
            EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        }
        if (damage.place == Place::FullDiskAtOpen) {
            EXPECT_EQ(snapshot(folder), before) << "changed on a full disk";
        }
        // Nothing deleted: every file there before is still there, under its own name or
        // under the name it was moved or copied aside to, byte for byte.
        std::vector<std::string> now;
        for (const auto& [name, bytes] : snapshot(folder)) now.push_back(bytes);
        for (const auto& [name, bytes] : before) {
            EXPECT_NE(std::find(now.begin(), now.end(), bytes), now.end()) << name << " is gone";
        }

        // Playing on.
        if (damage.place == Place::FullDisk) FullDisk::full() = true;
        store->setInteger("played", 1);
        store->flush();
        store->setBool("Girl_Purse_Decoration_Item_lock[1][2]", true);
        store->flush();
        EXPECT_EQ(warns().size(), warnsAtAll);
        if (damage.place != Place::Writable) {
            EXPECT_NE(lines().back(), "store flush") << "a flush that failed says it worked:\n"
                                                     << testing::PrintToString(lines());
            readOnly.reset();
            FullDisk::full() = false;
            if (damage.place == Place::NotAFile) fs::remove(path);
            fs::permissions(folder, fs::perms::owner_all);
            if (fs::exists(path))
                fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
            store->flush();
        }
        EXPECT_EQ(lines().back(), "store flush");
        EXPECT_EQ(store->getInteger("played"), 1);
        store.reset();

        auto reopened = KeyValueStore::open(path);
        EXPECT_EQ(warns().size(), warnsAtAll) << warns().back();
        if (damage.kept == Kept::Later) kept = good;
        kept["played"] = "int 1";
        kept["Girl_Purse_Decoration_Item_lock[1][2]"] = "bool 1";
        EXPECT_EQ(keysOf(*reopened), kept);
    }
}

// [SECTION] killed writers

// Rounds of the kill test: DUSKFELL_STORE_KILLS, else a few hundred.
int killRounds() {
    const char* value = std::getenv("DUSKFELL_STORE_KILLS");
    int rounds = value ? std::atoi(value) : 0;
    return rounds > 0 ? rounds : 300;
}

// A child writes and flushes keys in a loop and reports each flush that returned on a pipe;
// it is killed at a random moment (while opening, writing, committing or syncing). Every
// reported write must be there after reopening, and the file must open without a warning.
TEST_F(StoreTest, KilledWritersNeverLoseAFlushedWrite) {
    constexpr int kKeys = 16;
    const int rounds = killRounds();
    std::mt19937 random(20240607);
    std::map<int, int> mustHave;  // key number to the last value a returned flush wrote
    int reported = 0, counter = 0;
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(fds[0]);
            EventLog::setSink([](const std::string&) {});
            auto store = KeyValueStore::open(path_);
            for (int i = store->getInteger("counter") + 1;; ++i) {
                store->setInteger("counter", i);
                store->setInteger("key" + std::to_string(i % kKeys), i);
                store->setBool("Girl_DressUp_Item_lock[" + std::to_string(i % 5) + "][1]", i & 1);
                store->flush();
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself";
        int value;
        while (read(fds[0], &value, sizeof value) == sizeof value) {
            mustHave[value % kKeys] = value;
            counter = std::max(counter, value);
            ++reported;
        }
        close(fds[0]);

        clearLines();
        auto store = KeyValueStore::open(path_);
        // A writer killed before its first commit leaves the empty file SQLite made; that one
        // is reported (and started afresh), nothing else is.
        bool emptyBeforeAnyFlush = reported == 0 && warns().size() == 1 &&
                                   warns()[0].find("was empty") != std::string::npos;
        ASSERT_TRUE(warns().empty() || emptyBeforeAnyFlush)
            << "round " << round << ": " << warns()[0];
        ASSERT_GE(store->getInteger("counter"), counter) << "round " << round;
        for (const auto& [key, last] : mustHave) {
            int got = store->getInteger("key" + std::to_string(key));
            // A later write may have been committed but not reported before the kill.
            ASSERT_TRUE(got >= last && got % kKeys == key) << "round " << round << " key " << key;
        }
    }
    RecordProperty("kills", rounds);
    RecordProperty("flushes_confirmed", reported);
    std::printf("kill test: %d kills, %d flushes confirmed before a kill, none lost\n", rounds,
                reported);
}

// [SECTION] moving aside and places

TEST_F(StoreTest, EarlierMovedFilesAreNeverOverwritten) {
    writeFile(path_, std::string(3000, 'x'));
    KeyValueStore::open(path_);
    writeFile(path_, std::string(3000, 'y'));
    KeyValueStore::open(path_);
    EXPECT_EQ(readFile(path_ + ".corrupt-1"), std::string(3000, 'x'));
    EXPECT_EQ(readFile(path_ + ".corrupt-2"), std::string(3000, 'y'));
    EXPECT_EQ(warns().size(), 2u);
}

TEST_F(StoreTest, FreshStartMovesTheOldFileAsideAndSaysSo) {
    makeStore([](KeyValueStore& s) { s.setInteger("temp", 1); });
    clearLines();
    {
        auto store = KeyValueStore::open(path_, true);
        EXPECT_TRUE(store->entries().empty());
        EXPECT_EQ(lines(), (std::vector<std::string>{"store fresh start: moved " + path_ +
                                                     " aside to " + path_ + ".fresh-1"}));
        store->setInteger("temp", 2);
        store->flush();
    }
    EXPECT_EQ(KeyValueStore::open(path_ + ".fresh-1")->getInteger("temp"), 1);
    EXPECT_EQ(KeyValueStore::open(path_)->getInteger("temp"), 2);
    EXPECT_TRUE(warns().empty());

    // Nothing there yet: a fresh start has nothing to say.
    clearLines();
    std::string elsewhere = (dir_ / "new" / "store.sqlite").string();
    EXPECT_TRUE(KeyValueStore::open(elsewhere, true)->persistent());
    EXPECT_TRUE(lines().empty());
}

TEST_F(StoreTest, AFreeNameAfterManyFreshStartsNeverTakesAnUsedOne) {
    // A path started fresh 700 times; one set was deleted by hand since, and a journal
    // left alone still holds its number.
    for (int n = 1; n <= 700; ++n)
        if (n != 300) writeFile(path_ + ".fresh-" + std::to_string(n), "old");
    writeFile(path_ + ".fresh-701-wal", "journal");
    for (const char* expected : {".fresh-702", ".fresh-703"}) {
        makeStore([](KeyValueStore& s) { s.setInteger("temp", 7); });
        clearLines();
        ASSERT_TRUE(KeyValueStore::open(path_, true)->persistent());
        EXPECT_EQ(lines(), (std::vector<std::string>{"store fresh start: moved " + path_ +
                                                     " aside to " + path_ + expected}));
        EXPECT_EQ(KeyValueStore::open(path_ + expected)->getInteger("temp"), 7);
    }
    EXPECT_EQ(readFile(path_ + ".fresh-700"), "old");
    EXPECT_EQ(readFile(path_ + ".fresh-701-wal"), "journal");
}

TEST_F(StoreTest, MissingFoldersAreMadeAndAnUnusablePlaceFallsBackToMemory) {
    std::string nested = (dir_ / "a" / "b" / "store.sqlite").string();
    auto deep = KeyValueStore::open(nested);
    EXPECT_TRUE(deep->persistent());
    EXPECT_TRUE(fs::is_regular_file(nested));

    // A plain file where the folder should be: nothing can be made there, nothing is moved.
    writeFile(dir_ / "blocker", "user data");
    clearLines();
    auto store = KeyValueStore::open((dir_ / "blocker" / "store.sqlite").string());
    EXPECT_FALSE(store->persistent());
    ASSERT_EQ(warns().size(), 1u);
    EXPECT_NE(warns()[0].find("keeping keys in memory"), std::string::npos) << warns()[0];
    EXPECT_EQ(readFile(dir_ / "blocker"), "user data");
    store->setInteger("set_language", 3);
    store->flush();
    EXPECT_EQ(store->getInteger("set_language"), 3);
    EXPECT_EQ(lines().back(), "store set set_language 3") << "nothing was flushed";
    EXPECT_EQ(warns().size(), 1u);
}

// [SECTION] threads and the shared store

// The host's thread writes and flushes while the game's thread reads: reads never see a
// counter go back, and the last flushed value is on disk.
TEST_F(StoreTest, ReadsStaySafeWhileAnotherThreadWritesAndFlushes) {
    auto store = KeyValueStore::open(path_);
    constexpr int kWrites = 200;
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 1; i <= kWrites; ++i) {
            store->setInteger("counter", i);
            store->setBool("Girl_DressUp_Item_lock[1][" + std::to_string(i % 7) + "]", true);
            if (i % 40 == 0) store->flush();
        }
        done = true;
    });
    int last = 0;
    bool backwards = false;
    while (!done) {
        int now = store->getInteger("counter");
        backwards |= now < last;
        last = now;
        for (const auto& e : store->entries()) backwards |= e.key.empty();
    }
    host.join();
    EXPECT_FALSE(backwards);
    store.reset();
    auto reopened = KeyValueStore::open(path_);
    EXPECT_EQ(reopened->getInteger("counter"), kWrites);
    EXPECT_EQ(reopened->entries().size(), 8u);
}

TEST_F(StoreTest, SharedStoreAndDefaultPath) {
    KeyValueStore::setShared(nullptr);
    EXPECT_FALSE(KeyValueStore::shared().persistent());
    KeyValueStore::setShared(KeyValueStore::open(path_));
    EXPECT_EQ(KeyValueStore::shared().path(), path_);
    KeyValueStore::shared().setInteger("temp", 1);
    KeyValueStore::setShared(nullptr);
    EXPECT_EQ(KeyValueStore::open(path_)->getInteger("temp"), 1);

    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    setenv("XDG_DATA_HOME", "/data/me", 1);
    setenv("HOME", "/home/me", 1);
    EXPECT_EQ(KeyValueStore::defaultPath(), "/data/me/duskfell_makeover/store.sqlite");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(KeyValueStore::defaultPath(), "/home/me/.local/share/duskfell_makeover/store.sqlite");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(KeyValueStore::defaultPath(), "/home/me/.local/share/duskfell_makeover/store.sqlite");
    oldXdg ? setenv("XDG_DATA_HOME", savedXdg.c_str(), 1) : unsetenv("XDG_DATA_HOME");
    oldHome ? setenv("HOME", savedHome.c_str(), 1) : unsetenv("HOME");
}

}  // namespace
