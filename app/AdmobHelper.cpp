// Each outgoing call looks its host method up afresh (nothing is cached, so a host that loses
// a method mid-run is honoured), logs the call, makes it and lets the look-up's references go.
#include "app/AdmobHelper.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/GameState.h"
#include "app/Host.h"
#include "engine/log.h"

namespace {

constexpr const char* kNoArguments = "()V";
constexpr const char* kStringArgument = "(Ljava/lang/String;)V";
constexpr const char* kIntArgument = "(I)V";
constexpr const char* kFloatResult = "()F";

// A string for the log: quoted, with quotes, backslashes and control characters escaped so
// one call stays one parseable line whatever the text holds.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out += "\"";
    return out;
}

// The host's method, or null after logging that the host has none.
std::unique_ptr<Host::Method> find(const char* name, const char* signature) {
    Host* host = Host::current();
    std::unique_ptr<Host::Method> method =
        host ? host->findStaticMethod(AdmobHelper::kHostActivityClass, name, signature) : nullptr;
    if (!method) engine::EventLog::write("host-missing", name);
    return method;
}

void callHost(const char* name) {
    if (auto method = find(name, kNoArguments)) {
        engine::EventLog::write("host", name);
        method->call();
    }
}

void callHost(const char* name, const std::string& argument) {
    if (auto method = find(name, kStringArgument)) {
        engine::EventLog::write("host", std::string(name) + " " + quoted(argument));
        method->call(argument);
    }
}

void callHost(const char* name, int argument) {
    if (auto method = find(name, kIntArgument)) {
        engine::EventLog::write("host", std::string(name) + " " + std::to_string(argument));
        method->call(argument);
    }
}

}  // namespace

void AdmobHelper::showRatingBarDialog() {
    callHost("showRatingBarDialog");
}
void AdmobHelper::moreGames() {
    callHost("moreGames");
}
void AdmobHelper::game1_link() {
    callHost("Game_1_clicked");
}
void AdmobHelper::game2_link() {
    callHost("Game_2_clicked");
}

void AdmobHelper::SET_GAME_ANALITICS_METHOD(const char* eventName) {
    if (!eventName) {
        engine::EventLog::warn("analytics event without a name; not sent");
        return;
    }
    callHost("SET_GAME_ANALITICS_METHOD", std::string(eventName));
}

void AdmobHelper::hint_rewarded() {
    callHost("callRewardedVideo");
}
void AdmobHelper::showAdFullScreen() {
    callHost("showFullAd");
}

void AdmobHelper::Show_RectAngleBannerAd(rectangleBannerPostion position) {
    callHost("show_RectAngle_BannerAd", static_cast<int>(position));
}

void AdmobHelper::Hide_RectAngleBannerAd() {
    callHost("hide_RectAngle_BannerAd");
}
void AdmobHelper::showAd() {
    callHost("showBannerAd");
}
void AdmobHelper::hideAd() {
    callHost("hideBannerAd");
}
void AdmobHelper::shareApp() {
    callHost("shareApp");
}
void AdmobHelper::exitDialog() {
    callHost("extiDialog");
}

void AdmobHelper::getScale_View() {
    auto method = find("getScaleLevel", kFloatResult);
    if (!method) return;
    engine::EventLog::write("host", "getScaleLevel");
    const float scale = method->callFloat();
    // A scale that is not a positive number would collapse or blow up every scene and its
    // touch mapping; keep the one the game has.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        char text[96];
        std::snprintf(text, sizeof text, "getScaleLevel returned %g; scale_view stays %g",
                      static_cast<double>(scale), static_cast<double>(scale_view));
        engine::EventLog::warn(text);
        return;
    }
    scale_view = scale;
}
