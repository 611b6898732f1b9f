// Opening the store from arbitrary bytes: the bytes are the store's file, and from the first
// WAL header on (if there is one past the file's first page) its -wal. Whatever they hold, the
// open never fails, the game's writes land, and a second open finds a clean store that holds
// every key the first one had and the writes: nothing is left for the next start to trip on.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/store.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& warnings() {
    static std::vector<std::string> lines;
    return lines;
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The first WAL magic number at or after the first 512 bytes, else the end.
size_t journalStart(const std::string& bytes) {
    for (size_t at = 512; at + 4 <= bytes.size(); ++at) {
        if (bytes.compare(at, 3, "\x37\x7f\x06") == 0 &&
            (bytes[at + 3] == '\x82' || bytes[at + 3] == '\x83'))
            return at;
    }
    return bytes.size();
}

// Says which promise broke, with what the second open said, and stops as a crash.
[[noreturn]] void broken(const char* promise) {
    std::fprintf(stderr, "store fuzz: %s; the warnings of both opens:\n", promise);
    for (const std::string& line : warnings()) std::fprintf(stderr, "  %s\n", line.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool setUp = [] {
        engine::EventLog::setSink([](const std::string& line) {
            if (line.find(" warn ") != std::string::npos) warnings().push_back(line);
        });
        return true;
    }();
    (void)setUp;
    std::string pattern = (fs::temp_directory_path() / "duskfell-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::string path = pattern + "/store.sqlite";
    warnings().clear();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    size_t split = journalStart(bytes);
    write(path, bytes.substr(0, split));
    if (split < bytes.size()) write(path + "-wal", bytes.substr(split));

    std::vector<engine::KeyValueStore::Entry> kept;
    {
        auto store = engine::KeyValueStore::open(path);
        store->setBool("Girl_DressUp_Item_lock[1][2]", true);
        store->setInteger("PuzzleView_NO", 2);
        store->flush();
        kept = store->entries();
    }
    size_t firstOpen = warnings().size();
    {
        auto store = engine::KeyValueStore::open(path);
        if (warnings().size() != firstOpen) broken("the second open warned");
        if (!store->persistent()) broken("the second open is not on the file");
        auto again = store->entries();
        if (again.size() != kept.size()) broken("the second open holds other keys");
        for (size_t i = 0; i < kept.size(); ++i) {
            if (again[i].key != kept[i].key || again[i].type != kept[i].type ||
                again[i].value != kept[i].value)
                broken("the second open holds other values");
        }
        if (!store->getBool("Girl_DressUp_Item_lock[1][2]") ||
            store->getInteger("PuzzleView_NO") != 2)
            broken("the game's writes are lost");
    }
    std::error_code ec;
    fs::remove_all(pattern, ec);
    return 0;
}
