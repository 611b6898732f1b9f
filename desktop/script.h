// The commands of a QA script, one a line, and their parser. Parsing is separate from running
// so a line that does not parse is refused before anything of it happens.
#pragma once

#include <optional>
#include <string>
#include <variant>

namespace script {

enum class TouchPhase { Down, Move, Up, Cancel };
enum class DumpWhat { Tree, Store, State, Frames, Photos, Files };

struct Frames {
    long long count;
};
struct Touch {
    TouchPhase phase;
    float x, y;
};
struct Tap {
    float x, y;
};
struct Drag {
    float x1, y1, x2, y2;
    int steps;
};
struct TapNode {
    std::string picture;
    int index;  // from 1
};
struct KeyBack {};
struct Native {
    std::string name;
    bool onThread;
};
struct HostLacks {
    std::string method;
};
struct StoreWrite {
    std::string key;
    bool isBool;
    int value;
};
struct Screenshot {
    std::string path;
};
struct Dump {
    DumpWhat what;
};
struct ExpectScene {
    std::string className;
};
struct ExpectStore {
    std::string key;
    bool isBool;
    int value;
};
struct ExpectLog {
    std::string text;
};
struct Echo {
    std::string text;
};
struct Quit {};
// Answers the parents' gate on screen, rightly or wrongly, as a tap on a digit would.
struct Gate {
    bool pass;
};

using Command =
    std::variant<Frames, Touch, Tap, Drag, TapNode, KeyBack, Native, HostLacks, StoreWrite,
                 Screenshot, Dump, ExpectScene, ExpectStore, ExpectLog, Echo, Quit, Gate>;

struct Parsed {
    // Empty for a blank line or a comment, and for a line that does not parse.
    std::optional<Command> command;
    // Why the line does not parse; empty when it does.
    std::string error;
};

Parsed ParseLine(const std::string& line);

}  // namespace script
