// Faults a player's machine has and a test machine lacks: a full disk (an SQLite file layer
// whose writes fail on demand, as they fail when the disk is full) and files the process may
// not write (as root, the test takes away its own power to write other users' files).
#pragma once

#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

// Wraps SQLite's default file layer; while `full` is set every write and growth of a file
// fails with SQLITE_FULL (and of the WAL's index with SQLITE_IOERR_SHMSIZE, as SQLite's own
// layer says it). Registered as the default, so the store uses it unchanged.
class FullDisk {
public:
    static void install() {
        static bool done = false;
        if (done) return;
        done = true;
        base() = sqlite3_vfs_find(nullptr);
        static sqlite3_vfs vfs = *base();
        vfs.zName = "full-disk";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + base()->szOsFile;
        vfs.xOpen = open;
        sqlite3_vfs_register(&vfs, 1);
    }
    static std::atomic<bool>& full() {
        static std::atomic<bool> f{false};
        return f;
    }

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_vfs*& base() {
        static sqlite3_vfs* b = nullptr;
        return b;
    }
    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                    int* outFlags) {
        File* f = reinterpret_cast<File*>(file);
        f->real = reinterpret_cast<sqlite3_file*>(f + 1);
        int rc = base()->xOpen(base(), name, f->real, flags, outFlags);
        f->base.pMethods = f->real->pMethods ? &methods() : nullptr;
        return rc;
    }

    static const sqlite3_io_methods& methods() {
        static const sqlite3_io_methods m = [] {
            sqlite3_io_methods io{};
            io.iVersion = 3;
            io.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
            io.xRead = [](sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
                return real(f)->pMethods->xRead(real(f), p, n, o);
            };
            io.xWrite = [](sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
                if (full()) return SQLITE_FULL;
                return real(f)->pMethods->xWrite(real(f), p, n, o);
            };
            io.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return real(f)->pMethods->xTruncate(real(f), size);
            };
            io.xSync = [](sqlite3_file* f, int flags) {
                return real(f)->pMethods->xSync(real(f), flags);
            };
            io.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return real(f)->pMethods->xFileSize(real(f), size);
            };
            io.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
            io.xUnlock = [](sqlite3_file* f, int l) {
                return real(f)->pMethods->xUnlock(real(f), l);
            };
            io.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return real(f)->pMethods->xCheckReservedLock(real(f), out);
            };
            io.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return real(f)->pMethods->xFileControl(real(f), op, arg);
            };
            io.xSectorSize = [](sqlite3_file* f) {
                return real(f)->pMethods->xSectorSize(real(f));
            };
            io.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->pMethods->xDeviceCharacteristics(real(f));
            };
            // The shared-memory index beside a WAL store is a file too: on a full disk it
            // cannot be made, and a store that was closed cleanly (no index left) cannot
            // even be read in place.
            io.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** p) {
                if (full() && extend) return SQLITE_IOERR_SHMSIZE;
                return real(f)->pMethods->xShmMap(real(f), page, size, extend, p);
            };
            io.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
            };
            io.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
            io.xShmUnmap = [](sqlite3_file* f, int del) {
                return real(f)->pMethods->xShmUnmap(real(f), del);
            };
            // No memory-mapped reads: every page goes through xRead, and writes through xWrite.
            io.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** p) {
                *p = nullptr;
                return SQLITE_OK;
            };
            io.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
            return io;
        }();
        return m;
    }
};

// While alive, the calling thread may not write (or read) files the permission bits forbid,
// even as root. The store does all its file work on the caller's thread.
class WithoutOverride {
public:
    WithoutOverride() {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        if (syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2];
        std::memcpy(lowered, saved_, sizeof(lowered));
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutOverride() {
        if (lowered_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutOverride(const WithoutOverride&) = delete;
    WithoutOverride& operator=(const WithoutOverride&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};
