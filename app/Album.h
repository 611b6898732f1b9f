// The photo album: the photos a child took of her finished looks, kept as PNG files in a
// folder of their own beside the store, newest last. A photo is written to a temporary file
// of this process's own and put in place under a name no other photo has, so a crash never
// leaves half a photo and a photo never replaces another; the newest kKeep are kept. The
// game never sends a photo anywhere.
//
// The folder is the child's, and others may put things in it: the album touches only files
// of its own name forms, reads a photo's header before its pixels, and passes by (with one
// warn) anything named like a photo that is not a regular file of a photo's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

struct Photo {
    std::string file;      // the file's name in the album folder
    std::size_t size = 0;  // bytes
    std::time_t time = 0;  // when it was taken (seconds since 1970, UTC)
    std::string activity;  // the activity's class name
};

class Album {
public:
    static constexpr std::size_t kKeep = 60;
    // Every photo is kept at this size in pixels (half the design screen).
    static constexpr int kPhotoWidth = 512, kPhotoHeight = 384;
    // Each photo's thumbnail, for the grid: half its size.
    static constexpr int kThumbWidth = kPhotoWidth / 2, kThumbHeight = kPhotoHeight / 2;
    // A photo of that size is a PNG of well under a megabyte; a file named like one but far
    // larger is not the album's and is never read.
    static constexpr std::uintmax_t kMaxPhotoBytes = 8u << 20;

    // The album the game uses; its folder is set at start-up (empty: photos are not kept).
    static Album& shared();

    // Uses `folder` from now on, making it when needed, and clears what a crash may have
    // left there: temporary files of unfinished photos, of the exact form this album writes,
    // whose process is gone. Nothing else is deleted.
    void setFolder(const std::string& folder);
    const std::string& folder() const { return folder_; }
    // Where the time of a photo comes from: the wall clock unless a test or the headless
    // driver sets its own.
    void setClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }

    // The newest kKeep photos, oldest first. Only names of the album's form are looked at,
    // newest first, and only until kKeep are found: older files are not even opened. Names
    // that are no regular file of a photo's size and header are passed by, each named once
    // (in one warn line a listing) the first time it is passed by.
    std::vector<Photo> photos() const;
    // Keeps premultiplied ARGB32 pixels (rows top first) of kPhotoWidth x kPhotoHeight as a
    // new photo, with its thumbnail, and drops the oldest beyond kKeep (thumbnails with them).
    // Returns the new photo's file name, or empty (with one warn) when it could not be kept.
    std::string add(const uint32_t* pixels, int width, int height, const std::string& activity);
    // Deletes one photo of the album, and its thumbnail; false when there is no such photo.
    bool remove(const std::string& file);
    // The full path of one of the album's photos, or empty when it is not one of them.
    std::string path(const std::string& file) const;
    // Where a photo's thumbnail is kept: "<folder>/.thumbnails/<the photo's name>".
    std::string thumbnailPath(const std::string& file) const;

    // A photo's thumbnail (kThumbWidth x kThumbHeight), or the photo itself, as a picture
    // read and decoded on a worker thread whenever frames are drawn: it fills in once ready,
    // and the frame never waits for it. A photo without a thumbnail gets one made there, from
    // the photo, and kept. A photo that cannot be decoded shows blank, with one warn. Null
    // for a name that is not one of the album's.
    std::shared_ptr<engine::Texture> thumbnail(const Photo& photo) const;
    std::shared_ptr<engine::Texture> picture(const Photo& photo) const;

    // The album folder beside a store file: "<store folder>/photos".
    static std::string folderBeside(const std::string& storePath);

private:
    // Every name of the photo form in the folder, newest first; nothing is opened.
    std::vector<Photo> named() const;
    // The photos of the folder (newest first) that the album keeps: at most `most`, or all.
    std::vector<Photo> scan(std::size_t most, std::vector<std::string>& passedBy) const;
    void warnPassedBy(const std::vector<std::string>& passedBy) const;
    // Deletes the photos beyond the newest kKeep, and thumbnails whose photo is not kept.
    void prune() const;

    std::string folder_;
    std::function<std::time_t()> clock_;
    unsigned taken_ = 0;  // photos taken in this run, the counter of the next name
    mutable std::set<std::string> warned_;  // files already named as passed by
};
