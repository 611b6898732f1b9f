// One run of the game in this process: the event log's destination, the store, audio, the
// desktop host, the device language, the seed, the view and the application, set up in that
// order and taken down in reverse. Shared by the window and the headless driver.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "desktop/options.h"
#include "engine/frame_stats.h"

#include "engine/audio.h"
#include "engine/files.h"
#include "engine/log.h"
#include "host/desktop_host.h"

namespace engine {
class PixmanRenderer;
}

// Where the event log and the dumps go. Log lines may come from the host's thread, so every
// write holds a lock. Lines are also kept until an `expect log` has looked past them.
class LogOutput {
public:
    LogOutput() = default;
    ~LogOutput();
    LogOutput(const LogOutput&) = delete;
    LogOutput& operator=(const LogOutput&) = delete;

    // "-" or empty: standard output. False (with `error` set) when the file cannot be opened.
    bool open(const std::string& path, std::string& error);
    // A line of the event log: written and kept for `expect log`.
    void logLine(const std::string& line);
    // A line of a dump: written only.
    void rawLine(const std::string& line);
    void flush();

    // Looks for `text` in the kept lines. On a match, the lines up to and including the
    // matched one are dropped, so the next look starts after it; `last` is the matched line.
    // On no match, `count` and `last` tell what was there to see.
    bool findAndConsume(const std::string& text, std::string& last, size_t& count);

private:
    // Kept lines are bounded so a long run that never expects anything stays small.
    static constexpr size_t kMaxKept = 100000;
    std::mutex mutex_;
    FILE* out_ = stdout;
    bool ownsFile_ = false;
    std::deque<std::string> kept_;
};

// What the game plays sound through and reaches the host through. Left empty: recording
// audio when headless and the sound device otherwise; the desktop host.
struct SessionBackends {
    std::unique_ptr<engine::AudioEngine> audio;
    std::unique_ptr<DesktopHost> host;
    // The phone's: the host made when its library was loaded stays the current one (and
    // stays after the session); the event log goes to `logSink` instead of --log; the
    // pack is --assets or `pack` (the host's own files), never a folder found beside the
    // executable, which there is the VM's.
    bool keepCurrentHost = false;
    engine::EventLog::Sink logSink;
    bool packBesideExecutable = true;
    std::shared_ptr<engine::AssetSource> pack;
};

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    using Backends = SessionBackends;

    // Sets up everything up to and including the application's start. False with `error` set
    // when a flag's value cannot be used (an unwritable log file, a missing assets folder).
    bool start(const Options& options, const std::string& exePath, std::string& error,
               Backends backends = {});

    // Advances one frame of exactly 1/60 s; the host sees the director's time after it.
    static void step();
    static constexpr double kFrameSeconds = 1.0 / 60;
    // The headless driver's frame: a step, drawn too with --draw-every-frame, and timed.
    void frame();
    const engine::FrameStats& frameStats() const { return stats_; }
    bool drawsEveryFrame() const { return drawEveryFrame_; }
    // What one such frame cost: its update and drawing on the wall clock, the part of that
    // spent drawing, and the main thread's CPU time over the same frame.
    struct FrameCost {
        double seconds = 0, drawing = 0, cpu = 0;
    };
    // Called after each such frame, outside its timing (the benchmarks).
    void setFrameObserver(std::function<void(const FrameCost&)> observer) {
        observer_ = std::move(observer);
    }

    LogOutput& log() { return log_; }
    DesktopHost* host() const { return host_; }
    // The frame's renderer, made on first use; it keeps what it filtered between frames.
    engine::PixmanRenderer& renderer();

private:
    LogOutput log_;
    std::unique_ptr<engine::PixmanRenderer> renderer_;
    DesktopHost* host_ = nullptr;
    engine::FrameStats stats_;
    std::function<void(const FrameCost&)> observer_;
    bool drawEveryFrame_ = false;
    bool started_ = false;
    bool ownsHost_ = true;
    bool ownsPack_ = false;
};
