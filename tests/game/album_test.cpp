// The photo album on disk: the newest kept, names that never collide, a crash's leftovers
// cleared and nothing else, whatever else lies in the folder passed by without being read
// (the album table), a folder that cannot be written; and the camera button's answer to a
// photo kept or not kept.
//
// Sections: fixture · keeping photos · the album folder table · many photos and unwritable folders
// · thumbnails · the camera and the grid
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/ActivityFrame.h"
#include "app/Album.h"
#include "engine/png.h"
#include "engine/texture.h"
#include "game/harness.h"
#include "scenes/Levels.h"
#include "scenes/menus/AlbumScreen.h"

namespace fs = std::filesystem;

namespace {

// [SECTION] fixture

constexpr std::time_t kDay = 1767225600;  // 2026-01-01 00:00 UTC

std::string png(int w, int h, uint32_t colour = 0xff3080c0u) {
    std::vector<uint32_t> pixels(size_t(w) * size_t(h), colour);
    return engine::EncodePng(pixels.data(), w, h, true);
}

void write(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name in the folder, with what it is: the bytes of a small regular file, else its
// kind and size.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> out;
    for (const auto& item : fs::directory_iterator(folder)) {
        auto status = item.symlink_status();
        std::string& what = out[item.path().filename().string()];
        if (fs::is_regular_file(status) && fs::file_size(item.path()) < (1u << 20))
            what = read(item.path());
        else
            what = "kind " + std::to_string(int(status.type())) + " size " +
                   std::to_string(fs::is_regular_file(status) ? fs::file_size(item.path()) : 0);
    }
    return out;
}

// The id of a process that has ended.
long endedProcess() {
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return long(child);
}

class AlbumTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "album_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        photos_ = root_ / "photos";
        album_.setClock([this] { return kDay + seconds_; });
        engine::EventLog::setSink([this](const std::string& l) { lines_.push_back(l); });
    }
    void TearDown() override {
        engine::EventLog::setSink(nullptr);
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string take(Album& album, const std::string& activity = "Girl_DressUp") {
        std::vector<uint32_t> pixels(size_t(Album::kPhotoWidth) * Album::kPhotoHeight,
                                     0xff3080c0u + uint32_t(seconds_));
        return album.add(pixels.data(), Album::kPhotoWidth, Album::kPhotoHeight, activity);
    }
    std::string take() { return take(album_); }
    std::vector<std::string> warns() const {
        std::vector<std::string> out;
        for (const std::string& l : lines_)
            if (l.find(" warn ") != std::string::npos) out.push_back(l);
        return out;
    }

    fs::path root_, photos_;
    Album album_;
    long seconds_ = 0;
    std::vector<std::string> lines_;
};

// [SECTION] keeping photos

TEST_F(AlbumTest, KeepsTheNewestSixtyAsPngFilesOldestFirst) {
    album_.setFolder(photos_.string());
    std::vector<std::string> taken;
    for (int i = 0; i < 63; ++i, seconds_ += 30)
        taken.push_back(take(album_, i % 2 ? "Boy_DressUp" : "Girl_DressUp"));
    std::vector<Photo> photos = album_.photos();
    ASSERT_EQ(photos.size(), Album::kKeep);
    EXPECT_EQ(photos.front().file, taken[3]) << "the three oldest went";
    EXPECT_FALSE(fs::exists(photos_ / taken[2]));
    EXPECT_EQ(photos.back().file, taken.back());
    EXPECT_EQ(photos.back().activity, "Girl_DressUp");
    EXPECT_EQ(photos[photos.size() - 2].activity, "Boy_DressUp");
    EXPECT_EQ(photos.back().time, kDay + 62 * 30);
    std::string bytes = read(photos_ / photos.back().file);
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(photos.back().size, bytes.size());
    EXPECT_TRUE(warns().empty());
}

// Names come from the clock; a name already taken (a second run of the same script, a
// clock set back, a folder put back from a copy) goes on to the next counter.
TEST_F(AlbumTest, APhotoNeverReplacesAnother) {
    album_.setFolder(photos_.string());
    std::string first = take();
    std::string firstBytes = read(photos_ / first);
    std::string again = take();  // the same second, the same run
    EXPECT_LT(first, again);

    Album secondRun;  // a new start on the same folder, at the same game time
    secondRun.setClock([this] { return kDay + seconds_; });
    secondRun.setFolder(photos_.string());
    seconds_ = 0;
    std::string third = take(secondRun);
    EXPECT_NE(third, first);
    EXPECT_NE(third, again);
    EXPECT_EQ(third.substr(0, 21), first.substr(0, 21)) << "the same second: " << third;
    EXPECT_EQ(read(photos_ / first), firstBytes) << "the first photo is untouched";
    EXPECT_EQ(secondRun.photos().size(), 3u);
    EXPECT_TRUE(warns().empty());
}

