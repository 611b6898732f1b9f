// The SDL2 window: events in, fixed 1/60 s steps of the game, the frame drawn by the pixel
// renderer at the window's own pixel size (its drawable size, high-DPI included) and shown one
// to one the cheapest way the machine has (desktop/present.*), only its changed rows, and only
// after a step or an event changed something; between frames the window sleeps until the next
// step or event. The game keeps its 4:3 shape with the scene's background carried into the
// bars, or fills the window with --stretch; touches in the bars are ignored.
//
// DUSKFELL_WINDOW_STATS=FILE writes at the end what the frames cost (the window benchmark).
//
// Sections: SDL's pieces · the window · running
#include "desktop/window.h"

#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/natives.h"
#include "desktop/present.h"
#include "desktop/session.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/render_pixman.h"
#include "host/desktop_host.h"
#include "host/desktop_screens.h"

namespace {

using engine::Director;
using Phase = engine::EventDispatcher::Phase;

// At most this many game steps per presented frame; a longer stall (a dragged window, a
// debugger) is dropped rather than played back at speed.
constexpr int kMaxStepsPerPresent = 4;
constexpr int kWidth = engine::PixmanRenderer::kFrameWidth;
constexpr int kHeight = engine::PixmanRenderer::kFrameHeight;

// [SECTION] SDL's pieces

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

// SDL's video subsystem for the life of the window.
struct VideoSubsystem {
    bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    ~VideoSubsystem() {
        if (ok) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
};

std::string nextScreenshotPath() {
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string path = "duskfell-screenshot-" + std::to_string(n) + ".png";
        if (!std::filesystem::exists(path, ec)) return path;
    }
}

// The keys the host's screens answer, when one of them shows.
std::optional<DesktopScreens::Key> screenKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        case SDLK_BACKSPACE:
        case SDLK_AC_BACK:
            return DesktopScreens::Key::Back;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            return DesktopScreens::Key::Activate;
        case SDLK_LEFT:
        case SDLK_UP:
            return DesktopScreens::Key::Previous;
        case SDLK_RIGHT:
        case SDLK_DOWN:
        case SDLK_TAB:
            return DesktopScreens::Key::Next;
        default:
            return std::nullopt;
    }
}

// [SECTION] the window

