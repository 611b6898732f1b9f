// Where the game's files are found: a folder of real art given with --assets first, then the
// generated pack, in folders on the desktop; on the phone the pack may instead be served by
// the host (from its APK's assets) through an asset source. Names are the game's own file
// names ("tap_sound_Duskfell.mp3"). In a browser the pack streams in after the first frame,
// part by part; a pack stream tells the game how much of a part has arrived.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Files that do not lie in a folder: the phone's host hands out each one's bytes. Asked on
// the game's thread only.
class AssetSource {
public:
    virtual ~AssetSource() = default;
    virtual bool contains(const std::string& name) = 0;
    // The whole file, or false when the source has no such file or cannot read it.
    virtual bool read(const std::string& name, std::string& out) = 0;
};

// A pack that arrives in parts while the game runs (the browser's): each level is a part,
// "level-1" to "level-18", with what the menus need there from the start. Asked on the game's
// thread only.
class PackStream {
public:
    virtual ~PackStream() = default;
    // The share of what `part` needs that is on hand, from 0 to 1, and exactly 1 only once
    // every file of it can be read. A part the stream does not know is all there.
    virtual double arrived(const std::string& part) = 0;
    // `part` is wanted now: it comes before the parts still waiting.
    virtual void hurry(const std::string& part) = 0;
    // Where a file still on its way will be once it has arrived (the music, which the menus
    // start before it is there and which plays once it is); empty for any other file.
    virtual std::string arrivingAt(const std::string& /*name*/) { return {}; }
};

class Files {
public:
    // Folders searched in order; the first that holds the name wins.
    static void setSearchPaths(std::vector<std::string> folders);
    static const std::vector<std::string>& searchPaths();
    // Asked after every folder; null: none.
    static void setSource(std::shared_ptr<AssetSource> source);
    // The full path of `name` in a folder, or an empty string when no folder holds it. Names
    // that try to leave their folder ("../x", absolute paths) are never resolved, nor asked of
    // the source.
    static std::string resolve(const std::string& name);
    // Where the first of `names` is, as locate() says it, folder by folder (each folder is
    // asked for every name before the next folder is), then the source name by name; `which`
    // is its index in `names`. Empty when none is found.
    static std::string locateFirstOf(const std::vector<std::string>& names, size_t* which);
    // Whether a place locate() gave is the source's rather than a path.
    static bool isSourceMark(const std::string& where) { return where.rfind(kSourceMark, 0) == 0; }
    static constexpr const char* kSourceMark = "asset:";
    // Changes whenever the folders or the source do, so what was read from them can be
    // read again.
    static uint64_t generation();
    // What tells this file apart from every other: its path when a folder holds it, the name
    // marked as the source's when only the source has it, empty when nothing has it.
    static std::string locate(const std::string& name);
    static bool exists(const std::string& name) { return !locate(name).empty(); }
    // The whole file, from the first folder that holds it or else the source; false when
    // neither can give it.
    static bool readAll(const std::string& name, std::string& out);

    // Every name looked for since the start (by any call above), in the order of its first
    // ask, found or not: what the browser's pack is split by, so that each part holds what
    // its screens ask for (`dump files` on the QA port).
    static std::vector<std::string> asked();

    // The pack's stream; null (the default): every file is there from the start.
    static void setStream(std::shared_ptr<PackStream> stream);
    // What the stream says of `part`; 1 without a stream.
    static double arrived(const std::string& part);
    static void hurry(const std::string& part);
    static std::string arrivingAt(const std::string& name);
};

}  // namespace engine
