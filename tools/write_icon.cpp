// Writes the game's desktop icon, drawn by the same code as the desktop host's symbols, as a
// PNG of the size asked for. Usage: duskfell_icon SIZE OUT.png
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/screenshot.h"
#include "host/desktop_symbols.h"

int main(int argc, char** argv) {
    int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: duskfell_icon SIZE OUT.png  (SIZE 16..1024)\n");
        return 2;
    }
    auto icon = DrawHostSymbol(HostSymbol::AppIcon, size);
    if (!engine::writePngPixels(argv[2], icon->pixels().data(), icon->width(), icon->height(),
                                false)) {
        std::fprintf(stderr, "duskfell_icon: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
