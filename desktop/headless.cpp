// Running the commands of a QA script against the game.
#include "desktop/headless.h"
#include "app/Album.h"
#include "app/ParentalGate.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <type_traits>

#include "app/GameState.h"
#include "app/natives.h"
#include "desktop/dump.h"
#include "desktop/screenshot.h"
#include "desktop/script.h"
#include "desktop/session.h"
#include "engine/director.h"
#include "engine/files.h"
#include "engine/json.h"
#include "engine/log.h"
#include "engine/store.h"
#include "engine/threads.h"
#include "host/desktop_host.h"

namespace {

using engine::Director;
using Phase = engine::EventDispatcher::Phase;

// Reads a script line by line, parses each line into a command and carries it out on the session,
// stopping at the first failure. RunHeadless owns the loop and the exit codes, readLine bounds the
// input, and Driver holds one handler for each command type. Handlers that give the game input
// queue it and then run a frame, so game time moves only when a command asks for it. A handler's
// bool travels back through Driver::run to the loop, where false means stop and the failure text
// says whether that was an error.
struct Failure {
    std::string message;
};

// Holds the session by reference, so the session must outlive it. The failure text is empty until
// a handler fails.
class Driver {
public:
    explicit Driver(Session& session) : session_(session) {}

    // Returns false once the run should stop (quit, or a failure with `failure_` set).
    bool run(const script::Command& command) {
        // The variant's current type picks the overload of on, so a new command type needs its own
        // handler before this compiles.
        return std::visit([this](const auto& c) { return this->on(c); }, command);
    }
    const std::string& failure() const { return failure_; }

private:
    void frames(long long n) {
        // A count of zero or less runs no frame.
        for (long long i = 0; i < n; ++i) session_.frame();
    }
    void touch(Phase phase, float x, float y) {
        // Each touch gets a frame of its own, so the game handles one phase before the next is
        // queued. A tap therefore takes two frames, and a drag of 4 steps takes six.
        Director::instance().queueTouch(phase, {x, y});
        session_.frame();
    }
    void tap(float x, float y) {
        touch(Phase::Began, x, y);
        touch(Phase::Ended, x, y);
    }
    // Returns false so that a handler can record its message and stop the run in one return
    // statement. The message must not be empty, because RunHeadless takes an empty one for a plain
    // quit.
    bool fail(std::string message) {
        failure_ = std::move(message);
        return false;
    }
    static std::string sceneClass() {
        engine::Scene* scene = Director::instance().getRunningScene();
        return scene ? scene->className() : std::string("(no scene)");
    }