// What may lie in the album folder besides the album's photos, and what the album does with
// each: removes it at start-up (only its own temporary files of a process that has ended),
// lists it as a photo, or passes it by (never opening what is not a regular file, never
// reading past a header) and names it once in a warning.
enum class Fate { Removed, Kept, Listed, PassedBy };

// [SECTION] the album folder table

struct Entry {
    std::string name;
    std::function<void(const fs::path&)> make;
    Fate fate;
    bool rootOnly = false;
};

TEST_F(AlbumTest, AlbumFolderTable) {
    const std::string photoName = "photo-20260101-000100-0000-Girl_DressUp.png";
    const long ended = endedProcess();
    const auto regular = [](std::string bytes) {
        return [bytes](const fs::path& p) { write(p, bytes); };
    };
    const auto big = [](const fs::path& p) {
        int fd = open(p.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t(3) << 29), 0);  // 1.5 GiB, sparse
        close(fd);
    };
    auto stamp = [](int second) {
        char text[32];
        std::snprintf(text, sizeof text, "20260101-0000%02d-0000", second);
        return std::string(text);
    };
    // clang-format off
    const std::vector<Entry> table = {
        {".photo-" + stamp(1) + "-" + std::to_string(ended) + ".tmp", regular("\x89PNG half"), Fate::Removed},  // a crash's leftover
        {".photo-" + stamp(2) + "-" + std::to_string(getppid()) + ".tmp", regular("\x89PNG"), Fate::Kept},    // another game still writing
        {".photo-album-notes.txt", regular("a parent's notes"), Fate::Kept},                                 // begins like ours, is not
        {".photo-" + stamp(3) + "-" + std::to_string(ended) + ".tmp.bak", regular("x"), Fate::Kept},          // ours, renamed by someone
        {".photo-" + stamp(4) + "-" + std::to_string(ended) + ".tmp",                                         // a folder of our form
         [](const fs::path& p) { fs::create_directory(p); }, Fate::Kept},
        {".photo-empty", [](const fs::path& p) { fs::create_directory(p); }, Fate::Kept},                   // an empty folder
        {"notes.txt", regular("not the album's"), Fate::Kept},
        {photoName, regular(png(Album::kPhotoWidth, Album::kPhotoHeight)), Fate::Listed},
        {"photo-20260101-000110-0000-Big.png", big, Fate::PassedBy},                                         // 1.5 GiB
        {"photo-20260101-000111-0000-Link.png",                                                              // a link to it
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "photo-20260101-000110-0000-Big.png", p); }, Fate::PassedBy},
        {"photo-20260101-000112-0000-Small.png", regular(png(8, 6)), Fate::PassedBy},                        // not a photo's size
        {"photo-20260101-000113-0000-Text.png", regular("just text"), Fate::PassedBy},                       // not a PNG
        {"photo-20260101-000114-0000-Folder.png", [](const fs::path& p) { fs::create_directory(p); }, Fate::PassedBy},
        {"photo-20260101-000115-0000-Pipe.png",                                                              // would block a read
         [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, Fate::PassedBy},
        {"photo-20260101-000116-0000-Zero.png",                                                              // a device (root makes one)
         [](const fs::path& p) { ASSERT_EQ(mknod(p.c_str(), S_IFCHR | 0644, makedev(1, 5)), 0); }, Fate::PassedBy, true},
    };
    // clang-format on
    fs::create_directories(photos_);
    std::vector<const Entry*> rows;
    for (const Entry& e : table) {
        if (e.rootOnly && geteuid() != 0) {
            std::printf("skipped (needs root): %s\n", e.name.c_str());
            continue;
        }
        e.make(photos_ / e.name);
        rows.push_back(&e);
    }
    auto before = contents(photos_);

    album_.setFolder(photos_.string());
    std::vector<Photo> photos = album_.photos();
    ASSERT_EQ(photos.size(), 1u);
    EXPECT_EQ(photos[0].file, photoName);
    ASSERT_EQ(warns().size(), 1u) << "every file passed by in one warning";
    auto now = contents(photos_);
    for (const Entry* e : rows) {
        SCOPED_TRACE(e->name);
        bool named = warns()[0].find(e->name + " (") != std::string::npos;
        EXPECT_EQ(named, e->fate == Fate::PassedBy) << warns()[0];
        EXPECT_EQ(now.count(e->name), e->fate == Fate::Removed ? 0u : 1u);
        if (e->fate != Fate::Removed) {
            EXPECT_EQ(now[e->name], before[e->name]) << "changed";
        }
        if (e->fate != Fate::Listed) {
            EXPECT_FALSE(album_.remove(e->name)) << "removed as a photo";
        }
    }
    EXPECT_EQ(album_.path("../store.sqlite"), "") << "a name from outside is never a path in";

    // Listed again, each is named no more; a photo taken prunes nothing of theirs.
    album_.photos();
    take();
    EXPECT_EQ(warns().size(), 1u) << warns().back();
    for (const Entry* e : rows)
        if (e->fate != Fate::Removed) {
            EXPECT_TRUE(fs::exists(fs::symlink_status(photos_ / e->name))) << e->name;
        }
}

