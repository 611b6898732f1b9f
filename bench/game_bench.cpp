// The game's own costs headless: one frame of the main screen (timers, actions, particles;
// no drawing), a whole start-up to the first frame of the main screen in this process, the
// headless executable's own start to that frame, and a treatment overlay laid on by a finger
// (one move's brush strokes and the frame's drawing) beside the same overlay faded as a whole.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/GameState.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/render_pixman.h"
#include "engine/store.h"
#include "host/desktop_host.h"
#include "scenes/Levels.h"
#include "scenes/spa/StrokeOverlay.h"

namespace {

// What the headless driver does before the game starts.
void prepare(const std::string& storePath) {
    engine::Director::instance().reset();
    ResetGameState();
    engine::Files::setSearchPaths({DUSKFELL_ASSET_DIR});
    engine::EventLog::setSink([](const std::string&) {});
    engine::KeyValueStore::setShared(engine::KeyValueStore::open(storePath, true));
    engine::AudioEngine::setShared(std::make_unique<engine::RecordingAudio>());
    Host::setCurrent(std::make_unique<DesktopHost>());
    engine::Random::seed(1);
}

void shutdown() {
    engine::Director::instance().reset();
    ApplicationShutdown();
    Host::setCurrent(nullptr);
    engine::KeyValueStore::setShared(nullptr);
    engine::EventLog::setSink(nullptr);
}

namespace fs = std::filesystem;

// A folder of this run's own, so no run finds another's files.
fs::path workFolder() {
    static fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("duskfell_bench_" + std::to_string(getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

std::string storePath() {
    return (workFolder() / "store.sqlite").string();
}

// Removes the store and its companions: the next start is a first start on an empty place,
// the same every time, however many came before.
void removeStore() {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(storePath() + suffix);
}

// Runs `program` with `args` and waits; the wall-clock milliseconds it took.
double runMs(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&quiet);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

void MainScreenFrame(benchmark::State& state) {
    prepare(storePath());
    ApplicationEntryPoint(GameScreens())->applicationDidFinishLaunching();
    auto& director = engine::Director::instance();
    for (int i = 0; i < 120; ++i) director.mainLoop(1.0 / 60);  // past the first idle loop
    for (auto _ : state) {
        director.mainLoop(1.0 / 60);
        Host::current()->frame(director.totalTime());
    }
    shutdown();
}
BENCHMARK(MainScreenFrame)->Unit(benchmark::kMicrosecond);

// A frame of a fill step as the hand spa draws it: the hand, and its mask overlay laid on
// where a finger moves 6 points a frame back and forth over the palm (Arg 1), or, as before,
// the whole overlay at the step's opacity (Arg 0). The frame's drawing is the same renderer's.
void OverlayStrokeFrame(benchmark::State& state) {
    prepare(storePath());
    bool brushed = state.range(0) == 1;
    engine::Scene* scene = engine::makeRef<engine::Scene>();
    scene->retain();
    engine::Sprite* hand = engine::Sprite::create("Girl_HandSpa_Char_Duskfell.png");
    hand->setPosition(515, 341);
    scene->addChild(hand);
    const char* mask = "Girl_HandSpa_Char_Mask_Duskfell.png";
    engine::Sprite* overlay = brushed ? StrokeOverlay::create(mask) : engine::Sprite::create(mask);
    overlay->setPosition(532, 311);
    overlay->setOpacity(0);
    scene->addChild(overlay);
    if (brushed) static_cast<StrokeOverlay*>(overlay)->clipTo(hand);
    engine::PixmanRenderer frame;
    frame.renderScene(scene);
    int move = 0;
    for (auto _ : state) {
        float x = 430 + float((move * 6) % 200), y = 300 + float((move / 33) % 5) * 20;
        if (brushed)
            static_cast<StrokeOverlay*>(overlay)->stroke({x, y}, {x + 6, y}, {90, 90, {0, 0}},
                                                         true);
        overlay->setOpacity(std::min(250, 5 + 5 * (move % 50)));
        ++move;
        frame.renderScene(scene);
        benchmark::DoNotOptimize(frame.pixels()[512]);
    }
    scene->release();
    shutdown();
}
BENCHMARK(OverlayStrokeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A first start of an installation each time: no store file yet, so the start creates it
// and makes its three first-run writes, each flushed with a full sync.
void StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        removeStore();
        state.ResumeTiming();
        prepare(storePath());
        ApplicationEntryPoint(GameScreens())->applicationDidFinishLaunching();
        engine::Director::instance().mainLoop(1.0 / 60);
        state.PauseTiming();
        shutdown();
        state.ResumeTiming();
    }
    removeStore();
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond);

#ifdef DUSKFELL_HEADLESS_EXE
// The headless executable from process start to its first main-screen frame, on a store
// made by an earlier start (range 0) and on none (range 1, a first start), beside its floor:
// the same executable started and ended at once (`--version`), which is the cost of starting
// a process with its libraries and nothing of the game.
void ProcessStartToFirstFrame(benchmark::State& state) {
    bool first = state.range(0) == 1;
    std::string script = (workFolder() / "one_frame.qa").string();
    {
        FILE* f = std::fopen(script.c_str(), "w");
        if (f) {
            std::fputs("frames 1\n", f);
            std::fclose(f);
        }
    }
    std::vector<std::string> start = {DUSKFELL_HEADLESS_EXE, "--headless", "--store",
                                      storePath(),           "--script",   script};
    removeStore();
    runMs(start);  // the store an earlier start left
    double total = 0, floorTotal = 0;
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            removeStore();
            state.ResumeTiming();
        }
        double ms = runMs(start);
        total += ms;
        state.SetIterationTime(ms / 1000);
        floorTotal += runMs({DUSKFELL_HEADLESS_EXE, "--version"});
    }
    removeStore();
    double n = double(state.iterations());
    state.counters["ms"] = total / n;
    state.counters["floor_ms"] = floorTotal / n;
    state.counters["ratio"] = total / floorTotal;
}
BENCHMARK(ProcessStartToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
#endif

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(workFolder(), ec);
    return 0;
}
