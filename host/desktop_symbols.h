// The pictures of the desktop host's own screens, drawn in code: they belong to the host, not
// to the game's pack, so a window shows what a phone would open even with no pack at all. A
// child cannot read, so every one says with a shape what it means.
#pragma once

#include <memory>

#include "engine/texture.h"

enum class HostSymbol {
    StoreRating,       // the store's rating page: a shopping bag with a star
    StoreGames,        // the store's list of our games: a bag with four tiles
    StoreGame,         // one game's store page: a bag with a play triangle
    ShareSheet,        // the system's share sheet: three joined dots on a sheet
    Advert,            // an advert: a megaphone
    Video,             // a video: a screen with a play triangle
    ExitPanel,         // the exit dialog's panel: a door with an arrow leading out
    Tick,              // yes: a white tick on a green disc
    Cross,             // no: a white cross on a red disc
    FocusRing,         // the keyboard's choice: a bright ring around a button
    AppIcon,           // the game on the desktop: a crown and sparkles on a dusk sky
    AppIconFullBleed,  // the same on a sky to the edges, for systems that cut their own shape
};

// A square picture `size` pixels wide (ExitPanel: `size` by 0.6 × `size`), premultiplied,
// made anew on every call.
std::shared_ptr<engine::Texture> DrawHostSymbol(HostSymbol symbol, int size);
