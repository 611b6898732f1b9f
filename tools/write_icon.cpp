// Writes the game's icon, drawn by the same code as the desktop host's symbols, as a PNG of the
// size asked for; with full-bleed, on a sky to the edges (the browser's installed app, whose
// system cuts its own shape). Usage: duskfell_icon SIZE OUT.png [full-bleed]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/screenshot.h"
#include "host/desktop_symbols.h"

int main(int argc, char** argv) {
    bool fullBleed = argc == 4 && std::string(argv[3]) == "full-bleed";
    int size = argc == 3 || fullBleed ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: duskfell_icon SIZE OUT.png [full-bleed]  (SIZE 16..1024)\n");
        return 2;
    }
    auto icon =
        DrawHostSymbol(fullBleed ? HostSymbol::AppIconFullBleed : HostSymbol::AppIcon, size);
    if (!engine::writePngPixels(argv[2], icon->pixels().data(), icon->width(), icon->height(),
                                false)) {
        std::fprintf(stderr, "duskfell_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
