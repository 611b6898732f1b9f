// What the benchmarks that play the game through the headless driver share: a run's options
// (drawing every frame, as the window does), the process's memory, a log of every frame's
// cost on the wall clock and in the main thread's CPU time, and QA-port commands played from
// a string.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/headless.h"
#include "desktop/options.h"
#include "desktop/session.h"

namespace bench {

// A first start on a fresh store at `store`, drawing every frame, the log thrown away.
inline Options DrawnRun(const std::filesystem::path& store) {
    Options options;
    options.headless = true;
    options.drawEveryFrame = true;
    options.fresh = true;
    options.store = store.string();
    options.log = "/dev/null";
    options.deviceLanguage = "en";
    return options;
}

// The process's resident memory now, in MiB.
inline double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Every frame of a run from attach() on: its wall time (update and drawing, as the driver
// times it) and the main thread's CPU time over the same frame.
struct FrameLog {
    std::vector<double> wall, cpu;
    void attach(Session& session) {
        session.setFrameObserver([this](const Session::FrameCost& cost) {
            wall.push_back(cost.seconds);
            cpu.push_back(cost.cpu);
        });
    }
};

// Runs QA-port commands; false when the script fails.
inline bool Play(Session& session, const std::string& commands) {
    std::istringstream input(commands);
    return RunHeadless(session, input) == kExitOk;
}

}  // namespace bench
