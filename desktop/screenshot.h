// Screenshots: the director's current frame drawn by the pixel renderer and written as a PNG.
#pragma once

#include <string>

namespace engine {
class PixmanRenderer;
}

// Renders the current frame and writes it as a PNG at `path`, as the screen shows it. False
// with `error` set (naming the path) when it cannot be written.
bool WriteScreenshot(engine::PixmanRenderer& renderer, const std::string& path, std::string& error);
