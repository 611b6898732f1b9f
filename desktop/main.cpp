// duskfell: the game in a window, or headless as the QA port that scripts drive.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "desktop/headless.h"
#include "desktop/options.h"
#include "desktop/session.h"
#ifdef DUSKFELL_WITH_SDL
#include "desktop/window.h"
#endif

namespace {

int badUsage(const std::string& program, const std::string& message) {
    std::fprintf(stderr, "duskfell: %s\n%s", message.c_str(), UsageText(program).c_str());
    return kExitBadLine;
}

int runHeadless(const Options& options, const std::string& exePath, const std::string& program) {
    std::ifstream file;
    std::istream* input = &std::cin;
    if (!options.script.empty() && options.script != "-") {
        file.open(options.script);
        if (!file) return badUsage(program, "--script: cannot read \"" + options.script + "\"");
        input = &file;
    }
    Session session;
    std::string error;
    if (!session.start(options, exePath, error)) return badUsage(program, error);
    return RunHeadless(session, *input);
}

}  // namespace

int main(int argc, char** argv) {
    std::string program = argc > 0 && argv[0] ? argv[0] : "duskfell";
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    ParsedOptions parsed = ParseOptions(args, std::getenv("LANG"));
    if (!parsed.options) return badUsage(program, parsed.error);
    const Options& options = *parsed.options;
    if (options.help) {
        std::fputs(UsageText(program).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(VersionText().c_str(), stdout);
        return 0;
    }
    if (options.headless) return runHeadless(options, program, program);
    if (!options.script.empty())
        return badUsage(program, "--script runs commands headless: add --headless");
#ifdef DUSKFELL_WITH_SDL
    return RunWindow(options, program);
#else
    std::fprintf(stderr, "duskfell: this build has no window; run with --headless\n");
    return 1;
#endif
}
