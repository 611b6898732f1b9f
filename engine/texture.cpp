#include "engine/texture.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <chrono>

#include "engine/files.h"
#include "engine/log.h"

namespace engine {
namespace {

std::vector<uint32_t> toPremultipliedArgb(const unsigned char* rgba, int w, int h) {
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    for (size_t i = 0; i < out.size(); ++i) {
        uint32_t r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3];
        r = (r * a + 127) / 255;
        g = (g * a + 127) / 255;
        b = (b * a + 127) / 255;
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    return out;
}

// Magenta and white squares: plainly not the real picture.
std::vector<uint32_t> placeholderPixels() {
    constexpr int n = Texture::kPlaceholderSize;
    std::vector<uint32_t> px(size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            px[size_t(y) * n + size_t(x)] = ((x / 8 + y / 8) % 2) ? 0xffff00ffu : 0xffffffffu;
    return px;
}

}  // namespace

std::shared_ptr<Texture> Texture::fromPixels(std::string name, int w, int h,
                                             std::vector<uint32_t> premultipliedArgb) {
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    t->width_ = w;
    t->height_ = h;
    t->pixels_ = std::move(premultipliedArgb);
    t->pixels_.resize(size_t(w) * size_t(h));
    t->decoded_ = true;
    return t;
}

namespace {
// Pictures are decoded on the main thread only (on first draw), so a plain counter will do.
double gDecodeSeconds = 0;
}  // namespace

double TextureCache::mainThreadDecodeSeconds() {
    return gDecodeSeconds;
}

const std::vector<uint32_t>& Texture::pixels() const {
    if (decoded_) return pixels_;
    decoded_ = true;
    auto start = std::chrono::steady_clock::now();
    int w = 0, h = 0, n = 0;
    unsigned char* data = path_.empty() ? nullptr : stbi_load(path_.c_str(), &w, &h, &n, 4);
    if (data && w == width_ && h == height_) {
        pixels_ = toPremultipliedArgb(data, w, h);
    } else {
        EventLog::warn("picture " + name_ + " cannot be decoded");
        pixels_.assign(size_t(width_) * size_t(height_), 0xffff00ffu);
    }
    if (data) stbi_image_free(data);
    gDecodeSeconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return pixels_;
}

std::vector<uint32_t>& Texture::mutablePixels() {
    pixels();
    ++version_;
    return pixels_;
}

TextureCache& TextureCache::instance() {
    static TextureCache* cache = new TextureCache;
    return *cache;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto it = textures_.find(name);
    if (it != textures_.end()) return it->second;
    auto t = std::make_shared<Texture>();
    t->name_ = name;
    t->path_ = Files::resolve(name);
    int w = 0, h = 0, n = 0;
    if (t->path_.empty() || !stbi_info(t->path_.c_str(), &w, &h, &n) || w <= 0 || h <= 0) {
        EventLog::warn("picture " + name + " cannot be loaded; showing a placeholder");
        t->placeholder_ = true;
        t->width_ = t->height_ = Texture::kPlaceholderSize;
        t->pixels_ = placeholderPixels();
        t->decoded_ = true;
    } else {
        t->width_ = w;
        t->height_ = h;
    }
    textures_.emplace(name, t);
    return t;
}

std::shared_ptr<Texture> TextureCache::decode(const std::string& name, const std::string& bytes) {
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load_from_memory(
        reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()), &w, &h, &n, 4);
    if (!data) return nullptr;
    auto t = Texture::fromPixels(name, w, h, toPremultipliedArgb(data, w, h));
    stbi_image_free(data);
    return t;
}

void TextureCache::clear() {
    std::lock_guard lock(mutex_);
    textures_.clear();
}

}  // namespace engine