// [SECTION] many photos and unwritable folders

// A folder holding more photos than the album keeps (put back from a copy, say): the album
// shows the newest it keeps and never opens the rest, nor deletes any of them at open.
TEST_F(AlbumTest, MorePhotosThanItKeepsShowsTheNewestWithoutReadingTheOthers) {
    fs::create_directories(photos_);
    std::string photo = png(Album::kPhotoWidth, Album::kPhotoHeight);
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "photo-20260102-%06d-0000-Girl_DressUp.png", i);
        names.push_back(name);
        // The ten oldest would be named in a warning if they were ever looked at.
        if (i < 10)
            ASSERT_EQ(mkfifo((photos_ / name).c_str(), 0644), 0);
        else
            write(photos_ / name, photo);
    }
    album_.setFolder(photos_.string());
    std::vector<Photo> photos = album_.photos();
    ASSERT_EQ(photos.size(), Album::kKeep);
    EXPECT_EQ(photos.front().file, names[10]);
    EXPECT_EQ(photos.back().file, names.back());
    EXPECT_TRUE(warns().empty()) << warns().front();
    EXPECT_EQ(contents(photos_).size(), 70u);
}

TEST_F(AlbumTest, AFolderThatCannotBeWrittenKeepsNothingAndSaysSo) {
    // A file where the folder should be: nothing can be written there, even by root.
    write(photos_, "in the way");
    album_.setFolder(photos_.string());
    EXPECT_EQ(take(), "");
    EXPECT_TRUE(album_.photos().empty());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("warn album: cannot write a photo"), std::string::npos) << lines_[0];
    EXPECT_EQ(read(photos_), "in the way");
}

// [SECTION] thumbnails

// The pixels of a PNG file, or empty.
std::vector<uint32_t> pixelsOf(const fs::path& p, int& w, int& h) {
    std::vector<uint32_t> px;
    bool opaque = false;
    if (!fs::is_regular_file(fs::symlink_status(p)) ||
        !engine::TextureCache::decodePixels(read(p), w, h, px, opaque))
        px.clear();
    return px;
}

