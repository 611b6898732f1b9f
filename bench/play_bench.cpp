// Playing every level drawing every frame, as the window does: each level's end-to-end QA
// script (tests/qa/level_NN_*.qa) replayed in this one process through the headless driver,
// one after the other, each from a first start. Per level: the median, 99th percentile and
// worst frame of update and drawing, the decoding (on this thread and on the workers), the
// peak of decoded pictures, and the drawing beside its floor: the same recorded draws of every
// frame replayed by bare pixman calls. At the end, the process's peak resident memory and the
// targets, each met or missed.
//
//   bench_play                         every level, with the floor
//   bench_play --no-floor              every level, without it (the memory figure alone)
//   bench_play --benchmark_filter=Play/9   one level
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameState.h"
#include "bench/driven.h"
#include "bench/floor.h"
#include "desktop/headless.h"
#include "desktop/options.h"
#include "desktop/session.h"
#include "engine/director.h"
#include "engine/render_pixman.h"
#include "engine/texture.h"
#include "scenes/Levels.h"

namespace fs = std::filesystem;

namespace {

// The targets of docs/performance.md.
constexpr double kWorstFrameMs = 8;
constexpr double kP99FrameMs = 2;
constexpr double kPeakResidentMiB = 80;

bool gFloor = true;
// Frames whose main-thread CPU time passes this many milliseconds are listed (--frames-over).
double gListOverMs = -1;
std::string gExe;
struct LevelFigures {
    int level;
    double worstMs, p99Ms, cpuWorstMs, cpuP99Ms, buildCpuMs;
};

// One frame as the observer saw it, with the scene shown and the one coming in.
struct FrameRecord {
    double time, wall, cpu;
    std::string scene, incoming;
};

const char* levelClass(int level) {
    for (const LevelEntry& entry : Levels())
        if (entry.level == level) return entry.className;
    return "";
}
std::vector<LevelFigures> gFigures;

std::string levelScript(int level) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "level_%02d_", level);
    for (const auto& entry : fs::directory_iterator(fs::path(DUSKFELL_SOURCE_DIR) / "tests/qa"))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
    return {};
}

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void Play(benchmark::State& state) {
    int level = int(state.range(0));
    std::string script = levelScript(level);
    if (script.empty()) {
        state.SkipWithError("no script for this level");
        return;
    }
    fs::path work = fs::temp_directory_path() / ("duskfell_bench_play_" + std::to_string(getpid()));
    for (auto _ : state) {
        fs::remove_all(work);
        fs::create_directories(work);
        Options options = bench::DrawnRun(work / "store.sqlite");

        engine::TextureCache::resetPeak();
        double mainDecode0 = engine::TextureCache::mainThreadDecodeSeconds();
        double workerDecode0 = engine::TextureCache::workerDecodeSeconds();
        double drawing = 0, floorSeconds = 0;
        size_t peakCopies = 0;
        std::vector<engine::DrawRecord> draws;
        RawReplay floor;
        int exit = 0;
        engine::FrameStats::Summary figures;
        std::vector<FrameRecord> frames;
        {
            // A first start each time, as a new process would have it.
            ResetGameState();
            Session session;
            std::string error;
            if (!session.start(options, gExe, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            if (gFloor) session.renderer().setDrawLog(&draws);
            session.setFrameObserver([&](const Session::FrameCost& cost) {
                drawing += cost.drawing;
                auto& director = engine::Director::instance();
                engine::Scene* shown = director.getRunningScene();
                engine::Scene* coming = director.getIncomingScene();
                frames.push_back({director.totalTime(), cost.seconds, cost.cpu,
                                  shown ? shown->className() : std::string(),
                                  coming ? coming->className() : std::string()});
                peakCopies = std::max(peakCopies, engine::PixmanRenderer::filteredCopyBytes());
                if (!gFloor) return;
                auto start = std::chrono::steady_clock::now();
                floor.draw(draws);
                floorSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                draws.clear();
            });
            std::ifstream input(script);
            exit = RunHeadless(session, input);
            figures = session.frameStats().summary();
            session.renderer().setDrawLog(nullptr);
        }
        if (exit != kExitOk) state.SkipWithError("the level's script failed");
        // The frame that builds the activity: the first one with it coming in.
        double buildCpuMs = 0;
        for (const FrameRecord& f : frames)
            if (f.incoming == levelClass(level)) {
                buildCpuMs = f.cpu * 1000;
                break;
            }
        if (gListOverMs >= 0)
            for (const FrameRecord& f : frames)
                if (f.cpu * 1000 > gListOverMs)
                    std::printf("level %d t=%.3f cpu %.2f ms wall %.2f ms %s%s%s\n", level, f.time,
                                f.cpu * 1000, f.wall * 1000, f.scene.c_str(),
                                f.incoming.empty() ? "" : " <- ", f.incoming.c_str());
        state.SetIterationTime(drawing);
        state.counters["frames"] = double(figures.frames);
        state.counters["median_ms"] = figures.medianMs;
        state.counters["p99_ms"] = figures.p99Ms;
        state.counters["worst_ms"] = figures.worstMs;
        state.counters["worst_t"] = figures.worstTime;
        state.counters["cpu_p99_ms"] = figures.cpuP99Ms;
        state.counters["cpu_worst_ms"] = figures.cpuWorstMs;
        state.counters["cpu_worst_t"] = figures.cpuWorstTime;
        state.counters["build_cpu_ms"] = buildCpuMs;
        state.counters["decode_ms"] =
            (engine::TextureCache::mainThreadDecodeSeconds() - mainDecode0) * 1000;
        state.counters["worker_decode_ms"] =
            (engine::TextureCache::workerDecodeSeconds() - workerDecode0) * 1000;
        state.counters["peak_decoded_MiB"] =
            double(engine::TextureCache::peakDecodedBytes()) / (1 << 20);
        state.counters["peak_copies_MiB"] = double(peakCopies) / (1 << 20);
        if (gFloor) {
            state.counters["draw_ms"] = drawing * 1000;
            state.counters["floor_ms"] = floorSeconds * 1000;
            state.counters["ratio"] = floorSeconds > 0 ? drawing / floorSeconds : 0;
        }
        gFigures.push_back({level, figures.worstMs, figures.p99Ms, figures.cpuWorstMs,
                            figures.cpuP99Ms, buildCpuMs});
    }
    fs::remove_all(work);
}
BENCHMARK(Play)->DenseRange(1, 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gExe = argc > 0 ? argv[0] : "bench_play";
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-floor") == 0)
            gFloor = false;
        else if (std::strncmp(argv[i], "--frames-over=", 14) == 0)
            gListOverMs = std::atof(argv[i] + 14);
        else
            args.push_back(argv[i]);
    }
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool met = true;
    for (const LevelFigures& f : gFigures) {
        if (f.worstMs > kWorstFrameMs || f.p99Ms > kP99FrameMs) {
            std::printf(
                "level %d: worst frame %.2f ms (target %.0f), 99th percentile %.2f ms "
                "(target %.0f): MISSED\n",
                f.level, f.worstMs, kWorstFrameMs, f.p99Ms, kP99FrameMs);
            met = false;
        }
    }
    double peak = peakResidentMiB();
    std::printf("peak resident memory of this process: %.1f MiB (target %.0f%s)\n", peak,
                kPeakResidentMiB, gFloor ? ", with the floor's own frame" : "");
    if (peak > kPeakResidentMiB) met = false;
    std::printf("targets: %s\n", met ? "met" : "MISSED");
    return 0;
}