class Window {
public:
    bool open(std::string& error) {
        if (!video_.ok) {
            error = std::string("cannot start SDL's video: ") + SDL_GetError();
            return false;
        }
        // SDL falls back to drawing nowhere when it reaches no display; a window nobody can
        // see is no window, unless that driver was asked for by name.
        const char* driver = SDL_GetCurrentVideoDriver();
        std::string name = driver ? driver : "";
        if ((name == "offscreen" || name == "dummy") && !std::getenv("SDL_VIDEODRIVER")) {
            error = "cannot reach the display (SDL found only its \"" + name + "\" video driver)";
            return false;
        }
        window_.reset(SDL_CreateWindow("Duskfell Makeover", SDL_WINDOWPOS_CENTERED,
                                       SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        presenter_ = Presenter::create(window_.get(), error);
        return presenter_ != nullptr;
    }

    // The window's size in pixels (larger than its size in points on a high-DPI screen).
    void drawableSize(int& w, int& h) const {
        w = h = 0;
        if (presenter_) presenter_->drawableSize(w, h);
        if (w <= 0 || h <= 0) SDL_GetWindowSize(window_.get(), &w, &h);
        w = std::clamp(w, 1, kMaxFrameSide);
        h = std::clamp(h, 1, kMaxFrameSide);
    }

    int run(Session& session) {
        DesktopHost* host = session.host();
        if (host) {
            host->setScreens(&screens_);
            host->setRewardDelay(DesktopScreens::kVideoSeconds);
        }
        updateFrameSize();
        const double frequency = double(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        double pending = 0;
        bool changed = true;  // something to show: the first frame, a step, an event
        while (running_) {
            if (handleEvents(session)) changed = true;
            Uint64 now = SDL_GetPerformanceCounter();
            pending += double(now - last) / frequency;
            last = now;
            int steps = 0;
            while (running_ && pending >= Session::kFrameSeconds && steps < kMaxStepsPerPresent) {
                Session::step();
                pending -= Session::kFrameSeconds;
                ++steps;
                changed = true;
            }
            if (pending >= Session::kFrameSeconds) pending = 0;
            // A screen of the host's that covers the game takes the finger away from it, as
            // a phone's own screen would.
            if (screens_.blocksInput() && touchDown_) {
                Director::instance().queueTouch(Phase::Cancelled, lastTouch_);
                touchDown_ = false;
            }
            if (screens_.quitChosen()) running_ = false;
            if (changed && !minimized_) present(session.renderer());
            changed = false;
            session.log().flush();
            // Asleep until the next step is due or an event comes (a minimized window steps
            // on, but shows nothing).
            double wait = Session::kFrameSeconds - pending;
            if (running_ && wait > 0.0005)
                SDL_WaitEventTimeout(nullptr, std::max(1, int(wait * 1000)));
        }
        if (host) host->setScreens(nullptr);
        writeStats();
        return 0;
    }

private:
    // What the frames cost, for the window benchmark: this thread's processor time drawing and
    // showing, the whole process's, the frames shown.
    struct Stats {
        Uint64 start = 0;
        double startProcessMs = 0;  // from the first frame shown on: start-up is not a frame
        uint64_t frames = 0;
        double drawingMs = 0, showingMs = 0;
    };
    static double processCpuMs() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    }
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    }
    void writeStats() const {
        const char* path = std::getenv("DUSKFELL_WINDOW_STATS");
        if (!path || !*path) return;
        FILE* f = std::fopen(path, "w");
        if (!f) return;
        double processMs = processCpuMs() - stats_.startProcessMs;
        double seconds = double(SDL_GetPerformanceCounter() - stats_.start) /
                         double(SDL_GetPerformanceFrequency());
        std::fprintf(f,
                     "present %s\nframes %llu\nseconds %.3f\ndrawing_ms %.3f\nshowing_ms %.3f\n"
                     "process_ms %.3f\nrows_sent %llu\nrows_shown %llu\n",
                     presenter_->name().c_str(), static_cast<unsigned long long>(stats_.frames),
                     seconds, stats_.drawingMs, stats_.showingMs, processMs,
                     static_cast<unsigned long long>(presenter_->rowsSent()),
                     static_cast<unsigned long long>(presenter_->rowsShown()));
        std::fclose(f);
    }
    void updateFrameSize() {
        int w = 0, h = 0;
        drawableSize(w, h);
        if (engine::View* view = Director::instance().getView())
            view->setFrameSize({float(w), float(h)});
    }
    // A mouse position (window points) in the frame's pixels.
    engine::Vec2 toPixels(int x, int y) const {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_.get(), &ww, &wh);
        engine::View* view = Director::instance().getView();
        if (!view || ww <= 0 || wh <= 0) return {float(x), float(y)};
        engine::Size frame = view->frameSize();
        return {float(x) * frame.width / float(ww), float(y) * frame.height / float(wh)};
    }
    bool inGame(int x, int y) const {
        engine::View* view = Director::instance().getView();
        engine::Vec2 p = toPixels(x, y);
        return !view || view->inGameArea(p.x, p.y);
    }
    // Where a mouse position lies on the design grid; one in a bar is moved onto the game
    // area's edge (a finger held down that wandered off the game).
    engine::Vec2 toDesign(int x, int y) const {
        engine::View* view = Director::instance().getView();
        engine::Vec2 p = toPixels(x, y);
        if (!view) return {p.x, float(kHeight) - p.y};
        return view->pixelsToDesignClamped(p.x, p.y);
    }
    // The phone's back button: its host calls the back-key native, whose flag the screens
    // poll every frame (an activity goes to the level screen, the level screen to the main
    // screen, the main screen asks for the exit dialog). The engine's own back key is not sent
    // as well: the main screen would then ask twice for one press.
    void backKey() { KeybackCalled(); }
    // What the window shows: the game's frame and the host's screens over it.
    void compose(engine::PixmanRenderer& renderer) {
        renderer.renderFrame();
        screens_.draw(renderer);
    }
    void screenshot(Session& session) {
        std::string path = nextScreenshotPath();
        compose(session.renderer());
        if (session.renderer().writePng(path, true))
            std::fprintf(stderr, "duskfell: screenshot written to %s\n", path.c_str());
        else
            engine::EventLog::warn("screenshot: cannot write " + path);
    }

