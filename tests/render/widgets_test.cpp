// Particle systems from property lists, TrueType labels and loading bars: what they keep,
// how they change over time, and what they draw.
//
// Sections: fixture · particles · labels · loading bars
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/files.h"
#include "engine/label.h"
#include "engine/loading_bar.h"
#include "engine/log.h"
#include "engine/particle_system.h"
#include "engine/render_pixman.h"
#include "engine/screenshot.h"
#include "engine/texture.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// [SECTION] fixture

std::string base64(const std::string& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Comparing i + 2 with the size, rather than i with size - 2, keeps inputs of zero or one byte
    // from wrapping the unsigned arithmetic.
    for (; i + 2 < in.size(); i += 3) {
        // Going through uint8_t stops bytes above 127 from being sign-extended and flooding the
        // higher bits of the 24-bit group.
        uint32_t v =
            uint32_t(uint8_t(in[i])) << 16 | uint32_t(uint8_t(in[i + 1])) << 8 | uint8_t(in[i + 2]);
        for (int k = 3; k >= 0; --k) out.push_back(abc[(v >> (6 * k)) & 63]);
    }
    // One left-over byte gives two letters and "==", two give three letters and one "=". An empty
    // input adds nothing.
    if (size_t rest = in.size() - i) {
        uint32_t v = uint32_t(uint8_t(in[i])) << 16;
        if (rest == 2) v |= uint32_t(uint8_t(in[i + 1])) << 8;
        out.push_back(abc[(v >> 18) & 63]);
        out.push_back(abc[(v >> 12) & 63]);
        out.push_back(rest == 2 ? abc[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
    return out;
}

// Compresses in one call to deflate, with no loop, so the output buffer has to be large enough for
// the whole result from the start.
std::string gzip(const std::string& in) {
    z_stream zs{};
    // Adding 16 to the window bits asks zlib for a gzip header and trailer instead of its own
    // wrapper.
    deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, uLong(in.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zs.avail_in = uInt(in.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    // The buffer was sized for the worst case; only the first total_out bytes are real data.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Gives each test a fresh director with a running scene, a private directory that is searched
// first for assets, and a record of the log lines. Time moves only when a test calls frames(), so
// particle counts can be worked out from the number of frames.
class Widgets : public ::testing::Test {
protected:
    void SetUp() override {
        Director::instance().reset();
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is destroyed. Installing it after the reset keeps whatever the reset logs out of
        // the record.
        EventLog::setSink([this](const std::string& l) { log.push_back(l); });
        // The process id keeps test processes running at the same time out of each other's files.
        dir = fs::temp_directory_path() / ("render_widgets_" + std::to_string(getpid()));
        fs::create_directories(dir);
        // The second path is where the label tests find DejaVuSans.ttf; the font has to be
        // installed on the machine.
        Files::setSearchPaths({dir.string(), "/usr/share/fonts/truetype/dejavu"});
        scene = makeRef<Scene>();
        Director::instance().runWithScene(scene);
    }
    void TearDown() override {
        Director::instance().reset();
        EventLog::setSink(nullptr);
        fs::remove_all(dir);
    }
    // Each step is a fixed 1/60 s whatever the real clock says, so 15 frames are 0.25 s.
    void frames(int n) {
        for (int i = 0; i < n; ++i) Director::instance().mainLoop(1.0 / 60);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the method returns.
        std::ofstream(dir / name, std::ios::binary) << text;
    }
    int warnings() const {
        int n = 0;
        // A line counts once if "warn" appears anywhere in it, including inside a file name it
        // mentions.
        for (auto& l : log) n += l.find("warn") != std::string::npos;
        return n;
    }
    // A property list with the keys given, the rest as a small white burst.
    static std::string plist(const std::string& keys) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + keys +
               "</dict></plist>";
    }
    static std::string key(const std::string& k, double v) {
        return "<key>" + k + "</key><real>" + std::to_string(v) + "</real>";
    }
    // Leaves out emissionRate, so the system has to derive it as max / life. A negative duration
    // makes the emitter endless.
    static std::string burst(double duration, double life, int max) {
        std::string k = key("maxParticles", max) + key("duration", duration) +
                        key("particleLifespan", life) + key("speed", 100) +
                        key("speedVariance", 50) + key("angle", 90) + key("angleVariance", 180) +
                        key("startParticleSize", 8) + key("finishParticleSize", 4) +
                        key("gravityy", -50) + key("emitterType", 0) + key("blendFuncSource", 770) +
                        key("blendFuncDestination", 1);
        // Every channel is 1 at both start and finish, so particles neither fade nor change
        // colour, and any tint seen on screen comes from the node.
        for (const char* c : {"Red", "Green", "Blue", "Alpha"})
            k += key(std::string("startColor") + c, 1) + key(std::string("finishColor") + c, 1);
        return k;
    }
    // A white 4 by 4 picture as PNG bytes.
    std::string whitePng() {
        std::vector<uint32_t> px(16, 0xffffffff);
        // The file stays in the test directory, so a test can call this just to make white.png
        // available and ignore the returned bytes.
        writePngPixels((dir / "white.png").string(), px.data(), 4, 4, false);
        std::ifstream f(dir / "white.png", std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }

    fs::path dir;
    Scene* scene = nullptr;
    std::vector<std::string> log;
};

// [SECTION] particles

TEST_F(Widgets, FiniteSystemStopsEmittingAndDiesOut) {
    write("burst.plist", plist(burst(0.5, 0.3, 40) + "<key>textureFileName</key><string>white.png"
                                                     "</string>"));
    whitePng();
    ParticleSystem* ps = ParticleSystem::create("burst.plist");
    ASSERT_TRUE(ps);
    ASSERT_TRUE(ps->config());
    // 40 particles over 0.3 s is about 133 a second.
    EXPECT_FLOAT_EQ(ps->config()->emissionRate, 40 / 0.3f) << "from max particles and life";
    EXPECT_EQ(ps->getBlendFunc(), (BlendFunc{BlendFactor::SrcAlpha, BlendFactor::One}));
    scene->addChild(ps);
    // 0.25 s is half the duration and shorter than a particle's life, so emission is still on and
    // about 33 particles should be alive.
    frames(15);
    EXPECT_TRUE(ps->isActive());
    EXPECT_GT(ps->particleCount(), 10u);
    EXPECT_LE(ps->particleCount(), 40u);
    // 35 frames in total make about 0.58 s, past the 0.5 s duration.
    frames(20);  // past the duration
    EXPECT_FALSE(ps->isActive());
    // 65 frames make about 1.08 s; a particle born at 0.5 s is gone by about 0.8 s.
    frames(30);  // past the last particle's life
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_TRUE(ps->isFinished());
    EXPECT_EQ(ps->getParent(), scene) << "an empty system stays where the game put it";
    EXPECT_EQ(warnings(), 0);
}

TEST_F(Widgets, EndlessSystemKeepsEmitting) {
    write("endless.plist", plist(burst(-1, 0.5, 30)));
    ParticleSystem* ps = ParticleSystem::create("endless.plist");
    scene->addChild(ps);
    // Ten seconds are twenty particle lifetimes, so those counted below must come from continued
    // emission and not from the first burst.
    frames(600);
    EXPECT_TRUE(ps->isActive());
    EXPECT_GT(ps->particleCount(), 20u);
}

TEST_F(Widgets, SeedRepeatsARun) {
    write("burst.plist", plist(burst(-1, 1, 50)));
    // Seeds before creating the system, so that creation and emission both draw from the same
    // starting state, and removes the system afterwards so that runs don't pile up in the scene.
    auto run = [&](uint32_t seed) {
        Random::seed(seed);
        ParticleSystem* ps = ParticleSystem::create("burst.plist");
        scene->addChild(ps);
        frames(30);
        auto out = ps->particlePositions();
        ps->removeFromParent();
        return out;
    };
    auto a = run(7), b = run(7), c = run(8);
    ASSERT_FALSE(a.empty());
    // Stops here on a mismatch, since the loop below indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_NE(a, c);
}

TEST_F(Widgets, RadialEmitterAndEmbeddedPicture) {
    // The explicit rate of 100 differs from the 20 / 2 = 10 that would be derived, so the check
    // below shows that the given value wins.
    std::string k = key("maxParticles", 20) + key("duration", -1) + key("particleLifespan", 2) +
                    key("emissionRate", 100) + key("emitterType", 1) + key("maxRadius", 50) +
                    key("minRadius", 0) + key("rotatePerSecond", 90) + key("startParticleSize", 6) +
                    key("finishParticleSize", -1) + key("startColorAlpha", 1) +
                    key("finishColorAlpha", 1) +
                    "<key>textureFileName</key><string>not_in_the_pack.png</string>"
                    "<key>textureImageData</key><string>" +
                    base64(gzip(whitePng())) + "</string>";
    write("ring.plist", plist(k));
    ParticleSystem* ps = ParticleSystem::create("ring.plist");
    ASSERT_TRUE(ps->config()->texture);
    EXPECT_EQ(ps->config()->texture->width(), 4);
    EXPECT_EQ(ps->config()->emissionRate, 100);
    scene->addChild(ps);
    frames(10);
    ASSERT_GE(ps->particleCount(), 15u);  // 100 a second for 1/6 s
    ASSERT_LE(ps->particleCount(), 17u);
    // The radius shrinks from 50 to 0 over 2 s. After 1/6 s the oldest particle has covered a
    // twelfth of that and sits near 45.8, hence the floor of 40; the extra 0.01 allows for float
    // rounding.
    for (Vec2 p : ps->particlePositions()) {
        EXPECT_GT(p.length(), 40.0f);
        EXPECT_LE(p.length(), 50.01f);
    }
    EXPECT_EQ(warnings(), 0) << "the embedded picture stands in for the missing file";
}

TEST_F(Widgets, NodeColourTintsTheParticles) {
    whitePng();
    write("white.plist", plist(burst(-1, 2, 60) + "<key>textureFileName</key><string>white.png"
                                                  "</string>"));
    ParticleSystem* ps = ParticleSystem::create("white.plist");
    ps->setPosition(512, 384);
    ps->setColor(Color3B::red());
    scene->addChild(ps);
    frames(20);
    PixmanRenderer frame;
    frame.renderFrame();
    int lit = 0;
    for (int i = 0; i < 1024 * 768; ++i) {
        uint32_t p = frame.pixels()[i];
        lit += (p & 0xff0000) != 0;
        // The low 16 bits are green and blue. ASSERT ends the test at the first bad pixel instead
        // of reporting up to 786432 of them.
        ASSERT_EQ(p & 0xffff, 0u) << "only red";
    }
    EXPECT_GT(lit, 50);
}

TEST_F(Widgets, BadDefinitionsWarnAndShowNothing) {
    write("broken.plist", "<plist><dict><key>maxParticles");
    for (const char* name : {"absent.plist", "broken.plist"}) {
        SCOPED_TRACE(name);
        // Clearing per file makes the expected single warning belong to this definition alone. It
        // also shows that the ten frames don't repeat it.
        log.clear();
        ParticleSystem* ps = ParticleSystem::create(name);
        ASSERT_TRUE(ps);
        scene->addChild(ps);
        frames(10);
        EXPECT_EQ(ps->particleCount(), 0u);
        EXPECT_FALSE(ps->isActive());
        EXPECT_EQ(warnings(), 1);
        PixmanRenderer frame;
        // No pixels are compared; the point is that drawing a system without a usable definition
        // completes.
        frame.renderFrame();
    }
}

// [SECTION] labels

TEST_F(Widgets, LabelMeasuresAndDrawsItsText) {
    Label* l = Label::createWithTTF("0%", "DejaVuSans.ttf", 30);
    ASSERT_TRUE(l->hasFont());
    EXPECT_EQ(l->text(), "0%");
    // Kept as the reference width that the later strings are compared with.
    Size first = l->getContentSize();
    EXPECT_GT(first.width, 20);
    EXPECT_GE(first.height, 30);
    EXPECT_LE(first.height, 40);
    l->setString("1");
    EXPECT_EQ(l->getString(), "1");
    EXPECT_NE(l->getContentSize().width, first.width);
    l->setString("99 99 99 ");
    EXPECT_GT(l->getContentSize().width, 2 * first.width);
    l->setString("");
    EXPECT_EQ(l->getContentSize().width, 0);

    l->setString("Hi");
    l->setColor(Color3B::blue());
    l->setPosition(512, 384);
    scene->addChild(l);
    PixmanRenderer frame;
    frame.renderFrame();
    int lit = 0;
    for (int i = 0; i < 1024 * 768; ++i) {
        uint32_t p = frame.pixels()[i];
        // Counts partly covered edge pixels too, since any blue above zero is enough.
        lit += (p & 0xff) != 0;
        ASSERT_EQ(p & 0xffff00, 0u) << "only blue";
    }
    EXPECT_GT(lit, 60);
    EXPECT_EQ(warnings(), 0);
}

TEST_F(Widgets, LabelWithoutItsFontKeepsItsText) {
    Label* l = Label::createWithTTF("0%", "Missing Font.ttf", 30);
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->hasFont());
    l->setString("42 ");
    EXPECT_EQ(l->text(), "42 ");
    // Still one after setString, so changing the text doesn't warn about the font again.
    EXPECT_EQ(warnings(), 1);
    scene->addChild(l);
    PixmanRenderer frame;
    frame.renderFrame();
    EXPECT_EQ(frame.pixel(512, 384), 0xff000000u);
}

// [SECTION] loading bars

TEST_F(Widgets, LoadingBarShowsItsLeftPercent) {
    std::vector<uint32_t> px(20 * 4, 0xffffffff);
    writePngPixels((dir / "bar.png").string(), px.data(), 20, 4, false);
    LoadingBar* bar = LoadingBar::create("bar.png", 0);
    EXPECT_EQ(bar->picture(), "bar.png");
    struct Case {
        float set, read;
    } cases[] = {{0, 0}, {3, 3}, {37.5f, 37.5f}, {99, 99}, {100, 100}, {-5, 0}, {150, 100}};
    for (auto c : cases) {
        bar->setPercent(c.set);
        EXPECT_EQ(bar->getPercent(), c.read) << c.set;
    }
    // Anchoring at the left edge puts the bar's first column at x = 100, which the pixel checks
    // below rely on.
    bar->setAnchorPoint({0, 0.5f});
    bar->setPosition(100, 100);
    scene->addChild(bar);
    PixmanRenderer frame;
    // Nodes measure y upwards and the frame counts rows from the top, so y = 100 is row 667. The
    // lambda refers to the frame and so reads whichever render came last.
    auto lit = [&](int x) { return frame.pixel(x, 767 - 100) == 0xffffffffu; };
    // 30 percent of 20 pixels is 6, so columns 100 to 105 are lit and 106 is the first dark one.
    bar->setPercent(30);
    frame.renderFrame();
    EXPECT_TRUE(lit(100));
    EXPECT_TRUE(lit(105));
    EXPECT_FALSE(lit(106));
    bar->setPercent(0);
    frame.renderFrame();
    EXPECT_FALSE(lit(100));
    bar->setPercent(100);
    // Doubled, the full bar covers 40 pixels, columns 100 to 139. The checks at 138 and 141 stay
    // clear of the exact edge.
    bar->setScale(2);
    frame.renderFrame();
    EXPECT_TRUE(lit(138));
    EXPECT_FALSE(lit(141));
}

}  // namespace
