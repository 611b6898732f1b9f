// The browser build writes its numbers without std::to_chars: its text must be to_chars's, so
// that a dump reads the same from either build.
#include "engine/float_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstdint>
#include <random>

namespace {

std::string ToChars(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

TEST(FloatText, PortableTextIsToCharsText) {
    const float cases[] = {0.0f,    -0.0f,        1.0f,        -2.5f,         0.1f,
                           0.0001f, 0.001f,       100000.0f,   123456.0f,     1e10f,
                           1e-10f,  123456789.0f, 1024.0f / 3, 3.4028235e38f, 1.17549435e-38f,
                           1e-45f,  0.5f,         767.99994f};
    for (float value : cases) EXPECT_EQ(engine::PortableShortestFloatText(value), ToChars(value));

    // And over the whole range: random bit patterns of finite floats.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
        if (!std::isfinite(value)) continue;
        ASSERT_EQ(engine::PortableShortestFloatText(value), ToChars(value)) << value;
    }
}

}  // namespace
