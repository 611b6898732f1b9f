#include "engine/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
EventLog::Sink& sink() {
    static EventLog::Sink s;
    return s;
}
std::atomic<double> gTime{0.0};

}  // namespace

void EventLog::setSink(Sink s) {
    std::lock_guard lock(sinkMutex());
    sink() = std::move(s);
}

void EventLog::setTime(double seconds) {
    gTime.store(seconds, std::memory_order_relaxed);
}
double EventLog::time() {
    return gTime.load(std::memory_order_relaxed);
}

void EventLog::write(std::string_view category, std::string_view details) {
    char stamp[48];
    std::snprintf(stamp, sizeof stamp, "t=%.3f ", time());
    std::string line = stamp;
    line.append(category);
    if (!details.empty()) {
        line.push_back(' ');
        line.append(details);
    }
    std::lock_guard lock(sinkMutex());
    if (sink()) {
        sink()(line);
    } else if (category == "warn") {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void platformLog(std::string_view tag, std::string_view message) {
    static const bool verbose = std::getenv("DUSKFELL_VERBOSE") != nullptr;
    if (!verbose) return;
    std::fprintf(stderr, "D/%.*s: %.*s\n", int(tag.size()), tag.data(), int(message.size()),
                 message.data());
}

}  // namespace engine
