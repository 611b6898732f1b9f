/*
 * Builds one text line per event and hands it to a replaceable sink. write stamps the line with
 * the shared game time, escapes the details and then delivers it under a mutex, while the time is
 * a separate atomic that needs no lock. platformLog is independent of all this and goes straight
 * to stderr.
 */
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
        // One line an event, whatever the text carries (a damaged file's key, SQLite's
        // multi-line report): control characters are written as \xNN.
        for (char c : details) {
            // As unsigned values, bytes from 0x80 up pass unchanged, so UTF-8 text survives; a
            // newline becomes \x0a.
            auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte != 0x7f) {
                line.push_back(c);
                continue;
            }
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            line.append(escaped);
        }
    }
    // The mutex is held while the sink runs, so lines arrive one at a time. It is not recursive: a
    // sink must not call write or setSink.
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
