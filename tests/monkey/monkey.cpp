// The seeded monkey: random taps, drags, swipes, cancelled touches, back presses and the
// host's natives (half of them from a second thread), played as QA-port commands through the
// game session the headless driver runs, with restarts on the same store. The choices lean
// toward what can be tapped, so play reaches every level and popup. It reports what it ran
// and saw, and fails on a hang (a command that takes too long on the wall clock) or a stuck
// screen (one that neither the back path nor a tap on each of its buttons leaves). A crash or
// a sanitizer report ends the process. Every run replays exactly from its seed.
//
//   duskfell_monkey [--seed N|daily] [--events N] [--restart-every N] [--store PATH]
//                   [--trace FILE] [--require-every-level]
//
// Sections: limits, settings and tallies · the monkey · the command line and the report · main
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "app/natives.h"
#include "desktop/dump.h"
#include "desktop/headless.h"
#include "desktop/options.h"
#include "desktop/session.h"
#include "engine/director.h"
#include "engine/log.h"
#include "scenes/Levels.h"

namespace {

namespace fs = std::filesystem;
using engine::Director;

// [SECTION] limits, settings and tallies

// Game seconds a screen may stay before the monkey checks that it can still be left.
constexpr double kStuckAfter = 120;
// Wall seconds one command may take (a wait of nine game seconds takes well under one).
constexpr int kHangSeconds = 60;
// Commands the back path and the buttons get to leave a screen before it counts as stuck.
constexpr int kProbeWaits = 20;
constexpr int kProbeTaps = 60;

struct Settings {
    uint64_t seed = 1;
    bool dailySeed = false;
    long events = 20000;
    long restartEvery = 2500;
    std::string store;
    std::string trace;
    bool requireEveryLevel = false;
};

// What the run did and saw, for the report.
struct Tally {
    std::map<std::string, long> events;  // kind of event to count
    std::map<std::string, long> scenes;  // scene class to the times it was entered
    std::set<std::string> layers;        // every game class seen in a tree
    std::set<std::string> hostCalls;     // every host method the game called
    long warns = 0;
    long restarts = 0;
    long probes = 0;
    double gameSeconds = 0;     // over every session
    double sessionSeconds = 0;  // the running session's
};

struct Box {
    float x0, y0, x1, y1;
};

// [SECTION] the monkey

class Monkey : public std::streambuf {
public:
    Monkey(const Settings& settings, Tally& tally)
        : settings_(settings), tally_(tally), random_(settings.seed) {}

