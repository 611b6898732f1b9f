// The event log: one line an event, "t=SECONDS CATEGORY DETAILS". The headless driver and
// the tests read it; the window build prints it. Safe to write from any thread, since the
// host's natives may write store lines from the host's thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class EventLog {
public:
    using Sink = std::function<void(const std::string& line)>;

    // Replaces where lines go. No sink: lines go nowhere except `warn`, which goes to stderr.
    static void setSink(Sink sink);
    // Game time in seconds stamped on every line; the director sets it once a frame.
    static void setTime(double seconds);
    static double time();

    static void write(std::string_view category, std::string_view details);
    static void warn(std::string_view text) { write("warn", text); }
};

// The platform's debug log ("D/TAG: message" on stderr), quiet unless DUSKFELL_VERBOSE is
// set, so that it never mixes with the event log that tools read.
void platformLog(std::string_view tag, std::string_view message);

}  // namespace engine
