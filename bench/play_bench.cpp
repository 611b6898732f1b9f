// Playing every level drawing every frame, as the window does: each level's end-to-end QA
// script (tests/qa/level_NN_*.qa) replayed in this one process through the headless driver,
// one after the other, each from a first start. Per level: the median, 99th percentile and
// worst frame of update and drawing, the decoding (on this thread and on the workers), the
// peak of decoded pictures, and the drawing beside its floor: the same recorded draws of every
// frame replayed by bare pixman calls. At the end, the process's peak resident memory and the
// targets of its frame size, each met or missed.
//
//   bench_play                         every level, with the floor
//   bench_play --no-floor              every level, without it (the memory figure alone)
//   bench_play --benchmark_filter=Play/9   one level
//   bench_play --frame 2048x1536       at a tablet's frame (the denser pictures), 4:3 kept
//   bench_play --frame-sizes 1024x768,2048x1536,2400x1080
//                                      each frame in a process of its own (its memory is its
//                                      own), side by side, with the pack of each density:
//                                      its size and what decoding all of it costs
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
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

// The targets of docs/performance.md, by frame: the specified 1024 by 768, and a tablet's
// 2048 by 1536 with the denser pictures. Other frames are measured, with no target.
struct Targets {
    // A run has targets only when its frame matches both numbers exactly; no nearest size is
    // looked for.
    int width, height;
    // Upper limits on wall time and memory. The checks use a strict greater-than, so a worst frame
    // of exactly 8 ms still meets a target of 8.
    double worstFrameMs, p99FrameMs, peakResidentMiB;
};
constexpr Targets kTargets[] = {
    {1024, 768, 8, 2, 80},
    {2048, 1536, 12, 4, 160},
};

bool gFloor = true;
// Frames whose main-thread CPU time passes this many milliseconds are listed (--frames-over).
double gListOverMs = -1;
// The path of this executable, set first thing in main(): sessions are started with it and
// side-by-side children are executed from it.
std::string gExe;
int gFrameWidth = 1024, gFrameHeight = 768;
// Play() fills this by position and nearly all of the members are doubles, so a member moved or
// inserted here shifts the figures without a compile error. A child's summary carries only the
// level, median, 99th percentile, worst and peak decoded figures.
struct LevelFigures {
    int level;
    double worstMs, p99Ms, cpuWorstMs, cpuP99Ms, buildCpuMs;
    double medianMs = 0, peakDecodedMiB = 0;
};

// One frame as the observer saw it, with the scene shown and the one coming in.
struct FrameRecord {
    // wall and cpu are in seconds, as the session reports them; they are multiplied by 1000 where
    // they are printed or stored as milliseconds.
    double time, wall, cpu;
    // Held as strings of their own, because the records are read after the session that showed the
    // scenes is gone.
    std::string scene, incoming;
};

// Play() compares this name with className() of the scene coming in, so the level table and the
// scene must spell it alike.
const char* levelClass(int level) {
    for (const LevelEntry& entry : Levels())
        if (entry.level == level) return entry.className;
    return "";
}
// Filled by Play() in the order the levels run and read by main() once all benchmarks are done;
// nothing clears it in between.
std::vector<LevelFigures> gFigures;

// Level 7 looks for a file name starting with "level_07_". The first match in directory order
// wins, and that order is unspecified, so a level should have a single script. An empty result
// means there is none.
std::string levelScript(int level) {
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "level_%02d_", level);
    for (const auto& entry : fs::directory_iterator(fs::path(DUSKFELL_SOURCE_DIR) / "tests/qa"))
        if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
    return {};
}

