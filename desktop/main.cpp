// duskfell: the game in a window, or headless as the QA port that scripts drive. Built twice:
// `duskfell` links no window or audio library and hands a window run to `duskfell-window`
// beside it, which is the same program with SDL2.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>
#if !defined(DUSKFELL_WITH_SDL) && defined(DUSKFELL_WINDOW_EXECUTABLE)
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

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
        std::error_code ec;
        if (std::filesystem::is_directory(options.script, ec))
            return badUsage(program, "--script: \"" + options.script + "\" is a folder");
        file.open(options.script, std::ios::binary);
        if (!file) return badUsage(program, "--script: cannot read \"" + options.script + "\"");
        input = &file;
    }
    Session session;
    std::string error;
    if (!session.start(options, exePath, error)) return badUsage(program, error);
    return RunHeadless(session, *input);
}

#if !defined(DUSKFELL_WITH_SDL) && defined(DUSKFELL_WINDOW_EXECUTABLE)
// Replaces this process by the window build from this executable's folder, with the same
// arguments; returns only when it cannot be started.
int startWindowBuild(char** argv) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path window = self.parent_path() / DUSKFELL_WINDOW_EXECUTABLE;
    if (!ec) execv(window.c_str(), argv);
    std::fprintf(stderr, "duskfell: cannot start the window build %s (%s); run with --headless\n",
                 window.c_str(), ec ? ec.message().c_str() : std::strerror(errno));
    return 1;
}
#endif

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
#if defined(DUSKFELL_WITH_SDL)
    return RunWindow(options, program);
#elif defined(DUSKFELL_WINDOW_EXECUTABLE)
    return startWindowBuild(argv);
#else
    std::fprintf(stderr, "duskfell: this build has no window; run with --headless\n");
    return 1;
#endif
}
