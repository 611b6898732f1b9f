// Screenshots through the engine's pixel renderer.
#include "desktop/screenshot.h"

#include "engine/render_pixman.h"

// Renders a new frame first, so the picture is current even when earlier frames were not drawn.
bool WriteScreenshot(engine::PixmanRenderer& renderer, const std::string& path,
                     std::string& error) {
    renderer.renderFrame();
    if (renderer.writePng(path, true)) return true;
    error = "screenshot: cannot write " + path;
    return false;
}