// A high-water mark over the life of the process: it never falls between levels, so it belongs to
// the whole run and not to one level.
double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Plays one level's script through a fresh session. The frame observer gathers the costs while
// RunHeadless() drives the game; once the session is destroyed they become counters and one entry
// of gFigures.
void Play(benchmark::State& state) {
    int level = int(state.range(0));
    std::string script = levelScript(level);
    if (script.empty()) {
        state.SkipWithError("no script for this level");
        return;
    }
    // The process id keeps benchmarks running at the same time out of each other's folder.
    fs::path work = fs::temp_directory_path() / ("duskfell_bench_play_" + std::to_string(getpid()));
    for (auto _ : state) {
        // Every level of this process uses the same folder, so the store of the level before must
        // go for this to be a first start.
        fs::remove_all(work);
        fs::create_directories(work);
        Options options = bench::DrawnRun(work / "store.sqlite");
        options.frameWidth = gFrameWidth;
        options.frameHeight = gFrameHeight;

        // The cache's figures are totals for the process: the peak is reset, and the decode times
        // are noted here to be subtracted afterwards, so that this level reports only its own
        // share.
        engine::TextureCache::resetPeak();
        double mainDecode0 = engine::TextureCache::mainThreadDecodeSeconds();
        double workerDecode0 = engine::TextureCache::workerDecodeSeconds();
        double drawing = 0, floorSeconds = 0;
        size_t peakCopies = 0;
        // Declared before the session, as are the other locals the observer captures by reference,
        // so that they outlive the renderer and the observer that use them.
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
            // Called for each frame while the script runs. The frame's cost has already been
            // measured when it arrives, so the floor replay below is not part of that figure.
            session.setFrameObserver([&](const Session::FrameCost& cost) {
                drawing += cost.drawing;
                auto& director = engine::Director::instance();
                engine::Scene* shown = director.getRunningScene();
                engine::Scene* coming = director.getIncomingScene();
                frames.push_back({director.totalTime(), cost.seconds, cost.cpu,
                                  shown ? shown->className() : std::string(),
                                  coming ? coming->className() : std::string()});
                // Sampled once a frame, so this is the largest of those readings; a rise and fall
                // within a frame does not show.
                peakCopies = std::max(peakCopies, engine::PixmanRenderer::filteredCopyBytes());
                if (!gFloor) return;
                auto start = std::chrono::steady_clock::now();
                floor.draw(draws);
                floorSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                // Without this the next replay would compose this frame's draws again, and the
                // floor would grow with every frame.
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
        // The activity can stay the incoming scene for several frames, hence the break at the
        // first. If it never comes in, the figure stays 0.
        for (const FrameRecord& f : frames)
            if (f.incoming == levelClass(level)) {
                buildCpuMs = f.cpu * 1000;
                break;
            }
        // The default of -1 turns the list off. The test is on CPU time, so a frame that was only
        // kept waiting is not listed.
        if (gListOverMs >= 0)
            for (const FrameRecord& f : frames)
                if (f.cpu * 1000 > gListOverMs)
                    std::printf("level %d t=%.3f cpu %.2f ms wall %.2f ms %s%s%s\n", level, f.time,
                                f.cpu * 1000, f.wall * 1000, f.scene.c_str(),
                                f.incoming.empty() ? "" : " <- ", f.incoming.c_str());
        // The time the benchmark reports is the drawing alone, summed over all frames, not how
        // long the script took.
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
            // Drawing that takes 30 ms against a floor of 20 ms gives 1.5. The test avoids
            // dividing by zero when no floor time was gathered.
            state.counters["ratio"] = floorSeconds > 0 ? drawing / floorSeconds : 0;
        }
        gFigures.push_back({level, figures.worstMs, figures.p99Ms, figures.cpuWorstMs,
                            figures.cpuP99Ms, buildCpuMs, figures.medianMs,
                            double(engine::TextureCache::peakDecodedBytes()) / (1 << 20)});
    }
    fs::remove_all(work);
}
// One iteration plays each script once and so leaves one entry per level in gFigures. A level past
// 18 needs the range extended.
BENCHMARK(Play)->DenseRange(1, 18)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// [frames side by side]

// The pictures of one density of the pack: how many, their bytes, and what decoding every one
// of them once costs on one thread.
struct PackFigures {
    int pictures = 0;
    double mib = 0, decodeMs = 0, decodedMiB = 0;
};
// The folder is not searched recursively, so measuring the pack's top folder leaves out the
// pictures in "2x". A folder that cannot be opened gives zeros, because the error goes to ec.
PackFigures measurePack(const fs::path& folder) {
    PackFigures f;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".png" && ext != ".jpg")) continue;
        // The whole file is in memory before the clock starts, so reading the disk is not counted
        // as decoding.
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto start = std::chrono::steady_clock::now();
        auto picture = engine::TextureCache::decode(entry.path().filename().string(), bytes);
        f.decodeMs +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1000;
        if (!picture) continue;
        ++f.pictures;
        f.mib += double(bytes.size()) / (1 << 20);
        // Four bytes a pixel: a picture of 1024 by 768 has 786,432 pixels and counts as 3 MiB.
        f.decodedMiB += double(picture->pixels().size() * 4) / (1 << 20);
    }
    return f;
}

