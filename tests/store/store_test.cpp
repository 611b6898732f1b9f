// The key-value store against real files: values survive a reopen and a kill after a flush,
// unusable files are moved aside whole with their companions, and reads stay safe while
// another thread writes and flushes.
#include "engine/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"

namespace fs = std::filesystem;
using engine::EventLog;
using engine::KeyValueStore;

namespace {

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

struct BadFile {
    const char* name;
    std::function<void(const std::string& path)> make;
};

// Each bad file is moved aside untouched with its companions, named in one warn line, and
// the store starts from defaults on a new file at the same path.
TEST_F(StoreTest, UnusableFilesAreMovedAsideWithTheirCompanions) {
    auto manyKeys = [](const std::string& path) {
        auto s = KeyValueStore::open(path);
        for (int i = 0; i < 400; ++i) {
            s->setInteger("Girl_HandNail_Decoration_Item_lock[" + std::to_string(i) + "][1]", i);
        }
        s->flush();
    };
    const std::vector<BadFile> cases = {
        {"garbage",
         [](const std::string& p) {
             std::string bytes;
             for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
             writeFile(p, bytes);
             writeFile(p + "-wal", "not a journal");
             writeFile(p + "-shm", "not an index");
         }},
        {"truncated header",
         [&](const std::string& p) {
             manyKeys(p);
             fs::resize_file(p, 40);
         }},
        {"truncated pages",
         [&](const std::string& p) {
             manyKeys(p);
             fs::resize_file(p, fs::file_size(p) / 2);
         }},
        {"folder",
         [](const std::string& p) {
             fs::create_directories(p);
             writeFile(fs::path(p) / "inside.txt", "kept");
         }},
        {"another program's tables",
         [](const std::string& p) {
             sql(p, "CREATE TABLE players (name TEXT); INSERT INTO players VALUES ('x');");
         }},
        {"store table with a column missing",
         [](const std::string& p) {
             sql(p,
                 "CREATE TABLE entries (key TEXT PRIMARY KEY, value INTEGER);"
                 "INSERT INTO entries VALUES ('temp', 1);");
         }},
        {"a value no writer of ours makes",
         [](const std::string& p) {
             sql(p,
                 "CREATE TABLE entries (key TEXT PRIMARY KEY, type INTEGER, value INTEGER);"
                 "INSERT INTO entries VALUES ('Rate_Once', 1, 7);");
         }},
    };
    for (const BadFile& bad : cases) {
        SCOPED_TRACE(bad.name);
        fs::path folder = dir_ / "case";
        fs::remove_all(folder);
        fs::create_directories(folder);
        std::string path = (folder / "store.sqlite").string();
        EventLog::setSink(nullptr);
        bad.make(path);
        std::vector<std::pair<std::string, std::string>> before;  // name suffix, bytes
        for (const char* suffix : {"", "-wal", "-shm"}) {
            fs::path p = path + suffix;
            if (fs::is_regular_file(p)) before.emplace_back(suffix, readFile(p));
        }
        EventLog::setSink([this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line.substr(line.find(' ') + 1));
        });
        clearLines();

        auto store = KeyValueStore::open(path);
        std::string aside = path + ".corrupt-1";
        ASSERT_EQ(warns().size(), 1u);
        EXPECT_NE(warns()[0].find(path + " is unreadable"), std::string::npos) << warns()[0];
        EXPECT_NE(warns()[0].find("moved it aside to " + aside), std::string::npos) << warns()[0];
        if (fs::is_directory(aside)) {
            EXPECT_EQ(readFile(fs::path(aside) / "inside.txt"), "kept");
        } else {
            ASSERT_FALSE(before.empty());
            EXPECT_EQ(readFile(aside), before[0].second) << "moved aside untouched";
            for (const auto& [suffix, bytes] : before) {
                EXPECT_TRUE(fs::exists(aside + suffix)) << suffix;
                // The index (-shm) is rebuilt by any reader; the journal must stay as it was.
                if (suffix == "-wal") {
                    EXPECT_EQ(readFile(aside + suffix), bytes);
                }
            }
        }

        EXPECT_TRUE(store->persistent());
        EXPECT_TRUE(store->entries().empty());
        EXPECT_FALSE(store->getBool("Rate_Once"));
        store->setBool("Rate_Once", true);
        store->flush();
        store.reset();
        EXPECT_TRUE(fs::is_regular_file(path));
        EXPECT_TRUE(KeyValueStore::open(path)->getBool("Rate_Once"));
        EXPECT_EQ(warns().size(), 1u);
    }
}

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
    EXPECT_NE(warns()[0].find("in memory only"), std::string::npos) << warns()[0];
    EXPECT_EQ(readFile(dir_ / "blocker"), "user data");
    store->setInteger("set_language", 3);
    store->flush();
    EXPECT_EQ(store->getInteger("set_language"), 3);
    EXPECT_EQ(lines().back(), "store flush");
}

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
