// What the benchmarks that play the game through the headless driver share: a run's options
// (drawing every frame, as the window does), the process's memory, the main thread's CPU
// time, a log of every frame's cost, and QA-port commands played from a string.
#pragma once

#include <time.h>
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

// The calling thread's CPU time so far, in seconds.
inline double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Every frame of a run from attach() on: its wall time (update and drawing, as the driver
// times it) and the main thread's CPU time over the same frame.
struct FrameLog {
    std::vector<double> wall, cpu;
    double cpuMark = 0;
    void attach(Session& session) {
        cpuMark = ThreadCpuSeconds();
        session.setFrameObserver([this](double seconds, double) {
            double now = ThreadCpuSeconds();
            wall.push_back(seconds);
            cpu.push_back(now - cpuMark);
            cpuMark = now;
        });
    }
};

// Runs QA-port commands; false when the script fails.
inline bool Play(Session& session, const std::string& commands) {
    std::istringstream input(commands);
    return RunHeadless(session, input) == kExitOk;
}

}  // namespace bench
