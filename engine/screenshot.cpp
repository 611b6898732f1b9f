/*
 * Encodes pixels as a PNG in memory, then writes it to disk, taking them from a caller's buffer or
 * from a frame drawn by a temporary PixmanRenderer.
 */
#include "engine/screenshot.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/png.h"
#include "engine/render_pixman.h"

namespace engine {

bool writePngPixels(const std::string& path, const uint32_t* pixels, int width, int height,
                    bool opaque) {
    if (!pixels || width <= 0 || height <= 0) {
        EventLog::warn("screenshot " + path + " has no pixels to write");
        return false;
    }
    std::string png = EncodePng(pixels, width, height, opaque);
    // If encoding yields nothing the file is never opened, so an existing one is not truncated.
    FILE* f = png.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Buffered bytes may fail to be written only at closing.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        if (f) std::remove(path.c_str());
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
