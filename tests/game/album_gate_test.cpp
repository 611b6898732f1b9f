// The photo album on disk (the newest kept, a crash's leftovers ignored and cleared, a folder
// that cannot be written) and the parents' gate (absent, passed, failed, always for a delete).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/Album.h"
#include "app/ParentalGate.h"
#include "game/harness.h"

namespace fs = std::filesystem;

namespace {

class AlbumTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "album_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        album_.setClock([this] { return std::time_t(1767225600 + seconds_); });
        engine::EventLog::setSink([this](const std::string& l) { lines_.push_back(l); });
    }
    void TearDown() override {
        engine::EventLog::setSink(nullptr);
        fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(folder_);
    }
    std::string take(const std::string& activity = "Girl_DressUp") {
        std::vector<uint32_t> pixels(8 * 6, 0xff3080c0u);
        return album_.add(pixels.data(), 8, 6, activity);
    }

    fs::path folder_;
    Album album_;
    long seconds_ = 0;
    std::vector<std::string> lines_;
};

TEST_F(AlbumTest, KeepsTheNewestSixtyAsPngFilesOldestFirst) {
    album_.setFolder((folder_ / "photos").string());
    std::vector<std::string> taken;
    for (int i = 0; i < 63; ++i, seconds_ += 30)
        taken.push_back(take(i % 2 ? "Boy_DressUp" : "Girl_DressUp"));
    std::vector<Photo> photos = album_.photos();
    ASSERT_EQ(photos.size(), Album::kKeep);
    EXPECT_EQ(photos.front().file, taken[3]) << "the three oldest went";
    EXPECT_EQ(photos.back().file, taken.back());
    EXPECT_EQ(photos.back().activity, "Girl_DressUp");
    EXPECT_EQ(photos[photos.size() - 2].activity, "Boy_DressUp");
    EXPECT_EQ(photos.back().time, std::time_t(1767225600 + 62 * 30));
    std::ifstream in(album_.path(photos.back().file), std::ios::binary);
    std::string head(8, '\0');
    in.read(head.data(), 8);
    EXPECT_EQ(head, "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(photos.back().size, fs::file_size(album_.path(photos.back().file)));
    // Two in the same second keep both, in the order taken.
    std::string a = take(), b = take();
    EXPECT_LT(a, b);
    EXPECT_EQ(album_.photos().back().file, b);
}

TEST_F(AlbumTest, ACrashDuringAWriteLeavesNoHalfPhotoAndTheAlbumStillOpens) {
    fs::path photos = folder_ / "photos";
    fs::create_directories(photos);
    // What a crash mid-write leaves: the temporary file, never a photo's name.
    std::ofstream(photos / ".photo-20260101-000000-0000.tmp") << "\x89PNG half";
    std::ofstream(photos / "notes.txt") << "not the album's";
    album_.setFolder(photos.string());
    EXPECT_FALSE(fs::exists(photos / ".photo-20260101-000000-0000.tmp"));
    EXPECT_TRUE(album_.photos().empty());
    EXPECT_TRUE(fs::exists(photos / "notes.txt")) << "only the album's own leftovers go";
    EXPECT_FALSE(take().empty());
    EXPECT_EQ(album_.photos().size(), 1u);
    // A name from outside the album is never a path into it.
    EXPECT_EQ(album_.path("../store.sqlite"), "");
    EXPECT_FALSE(album_.remove("notes.txt"));
}

TEST_F(AlbumTest, AFolderThatCannotBeWrittenKeepsNothingAndSaysSo) {
    // A file where the folder should be: nothing can be written there, even by root.
    fs::path photos = folder_ / "photos";
    std::ofstream(photos) << "in the way";
    album_.setFolder(photos.string());
    EXPECT_EQ(take(), "");
    EXPECT_TRUE(album_.photos().empty());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_NE(lines_[0].find("warn album: cannot"), std::string::npos) << lines_[0];
}

TEST(ParentalGate, AbsentPassedFailedAndAlwaysForADelete) {
    GameHarness g;
    int done = 0;
    ParentalGate::setRequired(false);
    ParentalGate::Guard([&] { ++done; });
    EXPECT_EQ(done, 1) << "without the host's gate the call goes through at once";
    EXPECT_EQ(ParentalGate::current(), nullptr);

    ParentalGate::setRequired(true);
    ParentalGate::Guard([&] { ++done; });
    ASSERT_NE(ParentalGate::current(), nullptr);
    int sum = ParentalGate::current()->left() + ParentalGate::current()->right();
    EXPECT_GE(sum, 2);
    EXPECT_LE(sum, 8);
    ParentalGate::current()->answer(false);
    EXPECT_EQ(ParentalGate::current(), nullptr);
    EXPECT_EQ(done, 1) << "a wrong digit changes nothing";

    ParentalGate::Guard([&] { ++done; });
    ParentalGate::Guard([&] { done += 100; });  // the same tap again while it is shown
    ParentalGate::current()->answer(true);
    EXPECT_EQ(done, 2);
    g.wait(0.1);

    ParentalGate::setRequired(false);
    ParentalGate::Guard([&] { ++done; }, true);
    ASSERT_NE(ParentalGate::current(), nullptr) << "a delete asks even without the host";
    ParentalGate::current()->answer(true);
    EXPECT_EQ(done, 3);
}

}  // namespace
