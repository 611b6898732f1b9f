/*
 * Runs the game frame by frame and hands over from one scene to the next. Input and replacement
 * scenes are queued when requested; mainLoop takes input first and changes scene after timers and
 * actions, then lets go of what was left behind. With a transition, the new scene is entered at
 * the start and becomes the running one at the end, so both live meanwhile. The view code converts
 * between design points and frame pixels, and the end holds process-wide application, language and
 * random state.
 */
#include "engine/director.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "engine/frame_stats.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace engine {

// KeepAspect takes the smaller ratio so that the whole design area fits. A 1024x768 design in a
// 1920x1080 frame gives min(1.875, 1.40625), so the game area is 1440x1080 with x0 = 240 and x1 =
// 1680. Sizes of zero or less count as 1, which keeps the divisions defined.
FrameLayout FrameLayout::make(int width, int height, Size design, FrameFit fit) {
    FrameLayout l;
    l.width = std::max(1, width);
    l.height = std::max(1, height);
    double dw = design.width > 0 ? design.width : 1, dh = design.height > 0 ? design.height : 1;
    int gw = l.width, gh = l.height;
    if (fit == FrameFit::KeepAspect) {
        double s = std::min(l.width / dw, l.height / dh);
        gw = std::clamp(int(std::lround(dw * s)), 1, l.width);
        gh = std::clamp(int(std::lround(dh * s)), 1, l.height);
    }
    l.x0 = (l.width - gw) / 2;
    l.y0 = (l.height - gh) / 2;
    l.x1 = l.x0 + gw;
    l.y1 = l.y0 + gh;
    // Taken from the rounded area rather than from s, so the design's edges land on the area's
    // whole-pixel edges.
    l.sx = gw / dw;
    l.sy = gh / dh;
    return l;
}

// The negative y scale with y1 as offset turns the axis over: design y 0 lands on the bottom edge
// y1, the full design height on y0.
AffineTransform FrameLayout::designToPixels() const {
    return {float(sx), 0, 0, float(-sy), float(x0), float(y1)};
}

Vec2 FrameLayout::pixelsToDesign(double px, double py) const {
    return {float((px - x0) / sx), float((y1 - py) / sy)};
}

void View::setFrameSize(Size pixels) {
    frame_ = pixels;
    framesChanged();
}

void View::setFrameFit(FrameFit fit) {
    fit_ = fit;
    framesChanged();
}

void View::setDesignResolutionSize(float w, float h, ResolutionPolicy) {
    design_ = {w, h};
    framesChanged();
}

// Each setter that alters the layout ends here, so that the texture cache's scale follows it.
void View::framesChanged() {
    TextureCache::instance().setFrameScale(frameLayout().scale());
}

FrameLayout View::frameLayout() const {
    return FrameLayout::make(int(std::lround(frame_.width)), int(std::lround(frame_.height)),
                             design_, fit_);
}

Vec2 View::pixelsToDesign(float px, float py) const {
    return frameLayout().pixelsToDesign(px, py);
}

bool View::inGameArea(float px, float py) const {
    return frameLayout().inGameArea(px, py);
}

// The clamp includes x1 and y1, which inGameArea leaves out, so a finger past the right edge maps
// to the full design width.
Vec2 View::pixelsToDesignClamped(float px, float py) const {
    FrameLayout l = frameLayout();
    return l.pixelsToDesign(std::clamp(double(px), double(l.x0), double(l.x1)),
                            std::clamp(double(py), double(l.y0), double(l.y1)));
}

// Never destroyed: nodes still alive at exit must find their managers.
Director& Director::instance() {
    static Director* director = new Director;
    return *director;
}

void Director::setView(std::unique_ptr<View> view) {
    view_ = std::move(view);
}

Size Director::getWinSize() const {
    return view_ ? view_->designResolutionSize() : Size{1024, 768};
}

float Director::transitionProgress() const {
    if (!transition_.active || transition_.duration <= 0) return 1;
    return float(std::min(1.0, transition_.elapsed / transition_.duration));
}

void Director::enterScene(Scene* scene) {
    scene->onEnter();
}

// The argument is the director's own reference, running_ or next_, and is emptied here.
// sceneReleased_ then tells releasePictures that there is something to look for.
void Director::leaveScene(RefPtr<Scene>& scene) {
    if (!scene) return;
    Scene* s = scene.get();
    s->onExit();
    s->cleanup();
    // Keep it alive until the frame ends: callbacks further up the stack may still hold it.
    s->retain();
    s->autorelease();
    scene = RefPtr<Scene>();
    sceneReleased_ = true;
}

void Director::runWithScene(Scene* scene) {
    if (!scene) return;
    if (running_) {
        replaceScene(scene);
        return;
    }
    running_ = RefPtr<Scene>(scene);
    enterScene(scene);
    EventLog::write("scene", scene->className());
}

// Changes nothing on screen yet: processSceneChange acts on the request, and the RefPtr holds the
// scene until then.
void Director::replaceScene(Scene* scene, TransitionKind kind, float duration) {
    if (!scene) return;
    char detail[64];
    switch (kind) {
        case TransitionKind::None:
            std::snprintf(detail, sizeof detail, "none");
            break;
        case TransitionKind::Fade:
            std::snprintf(detail, sizeof detail, "fade %g", duration);
            break;
        case TransitionKind::RadialClockwise:
            std::snprintf(detail, sizeof detail, "radial %g", duration);
            break;
    }
    EventLog::write("replace", scene->className() + " " + detail);
    pending_.push_back({RefPtr<Scene>(scene), kind, duration});
}

