// Pictures by file name. The cache reads each picture's pixel size from its PNG or JPEG
// header when first asked, and decodes its pixels only when something draws it. A picture
// that cannot be read gives one `warn` line and a visible placeholder of a fixed size.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Texture {
public:
    static constexpr int kPlaceholderSize = 64;

    // A picture made in memory (render textures, particle textures from their definition).
    static std::shared_ptr<Texture> fromPixels(std::string name, int w, int h,
                                               std::vector<uint32_t> premultipliedArgb);

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool isPlaceholder() const { return placeholder_; }
    // Premultiplied ARGB32 (0xAARRGGBB), rows top first, decoded on first use.
    const std::vector<uint32_t>& pixels() const;
    // Pixels written in place (render textures); bumps the version so caches refresh.
    std::vector<uint32_t>& mutablePixels();
    uint64_t version() const { return version_; }

    // Whatever the renderer keeps for this picture (its own image of the pixels).
    mutable std::shared_ptr<void> rendererData;
    mutable uint64_t rendererVersion = 0;

private:
    friend class TextureCache;
    std::string name_, path_;
    int width_ = 0, height_ = 0;
    bool placeholder_ = false;
    mutable bool decoded_ = false;
    mutable std::vector<uint32_t> pixels_;
    uint64_t version_ = 1;
};

class TextureCache {
public:
    static TextureCache& instance();
    // Never null: a picture that cannot be read becomes a placeholder (warned once).
    std::shared_ptr<Texture> get(const std::string& name);
    // Decodes a PNG or JPEG held in memory; null when it is not a picture.
    static std::shared_ptr<Texture> decode(const std::string& name, const std::string& bytes);
    void clear();
    // Seconds the main thread has spent decoding pictures since the start.
    static double mainThreadDecodeSeconds();

private:
    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
};

}  // namespace engine
