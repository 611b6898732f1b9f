// Parsing of the command line, with the defaults the QA port promises.
#include "desktop/options.h"

#include <getopt.h>

#include <cctype>
#include <charconv>

namespace {

// Turns the command line into either a full set of options or one error message, and supplies the
// usage and version texts. ParseOptions starts with the language taken from the locale, lets
// getopt_long walk the words, and checks each value with the small parsers here. The first refused
// word ends the parse, and the options are handed over only when every word was accepted.
// getopt_long keeps its place in global variables, so two parses must not run at the same time.
bool isLetter(char c) {
    // The cast matters: isalpha is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool parseSeed(const std::string& text, uint32_t& out) {
    if (text.empty()) return false;
    // Only digits pass, so signs, spaces and hex prefixes are refused; leading zeros are fine, and
    // "007" gives 7.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // A number too big for 32 bits, such as 4294967296, comes back with an error code and leaves
    // out unchanged.
    return ec == std::errc() && end == text.data() + text.size();
}

// Checks the shape only, two or three letters of either case, not whether such a language exists.
bool validLanguage(const std::string& code) {
    if (code.size() < 2 || code.size() > 3) return false;
    for (char c : code)
        if (!isLetter(c)) return false;
    return true;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

bool ParseFrameSize(const std::string& text, int& width, int& height) {
    size_t x = text.find('x');
    // Both sides must have one to four characters. In "2048x1536" the x is at 4 and four
    // characters follow it. The limit also keeps std::stoi below from overflowing.
    if (x == std::string::npos || x == 0 || x > 4 || text.size() - x - 1 > 4 ||
        text.size() == x + 1)
        return false;
    // Refuses signs, spaces and a second x, so std::stoi sees nothing but digits and cannot throw.
    for (size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    int w = std::stoi(text.substr(0, x)), h = std::stoi(text.substr(x + 1));
    if (w < 1 || h < 1 || w > kMaxFrameSide || h > kMaxFrameSide) return false;
    // Written only after every check, so a refused size leaves the caller's values alone.
    width = w;
    height = h;
    return true;
}

// Takes the leading letters of a locale name as the language: "pt_BR.UTF-8" gives "pt". A null,
// empty or unusable name falls back to "en".
std::string LanguageFromLocale(const char* locale) {
    if (!locale) return "en";
    std::string name = locale;
    size_t n = 0;
    while (n < name.size() && isLetter(name[n])) ++n;
    std::string code = lower(name.substr(0, n));
    // "C" and "POSIX" are no language; neither is anything longer than a three-letter code.
    if (code.size() < 2 || code.size() > 3 || code == "posix") return "en";
    // The letters must end the name or be followed by a known separator, so "fr2" is not taken for
    // French.
    if (n < name.size() && name[n] != '_' && name[n] != '.' && name[n] != '@' && name[n] != '-')
        return "en";
    return code;
}

namespace {

// The long options, each with its own code, so that getopt_long's answer names the flag.
enum Flag {
    // Starts above every character code, so a long flag cannot be mistaken for a short one or for
    // the ':' and '?' that getopt_long returns. Help keeps 'h' so that -h and --help reach the
    // same case.
    kHeadless = 1000,
    kFresh,
    kDrawEveryFrame,
    kParentalGate,
    kStretch,
    kStill,
    kVersion,
    kScript,
    kLog,
    kStore,
    kAssets,
    kDeviceLanguage,
    kSeed,
    kFrame,
    kHelp = 'h',
};
// The null third field makes getopt_long return the code in the fourth, and the row of nulls marks
// the end of the table.
constexpr option kLongOptions[] = {
    {"headless", no_argument, nullptr, kHeadless},
    {"fresh", no_argument, nullptr, kFresh},
    {"draw-every-frame", no_argument, nullptr, kDrawEveryFrame},
    {"parental-gate", no_argument, nullptr, kParentalGate},
    {"stretch", no_argument, nullptr, kStretch},
    {"still", no_argument, nullptr, kStill},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"script", required_argument, nullptr, kScript},
    {"log", required_argument, nullptr, kLog},
    {"store", required_argument, nullptr, kStore},
    {"assets", required_argument, nullptr, kAssets},
    {"device-language", required_argument, nullptr, kDeviceLanguage},
    {"seed", required_argument, nullptr, kSeed},
    {"frame", required_argument, nullptr, kFrame},
    {nullptr, 0, nullptr, 0},
};

// Gives the long spelling for messages, whichever way the flag was typed; a code not in the table
// is shown as a short flag.
std::string flagName(int code) {
    if (code == kHelp) return "--help";
    for (const option& o : kLongOptions)
        if (o.name && o.val == code) return std::string("--") + o.name;
    return std::string("-") + char(code);
}

}  // namespace

ParsedOptions ParseOptions(const std::vector<std::string>& args, const char* lang) {
    Options o;
    // Set first, so that --device-language can replace it.
    o.deviceLanguage = LanguageFromLocale(lang);
    ParsedOptions result;
    // Returns a copy of the result with the message and no options, which is how main recognises a
    // refusal.
    auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };

    // getopt_long wants a C argument vector, with a program name first.
    std::vector<std::string> storage{"duskfell"};
    // All words must be in place before the pointers are taken, since a growing vector moves its
    // strings and would leave argv dangling.
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : storage) argv.push_back(a.data());
    // The closing null is part of a C argument vector but is not counted in argc.
    argv.push_back(nullptr);
    const int argc = int(storage.size());