void Director::queueTouch(EventDispatcher::Phase phase, Vec2 point) {
    input_.push_back({false, phase, point, KeyCode::Other, false});
}

void Director::queueKey(KeyCode key, bool pressed) {
    input_.push_back({true, EventDispatcher::Phase::Began, {}, key, pressed});
}

void Director::processInput() {
    while (!input_.empty()) {
        InputEvent e = input_.front();
        input_.pop_front();
        // Events that come up during a transition are dropped, not kept for the scene that
        // follows.
        if (transition_.active || !running_) continue;
        // Handlers may replace the scene; the old one stays valid until the frame ends.
        Scene* scene = running_.get();
        if (e.isKey)
            dispatcher_.dispatchKey(scene, e.key, e.pressed);
        else
            dispatcher_.dispatchTouch(scene, e.phase, e.point);
    }
}

// next_ was entered when the transition began, so it only moves into running_ here, without a
// second onEnter.
void Director::finishTransition() {
    if (!transition_.active) return;
    transition_.active = false;
    leaveScene(running_);
    running_ = next_;
    next_ = RefPtr<Scene>();
    EventLog::write("scene", running_->className());
}

void Director::processSceneChange() {
    if (pending_.empty()) return;
    // This frame enters a scene: it has nothing to spare.
    frameStart_ = -1;
    // The latest request wins; a transition still playing ends at once.
    PendingReplace req = std::move(pending_.back());
    // Cleared before any scene callback below runs, so a replaceScene made from onExit or onEnter
    // stays queued for the next frame.
    pending_.clear();
    finishTransition();
    dispatcher_.cancelTouch();
    if (req.kind == TransitionKind::None || req.duration <= 0 || !running_) {
        leaveScene(running_);
        running_ = req.scene;
        enterScene(running_.get());
        EventLog::write("scene", running_->className());
        return;
    }
    next_ = req.scene;
    transition_ = {true, req.kind, req.duration, 0};
    enterScene(next_.get());
}

void Director::releasePictures() {
    if (!sceneReleased_) return;
    sceneReleased_ = false;
    // The replaced scene is gone now; what the running one still shows stays decoded.
    TextureCache::instance().releaseUnused();
}

double Director::spareSeconds() const {
    if (frameStart_ < 0) return 0;
    return std::max(0.0, kSpareWithinFrameSeconds - (ThreadCpuSeconds() - frameStart_));
}

void Director::mainLoop(double dt) {
    if (!animating_) return;
    frameStart_ = transition_.active ? ThreadCpuSeconds() : -1;
    EventLog::setTime(time_);
    processInput();
    scheduler_.update(float(dt));
    actions_.update(float(dt));
    if (transition_.active) {
        transition_.elapsed += dt;
        // The tolerance absorbs rounding in the summed steps: thirty frames of 1/60 s end a 0.5 s
        // transition on the thirtieth even if the sum falls a hair short.
        if (transition_.elapsed + 1e-6 >= transition_.duration) finishTransition();
    }
    processSceneChange();
    // The drain must come before releasePictures: until it drops the pool's hold on a replaced
    // scene, that scene's pictures still count as used.
    ReleasePool::instance().drain();
    releasePictures();
    // The coming scene's pictures are decoded on workers; between the frames of a transition,
    // which draw little, this thread lends a hand with what the frame leaves of its share, so
    // they are ready by the time it shows.
    if (!transition_.active) frameStart_ = -1;
    // With 0.4 ms of CPU time used so far and 0.5 ms for the last drawing, the 1.5 ms share leaves
    // 0.6 ms for decoding.
    if (double left = spareSeconds() - lastDrawing_; left > 0)
        TextureCache::instance().decodeFor(std::min(kTransitionDecodeSeconds, left));
    scheduler_.endFrame();
    ++frames_;
    time_ += dt;
    EventLog::setTime(time_);
    if (frameHook_) frameHook_();
}

// The view, the animation interval and the stats flag are kept.
void Director::reset() {
    pending_.clear();
    input_.clear();
    transition_ = {};
    if (next_) leaveScene(next_);
    leaveScene(running_);
    scheduler_.clear();
    actions_.clear();
    dispatcher_.clear();
    ReleasePool::instance().drain();
    releasePictures();
    scheduler_ = Scheduler();
    time_ = 0;
    frames_ = 0;
    frameStart_ = -1;
    lastDrawing_ = 0;
    animating_ = true;
    frameHook_ = nullptr;
    EventLog::setTime(0);
}

namespace {
Application* gApplication = nullptr;
GLContextAttrs gAttrs;
std::string gLanguage = "en";
std::mt19937& rng() {
    static std::mt19937 r(1);
    return r;
}
}  // namespace

Application::Application() {
    gApplication = this;
}
Application::~Application() {
    // A later Application may have taken the place; only the registered one clears it.
    if (gApplication == this) gApplication = nullptr;
}
Application* Application::getInstance() {
    return gApplication;
}
void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    gAttrs = attrs;
}
GLContextAttrs Application::getGLContextAttrs() {
    return gAttrs;
}

void Device::setLanguageCode(std::string code) {
    gLanguage = std::move(code);
}
std::string Device::getCurrentLanguageCode() {
    return gLanguage;
}

void Random::seed(uint32_t s) {
    rng().seed(s);
}
uint32_t Random::next() {
    return uint32_t(rng()());
}
// Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215/16777216
// and rounding cannot reach 1. A draw of 0x80000000 gives 0.5.
float Random::unit() {
    return float(next() >> 8) / float(1u << 24);
}

}  // namespace engine
