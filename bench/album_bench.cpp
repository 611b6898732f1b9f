// The photo album drawn every frame, as the window does, with an album of 0, 10 or 60 photos
// (60 is all it keeps), their thumbnails kept or to be made: from the tap on the main screen's
// album button through two seconds in the album, then back on the main screen. Per case: the
// frame that builds the album (wall clock and the main thread's own CPU time), the worst
// frame in the album and of leaving it, how long until every thumbnail is ready (frames run
// back to back, so this is the workers' time, not 60 frames a second), and the process's
// resident memory before the visit, at its peak in the album, and two seconds after leaving.
//
//   bench_album                               every case
//   bench_album --benchmark_filter=AlbumVisit/60   one album size
//
// The photos are the pack's activity backgrounds at the photo's size, so they decode and
// compress as real photos do. Sections: an album · the visit · main.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ActivityFrame.h"
#include "app/Album.h"
#include "app/GameState.h"
#include "bench/driven.h"
#include "engine/director.h"
#include "engine/sprite.h"
#include "engine/texture.h"
#include "scenes/Levels.h"
#include "scenes/menus/AlbumScreen.h"

namespace fs = std::filesystem;

namespace {

// The targets of docs/performance.md.
constexpr double kFirstFrameMs = 8;
constexpr double kHeldAfterMiB = 5;

std::string gExe;
struct Missed {
    std::string what;
};
std::vector<Missed> gMissed;

// [SECTION] an album

// `count` photos written once into `folder` (the album's own files, thumbnails included),
// made by the album from the pack's backgrounds shrunk to the photo's size. Returns what
// keeping one cost on this thread, in milliseconds (the camera's frame pays it).
double makePhotos(const fs::path& folder, int count) {
    double adding = 0;
    Album album;
    album.setFolder(folder.string());
    long second = 0;
    album.setClock([&second] { return std::time_t(1767225600 + second); });
    for (int i = 0; i < count; ++i, second += 61) {
        const char* background = nullptr;
        for (int level = 1 + i % kLevelCount; !background; level = level % kLevelCount + 1)
            background = LevelEntryFor(level).background;
        auto texture = engine::TextureCache::instance().get(background);
        const auto& px = texture->pixels();
        std::vector<uint32_t> photo(size_t(Album::kPhotoWidth) * Album::kPhotoHeight);
        int sw = texture->width(), sh = texture->height();
        for (int y = 0; y < Album::kPhotoHeight; ++y)
            for (int x = 0; x < Album::kPhotoWidth; ++x)
                photo[size_t(y) * Album::kPhotoWidth + size_t(x)] =
                    px[size_t(y * sh / Album::kPhotoHeight) * size_t(sw) +
                       size_t(x * sw / Album::kPhotoWidth)];
        // A mark of its own on each, so no two photos are the same file.
        for (int k = 0; k < 40; ++k) photo[size_t(i) * 97 + size_t(k)] = 0xff000000u | uint32_t(i);
        auto start = std::chrono::steady_clock::now();
        album.add(photo.data(), Album::kPhotoWidth, Album::kPhotoHeight,
                  LevelEntryFor(1 + i % kLevelCount).className);
        adding +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
    }
    engine::TextureCache::instance().releaseUnused();
    return count ? adding / count : 0;
}

// [SECTION] the visit

// How many of the album's thumbnails can be drawn without waiting.
size_t thumbnailsReady() {
    // While the fade plays the album is the scene coming in.
    auto& director = engine::Director::instance();
    engine::Scene* scene =
        director.getIncomingScene() ? director.getIncomingScene() : director.getRunningScene();
    auto* album = scene && !scene->getChildren().empty()
                      ? dynamic_cast<AlbumScreen*>(scene->getChildren().front())
                      : nullptr;
    if (!album) return 0;
    size_t ready = 0;
    for (size_t i = 0; album->thumbnail(i); ++i) {
        const auto& t = album->thumbnail(i)->getTexture();
        ready += t && t->isReady();
    }
    return ready;
}

void AlbumVisit(benchmark::State& state) {
    const int photos = int(state.range(0));
    const bool thumbnailsKept = state.range(1) != 0;
    fs::path work =
        fs::temp_directory_path() / ("duskfell_bench_album_" + std::to_string(getpid()));
    fs::path made = work / "made";
    for (auto _ : state) {
        fs::remove_all(work);
        fs::create_directories(work);
        Options options = bench::DrawnRun(work / "run" / "store.sqlite");

        bench::FrameLog frames;
        double before = 0, peak = 0, after = 0;
        size_t firstFrame = 0, albumFrames = 0;
        double filledMs = -1;
        bool ok = true;
        {
            ResetGameState();
            Session session;
            std::string error;
            if (!session.start(options, gExe, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            state.PauseTiming();
            state.counters["keep_photo_ms"] = makePhotos(made, photos);
            fs::path album = work / "run" / "photos";
            fs::copy(made, album,
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
            if (!thumbnailsKept) fs::remove_all(album / ".thumbnails");
            Album::shared().setFolder(album.string());
            state.ResumeTiming();

            ok = bench::Play(session, "wait 3\n");
            before = bench::ResidentMiB();
            frames.attach(session);
            ok = ok && bench::Play(session, "tap-node Album_Button_Duskfell.png\n");
            firstFrame = frames.wall.size() - 1;  // the tap's end builds the album
            // Two seconds of frames, and on until every thumbnail is ready (ten seconds on the
            // wall clock at most).
            auto built = std::chrono::steady_clock::now();
            for (int i = 0; ok && (i < 120 || (filledMs < 0 && i < 100000)); ++i) {
                ok = bench::Play(session, "frames 1\n");
                peak = std::max(peak, bench::ResidentMiB());
                double since = std::chrono::duration<double, std::milli>(
                                   std::chrono::steady_clock::now() - built)
                                   .count();
                if (filledMs < 0 && thumbnailsReady() == size_t(photos)) filledMs = since;
                if (since > 10000) break;
            }
            albumFrames = frames.wall.size();
            ok = ok && bench::Play(session,
                                   "expect scene AlbumScreen\nnative KeybackCalled\nwait 2\n"
                                   "expect scene Mainscreen\n");
            after = bench::ResidentMiB();
            session.setFrameObserver(nullptr);
            // What listing the photos and building the album cost by themselves, on this
            // thread (the scene made and thrown away).
            auto t0 = std::chrono::steady_clock::now();
            std::vector<Photo> listed = Album::shared().photos();
            auto t1 = std::chrono::steady_clock::now();
            AlbumScreen::createScene();
            auto t2 = std::chrono::steady_clock::now();
            state.counters["list_ms"] = std::chrono::duration<double, std::milli>(t1 - t0).count();
            state.counters["build_ms"] = std::chrono::duration<double, std::milli>(t2 - t1).count();
        }
        if (!ok) state.SkipWithError("the visit's script failed");
        // The worst frame in the album (its first two seconds), and of leaving it.
        double worst = 0, worstCpu = 0, leaving = 0;
        for (size_t i = firstFrame; i < frames.wall.size(); ++i) {
            bool inAlbum = i < albumFrames;
            double& w = inAlbum ? worst : leaving;
            w = std::max(w, frames.wall[i]);
            if (inAlbum && frames.cpu[i] > worstCpu) {
                worstCpu = frames.cpu[i];
                state.counters["worst_cpu_frame"] = double(i - firstFrame);
            }
        }
        state.SetIterationTime(frames.wall[firstFrame]);
        state.counters["first_ms"] = frames.wall[firstFrame] * 1000;
        state.counters["first_cpu_ms"] = frames.cpu[firstFrame] * 1000;
        state.counters["worst_ms"] = worst * 1000;
        state.counters["worst_cpu_ms"] = worstCpu * 1000;
        state.counters["leaving_worst_ms"] = leaving * 1000;
        state.counters["filled_ms"] = filledMs;
        state.counters["rss_before_MiB"] = before;
        state.counters["rss_album_MiB"] = peak;
        state.counters["rss_after_MiB"] = after;
        state.counters["held_MiB"] = after - before;
        std::string name =
            std::to_string(photos) + " photos" + (thumbnailsKept ? "" : ", thumbnails to be made");
        if (frames.wall[firstFrame] * 1000 > kFirstFrameMs)
            gMissed.push_back({name + ": first album frame " +
                               std::to_string(frames.wall[firstFrame] * 1000) + " ms"});
        if (after - before > kHeldAfterMiB)
            gMissed.push_back(
                {name + ": " + std::to_string(after - before) + " MiB more after the visit"});
    }
    fs::remove_all(work);
}
BENCHMARK(AlbumVisit)
    ->ArgsProduct({{0, 10, 60}, {1, 0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    gExe = argc > 0 ? argv[0] : "bench_album";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Missed& m : gMissed) std::printf("%s: MISSED\n", m.what.c_str());
    std::printf("targets: %s\n", gMissed.empty() ? "met" : "MISSED");
    return 0;
}
