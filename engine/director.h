// The director runs the frame loop and owns the running scene, the scheduler, the action
// manager and the input dispatcher. One frame, in this order: queued input, timers, actions,
// a pending scene change, release of what was removed or replaced (after a scene change, of
// the pictures only the old scene showed too); drawing is the front-end's (always in the
// window, on demand headless).
//
// Sections: view · director · application
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "engine/action.h"
#include "engine/event.h"
#include "engine/geometry.h"
#include "engine/node.h"
#include "engine/scheduler.h"

namespace engine {

// [SECTION] view
enum class ResolutionPolicy { ExactFit };

// How the design area is laid into a frame of another shape: stretched both ways to fill it
// (exact fit, the game's own policy), or kept at its own shape, as large as fits and centred,
// with bars beside it or above and below it.
enum class FrameFit { ExactFit, KeepAspect };

// Where the design area lies in a frame of pixels (origin top left, y down). The game area is
// whole pixels, so its edges and the bars beside it are sharp.
struct FrameLayout {
    int width = 1024, height = 768;           // the frame
    int x0 = 0, y0 = 0, x1 = 1024, y1 = 768;  // the game area: [x0, x1) by [y0, y1)
    double sx = 1, sy = 1;                    // pixels per design point, each way

    static FrameLayout make(int width, int height, Size design, FrameFit fit);
    bool hasBars() const { return x0 > 0 || y0 > 0 || x1 < width || y1 < height; }
    // Pixels per design point along the more stretched way: the density pictures are drawn at.
    double scale() const { return sx > sy ? sx : sy; }
    // Design points (origin lower left, y up) to the frame's pixels, and back.
    AffineTransform designToPixels() const;
    Vec2 pixelsToDesign(double px, double py) const;
    bool inGameArea(double px, double py) const {
        return px >= x0 && px < x1 && py >= y0 && py < y1;
    }
    bool operator==(const FrameLayout&) const = default;
};

// The surface the game draws on: a frame of some pixel size showing the design area. The
// scenes only ever see the design size; the front-end tells the view the frame's real pixel
// size (and how to fit the design area into it), the renderer draws the director's frame at
// that size and the front-end maps its touches back through the same layout.
class View {
public:
    explicit View(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    // The frame's size in pixels. Pictures follow it: a frame that shows the design area at
    // 1.5 pixels a point or more draws the pack's denser pictures.
    void setFrameSize(Size pixels);
    Size frameSize() const { return frame_; }
    void setFrameFit(FrameFit fit);
    FrameFit frameFit() const { return fit_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size designResolutionSize() const { return design_; }
    FrameLayout frameLayout() const;
    // Frame pixels (origin top left, y down) to design points (origin lower left, y up),
    // through the layout; points in the bars map outside the design area.
    Vec2 pixelsToDesign(float px, float py) const;
    // Whether a frame pixel shows the game (not a bar): a touch that begins in a bar is not
    // the game's.
    bool inGameArea(float px, float py) const;
    // The same point moved onto the game area's nearest edge first: a finger that wandered
    // into a bar while held down still moves along the edge.
    Vec2 pixelsToDesignClamped(float px, float py) const;

private:
    void framesChanged();

    std::string name_;
    Size frame_{1024, 768};
    Size design_{1024, 768};
    FrameFit fit_ = FrameFit::ExactFit;
};

// [SECTION] director
enum class TransitionKind { None, Fade, RadialClockwise };

class Director {
public:
    static Director& instance();

    void setView(std::unique_ptr<View> view);
    View* getView() const { return view_.get(); }
    Size getWinSize() const;
    Vec2 getVisibleOrigin() const { return {0, 0}; }
    Size getVisibleSize() const { return getWinSize(); }
    void setDisplayStats(bool on) { displayStats_ = on; }
    bool isDisplayStats() const { return displayStats_; }
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // Scenes. The first scene runs at once; a replacement starts at the end of the current
    // frame and, with a transition, completes after its duration. Input is blocked while a
    // transition plays; the replaced scene is released after the frame it leaves in.
    void runWithScene(Scene* scene);
    void replaceScene(Scene* scene, TransitionKind kind = TransitionKind::None, float duration = 0);
    Scene* getRunningScene() const { return running_.get(); }
    // The scene coming in while a transition plays, else null.
    Scene* getIncomingScene() const { return transition_.active ? next_.get() : nullptr; }
    bool isTransitioning() const { return transition_.active; }
    TransitionKind transitionKind() const { return transition_.kind; }
    // Transition progress 0..1 while one plays.
    float transitionProgress() const;

    // Input, delivered at the start of the next frame.
    void queueTouch(EventDispatcher::Phase phase, Vec2 designPoint);
    void queueKey(KeyCode key, bool pressed);

    // Advances one frame of `dt` seconds (the fixed step is 1/60 s).
    void mainLoop(double dt);
    uint64_t frameCount() const { return frames_; }
    double totalTime() const { return time_; }
    // What drawing the last frame cost the main thread (the renderer says so after each frame
    // it draws), so that helping with decodes leaves the next frame room for its drawing.
    void noteDrawing(double cpuSeconds) { lastDrawing_ = cpuSeconds; }
    // What is left of this frame's share of the main thread (kSpareWithinFrameSeconds) for
    // work that may wait for a later frame: decoding the coming scene's pictures, preparing
    // its filtered copies. Only the frames of a transition have any, and not the one that
    // starts it, which has built the coming scene.
    double spareSeconds() const;
    static constexpr double kSpareWithinFrameSeconds = 0.0015;
    // Called after every frame with the frame's number (the driver's per-frame hook).
    void setFrameHook(std::function<void()> hook) { frameHook_ = std::move(hook); }

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actions_; }
    EventDispatcher& getEventDispatcher() { return dispatcher_; }

    // Ends the running scene and forgets every timer, action and listener (tests, shutdown).
    void reset();

private:
    Director() = default;
    void processInput();
    void processSceneChange();
    void finishTransition();
    void enterScene(Scene* scene);
    void leaveScene(RefPtr<Scene>& scene);
    void releasePictures();
    // Between the frames of a transition this thread decodes for at most this long, in what
    // the frame has to spare once the last frame's drawing is set aside for this one's: a
    // frame of a transition never costs more than a quiet one because of the help.
    static constexpr double kTransitionDecodeSeconds = 0.003;

    struct InputEvent {
        bool isKey;
        EventDispatcher::Phase phase;
        Vec2 point;
        KeyCode key;
        bool pressed;
    };
    struct PendingReplace {
        RefPtr<Scene> scene;
        TransitionKind kind;
        float duration;
    };
    struct Transition {
        bool active = false;
        TransitionKind kind = TransitionKind::None;
        double duration = 0, elapsed = 0;
    };

    std::unique_ptr<View> view_;
    RefPtr<Scene> running_, next_;
    std::deque<PendingReplace> pending_;
    Transition transition_;
    std::deque<InputEvent> input_;
    Scheduler scheduler_;
    ActionManager actions_;
    EventDispatcher dispatcher_;
    std::function<void()> frameHook_;
    double interval_ = 1.0 / 60;
    double time_ = 0;
    uint64_t frames_ = 0;
    bool animating_ = true;
    bool displayStats_ = false;
    bool sceneReleased_ = false;
    double lastDrawing_ = 0;
    // This frame's start in the main thread's CPU time; negative: it has nothing to spare.
    double frameStart_ = -1;
};

// [SECTION] application
// The game's application object: the engine asks it for drawing-context attributes, starts
// it, and tells it when the app goes to the background and comes back.
struct GLContextAttrs {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8, multisamplingCount = 0;
};

class Application {
public:
    Application();
    virtual ~Application();
    static Application* getInstance();