struct FrameRun {
    std::string frame;
    // Ordered by level, which gives the printed table its row order.
    std::map<int, LevelFigures> levels;
    double peakMiB = 0;
    // Set only when the child exited with 0 and its summary held at least one level.
    bool ok = false;
};

// This program again, at one frame, writing its figures to a file.
FrameRun runFrame(const std::string& frame, const std::vector<std::string>& passOn) {
    FrameRun run;
    run.frame = frame;
    fs::path summary = fs::temp_directory_path() /
                       ("duskfell_bench_play_" + std::to_string(getpid()) + "_" + frame + ".txt");
    std::vector<std::string> args = {gExe,  "--no-floor", "--frame",
                                     frame, "--summary",  summary.string()};
    args.insert(args.end(), passOn.begin(), passOn.end());
    // Text still buffered here would be copied into the child by fork() and written a second time
    // when the child reopens stdout.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // The child's own report is discarded; its figures come back through the summary file
        // alone.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr))
            _exit(127);
        execv(gExe.c_str(), argv.data());
        // _exit() leaves without running the exit handlers inherited from the parent. The 127
        // makes the parent treat the run as failed.
        _exit(127);
    }
    int status = 0;
    // Missed targets do not end up here, since main() returns 0 for them as well; sideBySide()
    // checks the targets itself.
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return run;
    std::ifstream in(summary);
    std::string kind;
    // Reads what main() writes for --summary, in the same order: "level 9 1.2 3.4 7.5 41" is level
    // 9 with median 1.2, 99th percentile 3.4 and worst 7.5 ms, and 41 MiB decoded. Change both
    // together.
    while (in >> kind) {
        if (kind == "level") {
            LevelFigures f{};
            in >> f.level >> f.medianMs >> f.p99Ms >> f.worstMs >> f.peakDecodedMiB;
            run.levels[f.level] = f;
        } else if (kind == "peak") {
            in >> run.peakMiB;
        }
    }
    fs::remove(summary);
    run.ok = !run.levels.empty();
    return run;
}

