// The photo album: the photos a child took of her finished looks, kept as PNG files in a
// folder of their own beside the store, newest last. A photo is written to a temporary file
// and renamed into place, so a crash never leaves half a photo in the album; the newest
// kKeep are kept. The game never sends a photo anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

struct Photo {
    std::string file;      // the file's name in the album folder
    std::size_t size = 0;  // bytes
    std::time_t time = 0;  // when it was taken (seconds since 1970, UTC)
    std::string activity;  // the activity's class name
};

class Album {
public:
    static constexpr std::size_t kKeep = 60;

    // The album the game uses; its folder is set at start-up (empty: photos are not kept).
    static Album& shared();

    // Uses `folder` from now on, making it when needed, and clears what a crash may have
    // left there (temporary files of unfinished photos).
    void setFolder(const std::string& folder);
    const std::string& folder() const { return folder_; }
    // Where the time of a photo comes from: the wall clock unless a test or the headless
    // driver sets its own.
    void setClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

    // The photos, oldest first. Files that are not the album's own are not listed.
    std::vector<Photo> photos() const;
    // Keeps premultiplied ARGB32 pixels (rows top first) as a new photo and drops the oldest
    // beyond kKeep. Returns the new photo's file name, or empty (with one warn) on failure.
    std::string add(const uint32_t* pixels, int width, int height, const std::string& activity);
    // Deletes one photo of the album; false when there is no such photo.
    bool remove(const std::string& file);
    // The full path of one of the album's photos, or empty when it is not one of them.
    std::string path(const std::string& file) const;

    // The album folder beside a store file: "<store folder>/photos".
    static std::string folderBeside(const std::string& storePath);

private:
    std::string folder_;
    std::function<std::time_t()> clock_;
    unsigned taken_ = 0;  // photos taken in this run, to tell apart two in one second
};
