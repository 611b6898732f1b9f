#include "engine/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <version>

namespace engine {

std::string ShortestFloatText(float value) {
#if defined(__cpp_lib_to_chars)
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
#else
    return PortableShortestFloatText(value);
#endif
}

std::string PortableShortestFloatText(float value) {
    // The fewest significant digits that read back exactly (nine always do for a float)...
    char scientific[64];
    int count = 1;
    for (; count < 9; ++count) {
        std::snprintf(scientific, sizeof scientific, "%.*e", count - 1, double(value));
        if (std::strtof(scientific, nullptr) == value) break;
    }
    std::snprintf(scientific, sizeof scientific, "%.*e", count - 1, double(value));
    // ... written out in full as well, from those same digits, and as to_chars chooses: the
    // shorter of the two forms, the fixed one on a tie.
    const char* text = scientific;
    std::string sign;
    if (*text == '-') {
        sign = "-";
        ++text;
    }
    std::string digits;
    for (; *text != 'e'; ++text)
        if (*text != '.') digits += *text;
    int exponent = std::atoi(text + 1);
    int size = int(digits.size());
    std::string fixed;
    if (exponent >= size - 1) {
        // A whole number (it is one whenever its shortest digits end before the point): its
        // exact digits, the text nearest to it of that length, as to_chars writes it.
        char whole[64];
        std::snprintf(whole, sizeof whole, "%.0f", std::fabs(double(value)));
        fixed = whole;
    } else if (exponent >= 0) {
        fixed = digits.substr(0, size_t(exponent) + 1) + "." + digits.substr(size_t(exponent) + 1);
    } else {
        fixed = "0." + std::string(size_t(-exponent - 1), '0') + digits;
    }
    fixed = sign + fixed;
    return fixed.size() <= std::strlen(scientific) ? fixed : std::string(scientific);
}

}  // namespace engine
