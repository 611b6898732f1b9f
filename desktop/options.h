// The command line of `duskfell`: the flags of the QA port and their defaults. Parsing never
// exits by itself; main decides what a bad line costs (a message, the usage, exit 2).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct Options {
    bool headless = false;
    bool help = false;
    bool version = false;
    // Empty: none given. "-" is standard input.
    std::string script;
    // Empty: the default (standard output). "-" is standard output.
    std::string log;
    // Empty: the per-user default file.
    std::string store;
    bool fresh = false;
    // Headless: draw every frame as the window does, not only for screenshots.
    bool drawEveryFrame = false;
    // The desktop host asks for the parents' gate, as a phone host may.
    bool parentalGate = false;
    // The frame's size in pixels (headless; the window's is its own drawable size).
    int frameWidth = 1024, frameHeight = 768;
    // The design area stretched over the whole frame (exact fit) rather than kept at 4:3.
    bool stretch = false;
    // The characters hold still: no blinking, breathing or looks (their nodes are not made).
    bool still = false;
    std::string assets;
    std::string deviceLanguage;
    uint32_t seed = 1;
};

struct ParsedOptions {
    std::optional<Options> options;
    // What was wrong, on one line, when `options` is empty.
    std::string error;
};

// `args` without the program name. `lang` is the LANG of the environment (or null).
ParsedOptions ParseOptions(const std::vector<std::string>& args, const char* lang);

// The ISO 639-1 code of a locale name: "pl_PL.UTF-8" gives "pl"; "C", "POSIX", empty or
// anything that does not start with two or three letters gives "en".
std::string LanguageFromLocale(const char* locale);

// "2048x1536" as a frame size, each side 1 to kMaxFrameSide pixels; false for anything else.
constexpr int kMaxFrameSide = 8192;
bool ParseFrameSize(const std::string& text, int& width, int& height);

std::string UsageText(const std::string& program);
std::string VersionText();