// Runs the children one after another, so they do not compete for the processor, and stops at the
// first that fails. A malformed size is not caught here: the child refuses it with status 2.
int sideBySide(const std::string& list, const std::vector<std::string>& passOn) {
    std::vector<std::string> frames;
    std::stringstream in(list);
    for (std::string f; std::getline(in, f, ',');) frames.push_back(f);
    std::vector<FrameRun> runs;
    for (const std::string& f : frames) {
        std::printf("playing every level at %s...\n", f.c_str());
        runs.push_back(runFrame(f, passOn));
        if (!runs.back().ok) {
            std::printf("the run at %s measured nothing: FAILED\n", f.c_str());
            return 1;
        }
    }
    std::printf("\nmedian / 99th percentile / worst frame, ms, and peak decoded MiB, by level\n");
    std::printf("%-6s", "level");
    for (const FrameRun& r : runs) std::printf(" | %-30s", r.frame.c_str());
    std::printf("\n");
    // The first frame's levels decide the rows; a level missing from another run is shown there as
    // a dash.
    for (const auto& [level, unused] : runs.front().levels) {
        std::printf("%-6d", level);
        for (const FrameRun& r : runs) {
            auto it = r.levels.find(level);
            if (it == r.levels.end()) {
                std::printf(" | %-30s", "-");
                continue;
            }
            const LevelFigures& f = it->second;
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.2f / %.2f / %.1f, %.0f", f.medianMs, f.p99Ms,
                          f.worstMs, f.peakDecodedMiB);
            std::printf(" | %-30s", cell);
        }
        std::printf("\n");
    }
    std::printf("%-6s", "peak");
    for (const FrameRun& r : runs) {
        char cell[64];
        std::snprintf(cell, sizeof cell, "%.1f MiB resident", r.peakMiB);
        std::printf(" | %-30s", cell);
    }
    std::printf("\n\n");
    // The pack of each density, decoded picture by picture on this thread.
    fs::path pack = fs::path(DUSKFELL_ASSET_DIR);
    for (const char* set : {"", "2x"}) {
        PackFigures f = measurePack(pack / set);
        // The last figure turns MiB back into pixels: 40 MiB is 10,485,760 pixels, so 100 ms of
        // decoding is about 9.5 ns each.
        std::printf(
            "pack %-3s %4d pictures, %6.1f MiB of files, %6.1f MiB decoded, all decoded in "
            "%.0f ms (%.1f ns a pixel)\n",
            *set ? set : "1x", f.pictures, f.mib, f.decodedMiB, f.decodeMs,
            f.decodedMiB > 0 ? f.decodeMs * 1e6 / (f.decodedMiB * (1 << 20) / 4) : 0);
    }
    // any tells "no frame here has targets" apart from "all were met", since met stays true in
    // both cases.
    bool met = true, any = false;
    for (const FrameRun& r : runs) {
        for (const Targets& t : kTargets) {
            // Compared as text, so the size must be written just as in the table, such as
            // "1024x768".
            if (r.frame != std::to_string(t.width) + "x" + std::to_string(t.height)) continue;
            any = true;
            for (const auto& [level, f] : r.levels)
                if (f.worstMs > t.worstFrameMs || f.p99Ms > t.p99FrameMs) {
                    std::printf(
                        "%s level %d: worst %.2f ms (target %.0f), 99th percentile %.2f "
                        "ms (target %.0f): MISSED\n",
                        r.frame.c_str(), level, f.worstMs, t.worstFrameMs, f.p99Ms, t.p99FrameMs);
                    met = false;
                }
            if (r.peakMiB > t.peakResidentMiB) {
                std::printf("%s: peak %.1f MiB (target %.0f): MISSED\n", r.frame.c_str(), r.peakMiB,
                            t.peakResidentMiB);
                met = false;
            }
        }
    }
    std::printf("targets: %s\n", !any ? "none at these frames" : met ? "met" : "MISSED");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    gExe = fs::read_symlink("/proc/self/exe").string();
    std::vector<char*> args;
    std::vector<std::string> passOn;  // what a side-by-side run hands its children
    std::string frames, summary;
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--no-floor") {
            gFloor = false;
        } else if (a.rfind("--frames-over=", 0) == 0) {
            // 14 is the length of "--frames-over=", so atof() starts at the number.
            gListOverMs = std::atof(argv[i] + 14);
        } else if ((a == "--frame" || a == "--frame-sizes" || a == "--summary") && i + 1 < argc) {
            // Takes the next argument as the value and steps over it, so neither reaches the
            // benchmark library. With nothing after it, the option falls through to the library's
            // arguments instead.
            std::string value = argv[++i];
            if (a == "--frame-sizes") {
                frames = value;
            } else if (a == "--summary") {
                summary = value;
            } else if (!ParseFrameSize(value, gFrameWidth, gFrameHeight)) {
                std::fprintf(stderr, "bench_play: --frame %s is no frame size\n", value.c_str());
                return 2;
            }
        } else {
            // The program's name stays out of passOn because runFrame() puts gExe first itself.
            // Options such as --benchmark_filter go to both lists, so a filter also holds in the
            // children.
            if (i > 0) passOn.push_back(a);
            args.push_back(argv[i]);
        }
    }
    // Returns before any level is played in this process; the playing is left to the children.
    if (!frames.empty()) return sideBySide(frames, passOn);
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    double peak = peakResidentMiB();
    if (!summary.empty()) {
        std::ofstream out(summary);
        for (const LevelFigures& f : gFigures)
            out << "level " << f.level << ' ' << f.medianMs << ' ' << f.p99Ms << ' ' << f.worstMs
                << ' ' << f.peakDecodedMiB << '\n';
        out << "peak " << peak << '\n';
    }
    const Targets* targets = nullptr;
    for (const Targets& t : kTargets)
        if (t.width == gFrameWidth && t.height == gFrameHeight) targets = &t;
    // Starts out false when nothing was measured, so an empty run cannot count as having met its
    // targets.
    bool met = !gFigures.empty();
    for (const LevelFigures& f : gFigures) {
        if (targets && (f.worstMs > targets->worstFrameMs || f.p99Ms > targets->p99FrameMs)) {
            std::printf(
                "level %d: worst frame %.2f ms (target %.0f), 99th percentile %.2f ms "
                "(target %.0f): MISSED\n",
                f.level, f.worstMs, targets->worstFrameMs, f.p99Ms, targets->p99FrameMs);
            met = false;
        }
    }
    std::printf("frame %dx%d; peak resident memory of this process: %.1f MiB", gFrameWidth,
                gFrameHeight, peak);
    if (targets)
        std::printf(" (target %.0f%s)", targets->peakResidentMiB,
                    gFloor ? ", with the floor's own frame" : "");
    std::printf("\n");
    if (targets && peak > targets->peakResidentMiB) met = false;
    if (gFigures.empty())
        std::printf("targets: nothing was measured\n");
    else
        std::printf("targets: %s\n", !targets ? "none at this frame" : met ? "met" : "MISSED");
    return 0;
}