    // True when there was an event (it may have changed what the window shows).
    bool handleEvents(Session& session) {
        SDL_Event e;
        auto& director = Director::instance();
        bool any = false;
        while (SDL_PollEvent(&e)) {
            any = true;
            switch (e.type) {
                case SDL_QUIT:
                    running_ = false;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                        updateFrameSize();
                        presenter_->resized();
                    }
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                        screens_.touch(Phase::Cancelled, lastTouch_);
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && touchDown_) {
                        director.queueTouch(Phase::Cancelled, lastTouch_);
                        touchDown_ = false;
                    }
                    if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimized_) {
                        minimized_ = true;
                        if (auto* app = engine::Application::getInstance())
                            app->applicationDidEnterBackground();
                    }
                    if (e.window.event == SDL_WINDOWEVENT_RESTORED && minimized_) {
                        minimized_ = false;
                        if (auto* app = engine::Application::getInstance())
                            app->applicationWillEnterForeground();
                    }
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    // A press in the bars beside the game is nobody's.
                    if (e.button.button == SDL_BUTTON_LEFT && !inGame(e.button.x, e.button.y))
                        break;
                    if (e.button.button == SDL_BUTTON_LEFT &&
                        screens_.touch(Phase::Began, toDesign(e.button.x, e.button.y)))
                        break;
                    if (e.button.button == SDL_BUTTON_LEFT && !touchDown_) {
                        touchDown_ = true;
                        lastTouch_ = toDesign(e.button.x, e.button.y);
                        director.queueTouch(Phase::Began, lastTouch_);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (screens_.touch(Phase::Moved, toDesign(e.motion.x, e.motion.y))) break;
                    if (touchDown_) {
                        lastTouch_ = toDesign(e.motion.x, e.motion.y);
                        director.queueTouch(Phase::Moved, lastTouch_);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT &&
                        screens_.touch(Phase::Ended, toDesign(e.button.x, e.button.y)))
                        break;
                    if (e.button.button == SDL_BUTTON_LEFT && touchDown_) {
                        touchDown_ = false;
                        lastTouch_ = toDesign(e.button.x, e.button.y);
                        director.queueTouch(Phase::Ended, lastTouch_);
                    }
                    break;
                case SDL_KEYDOWN:
                    if (e.key.repeat) break;
                    if (e.key.keysym.sym == SDLK_F12) {
                        screenshot(session);
                        break;
                    }
                    if (auto key = screenKey(e.key.keysym.sym); key && screens_.key(*key)) break;
                    if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_BACKSPACE ||
                        e.key.keysym.sym == SDLK_AC_BACK)
                        backKey();
                    break;
                default:
                    break;
            }
        }
        return any;
    }

    void present(engine::PixmanRenderer& renderer) {
        if (stats_.frames == 0) {
            stats_.start = SDL_GetPerformanceCounter();
            stats_.startProcessMs = processCpuMs();
        }
        double t0 = threadCpuMs();
        compose(renderer);
        double t1 = threadCpuMs();
        presenter_->show(renderer.pixels(), renderer.width(), renderer.height());
        stats_.drawingMs += t1 - t0;
        stats_.showingMs += threadCpuMs() - t1;
        ++stats_.frames;
    }

    VideoSubsystem video_;
    std::unique_ptr<SDL_Window, SdlDeleter> window_;
    std::unique_ptr<Presenter> presenter_;
    Stats stats_;
    engine::Vec2 lastTouch_;
    bool touchDown_ = false;
    bool running_ = true;
    bool minimized_ = false;
    DesktopScreens screens_;
};

}  // namespace

// [SECTION] running

int RunWindow(const Options& options, const std::string& exePath) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr,
                     "duskfell: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); run "
                     "with --headless for a run without a window\n");
        return 1;
    }
    // The window outlives the session, so the game is taken down before SDL's video.
    Window window;
    std::string error;
    if (!window.open(error)) {
        std::fprintf(stderr, "duskfell: %s\n", error.c_str());
        return 1;
    }
    // The frame is the window's own size from the first scene on.
    Options windowOptions = options;
    window.drawableSize(windowOptions.frameWidth, windowOptions.frameHeight);
    Session session;
    if (!session.start(windowOptions, exePath, error)) {
        std::fprintf(stderr, "duskfell: %s\n", error.c_str());
        return 2;
    }
    return window.run(session);
}
