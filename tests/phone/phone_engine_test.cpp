// The engine's phone side without the VM: calls out of order or from another thread are refused
// with a line, the clock steps by the host's elapsed time, touches in surface pixels reach the
// game as design points from any thread, frames are opaque RGBA bytes, and the lifecycle stops
// the clock and the sound, cancels the finger and lets pictures go.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/director.h"
#include "engine/render_pixman.h"
#include "phone/phone_engine.h"

namespace fs = std::filesystem;

namespace {

// Drives one PhoneEngine through a host's calls and judges it by what each call returns, the lines
// it sends to the sink given at construction, and the shared director's frame count. The fixture
// keeps its own clock in nanoseconds and moves it by hand, so elapsed time is exact and nothing
// sleeps. The sink stores lines under a mutex, because touches and the back key also come from
// other threads. Apart from the refusals, a test starts the engine, runs frames to let the screen
// settle, empties the log, acts, and runs frames again before it reads the log.
constexpr int64_t kSixtieth = 16'666'667;  // a 60 Hz display's frame, rounded as a clock is

class PhoneEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's stores;
        // leftovers under a reused id are removed first.
        folder = fs::temp_directory_path() / ("phone_engine_" + std::to_string(getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        phone = std::make_unique<PhoneEngine>([this](const std::string& line) {
            std::lock_guard lock(mutex);
            // Drops the line's first word, so expectations begin at "warn" or "music". A line with
            // no space stays whole, since npos + 1 wraps to 0.
            lines.push_back(line.substr(line.find(' ') + 1));
        });
    }
    void TearDown() override {
        if (phone->running()) phone->stop();
        // The engine has to go before the fixture's members do: lines and mutex are declared after
        // phone, so they would be destroyed first, and a line logged by the engine's destructor
        // would reach dead objects.
        phone.reset();
        fs::remove_all(folder);
    }
    // Starts on the real pack folder; the empty second argument means no assets from the host. The
    // thread that calls this becomes the one the engine accepts most other calls from.
    bool start(int width = 2400, int height = 1080) {
        PhoneStart s;
        s.packFolder = DUSKFELL_ASSET_DIR;
        s.storeFolder = folder.string();
        s.language = "en";
        s.width = width;
        s.height = height;
        return phone->start(s, {});
    }
    // One frame `nanos` after the last; the result.
    PhoneEngine::FrameResult frame(int64_t nanos = kSixtieth) {
        // The clock moves even if the frame is then refused, and a negative step moves it back.
        now += nanos;
        // Sized anew for each frame because surfaceChanged and a new start alter the frame's size;
        // a buffer that is too small is refused.
        pixels.resize(size_t(phone->frameWidth()) * size_t(phone->frameHeight()) * 4);
        return phone->frame(now, pixels.data(), pixels.size());
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    std::vector<std::string> take() {
        std::lock_guard lock(mutex);
        // Returns the lines and empties the list in one step, so the next check sees only what
        // comes after.
        return std::exchange(lines, {});
    }
    // Searches without removing anything, so an older line can match too; call take() first when
    // only new lines should count.
    bool logged(const std::string& text) {
        std::lock_guard lock(mutex);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    // Runs `call` on a thread of its own.
    static void elsewhere(const std::function<void()>& call) {
        std::thread thread(call);
        // Joining at once keeps the caller's captured references alive and lets it read results
        // the thread wrote without a lock.
        thread.join();
    }

    fs::path folder;
    std::unique_ptr<PhoneEngine> phone;
    std::mutex mutex;
    std::vector<std::string> lines;
    std::vector<uint8_t> pixels;
    int64_t now = 1'000'000'000;
};

TEST_F(PhoneEngineTest, CallsOutOfOrderOrFromAnotherThreadAreRefusedWithALine) {
    uint8_t byte = 0;
    struct Call {
        const char* name;
        std::function<bool()> run;
    };
    // Used twice, before the start and from a foreign thread. The one-byte frame buffer and the
    // resume of a game that is not paused would be refused anyway, so the expected messages also
    // show that state and thread are checked before the arguments.
    const std::vector<Call> calls = {
        {"frame", [&] { return phone->frame(0, &byte, 1) != PhoneEngine::kRefused; }},
        {"surfaceChanged", [&] { return phone->surfaceChanged(800, 600); }},
        {"touch", [&] { return phone->touch(PhoneEngine::kDown, 1, 1); }},
        {"back", [&] { return phone->back(); }},
        {"pause", [&] { return phone->pause(); }},
        {"resume", [&] { return phone->resume(); }},
        {"lowMemory", [&] { return phone->lowMemory(); }},
        {"stop", [&] { return phone->stop(); }},
    };
    for (const Call& call : calls) {
        EXPECT_FALSE(call.run()) << call.name;
        // Compares the whole list, so a refusal must write exactly one line.
        EXPECT_EQ(take(), std::vector<std::string>{std::string("warn phone: ") + call.name +
                                                   " refused: the game has not started"});
    }

    // A start with nothing to start from.
    PhoneStart nowhere;
    nowhere.width = 2400;
    nowhere.height = 1080;
    nowhere.storeFolder = folder.string();
    nowhere.packFolder = (folder / "no_pack").string();
    EXPECT_FALSE(phone->start(nowhere, {}));
    nowhere.packFolder.clear();
    EXPECT_FALSE(phone->start(nowhere, {}));
    // The pack is still missing here, yet the expected line names the size: the size is checked
    // before the pack.
    nowhere.width = 0;
    EXPECT_FALSE(phone->start(nowhere, {}));
    EXPECT_EQ(take(), (std::vector<std::string>{
                          "warn phone: start refused: the pack folder " + folder.string() +
                              "/no_pack is not a folder",
                          "warn phone: start refused: no pack was given (neither a folder nor "
                          "the host's assets)",
                          "warn phone: start refused: 0x1080 is not a surface size"}));

    ASSERT_TRUE(start());
    EXPECT_FALSE(start());
    EXPECT_TRUE(logged("warn phone: start refused: the game is already running"));
    for (const Call& call : calls) {
        // These two are accepted from any thread, so they would run here instead of being refused.
        if (std::string(call.name) == "touch" || std::string(call.name) == "back") continue;
        // Starts as true so that the check fails if the call never gets to set it.
        bool ran = true;
        elsewhere([&] { ran = call.run(); });
        EXPECT_FALSE(ran) << call.name;
        EXPECT_TRUE(
            logged(std::string("warn phone: ") + call.name + " refused: called on another thread"))
            << call.name;
    }
    take();
    // Five bad calls on the right thread follow, each leaving one line. The indexes below depend
    // on their order.
    EXPECT_FALSE(phone->resume());
    uint8_t small[16] = {};
    EXPECT_EQ(phone->frame(now, small, sizeof small), PhoneEngine::kRefused);
    EXPECT_FALSE(phone->surfaceChanged(0, 1080));
    EXPECT_FALSE(phone->touch(7, 1, 1));
    EXPECT_FALSE(phone->touch(PhoneEngine::kDown, 1, std::numeric_limits<float>::quiet_NaN()));
    const auto refused = take();
    ASSERT_EQ(refused.size(), 5u);
    EXPECT_EQ(refused[0], "warn phone: resume refused: the game is not paused");
    // 2400 x 1080 pixels at 4 bytes each are 10368000 bytes.
    EXPECT_EQ(refused[1],
              "warn phone: frame refused: the pixel buffer holds 16 bytes, a frame needs 10368000");
    EXPECT_EQ(refused[2], "warn phone: surfaceChanged refused: 0x1080 is not a surface size");

    ASSERT_TRUE(phone->pause());
    EXPECT_FALSE(phone->pause());
    EXPECT_EQ(frame(), PhoneEngine::kRefused) << "no frames while away";
    ASSERT_TRUE(phone->resume());
    ASSERT_TRUE(phone->stop());
    take();
    EXPECT_FALSE(phone->touch(PhoneEngine::kDown, 1, 1));
    EXPECT_FALSE(phone->back());
    // The buffer already has a full frame's size from the frame() call made while paused, so only
    // the stopped game can be the reason for the refusal.
    EXPECT_EQ(phone->frame(now, pixels.data(), pixels.size()), PhoneEngine::kRefused);
    EXPECT_EQ(take().size(), 3u);

    // A stopped game starts again, on whichever thread starts it.
    bool started = false;
    elsewhere([&] {
        started = start(1024, 768);
        // Stopped inside the lambda because the game now belongs to this thread; a stop from the
        // test's own thread would be refused.
        if (started) phone->stop();
    });
    EXPECT_TRUE(started);
}

TEST_F(PhoneEngineTest, TheClockStepsByTheHostsElapsedTime) {
    ASSERT_TRUE(start());
    engine::Director& director = engine::Director::instance();
    EXPECT_EQ(frame(), PhoneEngine::kDrawn) << "the first frame draws, with no time before it";
    const uint64_t first = director.frameCount();
    uint64_t before60 = 0;
    frames(600);
    EXPECT_EQ(director.frameCount() - first, 600u) << "60 Hz: one step a frame, none lost";
    // A real display's frame times: whole nanoseconds, some a little short, some a little long.
    for (int64_t jitter : {-16'667, 900'000, -1'500'000, 0, 1, -1}) {
        before60 = director.frameCount();
        frame(kSixtieth + jitter);
        EXPECT_EQ(director.frameCount() - before60, 1u) << "jitter " << jitter;
    }

    int drawn = 0, unchanged = 0;
    for (int i = 0; i < 120; ++i) {
        // Half a sixtieth is 8,333,333 ns, so 120 frames make one second and 60 steps. A frame
        // without a step reports kUnchanged.
        PhoneEngine::FrameResult r = frame(kSixtieth / 2);
        drawn += r == PhoneEngine::kDrawn;
        unchanged += r == PhoneEngine::kUnchanged;
    }
    EXPECT_EQ(drawn, 60) << "120 Hz: a step every other frame";
    EXPECT_EQ(unchanged, 60);

    uint64_t before = director.frameCount();
    // Ten seconds would be 600 steps; one frame may take no more than kMaxStepsPerFrame.
    frame(10'000'000'000);
    EXPECT_EQ(director.frameCount() - before, uint64_t(PhoneEngine::kMaxStepsPerFrame))
        << "a stall is dropped, not played back";
    before = director.frameCount();
    frame(-kSixtieth * 5);
    EXPECT_EQ(director.frameCount(), before) << "a clock that goes back steps nothing";
}

TEST_F(PhoneEngineTest, FramesAreOpaqueRgbaBytesOfWhatIsShown) {
    ASSERT_TRUE(start());
    frames(60);
    // The compared frame must be a drawn one, so that the buffer holds the director's present
    // state.
    ASSERT_EQ(frame(), PhoneEngine::kDrawn);
    engine::PixmanRenderer reference;
    // Draws the same state with no step in between, so the two pictures can be compared pixel by
    // pixel.
    reference.renderFrame();
    ASSERT_EQ(reference.width(), 2400) << "the frame is the surface, pixel for pixel";
    ASSERT_EQ(phone->frameWidth(), reference.width());
    ASSERT_EQ(phone->frameHeight(), reference.height());
    int checked = 0;
    // Samples 30 rows of 59 pixels, 1770 in all; the count at the end guards against a loop that
    // checked nothing.
    for (int y = 0; y < reference.height(); y += 37) {
        for (int x = 0; x < reference.width(); x += 41) {
            const uint32_t p = reference.pixel(x, y);
            // The reference pixel is one word with red in bits 16 to 23, while the phone's buffer
            // is bytes in the order red, green, blue, alpha.
            const uint8_t* b = &pixels[(size_t(y) * size_t(reference.width()) + size_t(x)) * 4];
            ASSERT_EQ(b[0], (p >> 16) & 0xff) << x << "," << y << " red";
            ASSERT_EQ(b[1], (p >> 8) & 0xff) << x << "," << y << " green";
            ASSERT_EQ(b[2], p & 0xff) << x << "," << y << " blue";
            ASSERT_EQ(b[3], 0xff) << x << "," << y << " opaque";
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
}

TEST_F(PhoneEngineTest, TouchesInSurfacePixelsReachTheGameFromAnyThread) {
    // The play button at (512, 240) in design points, on two surfaces.
    for (auto [width, height] : {std::pair{2400, 1080}, std::pair{1024, 768}}) {
        ASSERT_TRUE(start(width, height));
        frames(60);
        take();
        // Design points count y upwards and the surface counts it downwards, hence 768 - 240. On
        // 2400 x 1080 the button is at (1200, 742.5), on 1024 x 768 at (512, 528).
        const float x = 512.0f * float(width) / 1024, y = (768 - 240.0f) * float(height) / 768;
        elsewhere([&] {
            EXPECT_TRUE(phone->touch(PhoneEngine::kDown, x, y));
            // Accepted but without effect on the first finger, whose lift must still press the
            // button.
            EXPECT_TRUE(phone->touch(PhoneEngine::kDown, 10, 10)) << "a second finger";
            EXPECT_TRUE(phone->touch(PhoneEngine::kUp, x, y));
        });
        frames(30);
        EXPECT_TRUE(logged("replace LevelScreen fade 0.3")) << width << "x" << height;

        // The same spot after the surface turned: the level screen's home button is elsewhere,
        // and the back key from another thread goes back to the main screen.
        ASSERT_TRUE(phone->surfaceChanged(height, width));
        take();
        elsewhere([&] { EXPECT_TRUE(phone->back()); });
        frames(30);
        EXPECT_TRUE(logged("native KeybackCalled"));
        EXPECT_TRUE(logged("replace Mainscreen"));
        // The next surface needs a new start, which is refused while a game runs.
        ASSERT_TRUE(phone->stop());
    }
}

TEST_F(PhoneEngineTest, PauseStopsClockAndSoundAndCancelsTheFinger) {
    ASSERT_TRUE(start(1024, 768));
    frames(60);
    engine::Director& director = engine::Director::instance();
    // A finger down on the play button, then the app goes away.
    phone->touch(PhoneEngine::kDown, 512, 768 - 240);
    // Lets the game see the finger go down before the pause; otherwise there would be no press to
    // cancel.
    frame();
    take();
    ASSERT_TRUE(phone->pause());
    EXPECT_TRUE(logged("music pause"));
    EXPECT_TRUE(logged("sound stopall"));
    const uint64_t steps = director.frameCount();
    // Five seconds would be 300 steps if time away counted.
    now += 5'000'000'000;
    ASSERT_TRUE(phone->resume());
    EXPECT_TRUE(logged("music resume"));
    EXPECT_EQ(frame(), PhoneEngine::kDrawn) << "a resumed game draws at once";
    EXPECT_EQ(director.frameCount(), steps) << "time away is not game time";
    // Twice the frames in which a lifted finger opens the level screen in the touch test, so a
    // press that survived the pause would have shown by now.
    frames(60);
    EXPECT_FALSE(logged("replace LevelScreen")) << "the finger was cancelled, not lifted";

    take();
    ASSERT_TRUE(phone->lowMemory());
    EXPECT_TRUE(logged("phone low-memory released "));
}

}  // namespace
