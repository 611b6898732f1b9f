// The picture cache and what the renderer decodes: pictures go with the scene that showed
// them and stay when the next scene shows them too; decoding ahead on workers gives the same
// pixels; nothing under an opaque full-frame picture, nor outside the frame, is drawn or
// decoded; filtered copies keep within their budget; PNG files written read back.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/png.h"
#include "engine/render_pixman.h"
#include "engine/screenshot.h"
#include "engine/sprite.h"
#include "engine/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Numbered names; built with snprintf, as GCC 12 at -O3 warns (wrongly) on "p" + to_string(i).
std::string numbered(const char* pattern, long n) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, n);
    return name;
}

class PictureCache : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        TextureCache::instance().clear();
        TextureCache::instance().setDecodeAhead(false);
        EventLog::setSink([this](const std::string& l) { log.push_back(l); });
        dir = fs::temp_directory_path() / numbered("picture_cache_%ld", long(getpid()));
        fs::create_directories(dir);
        Files::setSearchPaths({dir.string()});
        baseline = TextureCache::decodedBytes();
    }
    void TearDown() override {
        Director::instance().reset();
        TextureCache::instance().setDecodeAhead(false);
        TextureCache::instance().setFrameScale(1);
        TextureCache::instance().clear();
        Files::setSource(nullptr);
        EventLog::setSink(nullptr);
        fs::remove_all(dir);
    }
    // A w by h PNG file of one colour (premultiplied ARGB); `stripes` varies the rows so the
    // file is not all one run.
    void picture(const std::string& name, int w, int h, uint32_t argb, bool stripes = false) {
        std::vector<uint32_t> px(size_t(w) * size_t(h), argb);
        if (stripes)
            for (int y = 0; y < h; y += 3)
                for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] ^= 0x00102030u;
        ASSERT_TRUE(writePngPixels((dir / name).string(), px.data(), w, h, false));
    }
    static Sprite* show(Node* parent, const std::string& name, float x, float y) {
        Sprite* s = Sprite::create(name);
        s->setPosition(x, y);
        parent->addChild(s);
        return s;
    }
    static std::weak_ptr<Texture> cached(const std::string& name) {
        return TextureCache::instance().get(name);
    }

    fs::path dir;
    std::vector<std::string> log;
    size_t baseline = 0;
};

TEST_F(PictureCache, PicturesGoWithTheSceneThatShowedThemAndStayWhenShared) {
    picture("a.png", 8, 8, 0xffff0000);
    picture("b.png", 8, 8, 0xff00ff00);
    picture("shared.png", 8, 8, 0xff0000ff);
    Director& d = Director::instance();
    Scene* first = makeRef<Scene>();
    show(first, "a.png", 10, 10);
    show(first, "shared.png", 30, 10);
    d.runWithScene(first);
    d.mainLoop(1.0 / 60);
    std::weak_ptr<Texture> a = cached("a.png"), shared = cached("shared.png");
    a.lock()->pixels();

    Scene* second = makeRef<Scene>();
    show(second, "b.png", 10, 10);
    show(second, "shared.png", 30, 10);
    d.replaceScene(second, TransitionKind::Fade, 0.1f);
    d.mainLoop(1.0 / 60);
    EXPECT_FALSE(a.expired()) << "both scenes live while the fade plays";
    while (d.isTransitioning()) d.mainLoop(1.0 / 60);
    EXPECT_TRUE(a.expired()) << "only the old scene showed it";
    EXPECT_FALSE(shared.expired()) << "the new scene shows it too";
    EXPECT_EQ(TextureCache::instance().size(), 2u);
    EXPECT_EQ(cached("shared.png").lock(), shared.lock()) << "the same picture, not a new one";

    // Asked for ahead: held by whoever asked, released once nothing holds it.
    TextureCache::instance().setDecodeAhead(true);
    std::vector<std::shared_ptr<Texture>> ahead =
        TextureCache::instance().prefetch({"a.png", "no_such.png"});
    ASSERT_EQ(ahead.size(), 1u) << "a name no folder holds is passed over";
    for (const std::string& line : log)
        EXPECT_EQ(line.find("warn"), std::string::npos) << "passed over in silence: " << line;
    TextureCache::instance().finishDecodes();
    EXPECT_TRUE(ahead[0]->isDecoded());
    d.replaceScene(makeRef<Scene>());
    d.mainLoop(1.0 / 60);
    EXPECT_TRUE(shared.expired());
    EXPECT_EQ(TextureCache::instance().size(), 1u) << "the prefetched picture stays";
    ahead.clear();
    d.replaceScene(makeRef<Scene>());
    d.mainLoop(1.0 / 60);
    EXPECT_EQ(TextureCache::instance().size(), 0u);
    EXPECT_EQ(TextureCache::decodedBytes(), baseline) << "every decoded byte given back";
}