// Each photo is kept with its thumbnail, half its size, written the same way; deleting or
// pruning a photo takes its thumbnail with it, and one whose photo went some other way goes
// at the next prune; whatever else is in the thumbnails' folder stays.
TEST_F(AlbumTest, ThumbnailsAreKeptWithTheirPhotosAndGoWithThem) {
    album_.setFolder(photos_.string());
    fs::path thumbs = photos_ / ".thumbnails";
    std::vector<std::string> taken;
    for (int i = 0; i < 3; ++i, ++seconds_) taken.push_back(take());
    int w = 0, h = 0;
    std::vector<uint32_t> photo = pixelsOf(photos_ / taken[0], w, h);
    std::vector<uint32_t> thumb = pixelsOf(thumbs / taken[0], w, h);
    ASSERT_EQ(w, Album::kThumbWidth);
    ASSERT_EQ(h, Album::kThumbHeight);
    EXPECT_EQ(thumb[0], photo[0]) << "a uniform photo's thumbnail is the same colour";
    EXPECT_EQ(album_.thumbnailPath(taken[0]), (thumbs / taken[0]).string());
    EXPECT_EQ(album_.thumbnailPath("../store.sqlite"), "");

    write(thumbs / "notes.txt", "not the album's");
    write(thumbs / "photo-20250101-000000-0000-Gone.png",
          png(Album::kThumbWidth, Album::kThumbHeight));
    long ended = endedProcess();
    std::string temp = ".photo-20260101-000000-0000-" + std::to_string(ended) + ".tmp";
    write(thumbs / temp, "cut short");
    Album again;  // a new start clears the thumbnails' leftovers too
    again.setFolder(photos_.string());
    EXPECT_FALSE(fs::exists(thumbs / temp));

    ASSERT_TRUE(album_.remove(taken[1]));
    EXPECT_FALSE(fs::exists(thumbs / taken[1]));
    for (int i = 0; i < int(Album::kKeep); ++i, ++seconds_) take();
    EXPECT_FALSE(fs::exists(photos_ / taken[0])) << "pruned";
    EXPECT_FALSE(fs::exists(thumbs / taken[0])) << "pruned with its photo";
    EXPECT_FALSE(fs::exists(thumbs / "photo-20250101-000000-0000-Gone.png")) << "its photo went";
    EXPECT_TRUE(fs::exists(thumbs / "notes.txt"));
    size_t kept = 0;
    for (const auto& item : fs::directory_iterator(thumbs))
        kept += item.path().filename().string().rfind("photo-", 0) == 0;
    EXPECT_EQ(kept, Album::kKeep);
    EXPECT_TRUE(warns().empty()) << warns().front();
}

// The grid's picture of a photo comes from its thumbnail; a photo whose thumbnail is missing
// or no good gets one made from the photo (and kept, where nothing else is in the way); a
// photo that cannot be decoded shows blank, with one warn.
TEST_F(AlbumTest, AThumbnailMissingOrBadIsMadeFromItsPhoto) {
    album_.setFolder(photos_.string());
    fs::path thumbs = photos_ / ".thumbnails";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> spoil;
        bool keptAfter;  // a good thumbnail is on disk afterwards
    };
    // clang-format off
    const Case cases[] = {
        {"kept", [](const fs::path&) {}, true},
        {"missing", [](const fs::path& t) { fs::remove(t); }, true},
        {"another size", [](const fs::path& t) { write(t, png(8, 6)); }, true},
        {"not a picture", [](const fs::path& t) { write(t, "garbage"); }, true},
        {"a folder in its place", [](const fs::path& t) { fs::remove(t); fs::create_directory(t); }, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++seconds_;
        std::string file = take();
        c.spoil(thumbs / file);
        Photo photo;
        photo.file = file;
        auto picture = album_.thumbnail(photo);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width(), Album::kThumbWidth);
        EXPECT_EQ(picture->height(), Album::kThumbHeight);
        EXPECT_EQ(picture->name(), "album:" + file);
        int w = 0, h = 0;
        std::vector<uint32_t> photoPixels = pixelsOf(photos_ / file, w, h);
        EXPECT_EQ(picture->pixels().front(), photoPixels.front());
        std::vector<uint32_t> onDisk = pixelsOf(thumbs / file, w, h);
        EXPECT_EQ(!onDisk.empty() && w == Album::kThumbWidth, c.keptAfter);
        auto large = album_.picture(photo);
        EXPECT_EQ(large->width(), Album::kPhotoWidth);
        EXPECT_EQ(large->pixels(), photoPixels);
    }
    EXPECT_TRUE(warns().empty()) << warns().front();

    // A photo cut short after its header: the album still lists it, and shows it blank.
    ++seconds_;
    std::string file = take();
    std::string bytes = read(photos_ / file);
    write(photos_ / file, bytes.substr(0, bytes.size() / 3));
    fs::remove(thumbs / file);
    Photo photo;
    photo.file = file;
    auto picture = album_.thumbnail(photo);
    EXPECT_EQ(picture->pixels().size(), size_t(Album::kThumbWidth) * Album::kThumbHeight);
    EXPECT_EQ(picture->pixels().front(), 0xfff4f0f8u);
    ASSERT_EQ(warns().size(), 1u);
    EXPECT_NE(warns()[0].find("album: " + file + " cannot be read"), std::string::npos);
    EXPECT_EQ(album_.thumbnail(Photo{"notes.txt", 0, 0, ""}), nullptr);
}

// [SECTION] the camera and the grid

