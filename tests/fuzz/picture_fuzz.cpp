// The picture loader as the texture cache uses it, on arbitrary bytes: the header is read
// when a picture is first asked for, the pixels when it is first drawn; and the in-memory
// decoder that particle definitions use. A picture that cannot be used is a placeholder.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/files.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace {

// Made once and left for the process's life: exit handlers run in no order we control.
const std::string& folder() {
    static const std::string* path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "duskfell-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        auto* made = new std::string(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(folder(), ec);
        });
        return made;
    }();
    return *path;
}

void check(const engine::Texture& t) {
    const auto& pixels = t.pixels();
    if (t.width() <= 0 || t.height() <= 0 ||
        pixels.size() != size_t(t.width()) * size_t(t.height()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool setUp = [] {
        engine::EventLog::setSink([](const std::string&) {});
        engine::Files::setSearchPaths({folder()});
        return true;
    }();
    (void)setUp;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // The cache goes by the bytes, not by the name's extension.
    {
        std::ofstream out(folder() + "/fuzz.png", std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    auto texture = engine::TextureCache::instance().get("fuzz.png");
    if (!texture) std::abort();
    check(*texture);
    engine::TextureCache::instance().clear();
    if (auto decoded = engine::TextureCache::decode("fuzz:embedded", bytes)) check(*decoded);
    return 0;
}