TEST_F(PictureCache, DecodedAheadOnWorkersGivesTheSamePixels) {
    constexpr int kCount = 24;
    for (int i = 0; i < kCount; ++i)
        picture(numbered("p%ld.png", i), 64 + i, 48, 0x80402010u + uint32_t(i), true);
    std::vector<std::vector<uint32_t>> direct;
    for (int i = 0; i < kCount; ++i)
        direct.push_back(TextureCache::instance().get(numbered("p%ld.png", i))->pixels());
    TextureCache::instance().clear();
    EXPECT_EQ(TextureCache::decodedBytes(), baseline);

    TextureCache::instance().setDecodeAhead(true);
    std::vector<std::shared_ptr<Texture>> ahead;
    for (int i = 0; i < kCount; ++i)
        ahead.push_back(TextureCache::instance().get(numbered("p%ld.png", i)));
    // Some are dropped before anyone looks at them, queued or not.
    for (int i = 0; i < kCount; i += 3) ahead[size_t(i)].reset();
    TextureCache::instance().releaseUnused();
    TextureCache::instance().finishDecodes();
    for (int i = 0; i < kCount; ++i) {
        if (!ahead[size_t(i)]) continue;
        EXPECT_EQ(ahead[size_t(i)]->pixels(), direct[size_t(i)]) << i;
        EXPECT_FALSE(ahead[size_t(i)]->isOpaque());
    }
    size_t kept = 0;
    for (auto& t : ahead)
        if (t) kept += size_t(t->width() * t->height()) * 4;
    EXPECT_EQ(TextureCache::decodedBytes(), baseline + kept);
    EXPECT_GE(TextureCache::peakDecodedBytes(), baseline + kept);
    ahead.clear();
    TextureCache::instance().clear();
    EXPECT_EQ(TextureCache::decodedBytes(), baseline);
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(PictureCache, SizesComeFromTheHeadOfTheFileAndTheWholeFileIsCheckedBeforeDecoding) {
    // Noise, so the file runs well past the head read for its size.
    std::vector<uint32_t> noise(256 * 256);
    std::mt19937 random(7);
    for (uint32_t& p : noise) p = 0xff000000u | (random() & 0xffffffu);
    std::string large = EncodePng(noise.data(), 256, 256, false);
    ASSERT_GT(large.size(), size_t(64) << 10);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    write("large.png", large);
    write("cut.png", large.substr(0, 40000));  // its header whole, its pixels cut short
    picture("small.png", 8, 8, 0xff00ff00);
    // A JPEG of the pack with a long comment before its frame header: no head gives its size.
    std::ifstream in(std::string(DUSKFELL_ASSET_DIR) + "/Girl_MakeUp_bg_Duskfell.jpg",
                     std::ios::binary);
    std::string jpeg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(jpeg.size(), 2u);
    std::string comment(30000, 'c');
    write("late.jpg", jpeg.substr(0, 2) + "\xff\xfe" + char((comment.size() + 2) >> 8) +
                          char((comment.size() + 2) & 255) + comment + jpeg.substr(2));

    struct Case {
        const char* name;
        int w, h;
        bool decodes;
    } cases[] = {
        {"small.png", 8, 8, true},
        {"large.png", 256, 256, true},
        {"late.jpg", 1024, 768, true},
        {"cut.png", 256, 256, false},  // refused before its pixels are decoded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        auto t = TextureCache::instance().get(c.name);
        EXPECT_FALSE(t->isPlaceholder());
        EXPECT_EQ(t->width(), c.w);
        EXPECT_EQ(t->height(), c.h);
        EXPECT_TRUE(log.empty()) << log.front();
        const std::vector<uint32_t>& px = t->pixels();
        ASSERT_EQ(px.size(), size_t(c.w) * size_t(c.h));
        if (c.decodes) {
            EXPECT_TRUE(log.empty()) << log.front();
        } else {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_NE(log[0].find("picture cut.png cannot be decoded"), std::string::npos)
                << log[0];
            EXPECT_EQ(px[0], 0xffff00ffu) << "shown plainly wrong";
        }
    }
    EXPECT_EQ(TextureCache::instance().get("large.png")->pixels(),
              TextureCache::decode("noise", large)->pixels());
}

TEST_F(PictureCache, NothingUnderAnOpaqueCoverOrOutsideTheFrameIsDrawnOrDecoded) {
    picture("under.png", 32, 32, 0xffff0000);
    picture("away.png", 32, 32, 0xff00ff00);
    picture("cover.png", 64, 64, 0xff0000ff);
    picture("veil.png", 64, 64, 0x80000080);
    Node* root = makeRef<Node>();
    root->retain();
    Sprite* under = show(root, "under.png", 32, 32);
    show(root, "away.png", -100, 32);
    Sprite* cover = show(root, "cover.png", 32, 32);
    PixmanRenderer frame{64, 64, {64, 64}};
    frame.renderScene(root);
    EXPECT_EQ(frame.pixel(32, 32), 0xff0000ffu);
    EXPECT_FALSE(under->getTexture()->isDecoded()) << "hidden under the cover";

    // A cover that lets light through: what lies under it shows, on a cleared frame.
    cover->setTexture("veil.png");
    frame.renderScene(root);
    EXPECT_TRUE(under->getTexture()->isDecoded());
    EXPECT_FALSE(cached("away.png").lock()->isDecoded()) << "outside the frame";
    uint32_t mixed = frame.pixel(32, 32);
    EXPECT_NEAR(int(mixed >> 16 & 255), 127, 2) << "red under the veil";
    EXPECT_NEAR(int(mixed & 255), 128, 2);
    EXPECT_EQ(frame.pixel(1, 1) >> 24, 255u);
    EXPECT_NEAR(int(frame.pixel(1, 1) >> 16 & 255), 0, 1) << "black under the veil's corner";

    // The same cover turned a little no longer hides the whole frame.
    cover->setTexture("cover.png");
    cover->setRotation(10);
    frame.renderScene(root);
    EXPECT_EQ(frame.pixel(0, 0), 0xff000000u) << "a corner the turned cover leaves bare";
    root->release();
}

TEST_F(PictureCache, FilteredCopiesKeepWithinTheirBudget) {
    picture("big.png", 512, 512, 0xff336699);
    size_t before = PixmanRenderer::filteredCopyBytes();
    Node* root = makeRef<Node>();
    root->retain();
    Sprite* s = show(root, "big.png", 512, 384);
    PixmanRenderer frame;
    // Each scale held still for two frames gets a copy of up to a frame's size.
    for (int i = 0; i < 40; ++i) {
        s->setScale(1.1f + 0.01f * float(i));
        frame.renderScene(root);
        frame.renderScene(root);
        EXPECT_LE(PixmanRenderer::filteredCopyBytes(), PixmanRenderer::filteredCopyBudget());
    }
    EXPECT_GT(PixmanRenderer::filteredCopyBytes(), PixmanRenderer::filteredCopyBudget() / 2);
    EXPECT_EQ(frame.pixel(512, 384), 0xff336699u);
    root->release();
    Director::instance().mainLoop(1.0 / 60);  // removed nodes are released after a frame
    TextureCache::instance().clear();
    EXPECT_EQ(PixmanRenderer::filteredCopyBytes(), before) << "copies go with their picture";
}

// The host's pack, which lies in no folder.
class PackSource : public AssetSource {
public:
    bool contains(const std::string& name) override { return files.count(name) != 0; }
    bool read(const std::string& name, std::string& out) override {
        auto it = files.find(name);
        if (it == files.end()) return false;
        out = it->second;
        return true;
    }
    std::map<std::string, std::string> files;
};

TEST_F(PictureCache, DenserPicturesFromTwoPixelsAPointAtTheSameSizeInPoints) {
    // An art folder laid over the pack, the pack with its denser set and its expanded
    // manifest, and the host's pack after both.
    fs::path art = dir / "art", pack = dir / "pack";
    fs::create_directories(pack / "2x");
    fs::create_directories(art);
    Files::setSearchPaths({art.string(), pack.string()});
    picture("art/laid.png", 10, 10, 0xffff0000);
    for (const char* name : {"laid.png", "both.png", "plain.png", "bad.png"})
        picture(std::string("pack/") + name, 10, 10, 0xff0000ff);
    picture("pack/2x/laid.png", 20, 20, 0xff00ff00);
    picture("pack/2x/both.png", 20, 20, 0xff00ff00);
    picture("pack/2x/enlarged.png", 60, 30, 0xff00ff00);  // shown enlarged: drawn at 6
    picture("pack/2x/bad.png", 20, 30, 0xff00ff00);       // not the same picture
    std::ofstream(pack / "manifest.tsv") << "enlarged.png\tpicture\t10\t5\tprop\n"
                                         << "bad.png\tpicture\t10\t10\tprop\n";
    auto source = std::make_shared<PackSource>();
    std::vector<uint32_t> green(16 * 16, 0xff00ff00);
    source->files["host.png"] = EncodePng(green.data(), 8, 8, false);
    source->files["2x/host.png"] = EncodePng(green.data(), 16, 16, false);
    Files::setSource(source);

    struct Case {
        const char* name;
        int w, h;      // in points, at both densities
        int dense;     // its pixels a point from a scale of 1.5 up
        uint32_t top;  // its first pixel there
    } cases[] = {
        {"laid.png", 10, 10, 1, 0xffff0000},  // the folder laid over the pack wins
        {"both.png", 10, 10, 2, 0xff00ff00},    {"plain.png", 10, 10, 1, 0xff0000ff},
        {"enlarged.png", 10, 5, 6, 0xff00ff00},  // only denser: shown at every scale
        {"bad.png", 10, 10, 1, 0xff0000ff},     {"host.png", 8, 8, 2, 0xff00ff00},
    };
    auto& cache = TextureCache::instance();
    std::vector<std::shared_ptr<Texture>> kept;
    for (const Case& c : cases) kept.push_back(cache.get(c.name));
    for (double scale : {1.0, 1.49, 1.5, 2.34, 1.0}) {
        cache.setFrameScale(scale);
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale));
            // Asked again or kept from before, the same picture, at the frame's density.
            for (const std::shared_ptr<Texture>& t : {cache.get(c.name), kept[i]}) {
                int k = scale >= 1.5 || std::string(c.name) == "enlarged.png" ? c.dense : 1;
                EXPECT_EQ(t.get(), kept[i].get());
                EXPECT_EQ(t->width(), c.w);
                EXPECT_EQ(t->height(), c.h);
                EXPECT_EQ(t->pixelWidth(), c.w * k);
                EXPECT_EQ(t->pixelHeight(), c.h * k);
                ASSERT_EQ(t->pixels().size(), size_t(c.w * k) * size_t(c.h * k));
            }
            if (scale >= 1.5) {
                EXPECT_EQ(kept[i]->pixels()[0], c.top);
            }
        }
    }
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& l) {
                                return l.find("warn picture 2x/bad.png") != std::string::npos;
                            }),
              1)
        << "once, when the frame first asks for the denser set";
}

