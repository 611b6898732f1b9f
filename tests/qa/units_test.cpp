// The driver's text handling on its own: JSON strings and numbers of the dumps must stay valid
// JSON whatever a node holds, and locale names map to the device language.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/dump.h"
#include "desktop/options.h"

TEST(DumpJson, StringsAreEscapedAndStayValidUtf8) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"two\nlines\ttab\r", "\"two\\nlines\\ttab\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x01\x1f\x7f", "\"\\u0001\\u001f\\u007f\""},
        {"Zażółć 日本", "\"Zażółć 日本\""},
        {"bad \xff byte", "\"bad \\ufffd byte\""},
        {"cut \xc5", "\"cut \\ufffd\""},
        {"overlong \xc0\xaf", "\"overlong \\ufffd\\ufffd\""},
        {"surrogate \xed\xa0\x80", "\"surrogate \\ufffd\\ufffd\\ufffd\""},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(DumpJson, NumbersAreShortestAndNeverInvalid) {
    EXPECT_EQ(JsonNumber(512), "512");
    EXPECT_EQ(JsonNumber(0.1f), "0.1");
    EXPECT_EQ(JsonNumber(-3.5f), "-3.5");
    EXPECT_EQ(JsonNumber(-0.0f), "0");
    EXPECT_EQ(JsonNumber(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(JsonNumber(std::numeric_limits<float>::infinity()), "null");
}

TEST(DumpJson, FramesLine) {
    EXPECT_EQ(FrameStatsJson({}, false),
              "{\"frames\":0,\"drawn\":false,\"median_ms\":0.000,\"p99_ms\":0.000,"
              "\"worst_ms\":0.000,\"worst_t\":0.000,\"worst_scene\":null,"
              "\"worst_incoming\":null,\"worst_decode_ms\":0.000,\"decode_ms\":0.000}");
    engine::FrameStats::Summary s;
    s.frames = 3;
    s.medianMs = 0.4126;
    s.p99Ms = 2;
    s.worstMs = 21.5;
    s.worstTime = 0.18333;
    s.worstScene = "Mainscreen";
    s.worstIncoming = "LevelScreen";
    s.worstDecodeMs = 20.25;
    s.decodeMs = 60;
    EXPECT_EQ(FrameStatsJson(s, true),
              "{\"frames\":3,\"drawn\":true,\"median_ms\":0.413,\"p99_ms\":2.000,"
              "\"worst_ms\":21.500,\"worst_t\":0.183,\"worst_scene\":\"Mainscreen\","
              "\"worst_incoming\":\"LevelScreen\",\"worst_decode_ms\":20.250,"
              "\"decode_ms\":60.000}");
}

TEST(Options, LanguageFromLocale) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"pl_PL.UTF-8", "pl"}, {"de_DE", "de"},    {"fr", "fr"},
        {"ja_JP.eucJP", "ja"}, {"PT_br", "pt"},    {"C", "en"},
        {"C.UTF-8", "en"},     {"POSIX", "en"},    {"", "en"},
        {nullptr, "en"},       {"x", "en"},        {"english", "en"},
        {"12_34", "en"},       {"sr@latin", "sr"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LanguageFromLocale(c.locale), c.code) << (c.locale ? c.locale : "(null)");
}

TEST(Options, FlagsAndDefaults) {
    ParsedOptions p =
        ParseOptions({"--headless", "--seed=42", "--log", "-", "--store", "s.db"}, "nl_NL.UTF-8");
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->headless);
    EXPECT_EQ(p.options->seed, 42u);
    EXPECT_EQ(p.options->log, "-");
    EXPECT_EQ(p.options->store, "s.db");
    EXPECT_EQ(p.options->deviceLanguage, "nl");
    EXPECT_FALSE(p.options->fresh);
    EXPECT_FALSE(p.options->drawEveryFrame);
    EXPECT_TRUE(ParseOptions({"--draw-every-frame"}, nullptr).options->drawEveryFrame);

    ParsedOptions defaults = ParseOptions({}, nullptr);
    ASSERT_TRUE(defaults.options);
    EXPECT_FALSE(defaults.options->headless);
    EXPECT_EQ(defaults.options->seed, 1u);
    EXPECT_EQ(defaults.options->deviceLanguage, "en");

    for (const char* bad : {"--seed=4294967296", "--store=", "--fresh=1", "-x", "headless"})
        EXPECT_FALSE(ParseOptions({bad}, nullptr).options) << bad;
}
