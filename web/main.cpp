// The browser front-end: the game session on requestAnimationFrame at fixed 1/60 s steps,
// each frame drawn by the pixel renderer at the canvas's own pixel size (CSS size times the
// device pixel ratio), kept at 4:3 with the scene's background in the bars unless the address
// asks ?stretch, and put into the page's canvas. The page
// (web/page/page.js) sends the finger (in canvas pixels) and the keys here and shows the
// loading screen while the menus' part of the pack downloads; the rest streams in while the
// game runs (web/page/stream.js), and the game asks the page how far it has come. The host's calls
// are shown as in the window, by the desktop host's screens (notices, the rewarded video, the exit
// dialog), which see the finger and the keys first. The store lives on the page's IndexedDB
// storage, copied there after every flush that wrote to it.
//
// Sections: session · pack · frames · exports
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/natives.h"
#include "desktop/headless.h"
#include "desktop/options.h"
#include "desktop/session.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/render_pixman.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "engine/web/audio_web.h"
#include "host/desktop_screens.h"
#include "host/web_host.h"

// The page's side (web/front_end.js).
extern "C" {
void duskfell_page_present(const uint8_t* rgba, int width, int height);
void duskfell_page_first_frame();
void duskfell_page_persist();
void duskfell_page_leave();
char* duskfell_page_language();
double duskfell_page_pack_arrived(const char* part);
void duskfell_page_pack_hurry(const char* part);
char* duskfell_page_pack_arriving_at(const char* name);
}

namespace {

using engine::Director;
using Phase = engine::EventDispatcher::Phase;

// [SECTION] session
// Where the page's storage is mounted (web/pre.js) and the store inside it.
constexpr const char* kStorePath = "/persist/store.sqlite";
// At most this many game steps per animation frame; a longer stall (a background tab, a
// debugger) is dropped rather than played back at speed.
constexpr int kMaxStepsPerFrame = 4;
// The page has no worker threads to decode pictures ahead, so what the screens asked for ahead
// is decoded at the end of each animation frame, in what is left of this much of it.
constexpr double kDecodeUntilMs = 14;

struct FrontEnd {
    Session session;
    DesktopScreens screens;
    // The finger as the game last saw it, so that a screen of the host's that comes up over
    // the game can take it away (as a phone's own screen would).
    bool fingerDown = false;
    engine::Vec2 lastFinger;
    bool left = false;
    // Tests step the game themselves (through the QA commands) for repeatable frames.
    bool manualClock = false;
    double lastMs = 0, pendingSeconds = 0;
    bool presented = false;
    uint64_t persistedCommits = 0;
    // The frame as the canvas takes it, the canvas's own pixel size (its CSS size times the
    // device pixel ratio, which the page tells the game).
    std::vector<uint8_t> rgba;
    // What putting the last frame into the canvas cost, for the figures (`dump frames` has
    // the steps and the drawing).
    double presentMs = 0;
};

FrontEnd* gFront = nullptr;

// [SECTION] pack
// The pack as the page streams it in.
class PageStream : public engine::PackStream {
public:
    double arrived(const std::string& part) override {
        return duskfell_page_pack_arrived(part.c_str());
    }
    void hurry(const std::string& part) override { duskfell_page_pack_hurry(part.c_str()); }
    std::string arrivingAt(const std::string& name) override {
        char* at = duskfell_page_pack_arriving_at(name.c_str());
        if (!at) return {};
        std::string path(at);
        std::free(at);
        return path;
    }
};

// [SECTION] frames
void present(FrontEnd& front) {
    engine::PixmanRenderer& renderer = front.session.renderer();
    renderer.renderFrame();
    front.screens.draw(renderer);
    double drawn = emscripten_get_now();
    size_t count = size_t(renderer.width()) * size_t(renderer.height());
    front.rgba.resize(count * 4);
    engine::OpaqueRgbaBytes(renderer.pixels(), count, front.rgba.data());
    duskfell_page_present(front.rgba.data(), renderer.width(), renderer.height());
    front.presentMs = emscripten_get_now() - drawn;
    if (!front.presented) {
        front.presented = true;
        duskfell_page_first_frame();
    }
}

// The store's file changed: the page copies its files to IndexedDB.
void persistIfFlushed(FrontEnd& front) {
    uint64_t commits = engine::KeyValueStore::shared().commitCount();
    if (commits == front.persistedCommits) return;
    front.persistedCommits = commits;
    duskfell_page_persist();
}

// After the game's steps: what the host's screens changed.
void afterSteps(FrontEnd& front) {
    if (front.screens.blocksInput() && front.fingerDown) {
        Director::instance().queueTouch(Phase::Cancelled, front.lastFinger);
        front.fingerDown = false;
    }
    if (front.screens.quitChosen() && !front.left) {
        front.left = true;
        duskfell_page_leave();
    }
}

void animationFrame() {
    FrontEnd& front = *gFront;
    double now = emscripten_get_now();
    if (!front.manualClock) {
        front.pendingSeconds += (now - front.lastMs) / 1000.0;
        int steps = 0;
        while (front.pendingSeconds >= Session::kFrameSeconds && steps < kMaxStepsPerFrame) {
            front.session.frame();
            front.pendingSeconds -= Session::kFrameSeconds;
            ++steps;
        }
        if (front.pendingSeconds >= Session::kFrameSeconds) front.pendingSeconds = 0;
    }
    front.lastMs = now;
    afterSteps(front);
    present(front);
    persistIfFlushed(front);
    front.session.log().flush();
    double left = kDecodeUntilMs - (emscripten_get_now() - now);
    if (left > 0) engine::TextureCache::instance().decodeFor(left / 1000);
}

}  // namespace

