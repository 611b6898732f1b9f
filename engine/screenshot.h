// Screenshots: the director's current frame rendered and written as a PNG, and the PNG
// writer the renderer and render textures share.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

// Renders the current frame (the running scene, or both during a transition) and writes it.
// False, with one warn line, when the file cannot be written.
bool writeScreenshot(const std::string& path);

// Premultiplied ARGB32 pixels, rows top first. `opaque` writes the colour as a screen shows
// it (over black) with full alpha; otherwise alpha is kept and the colour unpremultiplied.
bool writePngPixels(const std::string& path, const uint32_t* pixels, int width, int height,
                    bool opaque);

}  // namespace engine
