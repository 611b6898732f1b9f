// The one JSON writer: whatever a string holds the text stays valid JSON and valid UTF-8, a
// float reads back as itself in its shortest form, and objects keep their fields in order.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace {

TEST(Json, StringsAreEscapedAndStayValidUtf8) {
    struct Case {
        // std::string rather than const char*, so the case with an embedded zero keeps all 5 of
        // its bytes.
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines\ttab\r", "\"two\\nlines\\ttab\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"Zażółć 日本 😀", "\"Zażółć 日本 😀\""},
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xc5", "\"cut \\ufffd\""},
        {"cut \xe6\x97", "\"cut \\ufffd\\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
        {"beyond \xf4\x90\x80\x80", "\"beyond \\ufffd\\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::JsonString(c.in), c.out) << c.in;
}

TEST(Json, NumbersAreShortestReadBackExactlyAndNeverInvalid) {
    EXPECT_EQ(engine::JsonNumber(512), "512");
    EXPECT_EQ(engine::JsonNumber(0.1f), "0.1");
    EXPECT_EQ(engine::JsonNumber(-3.5f), "-3.5");
    // The sign of negative zero is dropped.
    EXPECT_EQ(engine::JsonNumber(-0.0f), "0");
    // JSON has no NaN or infinity, so null stands in and the document still parses.
    EXPECT_EQ(engine::JsonNumber(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(engine::JsonNumber(-std::numeric_limits<float>::infinity()), "null");
    EXPECT_EQ(engine::JsonNumbers({1, -0.5f, std::nanf("")}), "[1,-0.5,null]");
    EXPECT_EQ(engine::JsonNumbers({}), "[]");
    EXPECT_EQ(engine::JsonFixed(0.4126, 3), "0.413");
    // Unlike JsonNumber, the fixed form turns infinity into a zero with the requested decimals.
    EXPECT_EQ(engine::JsonFixed(std::numeric_limits<double>::infinity(), 3), "0.000");

    // Any float, tiny, huge or subnormal: the text reads back as the same bits.
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        uint32_t bits = random();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) continue;
        std::string text = engine::JsonNumber(value);
        float back = std::strtof(text.c_str(), nullptr);
        // Compared as floats, so -0 written as "0" still passes.
        EXPECT_EQ(back, value) << text;
        // strtof would also accept "inf", "nan" and hex floats, which JSON forbids; the character
        // set rules them out.
        EXPECT_EQ(text.find_first_not_of("0123456789.-e+"), std::string::npos) << text;
    }
}

TEST(Json, ObjectsKeepTheirFieldsInOrderWithEachKindOfValue) {
    EXPECT_EQ(engine::JsonObject().str(), "{}");
    engine::JsonObject json;
    // Covers the easily confused kinds: 18446744073709551615 is 2^64-1, too big for a signed
    // integer or an exact double, and a string literal converts to bool more readily than to
    // std::string. The flag of addOrNull picks the text or null, and raw goes in unquoted.
    json.add("int", -7)
        .add("big", uint64_t{18446744073709551615u})
        .add("bool", true)
        .add("float", 0.25f)
        .add("text", "a \"b\"")
        .add("string", std::string("ż"))
        .addNull("none")
        .addOrNull("missing", "x", false)
        .addOrNull("present", "x", true)
        .raw("box", "[1,2]")
        .add("name \"odd\"", false);
    // Comparing the whole text also pins the separators and the escaping of field names.
    EXPECT_EQ(json.str(),
              "{\"int\":-7,\"big\":18446744073709551615,\"bool\":true,\"float\":0.25,"
              "\"text\":\"a \\\"b\\\"\",\"string\":\"ż\",\"none\":null,\"missing\":null,"
              "\"present\":\"x\",\"box\":[1,2],\"name \\\"odd\\\"\":false}");
}

}  // namespace
