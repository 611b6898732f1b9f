// The phone side's rules: who may call what and when, the clock, the input queue, the frame's
// bytes. The set-up itself is the desktop's Session, with the phone's backends.
//
// Sections: who may call · starting · frames · input · lifecycle
#include "phone/phone_engine.h"

#include <cmath>
#include <filesystem>
#include <utility>

#include "app/GameState.h"
#include "app/natives.h"
#include "desktop/options.h"
#include "desktop/session.h"
#include "engine/director.h"
#include "engine/render_pixman.h"
#include "engine/store.h"
#include "engine/texture.h"

namespace {

using engine::Director;
using engine::EventLog;
using Phase = engine::EventDispatcher::Phase;

// The longest side a phone's surface may have; anything larger is not a screen.
constexpr int kLongestSurfaceSide = 16384;

// [SECTION] who may call

bool surfaceFits(int width, int height) {
    return width > 0 && height > 0 && width <= kLongestSurfaceSide && height <= kLongestSurfaceSide;
}

std::string sizeText(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

}  // namespace

PhoneEngine::PhoneEngine(EventLog::Sink logSink) : logSink_(std::move(logSink)) {
    EventLog::setSink(logSink_);
}

PhoneEngine::~PhoneEngine() {
    session_.reset();
    EventLog::setSink(nullptr);
}

bool PhoneEngine::running() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Running || state_ == State::Paused;
}

std::string PhoneEngine::refusal() const {
    std::lock_guard lock(mutex_);
    switch (state_) {
        case State::NotStarted:
        case State::Starting:
            return "the game has not started";
        case State::Stopped:
            return "the game has stopped";
        default:
            break;
    }
    if (std::this_thread::get_id() != gameThread_)
        return "called on another thread than the game's (the one that started it)";
    return {};
}

bool PhoneEngine::refuse(const char* call, const std::string& why) const {
    EventLog::warn(std::string("phone: ") + call + " refused: " + why);
    return false;
}

bool PhoneEngine::onGameThread(const char* call) const {
    std::string why = refusal();
    return why.empty() || refuse(call, why);
}

// [SECTION] starting

bool PhoneEngine::start(const PhoneStart& start, PhoneBackends backends) {
    // Claimed at once, so that of two threads starting it together one is refused.
    State before;
    {
        std::lock_guard lock(mutex_);
        before = state_;
        if (before == State::NotStarted || before == State::Stopped) state_ = State::Starting;
    }
    if (before != State::NotStarted && before != State::Stopped)
        return refuse("start", before == State::Starting ? "the game is starting on another thread"
                                                         : "the game is already running");
    if (!startSession(start, std::move(backends))) {
        std::lock_guard lock(mutex_);
        state_ = before;
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        state_ = State::Running;
    }
    EventLog::write("phone",
                    "start " + sizeText(start.width, start.height) +
                        (start.packFolder.empty() ? " pack from the host" : " pack folder"));
    return true;
}

bool PhoneEngine::startSession(const PhoneStart& start, PhoneBackends backends) {
    if (!surfaceFits(start.width, start.height))
        return refuse("start", sizeText(start.width, start.height) + " is not a surface size");
    if (start.storeFolder.empty()) return refuse("start", "no folder for the store was given");
    if (start.packFolder.empty() && !backends.pack)
        return refuse("start", "no pack was given (neither a folder nor the host's assets)");
    if (std::error_code ec;
        !start.packFolder.empty() && !std::filesystem::is_directory(start.packFolder, ec))
        return refuse("start", "the pack folder " + start.packFolder + " is not a folder");
    {
        Options options;
        options.store = (std::filesystem::path(start.storeFolder) / "store.sqlite").string();
        options.assets = start.packFolder;
        options.deviceLanguage = start.language.empty() ? "en" : start.language;
        options.seed = start.seed;
        // Frames of the surface's own size; how the design area lies in them is the host
        // activity's choice (isKeepAspectRequired), as on the desktop.
        options.frameWidth = start.width;
        options.frameHeight = start.height;
        Session::Backends sessionBackends;
        sessionBackends.audio = std::move(backends.audio);
        sessionBackends.keepCurrentHost = true;
        sessionBackends.logSink = logSink_;
        sessionBackends.packBesideExecutable = false;
        if (start.packFolder.empty()) sessionBackends.pack = std::move(backends.pack);
        // A game started again in the same process (the activity made anew) starts from the
        // shared state's first values, as the first one did: a back press or a muted music
        // button left over from the last life would act on the new one.
        ResetGameState();
        auto session = std::make_unique<Session>();
        std::string error;
        {
            // The game's thread is this one from the first line start-up runs.
            std::lock_guard lock(mutex_);
            gameThread_ = std::this_thread::get_id();
            input_.clear();
        }
        if (!session->start(options, "", error, std::move(sessionBackends))) {
            session.reset();
            EventLog::setSink(logSink_);
            return refuse("start", error);
        }
        session_ = std::move(session);
    }
    setSurface(start.width, start.height);
    clockSet_ = false;
    pendingThirds_ = 0;
    redraw_ = true;
    fingerDown_ = false;
    musicPausedByUs_ = false;
    return true;
}

