// Where the game's files are found: a folder of real art given with --assets first, then the
// generated pack. Names are the game's own file names ("tap_sound_Duskfell.mp3").
#pragma once

#include <string>
#include <vector>

namespace engine {

class Files {
public:
    // Folders searched in order; the first that holds the name wins.
    static void setSearchPaths(std::vector<std::string> folders);
    static const std::vector<std::string>& searchPaths();
    // The full path of `name`, or an empty string when no folder holds it. Names that try to
    // leave their folder ("../x", absolute paths) are never resolved.
    static std::string resolve(const std::string& name);
    // The first of `names` found, folder by folder (each folder is asked for every name before
    // the next folder is); `which` is its index in `names`. Empty when none is found.
    static std::string resolveFirstOf(const std::vector<std::string>& names, size_t* which);
    // The whole file, or false when it cannot be read.
    static bool readAll(const std::string& name, std::string& out);
};

}  // namespace engine