// A photo kept: the shutter, the flash and its name on the log. One that cannot be kept:
// no shutter and no flash, a soft "no" and a shake of the camera, which comes back to rest.
TEST(Camera, ShutterAndFlashOnlyForAPhotoKept) {
    std::string pattern = (fs::temp_directory_path() / "camera_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path root = pattern;
    GameHarness g;
    Album::shared().setFolder((root / "photos").string());
    g.director().replaceScene(CreateLevelScene(13));
    g.frames(1);
    auto* activity = g.layer<ActivityScene>();
    ASSERT_NE(activity, nullptr);
    engine::MenuItemImage* camera = activity->cameraButton();
    ASSERT_NE(camera, nullptr);
    const engine::Vec2 rest = camera->getPosition();
    auto flashes = [&] {
        size_t n = 0;
        for (engine::Node* c : activity->getChildren())
            n += std::string(c->kind()) == "LayerColor" && c->getLocalZOrder() == 19000;
        return n;
    };

    for (bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "kept" : "not kept");
        if (!kept) {
            fs::remove_all(root / "photos");
            write(root / "photos", "in the way");
        }
        g.clearLog();
        std::string file = activity->takePhoto();
        EXPECT_EQ(file.empty(), !kept);
        EXPECT_EQ(g.logged("sound play camera_shutter_Duskfell.mp3"), kept);
        EXPECT_EQ(g.logged("sound play camera_no_Duskfell.mp3"), !kept);
        EXPECT_EQ(g.countLog(" photo photo-"), kept ? 1u : 0u);
        EXPECT_EQ(g.countLog(" warn "), kept ? 0u : 1u);
        EXPECT_EQ(flashes(), kept ? 1u : 0u);
        EXPECT_EQ(camera->numberOfRunningActions() > 0, !kept) << "the shake";
        g.wait(1);
        EXPECT_EQ(camera->getPosition(), rest);
        EXPECT_EQ(flashes(), 0u);
    }
    Album::shared().setFolder("");
    fs::remove_all(root);
}

// With pictures decoded ahead (the window), the grid has every photo's place from its first
// frame, sized from the thumbnail's known size, while the thumbnails are read on workers; a finger
// down on a photo asks for its full picture at once, which the large view then shows.
TEST(AlbumGrid, ShowsEveryPlaceAtOnceAndFillsIn) {
    std::string pattern = (fs::temp_directory_path() / "album_grid_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    fs::path root = pattern;
    GameHarness g;
    Album::shared().setFolder((root / "photos").string());
    for (uint32_t i = 0; i < 5; ++i) {
        std::vector<uint32_t> pixels(size_t(Album::kPhotoWidth) * Album::kPhotoHeight,
                                     0xff204060u + i);
        ASSERT_FALSE(Album::shared()
                         .add(pixels.data(), Album::kPhotoWidth, Album::kPhotoHeight, "Test")
                         .empty());
    }
    engine::TextureCache::instance().setDecodeAhead(true);
    g.director().replaceScene(AlbumScreen::createScene());
    g.frames(1);
    auto* album = g.layer<AlbumScreen>();
    ASSERT_NE(album, nullptr);
    ASSERT_EQ(album->photos().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        engine::Sprite* thumb = album->thumbnail(i);
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->getTextureName(), "album:" + album->photos()[i].file);
        EXPECT_TRUE(thumb->getTexture()->fillsIn());
        // Its size, and so its place and hit box, before a pixel of it is read.
        EXPECT_FLOAT_EQ(thumb->getContentSize().width, float(Album::kThumbWidth));
        EXPECT_FLOAT_EQ(thumb->getContentSize().height, float(Album::kThumbHeight));
        EXPECT_FALSE(thumb->getTexture()->isDecoded());
    }
    engine::Vec2 at = GameHarness::centre(album->thumbnail(1));
    g.down(at.x, at.y);
    engine::TextureCache::instance().finishDecodes();
    g.up(at.x, at.y);
    ASSERT_TRUE(album->largeShown());
    size_t large = 0;
    for (engine::Node* n : g.nodes())
        if (auto* sprite = dynamic_cast<engine::Sprite*>(n))
            large += sprite->getTextureName() == "album:" + album->photos()[1].file &&
                     sprite->getTexture()->width() == Album::kPhotoWidth;
    EXPECT_EQ(large, 1u) << "the full picture, decoded ahead, is shown";
    engine::TextureCache::instance().finishDecodes();
    engine::TextureCache::instance().setDecodeAhead(false);
    Album::shared().setFolder("");
    fs::remove_all(root);
}

}  // namespace
