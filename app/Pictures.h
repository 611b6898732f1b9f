// Names of pictures and sounds filled in from the game's printf patterns with integer fields
// ("Language_title_%d_Duskfell.png"), and numbered runs of them for frame animations.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

template <class... Fields>
std::string PictureName(const char* pattern, Fields... fields) {
    char name[160];
    std::snprintf(name, sizeof name, pattern, static_cast<int>(fields)...);
    return name;
}

// One name for each number from `first` to `last`.
inline std::vector<std::string> PictureSequence(const char* pattern, int first, int last) {
    std::vector<std::string> names;
    for (int i = first; i <= last; ++i) names.push_back(PictureName(pattern, i));
    return names;
}
