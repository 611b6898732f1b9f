// The game's calls out to the host activity: advertisements, rating, more games, sharing,
// analytics, rewarded videos, the exit dialog and the scale query. A method the host lacks
// is skipped (logged as host-missing) and the game goes on.
#pragma once

// The host activity class every call goes to, as a JNI class path.
#define DUSKFELL_HOST_ACTIVITY_CLASS "com/duskfell/makeover/AppActivity"

class AdmobHelper {
public:
    // Where the rectangular banner goes; passed to the host as a plain integer.
    enum rectangleBannerPostion {
        TOP_LEFT = 0,
        TOP_RIGHT = 1,
        TOP_CENTER = 2,
        BOTTOM_CENTER = 3,
        BOTTOM_LEFT = 4,
        BOTTOM_RIGHT = 5,
        CENTER = 6,
    };

    static constexpr const char* kHostActivityClass = DUSKFELL_HOST_ACTIVITY_CLASS;

    static void showRatingBarDialog();
    static void moreGames();
    static void game1_link();
    static void game2_link();
    static void SET_GAME_ANALITICS_METHOD(const char* eventName);
    static void hint_rewarded();
    static void showAdFullScreen();
    static void Show_RectAngleBannerAd(rectangleBannerPostion position);
    static void Hide_RectAngleBannerAd();
    static void showAd();
    static void hideAd();
    static void shareApp();
    static void exitDialog();
    // Asks the host for its scale and stores it in scale_view; keeps scale_view otherwise.
    static void getScale_View();
};
