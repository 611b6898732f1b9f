// Boots the game headless for a test, as the QA port does: an in-memory store, recording audio,
// the recording host, a fixed seed, the generated picture pack. Drives it only as a player
// would (touches, time, the host's natives) and reads the node tree, the log and the store.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/ParentalGate.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/texture.h"
#include "host/recording_host.h"
#include "scenes/Levels.h"

class GameHarness {
public:
    // `prepare` runs after the store exists and before the game starts (to seed keys).
    explicit GameHarness(std::function<void(engine::KeyValueStore&)> prepare = {},
                         std::string language = "en",
                         std::function<void(RecordingHost&)> prepareHost = {}) {
        engine::Director::instance().reset();
        // A view of its own, 1024 by 768 unless the test asks for another frame.
        engine::Director::instance().setView(nullptr);
        ResetGameState();
        engine::Files::setSearchPaths({DUSKFELL_ASSET_DIR});
        engine::EventLog::setSink([this](const std::string& line) { log_.push_back(line); });
        engine::KeyValueStore::setShared(engine::KeyValueStore::inMemory());
        if (prepare) prepare(engine::KeyValueStore::shared());
        log_.clear();  // the set-up's own writes are not the game's
        engine::AudioEngine::setShared(std::make_unique<engine::RecordingAudio>());
        auto host = std::make_unique<RecordingHost>();
        host_ = host.get();
        if (prepareHost) prepareHost(*host);
        Host::setCurrent(std::move(host));
        engine::Device::setLanguageCode(language);
        engine::Random::seed(1);
        ParentalGate::seedNumbers(1);
        app_ = ApplicationEntryPoint(GameScreens());
        app_->applicationDidFinishLaunching();
    }
    ~GameHarness() {
        engine::Director::instance().reset();
        ApplicationShutdown();
        Host::setCurrent(nullptr);
        engine::EventLog::setSink(nullptr);
    }
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    engine::Director& director() { return engine::Director::instance(); }
    engine::KeyValueStore& store() { return engine::KeyValueStore::shared(); }
    engine::AudioEngine& audio() { return engine::AudioEngine::shared(); }
    RecordingHost& host() { return *host_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            director().mainLoop(1.0 / 60);
            if (Host::current()) Host::current()->frame(director().totalTime());
        }
    }
    void wait(double seconds) { frames(int(seconds * 60 + 0.5)); }
    void down(float x, float y) { input(engine::EventDispatcher::Phase::Began, x, y); }
    void move(float x, float y) { input(engine::EventDispatcher::Phase::Moved, x, y); }
    void up(float x, float y) { input(engine::EventDispatcher::Phase::Ended, x, y); }
    void tap(float x, float y) {
        down(x, y);
        up(x, y);
    }
    void tap(engine::Vec2 p) { tap(p.x, p.y); }
    // down, `steps` moves evenly along the line (the last at the end), up.
    void drag(engine::Vec2 from, engine::Vec2 to, int steps) {
        down(from.x, from.y);
        for (int i = 1; i <= steps; ++i) {
            float t = float(i) / float(steps);
            move(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        }
        up(to.x, to.y);
    }
    void backKey() {
        director().queueKey(engine::KeyCode::Back, true);
        director().queueKey(engine::KeyCode::Back, false);
        frames(1);
    }

    engine::Scene* scene() { return director().getRunningScene(); }
    std::string sceneClass() { return scene() ? scene()->className() : std::string(); }
    // The running scene's layer, as its class.
    template <class T>
    T* layer() {
        if (!scene() || scene()->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(scene()->getChildren().front());
    }

    // Every node under `root` (default: the running scene) in tree order.
    std::vector<engine::Node*> nodes(engine::Node* root = nullptr) {
        std::vector<engine::Node*> out;
        collect(root ? root : scene(), out);
        return out;
    }
    // Nodes showing `picture`, visible with all their ancestors, in tree order.
    std::vector<engine::Node*> visibleWithPicture(const std::string& picture) {
        std::vector<engine::Node*> out;
        for (engine::Node* n : nodes())
            if (n->picture() == picture && effectivelyVisible(n)) out.push_back(n);
        return out;
    }
    static bool effectivelyVisible(const engine::Node* n) {
        for (; n; n = n->getParent())
            if (!n->isVisible()) return false;
        return true;
    }
    static engine::Vec2 centre(const engine::Node* n) {
        engine::Rect b = n->worldBoundingBox();
        return {b.midX(), b.midY()};
    }
    // Taps the centre of the k-th visible node showing `picture`; false when there is none.
    bool tapPicture(const std::string& picture, size_t k = 1) {
        auto found = visibleWithPicture(picture);
        if (found.size() < k) return false;
        tap(centre(found[k - 1]));
        return true;
    }

    const std::vector<std::string>& log() const { return log_; }
    void clearLog() { log_.clear(); }
    size_t countLog(const std::string& text) const {
        size_t n = 0;
        for (const auto& l : log_) n += l.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    bool logged(const std::string& text) const { return countLog(text) > 0; }

private:
    void input(engine::EventDispatcher::Phase phase, float x, float y) {
        director().queueTouch(phase, {x, y});
        frames(1);
    }
    static void collect(engine::Node* n, std::vector<engine::Node*>& out) {
        if (!n) return;
        out.push_back(n);
        for (engine::Node* c : n->sortedChildren()) collect(c, out);
    }

    std::vector<std::string> log_;
    RecordingHost* host_ = nullptr;
    GameApplication* app_ = nullptr;
};