TEST_F(PictureCache, WrittenPngFilesReadBack) {
    // Premultiplied pixels with every kind of alpha, written with and without it.
    std::vector<uint32_t> px;
    for (uint32_t a : {0u, 1u, 128u, 254u, 255u})
        for (uint32_t c : {0u, 1u, 77u, 255u})
            px.push_back(a << 24 | (c * a / 255) << 16 | ((255 - c) * a / 255) << 8 | a / 2);
    int w = int(px.size()) / 4, h = 4;
    std::string rgba = EncodePng(px.data(), w, h, false);
    auto back = TextureCache::decode("back", rgba);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->width(), w);
    for (size_t i = 0; i < px.size(); ++i)
        for (int shift : {24, 16, 8, 0})
            EXPECT_NEAR(int(back->pixels()[i] >> shift & 255), int(px[i] >> shift & 255), 1)
                << i << " channel " << shift;

    std::string rgb = EncodePng(px.data(), w, h, true);
    auto opaque = TextureCache::decode("opaque", rgb);
    ASSERT_TRUE(opaque);
    EXPECT_TRUE(opaque->isOpaque());
    for (size_t i = 0; i < px.size(); ++i) EXPECT_EQ(opaque->pixels()[i], px[i] | 0xff000000u);
    EXPECT_TRUE(EncodePng(px.data(), 0, h, true).empty());
}

}  // namespace