// [SECTION] exports
// Called by the page; each runs between animation frames, on the game's only thread.
extern "C" {

// A finger at (x, y) in canvas pixels, origin top left: 0 down, 1 moved, 2 up, 3 cancelled.
EMSCRIPTEN_KEEPALIVE void duskfell_touch(int phase, float x, float y) {
    static constexpr Phase phases[] = {Phase::Began, Phase::Moved, Phase::Ended, Phase::Cancelled};
    if (!gFront || phase < 0 || phase > 3) return;
    FrontEnd& front = *gFront;
    engine::View* view = Director::instance().getView();
    if (!view) return;
    bool began = phases[phase] == Phase::Began;
    // A finger that comes down in the bars beside the game is nobody's; one held down that
    // wanders there moves along the game's edge.
    if (began && !view->inGameArea(x, y)) return;
    engine::Vec2 point = view->pixelsToDesignClamped(x, y);
    if (front.screens.touch(phases[phase], point)) return;
    if (began == front.fingerDown) return;  // a second finger, or one the screens took away
    front.fingerDown = began || phases[phase] == Phase::Moved;
    front.lastFinger = point;
    Director::instance().queueTouch(phases[phase], point);
}

// The canvas's size in pixels changed (the window was resized, the page zoomed, moved to a
// screen of another pixel ratio): the frame follows, and the pictures with it.
EMSCRIPTEN_KEEPALIVE void duskfell_frame(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide) return;
    if (engine::View* view = Director::instance().getView())
        view->setFrameSize({float(width), float(height)});
}

// A key for the host's screens: 0 back, 1 activate, 2 previous, 3 next. Returns 1 when taken.
// Back that the screens leave (Escape, Backspace, the browser's back gesture) is the phone's
// back button, on the same path as in the window: the host's back-key native, whose flag the
// screens poll every frame.
EMSCRIPTEN_KEEPALIVE int duskfell_key(int key) {
    static constexpr DesktopScreens::Key keys[] = {
        DesktopScreens::Key::Back, DesktopScreens::Key::Activate, DesktopScreens::Key::Previous,
        DesktopScreens::Key::Next};
    if (!gFront || key < 0 || key > 3) return 0;
    if (gFront->screens.key(keys[key])) return 1;
    if (key != 0) return 0;
    KeybackCalled();
    return 1;
}

// What the host's screens show, for tests: 1 a notice, 2 the rewarded video, 4 the exit
// dialog, added up.
EMSCRIPTEN_KEEPALIVE int duskfell_screens_showing() {
    if (!gFront) return 0;
    const DesktopScreens& screens = gFront->screens;
    return (screens.notice() ? 1 : 0) | (screens.videoShowing() ? 2 : 0) |
           (screens.dialogShowing() ? 4 : 0);
}

// The page was hidden or shown again: the application's background and foreground hooks.
EMSCRIPTEN_KEEPALIVE void duskfell_visibility(int hidden) {
    auto* app = engine::Application::getInstance();
    if (!gFront || !app) return;
    if (hidden)
        app->applicationDidEnterBackground();
    else
        app->applicationWillEnterForeground();
    // Time spent hidden is not game time.
    gFront->lastMs = emscripten_get_now();
    gFront->pendingSeconds = 0;
}

// Runs QA-port commands (docs/QA-PORT.md) against the running game, as the headless driver
// does; the log and dumps go to the page's output. Returns the driver's exit code.
EMSCRIPTEN_KEEPALIVE int duskfell_qa(const char* commands) {
    if (!gFront || !commands) return kExitBadLine;
    std::istringstream input{std::string(commands)};
    int code = RunHeadless(gFront->session, input);
    afterSteps(*gFront);
    present(*gFront);
    persistIfFlushed(*gFront);
    gFront->session.log().flush();
    return code;
}

// What putting the last frame into the canvas cost, in milliseconds.
EMSCRIPTEN_KEEPALIVE double duskfell_present_ms() {
    return gFront ? gFront->presentMs : 0;
}

}  // extern "C"

// The page passes the QA port's --fresh, --seed, --device-language, --parental-gate and
// --stretch from its address, the canvas's pixel size as --frame, and --manual-clock for tests
// that step the game themselves.
int main(int argc, char** argv) {
    std::vector<std::string> args;
    bool manualClock = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--manual-clock")
            manualClock = true;
        else
            args.emplace_back(argv[i]);
    }
    char* language = duskfell_page_language();
    ParsedOptions parsed = ParseOptions(args, language);
    std::free(language);
    if (!parsed.options) {
        std::fprintf(stderr, "duskfell: %s\n", parsed.error.c_str());
        return kExitBadLine;
    }
    Options options = *parsed.options;
    options.store = kStorePath;

    static FrontEnd front;
    front.manualClock = manualClock;
    engine::Files::setStream(std::make_shared<PageStream>());
    Session::Backends backends;
    backends.audio = std::make_unique<engine::WebAudio>();
    backends.host = std::make_unique<WebHost>();
    backends.host->setScreens(&front.screens);
    backends.host->setRewardDelay(DesktopScreens::kVideoSeconds);
    std::string error;
    if (!front.session.start(options, "", error, std::move(backends))) {
        std::fprintf(stderr, "duskfell: %s\n", error.c_str());
        return kExitBadLine;
    }
    gFront = &front;
    // Whatever start-up wrote (the first-run keys) is in the page's storage from the start.
    duskfell_page_persist();
    front.persistedCommits = engine::KeyValueStore::shared().commitCount();
    front.lastMs = emscripten_get_now();
    emscripten_set_main_loop(animationFrame, 0, false);
    return 0;
}
