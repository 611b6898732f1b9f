// A stand-in for the phone's host activity in the JVM play test: every host method the game
// calls, each recorded with its argument, and the six natives.
package com.duskfell.makeover;

import java.util.ArrayList;
import java.util.List;

public class AppActivity {
    private static final List<String> calls = new ArrayList<>();

    static synchronized void record(String call) { calls.add(call); }
    static synchronized List<String> calls() { return new ArrayList<>(calls); }
    static synchronized void reset() { calls.clear(); }

    public static void showRatingBarDialog() { record("showRatingBarDialog"); }
    public static void moreGames() { record("moreGames"); }
    public static void Game_1_clicked() { record("Game_1_clicked"); }
    public static void Game_2_clicked() { record("Game_2_clicked"); }
    public static void SET_GAME_ANALITICS_METHOD(String event) {
        record("SET_GAME_ANALITICS_METHOD \"" + event + "\"");
    }
    public static void callRewardedVideo() { record("callRewardedVideo"); }
    public static void showFullAd() { record("showFullAd"); }
    public static void show_RectAngle_BannerAd(int position) {
        record("show_RectAngle_BannerAd " + position);
    }
    public static void hide_RectAngle_BannerAd() { record("hide_RectAngle_BannerAd"); }
    public static void showBannerAd() { record("showBannerAd"); }
    public static void hideBannerAd() { record("hideBannerAd"); }
    public static void shareApp() { record("shareApp"); }
    public static void extiDialog() { record("extiDialog"); }
    // A wide phone keeps the game at 4:3, with the scene's background carried into the bars.
    // Asked once at start-up and not on the event log, so not recorded either.
    public static boolean isKeepAspectRequired() { return true; }
    public static float getScaleLevel() {
        record("getScaleLevel");
        return 1.0f;
    }

    public static native void TimerStart();
    public static native void AppRated();
    public static native void KeybackCalled();
    public static native void LevelScreenCalled();
    public static native void NextLevelCalled();
    public static native void callCppMethod();
}
