// The director runs the frame loop and owns the running scene, the scheduler, the action
// manager and the input dispatcher. One frame, in this order: queued input, timers, actions,
// a pending scene change, release of what was removed or replaced (after a scene change, of
// the pictures only the old scene showed too); drawing is the front-end's (always in the
// window, on demand headless).
//
// Sections: view · director · application
#pragma once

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

// The surface the game draws on: a window of some pixel size showing the design area.
class View {
public:
    explicit View(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    void setFrameSize(Size pixels) { frame_ = pixels; }
    Size frameSize() const { return frame_; }
    void setDesignResolutionSize(float w, float h, ResolutionPolicy policy);
    Size designResolutionSize() const { return design_; }
    // Window pixels (origin top left, y down) to design points (origin lower left, y up);
    // exact fit stretches both ways independently.
    Vec2 pixelsToDesign(float px, float py) const;

private:
    std::string name_;
    Size frame_{1024, 768};
    Size design_{1024, 768};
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

}  // namespace engine
