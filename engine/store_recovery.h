// What the store's two rooms share: engine/store.cpp, the live store (keys in memory, the
// file opened in place, flushes), and engine/store_recovery.cpp, what is done with a file
// that cannot be used as it is. Private to the store: only those two files include it.
//
// Sections: what a read finds · files beside the store · recovery
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/store.h"

namespace engine::store_detail {

// [SECTION] what a read finds

// Marks the file as ours, so a stranger's database at our path is recognised as such.
inline constexpr int kApplicationId = 0x44534b46;  // "DSKF"
// The files SQLite keeps beside a database; they belong to it and move with it.
inline constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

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

// What an SQLite error says about the file: damage of its own (corrupt, not a database, a
// schema of another program), or a fault of the place it is in (the disk, the rights, the
// locks), which says nothing about the file and must never set it aside.
OpenResult classify(int rc, bool existed);

// Checks that the file open on `db` is a whole store of ours and reads every row into `out`;
// nothing is written. With `salvage`, a file that fails the checks still gives `out` whatever
// rows can be read (the result says what failed).
OpenResult readStore(sqlite3* db, bool existed, Loaded& out, std::string& reason,
                     bool salvage = false);

// [SECTION] files beside the store

bool exists(const std::string& path);
// What stands at `path` when it is neither a regular file nor nothing at all ("a device",
// "a pipe", "a folder"...); empty otherwise.
std::string notAFile(const std::string& path, bool followLinks);
// The first companion that is there but is no regular file, as "PATH-wal is a pipe".
std::string oddCompanion(const std::string& path);
// The file or any of its companions.
bool anyFileExists(const std::string& path);
// Renames the file and its companions to PATH.<tag>-N, or copies them there leaving them in
// place; `dest` is the name taken, `error` what failed.
bool moveAside(const std::string& path, const char* tag, std::string& dest, std::string& error);
bool copyAside(const std::string& path, const char* tag, std::string& dest, std::string& error);

// [SECTION] recovery

// A -wal, -shm or -journal that is no regular file is moved aside; a journal that is not the
// file's is moved aside beside a copy of the file. Each returns its warning, or nothing.
std::string setAsideOddCompanions(const std::string& path);
std::string setAsideStrayJournal(const std::string& path);

// Opens `file` in place as the live store does, without keeping a copy of bad rows; the
// recovery uses it on a private copy, to tell a file refused by itself from a bad place.
using OpenInPlace =
    std::function<OpenResult(const std::string& file, Loaded& loaded, std::string& reason)>;

// What to do with a file that is there but could not be used in place (`reason` says why).
struct Recovery {
    enum class Then {
        PlayFromMemory,  // keep `keys` in memory and try the file again at every flush
        MemoryOnly,      // keep `keys` in memory: the file could not be moved aside
        OpenAnew,        // the file was moved aside: open a new one and write `keys` into it
    };
    Then then = Then::MemoryOnly;
    std::map<std::string, Value> keys;
    std::string warning;  // for OpenAnew, what is said when the new file opens
};
Recovery recoverUnusable(const std::string& path, const std::string& reason,
                         const OpenInPlace& openInPlace);

// "3 keys"; the warning's account of the rows a read dropped and where the copy went.
std::string keysText(size_t n);
std::string badRowsText(const Loaded& loaded);

}  // namespace engine::store_detail