// [SECTION] frames

bool PhoneEngine::surfaceChanged(int width, int height) {
    if (!onGameThread("surfaceChanged")) return false;
    if (!surfaceFits(width, height))
        return refuse("surfaceChanged", sizeText(width, height) + " is not a surface size");
    setSurface(width, height);
    redraw_ = true;
    EventLog::write("phone", "surface " + sizeText(width, height));
    return true;
}

void PhoneEngine::setSurface(int width, int height) {
    if (engine::View* view = Director::instance().getView())
        view->setFrameSize({float(width), float(height)});
    // The frame is the surface, pixel for pixel; the renderer follows the view's frame size.
    frameWidth_ = width;
    frameHeight_ = height;
}

PhoneEngine::FrameResult PhoneEngine::frame(int64_t nanos, uint8_t* rgba, size_t capacity) {
    if (!onGameThread("frame")) return kRefused;
    bool paused = false;
    {
        std::lock_guard lock(mutex_);
        paused = state_ == State::Paused;
    }
    if (paused) {
        refuse("frame", "the game is paused");
        return kRefused;
    }
    const size_t needed = size_t(frameWidth()) * size_t(frameHeight()) * 4;
    if (!rgba || capacity < needed) {
        refuse("frame", "the pixel buffer holds " + std::to_string(rgba ? capacity : 0) +
                            " bytes, a frame needs " + std::to_string(needed));
        return kRefused;
    }
    drainInput();
    int steps = 0;
    if (!clockSet_) {
        clockSet_ = true;
    } else if (nanos > lastNanos_) {
        // Thirds of a nanosecond: no step is lost or gained to rounding, however long it runs;
        // a step taken early leaves a small debt, paid by the next frame's time.
        int64_t elapsed = nanos - lastNanos_;
        pendingThirds_ = elapsed > kStepThirdNanos * kMaxStepsPerFrame
                             ? kStepThirdNanos * (kMaxStepsPerFrame + 1)
                             : pendingThirds_ + 3 * elapsed;
    }
    lastNanos_ = nanos;
    while (pendingThirds_ >= kStepThirdNanos - kStepSlackThirdNanos && steps < kMaxStepsPerFrame) {
        Session::step();
        pendingThirds_ -= kStepThirdNanos;
        ++steps;
    }
    if (pendingThirds_ >= kStepThirdNanos) pendingThirds_ = 0;
    session_->log().flush();
    if (steps == 0 && !redraw_) return kUnchanged;
    draw(rgba);
    redraw_ = false;
    return kDrawn;
}

void PhoneEngine::draw(uint8_t* rgba) {
    engine::PixmanRenderer& renderer = session_->renderer();
    renderer.renderFrame();
    if (renderer.width() != frameWidth() || renderer.height() != frameHeight()) {
        // Never more bytes than the host was told of.
        EventLog::warn("phone: the frame came out " +
                       sizeText(renderer.width(), renderer.height()) + ", not " +
                       sizeText(frameWidth(), frameHeight()) + "; not shown");
        return;
    }
    engine::OpaqueRgbaBytes(renderer.pixels(), size_t(renderer.width()) * size_t(renderer.height()),
                            rgba);
}

// [SECTION] input

