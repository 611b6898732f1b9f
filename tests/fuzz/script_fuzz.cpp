// The QA script's line parser on arbitrary text: every line either parses, is blank, or says
// why it does not; none crashes the driver or does both.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "desktop/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        script::Parsed parsed = script::ParseLine(text.substr(start, end - start));
        if (parsed.command && !parsed.error.empty()) std::abort();
        start = end + 1;
    }
    return 0;
}