    // "+": stop at the first word that is no flag (it is refused below); ":": a missing value
    // is told apart from an unknown flag. Nothing is printed: the messages are ours.
    opterr = 0;
    optind = 0;  // start afresh, whatever an earlier parse left
    int code;
    while ((code = getopt_long(argc, argv.data(), "+:h", kLongOptions, nullptr)) != -1) {
        // optarg is null for flags that take no value. A repeated flag simply overwrites, so
        // "--seed 1 --seed 2" leaves 2.
        const std::string value = optarg ? optarg : "";
        switch (code) {
            case kHeadless:
                o.headless = true;
                break;
            case kFresh:
                o.fresh = true;
                break;
            case kDrawEveryFrame:
                o.drawEveryFrame = true;
                break;
            case kParentalGate:
                o.parentalGate = true;
                break;
            case kStretch:
                o.stretch = true;
                break;
            case kStill:
                o.still = true;
                break;
            case kHelp:
                o.help = true;
                break;
            case kVersion:
                o.version = true;
                break;
            case kScript:
            case kLog:
            case kStore:
            case kAssets: {
                // Catches "--store=" and an empty quoted word, which getopt_long accepts as
                // values.
                if (value.empty()) return fail(flagName(code) + " needs a non-empty value");
                // One reference picks the field, so the four text options share the same check and
                // assignment.
                std::string& field = code == kScript  ? o.script
                                     : code == kLog   ? o.log
                                     : code == kStore ? o.store
                                                      : o.assets;
                field = value;
                break;
            }
            case kDeviceLanguage:
                if (!validLanguage(value))
                    return fail("--device-language: \"" + value +
                                "\" is not a language code such as en");
                // Lowered to match what LanguageFromLocale gives: "EN" becomes "en".
                o.deviceLanguage = lower(value);
                break;
            case kSeed:
                if (!parseSeed(value, o.seed))
                    return fail("--seed: \"" + value +
                                "\" is not a whole number from 0 to 4294967295");
                break;
            case kFrame:
                if (!ParseFrameSize(value, o.frameWidth, o.frameHeight))
                    return fail("--frame: \"" + value +
                                "\" is not a frame size such as 2048x1536 (1 to " +
                                std::to_string(kMaxFrameSide) + " pixels a side)");
                break;
            case ':':
                // For a missing value optopt holds the flag's code, so a final "--seed" is
                // reported by its full name.
                return fail(flagName(optopt) + " needs a value");
            default:
                // A known flag refused is one given a value it does not take ("--fresh=1").
                if (optopt >= kHeadless || optopt == kHelp)
                    return fail(flagName(optopt) + " takes no value");
                // An unknown short flag leaves its character in optopt, even from inside a group
                // such as "-hx".
                if (optopt != 0)
                    return fail("unknown option \"-" + std::string(1, char(optopt)) + "\"");
                // An unknown long flag leaves optopt at 0, and optind has already moved past it,
                // so the word is one place back.
                return fail("unknown option \"" + std::string(argv[optind - 1]) + "\"");
        }
    }
    // Without reordering, optind is also the index into storage, whose first entry is the program
    // name; the first stray word is the one reported.
    if (optind < argc) return fail("unknown option \"" + storage[size_t(optind)] + "\"");
    // Set only here, so options being present means the whole command line was accepted.
    result.options = o;
    return result;
}

std::string UsageText(const std::string& program) {
    // The flags and defaults are written out by hand, so a new row in kLongOptions needs its line
    // here as well.
    return "usage: " + program +
           " [options]\n"
           "  --headless              no window, no audio device; time advances only by commands\n"
           "  --script FILE           read commands from FILE, - for standard input\n"
           "  --log FILE              write the event log to FILE, - for standard output\n"
           "  --store PATH            the persisted key-value store file\n"
           "  --fresh                 start from an empty store\n"
           "  --parental-gate         the host asks for the parents' gate\n"
           "  --draw-every-frame      headless: draw every frame, as the window does\n"
           "  --frame WxH             headless: the frame's size in pixels (default 1024x768)\n"
           "  --stretch               stretch the game over the whole frame or window instead\n"
           "                          of keeping its 4:3 shape\n"
           "  --still                 the characters hold still: no blinks, breath or looks\n"
           "  --assets DIR            a folder of real art laid over the built-in pack\n"
           "  --device-language CODE  the device language (ISO 639-1), default from LANG\n"
           "  --seed N                seed of every random choice (default 1)\n"
           "  --help, --version       print and exit\n";
}

std::string VersionText() {
#ifdef DUSKFELL_VERSION
    // Ends with a line end because main prints it with fputs, which adds none.
    return std::string("duskfell ") + DUSKFELL_VERSION + "\n";
#else
    return "duskfell\n";
#endif
}
