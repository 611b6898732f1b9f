#include "engine/screenshot.h"

#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include "engine/log.h"
#include "engine/render_pixman.h"

namespace engine {

bool writePngPixels(const std::string& path, const uint32_t* pixels, int width, int height,
                    bool opaque) {
    if (!pixels || width <= 0 || height <= 0) {
        EventLog::warn("screenshot " + path + " has no pixels to write");
        return false;
    }
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        uint32_t p = pixels[i];
        uint32_t a = p >> 24, r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        if (opaque) {
            a = 255;
        } else if (a != 0 && a != 255) {
            r = std::min(255u, (r * 255 + a / 2) / a);
            g = std::min(255u, (g * 255 + a / 2) / a);
            b = std::min(255u, (b * 255 + a / 2) / a);
        } else if (a == 0) {
            r = g = b = 0;
        }
        rgba[i * 4] = uint8_t(r);
        rgba[i * 4 + 1] = uint8_t(g);
        rgba[i * 4 + 2] = uint8_t(b);
        rgba[i * 4 + 3] = uint8_t(a);
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        EventLog::warn("screenshot " + path + " cannot be written");
        return false;
    }
    return true;
}

bool writeScreenshot(const std::string& path) {
    PixmanRenderer renderer;
    renderer.renderFrame();
    return renderer.writePng(path, true);
}

}  // namespace engine
