// The game's own costs headless: one frame of the main screen (timers, actions, particles;
// no drawing) and a whole start-up to the first frame of the main screen.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/GameApplication.h"
#include "app/GameState.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/store.h"
#include "host/desktop_host.h"
#include "scenes/Levels.h"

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

std::string storePath() {
    return (std::filesystem::temp_directory_path() / "duskfell_bench_store.sqlite").string();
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

// The store on disk is opened fresh each time, as a first start of an installation.
void StartupToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        prepare(storePath());
        ApplicationEntryPoint(GameScreens())->applicationDidFinishLaunching();
        engine::Director::instance().mainLoop(1.0 / 60);
        state.PauseTiming();
        shutdown();
        state.ResumeTiming();
    }
}
BENCHMARK(StartupToFirstFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
