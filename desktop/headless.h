// The headless driver: runs QA script commands as they are read, advancing the game only by
// what they say, and flushes the log and dumps after each one.
#pragma once

#include <cstddef>
#include <istream>

class Session;

// Exit codes of a run: the end of the script or `quit`, a failed expectation, a line that
// does not parse.
enum ExitCode { kExitOk = 0, kExitExpectFailed = 1, kExitBadLine = 2 };

// The longest script line read, in bytes, without its line end. A longer line (or an
// endless one, from a device) is a line that does not parse.
inline constexpr size_t kMaxScriptLineBytes = 4096;

int RunHeadless(Session& session, std::istream& input);