    virtual void initGLContextAttrs() {}
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    static void setGLContextAttrs(const GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();
};

// The device language as an ISO 639-1 code ("en", "pl", ...).
class Device {
public:
    static void setLanguageCode(std::string code);
    static std::string getCurrentLanguageCode();
};

// The one source of randomness, seeded for repeatable runs.
class Random {
public:
    static void seed(uint32_t s);
    static uint32_t next();
    // Uniform in [0, 1).
    static float unit();
    // Uniform in [-1, 1).
    static float minusOneToOne() { return unit() * 2 - 1; }
};

// A stream of random numbers of its own, for choices that must leave what Random draws next
// untouched (the parents' gate's sums, the characters' blinks). splitmix64: the same numbers
// from the same seed with every standard library, and well mixed from the first draw on, so
// neighbouring seeds start on unrelated numbers.
class RandomStream {
public:
    explicit RandomStream(uint64_t seed = 0) : state_(seed) {}
    void seed(uint64_t s) { state_ = s; }
    uint64_t next() {
        uint64_t z = (state_ += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        return z ^ (z >> 31);
    }
    // Uniform in [lo, hi).
    float between(float lo, float hi) {
        return lo + (hi - lo) * float(next() >> 40) / float(uint64_t(1) << 24);
    }

private:
    uint64_t state_;
};

}  // namespace engine
