// A stand-in for the phone's host activity, for the JVM test of the JNI bridge: some of the
// host methods, each recording what it got, one that throws, and the six natives.
package com.duskfell.makeover;

public class AppActivity {
    static String lastCall = "";
    static String lastEvent = "";
    static int lastBanner = -1;
    static float scale = 0.8f;

    public static void showRatingBarDialog() { lastCall = "showRatingBarDialog"; }
    public static void SET_GAME_ANALITICS_METHOD(String event) {
        lastCall = "SET_GAME_ANALITICS_METHOD";
        lastEvent = event;
    }
    public static void show_RectAngle_BannerAd(int position) {
        lastCall = "show_RectAngle_BannerAd";
        lastBanner = position;
    }
    public static float getScaleLevel() { return scale; }
    public static void shareApp() { throw new IllegalStateException("no share sheet"); }

    public static native void TimerStart();
    public static native void AppRated();
    public static native void KeybackCalled();
    public static native void LevelScreenCalled();
    public static native void NextLevelCalled();
    public static native void callCppMethod();

    // What the video provider's reward callback does on the phone.
    public static void rewardEarned() { callCppMethod(); }
    public static void backPressed() { KeybackCalled(); }
}
