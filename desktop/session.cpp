// Start-up and shutdown of a run.
#include "desktop/session.h"
#include "app/Album.h"
#include "app/Faces.h"

#include <chrono>
#include <filesystem>
#include <memory>

#include "app/GameApplication.h"
#include "app/ParentalGate.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/render_pixman.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "host/desktop_host.h"
#include "scenes/Levels.h"
#ifdef DUSKFELL_WITH_SDL
#include "engine/sdl/audio_sdl.h"
#endif

namespace fs = std::filesystem;

LogOutput::~LogOutput() {
    if (ownsFile_) std::fclose(out_);
}

bool LogOutput::open(const std::string& path, std::string& error) {
    if (path.empty() || path == "-") return true;
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "--log: cannot write \"" + path + "\"";
        return false;
    }
    out_ = f;
    ownsFile_ = true;
    return true;
}

void LogOutput::logLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
    kept_.push_back(line);
    if (kept_.size() > kMaxKept) kept_.pop_front();
}

void LogOutput::rawLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::fputs(line.c_str(), out_);
    std::fputc('\n', out_);
}

void LogOutput::flush() {
    std::lock_guard lock(mutex_);
    std::fflush(out_);
}

bool LogOutput::findAndConsume(const std::string& text, std::string& last, size_t& count) {
    std::lock_guard lock(mutex_);
    count = kept_.size();
    last = kept_.empty() ? std::string() : kept_.back();
    for (size_t i = 0; i < kept_.size(); ++i) {
        if (kept_[i].find(text) == std::string::npos) continue;
        last = kept_[i];
        kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return true;
    }
    return false;
}

namespace {
// 2026-01-01 00:00 UTC: the day a headless run's photos are taken on.
constexpr double kHeadlessPhotoEpoch = 1767225600;

// The running executable itself, whatever folder the game was started from and however it
// was named on the command line.
fs::path ownExecutable(const std::string& exePath) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && !self.empty()) return self;
    // Without /proc: the name it was started by, when that name says where it lies.
    if (exePath.find('/') == std::string::npos) return {};
    self = fs::weakly_canonical(fs::path(exePath), ec);
    return ec ? fs::path() : self;
}

// The generated pack, found relative to the executable, so that a build tree or an installed
// game can be moved anywhere: an installed game (<prefix>/bin with <prefix>/share/duskfell),
// then a build tree (build/<preset>/desktop with build/<preset>/assets); a front-end may name
// a fixed place as well. The first one found is the pack: a pack is whole by itself, and two
// are never mixed.
std::string packFolder(const std::string& exePath) {
    std::vector<fs::path> candidates;
    if (fs::path exe = ownExecutable(exePath); !exe.empty()) {
        fs::path bin = exe.parent_path();
#ifdef DUSKFELL_PACK_FROM_BIN
        candidates.push_back(bin / DUSKFELL_PACK_FROM_BIN);
#endif
        candidates.push_back(bin.parent_path() / "assets");
    }
#ifdef DUSKFELL_ASSET_DIR
    // A front-end whose pack lies at one fixed place (the browser's in-memory file system).
    candidates.push_back(DUSKFELL_ASSET_DIR);
#endif
    for (const fs::path& candidate : candidates) {
        std::error_code ec;
        fs::path real = fs::canonical(candidate, ec);
        if (!ec && fs::is_directory(real, ec)) return real.string();
    }
    return {};
}

}  // namespace

