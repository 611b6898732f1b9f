// The pack served by an asset source (the phone's host) instead of a folder: pictures, the
// font, particle definitions and sounds load from it as they do from a folder, on demand and
// decoded ahead; a folder still wins over it; names that try to leave the pack are never asked
// of it.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/particle_system.h"
#include "engine/png.h"
#include "engine/render_pixman.h"
#include "engine/sprite.h"
#include "engine/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Serves pack files from memory through an AssetSource and checks that pictures, font, particles
// and sounds behave as they do from a folder. Files looks in its search paths first and turns to
// the source for what they lack; the source records each name it is asked for, which shows where a
// file came from. The director, texture cache, file source, audio and log sink are shared by the
// whole process, so the fixture resets them around each test. Drawn scenes are compared pixel for
// pixel, and the captured log is counted for warnings.
std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a phone host serves, and every name it was asked for.
class MemorySource : public AssetSource {
public:
    bool contains(const std::string& name) override {
        // Recorded in read() as well, so an empty list proves that a name was neither looked up
        // nor read.
        asked.push_back(name);
        return files.count(name) != 0;
    }
    bool read(const std::string& name, std::string& out) override {
        asked.push_back(name);
        auto it = files.find(name);
        // A missing name leaves out untouched.
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> asked;
};

class AssetSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        TextureCache::instance().clear();
        // The sink captures this fixture, so TearDown has to remove it before the fixture is
        // destroyed.
        EventLog::setSink([this](const std::string& l) { log.push_back(l); });
        empty = fs::temp_directory_path() / ("asset_source_" + std::to_string(getpid()));
        fs::create_directories(empty);
        source = std::make_shared<MemorySource>();
        // The source has only these five files; tests add what else they need. The particle
        // picture is not named in drawScene, but the burst needs it.
        for (const char* name :
             {"particle_star_Duskfell.png", "Tool_Completion_Duskfell.plist",
              "MainScreen_Bg_Duskfell.jpg", "Marker Felt.ttf", "tap_sound_Duskfell.mp3"})
            source->files[name] = fileBytes(fs::path(DUSKFELL_ASSET_DIR) / name);
    }
    void TearDown() override {
        Director::instance().reset();
        TextureCache::instance().setDecodeAhead(false);
        TextureCache::instance().clear();
        Files::setSource(nullptr);
        AudioEngine::setShared(nullptr);
        EventLog::setSink(nullptr);
        fs::remove_all(empty);
    }
    // A background, a label and a particle burst drawn after a few frames.
    std::vector<uint32_t> drawScene() {
        Director& d = Director::instance();
        d.reset();
        // A fixed seed makes the burst's random particles the same in each run; without it, two
        // drawings could not be compared.
        Random::seed(7);
        Scene* scene = makeRef<Scene>();
        Sprite* bg = Sprite::create("MainScreen_Bg_Duskfell.jpg");
        bg->setPosition(512, 384);
        scene->addChild(bg);
        Label* label = Label::createWithTTF("75%", "Marker Felt.ttf", 40);
        label->setPosition(512, 600);
        scene->addChild(label);
        ParticleSystem* burst = ParticleSystem::create("Tool_Completion_Duskfell.plist");
        burst->setPosition(512, 300);
        scene->addChild(burst);
        d.runWithScene(scene);
        for (int i = 0; i < 10; ++i) d.mainLoop(1.0 / 60);
        PixmanRenderer frame;
        frame.renderFrame();
        // Copied out because the renderer ends with this function. With no view set, a frame is
        // 1024 x 768.
        std::vector<uint32_t> pixels(frame.pixels(), frame.pixels() + 1024 * 768);
        d.reset();
        // Makes the next drawing load its pictures again; textures left in the cache would hide
        // where they come from.
        TextureCache::instance().clear();
        return pixels;
    }
    // Counts from the start of the test, not from the last check.
    int warnings() const {
        int n = 0;
        for (const std::string& line : log) n += line.find(" warn ") != std::string::npos;
        return n;
    }

    fs::path empty;
    std::shared_ptr<MemorySource> source;
    std::vector<std::string> log;
};