    bool on(const script::Frames& c) {
        frames(c.count);
        return true;
    }
    bool on(const script::Touch& c) {
        // Indexed by the script phase's number, so this order must match the order of the script's
        // own phase enumerators.
        static constexpr Phase phases[] = {Phase::Began, Phase::Moved, Phase::Ended,
                                           Phase::Cancelled};
        touch(phases[static_cast<int>(c.phase)], c.x, c.y);
        return true;
    }
    bool on(const script::Tap& c) {
        tap(c.x, c.y);
        return true;
    }
    bool on(const script::Drag& c) {
        touch(Phase::Began, c.x1, c.y1);
        // From x 100 to 200 in 4 steps the moves land on 125, 150, 175 and 200. With no steps the
        // touch goes down at the start and up at the end with no move between.
        for (int i = 1; i <= c.steps; ++i) {
            // The last move lands exactly on the end point, whatever the rounding.
            float t = static_cast<float>(i) / static_cast<float>(c.steps);
            float x = i == c.steps ? c.x2 : c.x1 + (c.x2 - c.x1) * t;
            float y = i == c.steps ? c.y2 : c.y1 + (c.y2 - c.y1) * t;
            touch(Phase::Moved, x, y);
        }
        touch(Phase::Ended, c.x2, c.y2);
        return true;
    }
    bool on(const script::TapNode& c) {
        engine::Node* found = nullptr;
        int seen = 0;
        for (const TreeEntry& e : TreeOrder(Director::instance().getRunningScene())) {
            // A node with no picture never equals the wanted name. Hidden nodes are passed over
            // before counting, so the index numbers only the visible matches, from 1, in tree
            // order.
            if (e.node->picture() != c.picture || !VisibleWithAncestors(e.node)) continue;
            if (++seen == c.index) {
                found = e.node;
                break;
            }
        }
        if (!found) {
            std::string which = c.index == 1 ? "" : " number " + std::to_string(c.index);
            // Here the search has run through the whole tree, so seen is the full number of
            // visible matches and tells a wrong index from a missing picture.
            return fail("no visible node" + which + " shows " + c.picture + " in scene " +
                        sceneClass() + " (found " + std::to_string(seen) + ")");
        }
        // The box is taken before the tap, whose frames may move or remove the node.
        engine::Rect box = found->worldBoundingBox();
        tap(box.midX(), box.midY());
        return true;
    }
    bool on(const script::KeyBack&) {
        // Press and release are queued together and reach the game in the same single frame.
        Director::instance().queueKey(engine::KeyCode::Back, true);
        Director::instance().queueKey(engine::KeyCode::Back, false);
        session_.frame();
        return true;
    }
    bool on(const script::Native& c) {
        const NativeEntry* native = FindNative(c.name);
        if (!native) return fail("no native " + c.name);  // the parser already refused it
        if (c.onThread && engine::kThreadsAvailable) {
            // Joined here, before the next command: the run stays repeatable and the native's
            // lines are out by the time the command's output is flushed. (The browser build has
            // one thread: there the host's calls come on the game's.)
            std::thread hostThread(native->function);
            hostThread.join();
        } else {
            native->function();
        }
        return true;
    }
    bool on(const script::HostLacks& c) {
        // With no host there is nothing to mark, and the command still counts as done.
        if (Host* host = Host::current()) host->lackMethod(c.method);
        return true;
    }
    bool on(const script::StoreWrite& c) {
        auto& store = engine::KeyValueStore::shared();
        if (c.isBool)
            store.setBool(c.key, c.value != 0);
        else
            store.setInteger(c.key, c.value);
        store.flush();
        return true;
    }
    bool on(const script::Screenshot& c) {
        std::string error;
        // A screenshot that cannot be written is logged as a warning and does not end the run.
        if (!WriteScreenshot(session_.renderer(), c.path, error)) engine::EventLog::warn(error);
        return true;
    }
    bool on(const script::Dump& c) {
        LogOutput& out = session_.log();
        switch (c.what) {
            case script::DumpWhat::Tree:
                // Without a running scene TreeOrder gives an empty list and nothing is printed.
                for (const TreeEntry& e : TreeOrder(Director::instance().getRunningScene()))
                    out.rawLine(NodeJson(*e.node, e.depth));
                break;
            case script::DumpWhat::Store:
                for (const auto& entry : engine::KeyValueStore::shared().entries())
                    out.rawLine(StoreEntryJson(entry));
                break;
            case script::DumpWhat::State:
                out.rawLine(GameStateJson());
                break;
            case script::DumpWhat::Photos:
                for (const Photo& p : Album::shared().photos()) out.rawLine(PhotoJson(p));
                break;
            case script::DumpWhat::Frames:
                out.rawLine(
                    FrameStatsJson(session_.frameStats().summary(), session_.drawsEveryFrame()));
                break;
            case script::DumpWhat::Files:
                for (const std::string& name : engine::Files::asked())
                    out.rawLine(engine::JsonObject().add("file", name).str());
                break;
        }
        return true;
    }
    bool on(const script::ExpectScene& c) {
        std::string found = sceneClass();
        if (found == c.className) return true;
        return fail("scene " + c.className + ", found " + found);
    }
    bool on(const script::ExpectStore& c) {
        auto& store = engine::KeyValueStore::shared();
        if (c.isBool) {
            bool v = store.getBool(c.key, false);
            // Any nonzero expected value counts as true, matching how the store write command
            // turns its value into a bool.
            if (v == (c.value != 0)) return true;
            return fail("store " + c.key + " " + (c.value ? "true" : "false") + ", found " +
                        (v ? "true" : "false"));
        }
        int v = store.getInteger(c.key, 0);
        if (v == c.value) return true;
        return fail("store " + c.key + " " + std::to_string(c.value) + ", found " +
                    std::to_string(v));
    }
    bool on(const script::ExpectLog& c) {
        std::string last;
        size_t count = 0;
        // On a miss, last and count describe the lines searched and go into the message, so a
        // script's author can see what was logged instead.
        if (session_.log().findAndConsume(c.text, last, count)) return true;
        std::string found = count == 0
                                ? "no log line since the previous match"
                                : std::to_string(count) +
                                      " lines since the previous match, the last \"" + last + "\"";
        return fail("log \"" + c.text + "\", found " + found);
    }
    bool on(const script::Gate& c) {
        ParentalGate* gate = ParentalGate::current();
        if (!gate) return fail("gate: no parents' gate on screen");
        gate->answer(c.pass);
        // One frame lets the game act on the answer before the next command runs.
        session_.frame();
        return true;
    }
    bool on(const script::Echo& c) {
        engine::EventLog::write("echo", c.text);
        return true;
    }
    // Stops the run but leaves failure_ empty, which RunHeadless turns into kExitOk.
    bool on(const script::Quit&) { return false; }

