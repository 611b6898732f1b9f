// Parsing of the command line, with the defaults the QA port promises.
#include "desktop/options.h"

#include <cctype>
#include <charconv>

namespace {

bool isLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

bool parseSeed(const std::string& text, uint32_t& out) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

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

std::string LanguageFromLocale(const char* locale) {
    if (!locale) return "en";
    std::string name = locale;
    size_t n = 0;
    while (n < name.size() && isLetter(name[n])) ++n;
    std::string code = lower(name.substr(0, n));
    // "C" and "POSIX" are no language; neither is anything longer than a three-letter code.
    if (code.size() < 2 || code.size() > 3 || code == "posix") return "en";
    if (n < name.size() && name[n] != '_' && name[n] != '.' && name[n] != '@' && name[n] != '-')
        return "en";
    return code;
}

ParsedOptions ParseOptions(const std::vector<std::string>& args, const char* lang) {
    Options o;
    o.deviceLanguage = LanguageFromLocale(lang);
    ParsedOptions result;
    auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        // A flag with its value; "--flag=value" reads the same as "--flag value".
        std::string name = flag, inlineValue;
        bool hasInline = false;
        if (size_t eq = flag.find('='); flag.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = flag.substr(0, eq);
            inlineValue = flag.substr(eq + 1);
            hasInline = true;
        }
        auto value = [&](std::string& out) -> bool {
            if (hasInline) {
                out = inlineValue;
            } else {
                if (i + 1 >= args.size()) return false;
                out = args[++i];
            }
            return true;
        };
        auto noValue = [&]() { return !hasInline; };

        if (name == "--headless" && noValue()) {
            o.headless = true;
        } else if (name == "--fresh" && noValue()) {
            o.fresh = true;
        } else if (name == "--draw-every-frame" && noValue()) {
            o.drawEveryFrame = true;
        } else if (name == "--parental-gate" && noValue()) {
            o.parentalGate = true;
        } else if ((name == "--help" || name == "-h") && noValue()) {
            o.help = true;
        } else if (name == "--version" && noValue()) {
            o.version = true;
        } else if (name == "--script" || name == "--log" || name == "--store" ||
                   name == "--assets") {
            std::string v;
            if (!value(v)) return fail(name + " needs a value");
            if (v.empty()) return fail(name + " needs a non-empty value");
            if (name == "--script") o.script = v;
            if (name == "--log") o.log = v;
            if (name == "--store") o.store = v;
            if (name == "--assets") o.assets = v;
        } else if (name == "--device-language") {
            std::string v;
            if (!value(v)) return fail("--device-language needs a value");
            if (!validLanguage(v))
                return fail("--device-language: \"" + v + "\" is not a language code such as en");
            o.deviceLanguage = lower(v);
        } else if (name == "--seed") {
            std::string v;
            if (!value(v)) return fail("--seed needs a value");
            if (!parseSeed(v, o.seed))
                return fail("--seed: \"" + v + "\" is not a whole number from 0 to 4294967295");
        } else if (hasInline && (name == "--headless" || name == "--fresh" || name == "--help" ||
                                 name == "--version" || name == "--draw-every-frame" ||
                                 name == "--parental-gate")) {
            return fail(name + " takes no value");
        } else {
            return fail("unknown option \"" + flag + "\"");
        }
    }
    result.options = o;
    return result;
}

std::string UsageText(const std::string& program) {
    return "usage: " + program +
           " [options]\n"
           "  --headless              no window, no audio device; time advances only by commands\n"
           "  --script FILE           read commands from FILE, - for standard input\n"
           "  --log FILE              write the event log to FILE, - for standard output\n"
           "  --store PATH            the persisted key-value store file\n"
           "  --fresh                 start from an empty store\n"
           "  --parental-gate         the host asks for the parents' gate\n"
           "  --draw-every-frame      headless: draw every frame, as the window does\n"
           "  --assets DIR            a folder of real art laid over the built-in pack\n"
           "  --device-language CODE  the device language (ISO 639-1), default from LANG\n"
           "  --seed N                seed of every random choice (default 1)\n"
           "  --help, --version       print and exit\n";
}

std::string VersionText() {
#ifdef DUSKFELL_VERSION
    return std::string("duskfell ") + DUSKFELL_VERSION + "\n";
#else
    return "duskfell\n";
#endif
}
