// The static methods the host activity class offers the game, with their signatures. The
// simulated hosts answer exactly these, so a misspelt name or a wrong signature fails its
// look-up in tests and on the desktop just as it would on the phone.
#pragma once

#include <string_view>

#include "app/AdmobHelper.h"
#include "app/GameApplication.h"

struct HostActivityMethod {
    const char* name;
    const char* signature;
};

inline constexpr HostActivityMethod kHostActivityMethods[] = {
    {"showRatingBarDialog", "()V"},
    {"moreGames", "()V"},
    {"Game_1_clicked", "()V"},
    {"Game_2_clicked", "()V"},
    {"SET_GAME_ANALITICS_METHOD", "(Ljava/lang/String;)V"},
    {"callRewardedVideo", "()V"},
    {"showFullAd", "()V"},
    {"show_RectAngle_BannerAd", "(I)V"},
    {"hide_RectAngle_BannerAd", "()V"},
    {"showBannerAd", "()V"},
    {"hideBannerAd", "()V"},
    {"shareApp", "()V"},
    {"extiDialog", "()V"},
    {"getScaleLevel", "()F"},
    // Optional: a host built without it asks for no parents' gate.
    {"isParentalGateRequired", "()Z"},
    // Optional: a host built without it shows the game stretched over its whole surface.
    {GameApplication::kKeepAspectMethod, "()Z"},
};

inline bool HostActivityHas(std::string_view classPath, std::string_view name,
                            std::string_view signature) {
    if (classPath != AdmobHelper::kHostActivityClass) return false;
    for (const HostActivityMethod& method : kHostActivityMethods) {
        if (name == method.name && signature == method.signature) return true;
    }
    return false;
}