    Session& session_;
    std::string failure_;
};

// End means no more text at all; TooLong and Error both finish the run with kExitBadLine but print
// different messages.
enum class LineRead { Line, End, TooLong, Error };

// One line of the script, without its end. A line longer than kMaxScriptLineBytes stops
// being read there, so an endless one (a device's) costs nothing.
LineRead readLine(std::istream& input, std::string& line) {
    line.clear();
    // Reading the buffer directly lets its exceptions reach the catch below; the stream's own read
    // functions would normally swallow them into a state flag.
    std::streambuf* in = input.rdbuf();
    if (!in) return LineRead::End;
    for (;;) {
        int c;
        try {
            c = in->sbumpc();
        } catch (const std::exception&) {
            return LineRead::Error;  // a file's read failed (its buffer throws)
        }
        if (c == std::char_traits<char>::eof()) {
            // Standard input reports a failed read as an end of file too, so stdio's error flag is
            // asked which one it was.
            if (in == std::cin.rdbuf() && std::ferror(stdin)) return LineRead::Error;
            // A last line without a line end still counts: "quit" at the end of the file comes
            // back as Line, and the next call gives End.
            return line.empty() ? LineRead::End : LineRead::Line;
        }
        if (c == '\n') return LineRead::Line;
        // Tested after the line end, so a line of exactly 4096 bytes passes and the 4097th byte is
        // refused.
        if (line.size() == kMaxScriptLineBytes) return LineRead::TooLong;
        line.push_back(char(c));
    }
}

}  // namespace

int RunHeadless(Session& session, std::istream& input) {
    Driver driver(session);
    std::string line;
    long lineNumber = 0;
    for (LineRead read; (read = readLine(input, line)) != LineRead::End;) {
        // Blank lines count too, so the number in a message matches the line in the script file.
        ++lineNumber;
        if (read != LineRead::Line) {
            // What earlier commands logged goes out before the error message.
            session.log().flush();
            if (read == LineRead::TooLong)
                std::fprintf(stderr, "line %ld: longer than %zu bytes\n", lineNumber,
                             kMaxScriptLineBytes);
            else
                std::fprintf(stderr, "line %ld: the script cannot be read\n", lineNumber);
            return kExitBadLine;
        }
        script::Parsed parsed = script::ParseLine(line);
        if (!parsed.error.empty()) {
            session.log().flush();
            std::fprintf(stderr, "line %ld: %s\n", lineNumber, parsed.error.c_str());
            return kExitBadLine;
        }
        // Neither an error nor a command: the line asks for nothing and is skipped.
        if (!parsed.command) continue;
        bool goOn = driver.run(*parsed.command);
        // Flushed before the result is looked at, so the output of a failing command is also
        // written.
        session.log().flush();
        if (!goOn) {
            if (driver.failure().empty()) return kExitOk;
            std::fprintf(stderr, "line %ld: expect failed: %s\n", lineNumber,
                         driver.failure().c_str());
            return kExitExpectFailed;
        }
    }
    return kExitOk;
}