    // One segment of play: commands until `restartEvery` events or the end of the run.
    void beginSegment() {
        segmentEvents_ = 0;
        sceneName_.clear();
        probe_ = Probe{};
        tally_.sessionSeconds = 0;
        setg(nullptr, nullptr, nullptr);
    }
    bool finished() const { return events_ >= settings_.events; }
    long events() const { return events_; }
    const std::string& failure() const { return failure_; }
    std::atomic<long>& progress() { return progress_; }
    void setTrace(std::ofstream* trace) { trace_ = trace; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        if (!failure_.empty()) return traits_type::eof();
        ++progress_;
        line_ = next();
        if (line_.empty()) return traits_type::eof();
        if (trace_) *trace_ << line_ << std::flush;
        setg(line_.data(), line_.data(), line_.data() + line_.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    struct Probe {
        int stage = 0;  // 0 none, 1 engine back key, 2 the host's back native, 3 the buttons
        int steps = 0;
        std::string scene;
    };

    double uniform(double lo, double hi) {
        return std::uniform_real_distribution<>(lo, hi)(random_);
    }
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }
    bool chance(double p) { return uniform(0, 1) < p; }
    static std::string num(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", v);
        return text;
    }
    static std::string point(float x, float y) { return num(x) + " " + num(y); }
    std::string inside(const Box& b) {
        return point(float(uniform(b.x0, b.x1)), float(uniform(b.y0, b.y1)));
    }
    std::string screenPoint() { return point(float(uniform(0, 1024)), float(uniform(0, 768))); }

    static std::string currentScene() {
        engine::Scene* scene = Director::instance().getRunningScene();
        return scene ? scene->className() : "(none)";
    }

    // What can be tapped and what can be dragged, as a player sees them.
    void look(std::vector<Box>& buttons, std::vector<Box>& sprites) {
        for (const TreeEntry& e : TreeOrder(Director::instance().getRunningScene())) {
            std::string kind = e.node->kind();
            std::string cls = e.node->className();
            if (cls != kind) tally_.layers.insert(cls);
            if (!VisibleWithAncestors(e.node)) continue;
            engine::Rect r = e.node->worldBoundingBox();
            Box b{std::max(0.0f, r.minX()), std::max(0.0f, r.minY()), std::min(1024.0f, r.maxX()),
                  std::min(768.0f, r.maxY())};
            if (b.x1 - b.x0 < 2 || b.y1 - b.y0 < 2) continue;
            if (kind == "MenuItemImage" || kind == "Button")
                buttons.push_back(b);
            else if (kind == "Sprite" && e.node->getOpacity() > 0)
                sprites.push_back(b);
        }
    }

    std::string event(const char* kind, std::string line) {
        ++events_;
        ++segmentEvents_;
        ++tally_.events[kind];
        return line + "\n";
    }

    std::string next() {
        std::string scene = currentScene();
        double now = Director::instance().totalTime();
        tally_.gameSeconds += now - tally_.sessionSeconds;
        tally_.sessionSeconds = now;
        if (scene != sceneName_) {
            sceneName_ = scene;
            sceneSince_ = now;
            ++tally_.scenes[scene];
        }
        if (!queued_.empty()) {
            std::string line = queued_.front();
            queued_.erase(queued_.begin());
            return line;
        }
        if (probe_.stage == 0 && now - sceneSince_ > kStuckAfter) {
            probe_ = Probe{1, 0, scene};
            ++tally_.probes;
        }
        if (probe_.stage != 0) return probeStep(scene);
        if (finished() || segmentEvents_ >= settings_.restartEvery) return "";
        return randomEvent();
    }

    // Leaving a screen that has been on for long, first by the back path, then by its buttons.
    std::string probeStep(const std::string& scene) {
        if (scene != probe_.scene) {
            probe_ = Probe{};
            return next();
        }
        ++probe_.steps;
        for (int stage : {1, 2}) {
            if (probe_.stage == stage && probe_.steps > kProbeWaits + 1)
                probe_ = Probe{stage + 1, 1, scene};
        }
        if (probe_.stage == 1)
            return probe_.steps == 1 ? event("back key", "key back") : "wait 1\n";
        if (probe_.stage == 2) {
            return probe_.steps == 1 ? event("natives", "native KeybackCalled") : "wait 1\n";
        }
        std::vector<Box> buttons, sprites;
        look(buttons, sprites);
        if (probe_.steps > 2 * kProbeTaps || buttons.empty()) {
            failure_ = "stuck screen: " + scene + " for " +
                       num(Director::instance().totalTime() - sceneSince_) +
                       " s of game time; neither the back key, the host's back native nor " +
                       std::to_string(probe_.steps / 2) + " taps on its " +
                       std::to_string(buttons.size()) + " buttons leave it";
            return "";
        }
        if (probe_.steps % 2 == 0) return "wait 1\n";
        const Box& b = buttons[size_t(probe_.steps / 2) % buttons.size()];
        return event("taps", "tap " + point((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2));
    }

    std::string randomEvent() {
        std::vector<Box> buttons, sprites;
        look(buttons, sprites);
        double roll = uniform(0, 100);
        if ((roll -= 40) < 0 && !buttons.empty())
            return event("taps", "tap " + inside(buttons[pick(buttons.size())]));
        if ((roll -= 16) < 0 && !sprites.empty()) {
            // A tool onto the character, a piece onto its place: from one sprite to another.
            const Box& from = sprites[pick(sprites.size())];
            std::string to = chance(0.7) ? inside(sprites[pick(sprites.size())]) : screenPoint();
            return event("drags",
                         "drag " + inside(from) + " " + to + " " + std::to_string(2 + pick(24)));
        }
        if ((roll -= 6) < 0) {
            // The level row and the panels scroll sideways and up and down.
            bool sideways = chance(0.7);
            float at = float(uniform(sideways ? 150 : 100, sideways ? 650 : 924));
            float a = float(uniform(50, sideways ? 974 : 718)),
                  b = float(uniform(50, sideways ? 974 : 718));
            std::string from = sideways ? point(a, at) : point(at, a);
            std::string to = sideways ? point(b, at) : point(at, b);
            return event("swipes", "drag " + from + " " + to + " " + std::to_string(4 + pick(20)));
        }
        if ((roll -= 8) < 0) return event("taps", "tap " + screenPoint());
        if ((roll -= 4) < 0) {
            // The phone's system takes the touch away halfway.
            std::string at = !sprites.empty() && chance(0.7) ? inside(sprites[pick(sprites.size())])
                                                             : screenPoint();
            for (size_t i = pick(4); i > 0; --i) queued_.push_back("move " + screenPoint() + "\n");
            queued_.push_back("cancel " + screenPoint() + "\n");
            return event("cancels", "down " + at);
        }
        if ((roll -= 3) < 0) return event("back key", "key back");
        if ((roll -= 5) < 0) {
            auto natives = Natives();
            const NativeEntry& n = natives[pick(natives.size())];
            bool thread = chance(0.5);
            if (thread) ++tally_.events["natives on a second thread"];
            return event("natives", std::string("native ") + n.name + (thread ? " thread" : ""));
        }
        if ((roll -= 0.5) < 0 && !scratch_.empty())
            return event("screenshots", "screenshot " + scratch_);
        ++tally_.events["waits"];
        // Mostly short; sometimes long enough for a loading bar to fill.
        return "wait " + num(chance(0.15) ? uniform(3, 9) : uniform(0.1, 2)) + "\n";
    }

public:
    std::string scratch_;  // where screenshots go

private:
    const Settings& settings_;
    Tally& tally_;
    std::mt19937_64 random_;
    std::string line_;
    std::vector<std::string> queued_;
    std::string sceneName_;
    double sceneSince_ = 0;
    Probe probe_;
    long events_ = 0, segmentEvents_ = 0;
    std::string failure_;
    std::atomic<long> progress_{0};
    std::ofstream* trace_ = nullptr;
};

// [SECTION] the command line and the report

bool parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (flag == "--seed") {
            std::string v = value();
            if (v == "daily") {
                // The day's date, so each day's CI run plays a new game and a failure found
                // on a day replays with that day's number.
                std::time_t now = std::time(nullptr);
                std::tm day{};
                gmtime_r(&now, &day);
                s.seed = uint64_t(day.tm_year + 1900) * 10000 + uint64_t(day.tm_mon + 1) * 100 +
                         uint64_t(day.tm_mday);
                s.dailySeed = true;
            } else {
                char* end = nullptr;
                s.seed = std::strtoull(v.c_str(), &end, 10);
                if (v.empty() || *end) return false;
            }
        } else if (flag == "--events") {
            s.events = std::atol(value().c_str());
        } else if (flag == "--restart-every") {
            s.restartEvery = std::atol(value().c_str());
        } else if (flag == "--store") {
            s.store = value();
        } else if (flag == "--trace") {
            s.trace = value();
        } else if (flag == "--require-every-level") {
            s.requireEveryLevel = true;
        } else {
            return false;
        }
    }
    return s.events > 0 && s.restartEvery > 0;
}

void report(const Tally& t, long events) {
    std::printf("monkey: %ld events in %ld restarts, %.0f s of game time, %ld warn lines\n", events,
                t.restarts, t.gameSeconds, t.warns);
    std::string kinds;
    for (const auto& [kind, n] : t.events)
        kinds += (kinds.empty() ? "" : ", ") + std::to_string(n) + " " + kind;
    std::printf("monkey: %s\n", kinds.c_str());
    std::string scenes;
    for (const auto& [scene, n] : t.scenes) scenes += " " + scene + "×" + std::to_string(n);
    std::printf("monkey: %zu scenes:%s\n", t.scenes.size(), scenes.c_str());
    std::string layers;
    for (const std::string& l : t.layers) layers += " " + l;
    std::printf("monkey: %zu game classes seen:%s\n", t.layers.size(), layers.c_str());
    std::string calls;
    for (const std::string& c : t.hostCalls) calls += " " + c;
    std::printf("monkey: host calls:%s\n", calls.c_str());
    std::printf("monkey: %ld screens checked for a way out after %.0f s, each left\n", t.probes,
                kStuckAfter);
}

}  // namespace