bool Session::start(const Options& options, const std::string& exePath, std::string& error,
                    Backends backends) {
    ownsHost_ = !backends.keepCurrentHost;
    if (!options.assets.empty()) {
        std::error_code ec;
        if (!fs::is_directory(options.assets, ec)) {
            error = "--assets: \"" + options.assets + "\" is not a folder";
            return false;
        }
    }
    if (!log_.open(options.log, error)) return false;
    // The log comes first so that whatever the store finds wrong on opening is on it.
    if (backends.logSink)
        engine::EventLog::setSink(std::move(backends.logSink));
    else
        engine::EventLog::setSink([this](const std::string& line) { log_.logLine(line); });

    std::vector<std::string> search;
    if (!options.assets.empty()) search.push_back(options.assets);
    if (backends.packBesideExecutable) {
        if (std::string pack = packFolder(exePath); !pack.empty())
            search.push_back(std::move(pack));
        else
            engine::EventLog::warn("no asset pack found (build the assets target)");
    } else if (search.empty() && !backends.pack) {
        engine::EventLog::warn("no asset pack given: every picture is a placeholder");
    }
    engine::Files::setSearchPaths(std::move(search));
    ownsPack_ = backends.pack != nullptr;
    if (ownsPack_) engine::Files::setSource(std::move(backends.pack));

    std::string storePath =
        options.store.empty() ? engine::KeyValueStore::defaultPath() : options.store;
    engine::KeyValueStore::setShared(engine::KeyValueStore::open(storePath, options.fresh));
    // The photo album lives beside the store. Headless, a photo's time is game time after a
    // fixed day, so runs repeat; the window keeps the wall clock.
    // Beside a store that is no file (a device given as --store) nothing is made.
    std::error_code ec;
    fs::file_status storeStatus = fs::status(storePath, ec);
    bool storeIsAFile = !fs::exists(storeStatus) || fs::is_regular_file(storeStatus);
    Album::shared().setFolder(storePath.empty() || !storeIsAFile ? std::string()
                                                                 : Album::folderBeside(storePath));
    if (options.headless)
        Album::shared().setClock([] {
            return std::time_t(kHeadlessPhotoEpoch + engine::Director::instance().totalTime());
        });
    else
        Album::shared().setClock(nullptr);

    if (!backends.audio) {
#ifdef DUSKFELL_WITH_SDL
        if (!options.headless)
            backends.audio = std::make_unique<engine::SdlAudio>();
        else
#endif
            backends.audio = std::make_unique<engine::RecordingAudio>();
    }
    engine::AudioEngine::setShared(std::move(backends.audio));

    if (ownsHost_) {
        if (!backends.host) backends.host = std::make_unique<DesktopHost>();
        backends.host->setParentalGate(options.parentalGate);
        backends.host->setKeepAspect(!options.stretch);
        host_ = backends.host.get();
        Host::setCurrent(std::move(backends.host));
    }

    engine::Device::setLanguageCode(options.deviceLanguage);
    engine::Random::seed(options.seed);
    // The faces' timing has a stream of its own, so living faces change none of the game's
    // draws; --still makes none at all (to compare a run with and without them).
    Face::setEnabled(!options.still);
    Face::seedTiming(options.seed);
    // The gate's sums: repeatable headless, where a script answers them; anywhere a child
    // plays, different at every start.
    if (options.headless)
        ParentalGate::seedNumbers(options.seed);
    else
        ParentalGate::seedNumbersFromSystem();

    auto& director = engine::Director::instance();
    director.setView(std::make_unique<engine::View>("duskfell_makeover"));
    // The frame's size is known before the first scene asks for its pictures, so they come
    // at the density the frame shows them at.
    director.getView()->setFrameSize({float(options.frameWidth), float(options.frameHeight)});
    director.setFrameHook([] {
        if (Host* h = Host::current()) h->frame(engine::Director::instance().totalTime());
    });
    drawEveryFrame_ = options.drawEveryFrame;
    // Whenever frames are drawn, pictures are decoded as soon as a scene asks for them.
    engine::TextureCache::instance().setDecodeAhead(!options.headless || drawEveryFrame_);
    started_ = true;
    GameApplication* app = ApplicationEntryPoint(GameScreens());
    app->applicationDidFinishLaunching();
    // The first scene's pictures are decoded before its first frame, as part of start-up.
    if (engine::TextureCache::instance().decodeAhead())
        engine::TextureCache::instance().finishDecodes();
    log_.flush();
    return true;
}

engine::PixmanRenderer& Session::renderer() {
    if (!renderer_) renderer_ = std::make_unique<engine::PixmanRenderer>();
    return *renderer_;
}

void Session::step() {
    engine::Director::instance().mainLoop(kFrameSeconds);
}

void Session::frame() {
    using Clock = std::chrono::steady_clock;
    auto& director = engine::Director::instance();
    double decoded = engine::TextureCache::mainThreadDecodeSeconds();
    double cpuStart = engine::ThreadCpuSeconds();
    auto start = Clock::now();
    step();
    auto drawn = Clock::now();
    if (drawEveryFrame_) renderer().renderFrame();
    auto end = Clock::now();
    FrameCost cost;
    cost.cpu = engine::ThreadCpuSeconds() - cpuStart;
    cost.seconds = std::chrono::duration<double>(end - start).count();
    cost.drawing = std::chrono::duration<double>(end - drawn).count();
    engine::Scene* shown = director.getRunningScene();
    engine::Scene* incoming = director.getIncomingScene();
    stats_.add(cost.seconds, cost.cpu, engine::TextureCache::mainThreadDecodeSeconds() - decoded,
               director.totalTime(), shown ? shown->className() : std::string(),
               incoming ? incoming->className() : std::string());
    if (observer_) observer_(cost);
}

Session::Session() = default;

Session::~Session() {
    renderer_.reset();
    engine::TextureCache::instance().setDecodeAhead(false);
    if (started_) {
        engine::Director::instance().reset();
        ApplicationShutdown();
    }
    if (ownsHost_) Host::setCurrent(nullptr);
    if (ownsPack_) engine::Files::setSource(nullptr);
    engine::AudioEngine::setShared(nullptr);
    engine::KeyValueStore::setShared(nullptr);
    engine::EventLog::setSink(nullptr);
    log_.flush();
}