bool PhoneEngine::touch(int action, float x, float y) {
    if (action < kDown || action > kCancel || !std::isfinite(x) || !std::isfinite(y)) {
        return refuse("touch", "action " + std::to_string(action) + " at (" + std::to_string(x) +
                                   ", " + std::to_string(y) + ") is not a touch");
    }
    return queue({false, action, x, y}, "touch");
}

bool PhoneEngine::back() {
    return queue({true, 0, 0, 0}, "back");
}

bool PhoneEngine::queue(const Input& input, const char* call) {
    State state;
    {
        std::lock_guard lock(mutex_);
        state = state_;
        if (state == State::Running || state == State::Paused) {
            input_.push_back(input);
            return true;
        }
    }
    return refuse(call,
                  state == State::Stopped ? "the game has stopped" : "the game has not started");
}

void PhoneEngine::drainInput() {
    std::deque<Input> input;
    {
        std::lock_guard lock(mutex_);
        input.swap(input_);
    }
    engine::View* view = Director::instance().getView();
    for (const Input& e : input) {
        if (e.back) {
            KeybackCalled();
            continue;
        }
        engine::Vec2 point = view ? view->pixelsToDesign(e.x, e.y) : engine::Vec2{e.x, e.y};
        // One finger plays: a second one's down, or moves of no finger, are passed over.
        Phase phase = e.action == kDown   ? Phase::Began
                      : e.action == kMove ? Phase::Moved
                      : e.action == kUp   ? Phase::Ended
                                          : Phase::Cancelled;
        if ((phase == Phase::Began) == fingerDown_) continue;
        fingerDown_ = phase == Phase::Began || phase == Phase::Moved;
        lastFinger_ = point;
        Director::instance().queueTouch(phase, point);
    }
}

// [SECTION] lifecycle

bool PhoneEngine::pause() {
    if (!onGameThread("pause")) return false;
    {
        std::lock_guard lock(mutex_);
        if (state_ == State::Paused) return refuse("pause", "the game is already paused");
        state_ = State::Paused;
    }
    EventLog::write("phone", "pause");
    if (auto* app = engine::Application::getInstance()) app->applicationDidEnterBackground();
    auto& audio = engine::AudioEngine::shared();
    // Music the game paused itself stays paused after the resume.
    musicPausedByUs_ = !audio.isBackgroundMusicPaused();
    if (musicPausedByUs_) audio.pauseBackgroundMusic();
    // A tool's looping sound must not play on while the app is away.
    audio.stopAllEffects();
    // The system may take the finger's end with it: it ends as a cancelled touch, on the
    // first frame back, as a lifted finger would (a tool's sound stops, a piece goes home).
    if (fingerDown_) {
        Director::instance().queueTouch(Phase::Cancelled, lastFinger_);
        fingerDown_ = false;
    }
    // The process may be killed while it is away: whatever the player earned is on disk first.
    engine::KeyValueStore::shared().flush();
    session_->log().flush();
    return true;
}

bool PhoneEngine::resume() {
    if (!onGameThread("resume")) return false;
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Paused) return refuse("resume", "the game is not paused");
        state_ = State::Running;
    }
    EventLog::write("phone", "resume");
    if (auto* app = engine::Application::getInstance()) app->applicationWillEnterForeground();
    if (musicPausedByUs_) engine::AudioEngine::shared().resumeBackgroundMusic();
    musicPausedByUs_ = false;
    // Time spent away is not game time; the surface may be a new one.
    clockSet_ = false;
    pendingThirds_ = 0;
    redraw_ = true;
    return true;
}

bool PhoneEngine::lowMemory() {
    if (!onGameThread("lowMemory")) return false;
    size_t released = engine::TextureCache::instance().releaseUnused();
    EventLog::write("phone", "low-memory released " + std::to_string(released) + " pictures");
    return true;
}

bool PhoneEngine::stop() {
    if (!onGameThread("stop")) return false;
    EventLog::write("phone", "stop");
    engine::KeyValueStore::shared().flush();
    {
        std::lock_guard lock(mutex_);
        state_ = State::Stopped;
        input_.clear();
    }
    session_.reset();
    frameWidth_ = 0;
    frameHeight_ = 0;
    // The session took the log with it; lines still have somewhere to go.
    EventLog::setSink(logSink_);
    return true;
}