// [SECTION] main

int main(int argc, char** argv) {
    Settings settings;
    if (!parse(argc, argv, settings)) {
        std::fprintf(stderr,
                     "usage: %s [--seed N|daily] [--events N] [--restart-every N] [--store PATH] "
                     "[--trace FILE] [--require-every-level]\n",
                     argv[0]);
        return 2;
    }
    std::string replay = std::string("duskfell_monkey --seed ") + std::to_string(settings.seed) +
                         " --events " + std::to_string(settings.events) + " --restart-every " +
                         std::to_string(settings.restartEvery);
    std::printf("monkey: seed %llu%s; replay with: %s\n", (unsigned long long)settings.seed,
                settings.dailySeed ? " (today's)" : "", replay.c_str());
    std::fflush(stdout);

    fs::path scratch = fs::temp_directory_path() / ("duskfell-monkey-" + std::to_string(getpid()));
    fs::create_directories(scratch);
    if (settings.store.empty()) settings.store = (scratch / "store.sqlite").string();

    Tally tally;
    Monkey monkey(settings, tally);
    monkey.scratch_ = (scratch / "screenshot.png").string();
    std::ofstream trace;
    if (!settings.trace.empty()) {
        trace.open(settings.trace);
        monkey.setTrace(&trace);
    }

    // A command that never returns is a hang: say where, with the seed, and stop.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        long seen = -1;
        auto since = std::chrono::steady_clock::now();
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            long now = monkey.progress();
            if (now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - since >
                       std::chrono::seconds(kHangSeconds)) {
                std::fprintf(stderr,
                             "monkey: hang: one command ran for over %d s, after event %ld; %s\n",
                             kHangSeconds, monkey.events(), replay.c_str());
                std::fflush(stderr);
                _exit(3);
            }
        }
    });

    std::mutex tallyMutex;
    int code = 0;
    for (bool first = true; !monkey.finished() && monkey.failure().empty(); first = false) {
        Options options;
        options.headless = true;
        options.store = settings.store;
        options.fresh = first;
        options.log = (scratch / "log.txt").string();
        options.seed = uint32_t(settings.seed + uint64_t(tally.restarts));
        options.deviceLanguage = "en";
        Session session;
        std::string error;
        if (!session.start(options, argv[0], error)) {
            std::fprintf(stderr, "monkey: the game does not start: %s\n", error.c_str());
            code = 1;
            break;
        }
        // Every log line still goes to the session's log; the monkey notes what it says.
        engine::EventLog::setSink([&](const std::string& line) {
            session.log().logLine(line);
            std::lock_guard lock(tallyMutex);
            size_t category = line.find(' ') + 1;
            if (line.compare(category, 5, "warn ") == 0) ++tally.warns;
            if (line.compare(category, 5, "host ") == 0) {
                std::string rest = line.substr(category + 5);
                tally.hostCalls.insert(rest.substr(0, rest.find(' ')));
            }
        });
        if (!first) ++tally.restarts;
        monkey.beginSegment();
        if (trace.is_open())
            trace << "# session " << tally.restarts + 1
                  << (first ? " (fresh store)" : " (same store)") << "\n";
        std::istream input(&monkey);
        int exit = RunHeadless(session, input);
        if (exit != kExitOk) {
            std::fprintf(stderr, "monkey: the driver refused a command (exit %d); %s\n", exit,
                         replay.c_str());
            code = 1;
            break;
        }
    }
    done = true;
    watchdog.join();
    report(tally, monkey.events());
    if (!monkey.failure().empty()) {
        std::fprintf(stderr, "monkey: %s; %s\n", monkey.failure().c_str(), replay.c_str());
        code = 4;
    }
    if (code == 0 && settings.requireEveryLevel) {
        for (const LevelEntry& level : Levels()) {
            if (tally.scenes.count(level.className)) continue;
            std::fprintf(stderr, "monkey: level %d (%s) was never reached; %s\n", level.level,
                         level.className, replay.c_str());
            code = 5;
        }
    }
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return code;
}
