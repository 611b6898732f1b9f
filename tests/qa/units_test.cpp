// The driver's text handling on its own: the frames line, and locale names map to the device
// language. (The JSON writer itself is tested with the engine.)
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "desktop/dump.h"
#include "desktop/options.h"

// Checks the desktop driver's text: the JSON line of frame statistics, the language taken from a
// locale name, and the command line. The JSON is compared byte for byte, so key order and three
// decimals are fixed: 0.4126 is written as 0.413, and a scene name left unset becomes null.
// ParseOptions takes the arguments and the locale, and gives options or, for a bad command line,
// an error text, so tests check options before reading a field.
TEST(DumpJson, FramesLine) {
    EXPECT_EQ(FrameStatsJson({}, false),
              "{\"frames\":0,\"drawn\":false,\"median_ms\":0.000,\"p99_ms\":0.000,"
              "\"worst_ms\":0.000,\"worst_t\":0.000,\"worst_scene\":null,"
              "\"worst_incoming\":null,\"worst_decode_ms\":0.000,\"decode_ms\":0.000,"
              "\"cpu_median_ms\":0.000,\"cpu_p99_ms\":0.000,\"cpu_worst_ms\":0.000,"
              "\"cpu_worst_t\":0.000,\"cpu_worst_scene\":null,\"cpu_worst_incoming\":null,"
              "\"cpu_ms\":0.000}");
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
    s.cpuMedianMs = 0.3;
    s.cpuP99Ms = 1.5;
    s.cpuWorstMs = 2.25;
    s.cpuWorstTime = 0.1;
    s.cpuWorstScene = "LevelScreen";
    s.cpuMs = 3.0;
    EXPECT_EQ(FrameStatsJson(s, true),
              "{\"frames\":3,\"drawn\":true,\"median_ms\":0.413,\"p99_ms\":2.000,"
              "\"worst_ms\":21.500,\"worst_t\":0.183,\"worst_scene\":\"Mainscreen\","
              "\"worst_incoming\":\"LevelScreen\",\"worst_decode_ms\":20.250,"
              "\"decode_ms\":60.000,\"cpu_median_ms\":0.300,\"cpu_p99_ms\":1.500,"
              "\"cpu_worst_ms\":2.250,\"cpu_worst_t\":0.100,\"cpu_worst_scene\":\"LevelScreen\","
              "\"cpu_worst_incoming\":null,\"cpu_ms\":3.000}");
}

TEST(Options, LanguageFromLocale) {
    // The part before "_", "." or "@" counts when it is two letters, in lower case: PT_br gives
    // pt. Names without such a part, an empty name and null fall back to en.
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
    // Values come both after "=" and as the next argument, and a lone "-" is taken as the value of
    // --log. With no --device-language, the locale decides the language.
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

    // 4294967296 is one above the largest 32-bit seed. The others are an empty value, a value for
    // a flag that takes none, an unknown short flag and a word without dashes.
    for (const char* bad : {"--seed=4294967296", "--store=", "--fresh=1", "-x", "headless"})
        EXPECT_FALSE(ParseOptions({bad}, nullptr).options) << bad;
}

TEST(Options, MessagesNameTheFlagAndWhatWasWrong) {
    // One bad argument refuses the whole line, even after a good flag such as --fresh. "-1" after
    // --seed is read as its value, so the message is about the number and not about an unknown
    // option.
    struct Case {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--fresh", "--frobnicate"}, "unknown option \"--frobnicate\""},
        {{"-x"}, "unknown option \"-x\""},
        {{"--headless", "demo.qa"}, "unknown option \"demo.qa\""},
        {{"--s"}, "unknown option \"--s\""},  // --script, --store or --seed?
        {{"--seed"}, "--seed needs a value"},
        {{"--store="}, "--store needs a non-empty value"},
        {{"--version=2"}, "--version takes no value"},
        {{"--help=me"}, "--help takes no value"},
        {{"--seed", "-1"}, "--seed: \"-1\" is not a whole number from 0 to 4294967295"},
        {{"--device-language", "p1"},
         "--device-language: \"p1\" is not a language code such as en"},
    };
    for (const Case& c : cases) {
        ParsedOptions p = ParseOptions(c.args, nullptr);
        EXPECT_FALSE(p.options) << c.error;
        EXPECT_EQ(p.error, c.error);
    }
    // As with every getopt_long program: a flag's unique beginning stands for it, and "--"
    // ends the flags.
    ParsedOptions p = ParseOptions({"--head", "--see=5", "-h", "--"}, nullptr);
    ASSERT_TRUE(p.options) << p.error;
    EXPECT_TRUE(p.options->headless);
    EXPECT_TRUE(p.options->help);
    EXPECT_EQ(p.options->seed, 5u);
}