TEST_F(AssetSourceTest, PicturesFontAndParticlesDrawAsFromAFolder) {
    Files::setSearchPaths({DUSKFELL_ASSET_DIR});
    std::vector<uint32_t> fromFolder = drawScene();
    // Two runs full of placeholders would match as well, so the folder's drawing must first be
    // free of warnings.
    ASSERT_EQ(warnings(), 0);

    // With an empty folder as the only search path, the files can come only from the source.
    Files::setSearchPaths({empty.string()});
    Files::setSource(source);
    EXPECT_EQ(drawScene(), fromFolder) << "decoded on first draw";
    TextureCache::instance().setDecodeAhead(true);
    EXPECT_EQ(drawScene(), fromFolder) << "decoded ahead on workers";
    EXPECT_EQ(warnings(), 0);
    for (const char* name : {"MainScreen_Bg_Duskfell.jpg", "Marker Felt.ttf",
                             "Tool_Completion_Duskfell.plist", "particle_star_Duskfell.png"})
        EXPECT_NE(std::find(source->asked.begin(), source->asked.end(), name), source->asked.end())
            << name << " came from the source";
}

TEST_F(AssetSourceTest, FolderWinsAndEscapingNamesAreNeverAsked) {
    fs::copy_file(fs::path(DUSKFELL_ASSET_DIR) / "MainScreen_Bg_Duskfell.jpg",
                  empty / "MainScreen_Bg_Duskfell.jpg");
    Files::setSearchPaths({empty.string()});
    Files::setSource(source);
    // The source has this picture too, so getting the folder's path shows which one wins.
    EXPECT_EQ(Files::locate("MainScreen_Bg_Duskfell.jpg"),
              (empty / "MainScreen_Bg_Duskfell.jpg").string());
    EXPECT_EQ(Files::locate("tap_sound_Duskfell.mp3"), "asset:tap_sound_Duskfell.mp3");
    EXPECT_FALSE(Files::exists("no_such_Duskfell.png"));

    // The lookups above did reach the source; clearing leaves only what the names below cause.
    source->asked.clear();
    std::string out;
    // A step up, an absolute path, a path that leaves only at its second "..", and an empty name.
    for (const char* name : {"../store.sqlite", "/etc/passwd", "a/../../b.png", ""}) {
        EXPECT_FALSE(Files::exists(name)) << name;
        EXPECT_FALSE(Files::readAll(name, out)) << name;
    }
    EXPECT_TRUE(source->asked.empty());

    // A picture the source cannot give is a placeholder, warned once.
    source->files["broken_Duskfell.png"] = "not a picture";
    auto broken = TextureCache::instance().get("broken_Duskfell.png");
    EXPECT_TRUE(broken->isPlaceholder());
    TextureCache::instance().get("broken_Duskfell.png");
    // Covers the whole test, so the missing and refused names above must not have warned either.
    EXPECT_EQ(warnings(), 1);
}

TEST_F(AssetSourceTest, DenserPicturesKeepTheDesignSizeTheHostsManifestGives) {
    // A picture the scene shows enlarged is drawn denser than twice its points: only the
    // pack's manifest, which the host serves too, tells its size in points.
    Files::setSearchPaths({empty.string()});
    Files::setSource(source);
    std::vector<uint32_t> green(60 * 30, 0xff00ff00);
    source->files["2x/enlarged_Duskfell.png"] = EncodePng(green.data(), 60, 30, false);
    // The third and fourth columns are the size in points. It is needed because 60 x 30 pixels
    // taken as a plain 2x picture would be 30 x 15 points, not 10 x 5.
    source->files["manifest.tsv"] = "enlarged_Duskfell.png\tpicture\t10\t5\tprop\n";
    TextureCache::instance().setFrameScale(2);
    auto enlarged = TextureCache::instance().get("enlarged_Duskfell.png");
    // Set back at once because the cache is shared and TearDown does not restore the scale.
    TextureCache::instance().setFrameScale(1);
    EXPECT_EQ(enlarged->width(), 10);
    EXPECT_EQ(enlarged->height(), 5);
    EXPECT_EQ(enlarged->pixelWidth(), 60);
    EXPECT_EQ(warnings(), 0);
}

TEST_F(AssetSourceTest, SoundsTheSourceHasPlay) {
    Files::setSearchPaths({empty.string()});
    Files::setSource(source);
    AudioEngine::setShared(std::make_unique<RecordingAudio>());
    // Fetched after setShared, which replaces the shared engine.
    AudioEngine& audio = AudioEngine::shared();
    // Looped, so the sound does not end by itself before the check.
    unsigned loop = audio.playEffect("tap_sound_Duskfell.mp3", true);
    EXPECT_TRUE(audio.isEffectPlaying(loop)) << "the backend was given the sound";
    unsigned missing = audio.playEffect("no_such_sound.mp3", true);
    // A sound that is not found still returns an id that can be asked about, and it accounts for
    // the one warning.
    EXPECT_FALSE(audio.isEffectPlaying(missing));
    EXPECT_EQ(warnings(), 1);
}

}  // namespace
