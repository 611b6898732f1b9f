// The engine's phone side, free of the VM: what the host activity leans on to show the game and
// feed it. The game runs on one thread of the host's, the one that started it: frames, surface
// changes and the lifecycle are called there; touches and the back key may come from any thread
// (the phone's UI thread) and wait in a queue for the game's next frame. A call from the wrong
// thread or out of order is refused with a `warn` line, never a crash. phone/jni_engine.cpp
// exports it to Java.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/geometry.h"
#include "engine/log.h"

class Session;

struct PhoneStart {
    // A folder holding the pack; empty: the pack comes from the host (PhoneBackends::pack).
    std::string packFolder;
    // The app's private folder; the store and the photo album live in it.
    std::string storeFolder;
    // The device language (ISO 639-1).
    std::string language;
    // The surface in pixels.
    int width = 0, height = 0;
    uint32_t seed = 1;
};

struct PhoneBackends {
    std::unique_ptr<engine::AudioEngine> audio;  // null: recording (no sound)
    std::shared_ptr<engine::AssetSource> pack;   // used when PhoneStart::packFolder is empty
};

class PhoneEngine {
public:
    // Touch actions as the host passes them (Android's MotionEvent ACTION_DOWN, ACTION_UP,
    // ACTION_MOVE, ACTION_CANCEL).
    enum TouchAction { kDown = 0, kUp = 1, kMove = 2, kCancel = 3 };
    // What a frame did: refused, left the buffer as it was (no step was due), or drew into it.
    enum FrameResult { kRefused = -1, kUnchanged = 0, kDrawn = 1 };
    // The window's step, in thirds of a nanosecond so that 1/60 s is a whole number of them.
    static constexpr int64_t kStepThirdNanos = 50'000'000;
    // A step is due this much early: a display's frames are whole nanoseconds apart, a little
    // under or over 1/60 s each, and a 60 Hz display must get one step every frame, never none
    // and then two.
    static constexpr int64_t kStepSlackThirdNanos = 3 * 2'000'000;
    // At most this many steps a frame; a longer stall is dropped, not played back at speed.
    static constexpr int kMaxStepsPerFrame = 4;

    // `logSink` gets every event-log line, whether the game runs or not.
    explicit PhoneEngine(engine::EventLog::Sink logSink);
    ~PhoneEngine();
    PhoneEngine(const PhoneEngine&) = delete;
    PhoneEngine& operator=(const PhoneEngine&) = delete;

    // Each returns false (kRefused for frame) with a `warn` line when refused.
    bool start(const PhoneStart& start, PhoneBackends backends);
    bool surfaceChanged(int width, int height);
    // The frame's size in pixels: what the pixel buffer must hold, four bytes a pixel; 0 while
    // the game does not run. Any thread.
    int frameWidth() const { return frameWidth_.load(); }
    int frameHeight() const { return frameHeight_.load(); }
    // One frame at the host's clock `nanos` (any monotonic clock: Choreographer's frame time):
    // the steps due since the last frame, then the frame drawn into `rgba` as the bytes R, G, B,
    // A a pixel, rows top first (what Bitmap.copyPixelsFromBuffer takes for ARGB_8888).
    FrameResult frame(int64_t nanos, uint8_t* rgba, size_t capacity);
    // Any thread. A finger at (x, y) in surface pixels, origin top left.
    bool touch(int action, float x, float y);
    // Any thread. The phone's back button: the host's back-key native on the game's thread.
    bool back();
    // The app went to the background: the game's clock stops, music pauses, effects stop, a
    // finger still down is cancelled, the store is flushed.
    bool pause();
    bool resume();
    // The system is short of memory: the picture cache lets go of what no node holds.
    bool lowMemory();
    bool stop();

    bool running() const;

private:
    enum class State { NotStarted, Starting, Running, Paused, Stopped };
    struct Input {
        bool back;
        int action;
        float x, y;
    };
    // Why a game-thread call cannot run now, or empty; takes mutex_.
    std::string refusal() const;
    bool refuse(const char* call, const std::string& why) const;
    bool onGameThread(const char* call) const;
    bool startSession(const PhoneStart& start, PhoneBackends backends);
    bool queue(const Input& input, const char* call);
    void drainInput();
    void setSurface(int width, int height);
    void draw(uint8_t* rgba);

    engine::EventLog::Sink logSink_;
    mutable std::mutex mutex_;  // state_, gameThread_, input_
    State state_ = State::NotStarted;
    std::thread::id gameThread_;
    std::deque<Input> input_;
    std::atomic<int> frameWidth_{0}, frameHeight_{0};

    // The game's thread only.
    std::unique_ptr<Session> session_;
    bool clockSet_ = false;
    int64_t lastNanos_ = 0;
    int64_t pendingThirds_ = 0;
    bool redraw_ = true;
    bool fingerDown_ = false;
    engine::Vec2 lastFinger_;
    bool musicPausedByUs_ = false;
};
