// The game's engine as the phone's host sees it: the natives of the library libduskfell.so and
// the static methods the library calls back for the host's assets, sounds and log. An app sets
// its Platform (AssetManager, SoundPool, MediaPlayer, Log on Android) before it starts the game;
// DuskfellGame drives the natives from a game thread of its own.
package com.duskfell.makeover;

import java.nio.ByteBuffer;

public final class DuskfellEngine {
    static {
        System.loadLibrary("duskfell");
    }

    private DuskfellEngine() {}

    /** Touch actions, the same numbers as Android's MotionEvent.ACTION_*. */
    public static final int TOUCH_DOWN = 0;
    public static final int TOUCH_UP = 1;
    public static final int TOUCH_MOVE = 2;
    public static final int TOUCH_CANCEL = 3;

    /** What nativeFrame did: refused it, left the buffer as it was, or drew a new frame. */
    public static final int FRAME_REFUSED = -1;
    public static final int FRAME_UNCHANGED = 0;
    public static final int FRAME_DRAWN = 1;

    /**
     * What the host gives the game. Called on the game's thread (log: on whichever thread
     * called a native); a method must not call back into the natives.
     */
    public interface Platform {
        /** The asset's bytes, or null when the app has no such asset. */
        default byte[] readAsset(String name) { return null; }
        /**
         * Every asset's name, those in a folder with it ("2x/MainScreen_Bg_Duskfell.jpg", the
         * pack's denser pictures), or null when the app cannot list them.
         */
        default String[] listAssets() { return null; }
        /** Starts an effect; returns the stream's id (above 0), or 0 when nothing plays. */
        default int playEffect(String name, boolean loop, float pitch, float pan, float gain) {
            return 0;
        }
        default void stopEffect(int stream) {}
        default void stopAllEffects() {}
        /** Starts the music from its beginning, replacing what played. */
        default void playMusic(String name, boolean loop) {}
        default void stopMusic() {}
        default void pauseMusic() {}
        default void resumeMusic() {}
        default void setMusicVolume(float volume) {}
        /** One event-log line, "t=SECONDS CATEGORY DETAILS". */
        default void log(String line) { System.out.println(line); }
    }

    private static volatile Platform platform = new Platform() {};

    public static void setPlatform(Platform newPlatform) {
        platform = newPlatform != null ? newPlatform : new Platform() {};
    }

    public static Platform platform() { return platform; }

    // The natives. The game's thread is the one that called nativeStart; every other native but
    // nativeTouch and nativeBack must be called there. A call out of order is refused (false,
    // FRAME_REFUSED) with a warn line on the log.

    /**
     * Starts the game. packFolder: a folder holding the pack, or "" for the app's assets
     * (readAsset); storeFolder: the app's private folder (the progress and the photos live
     * there); language: the device's ISO 639-1 code; width, height: the surface in pixels;
     * seed: of every random choice.
     */
    public static native boolean nativeStart(String packFolder, String storeFolder,
                                             String language, int width, int height, long seed);
    public static native boolean nativeSurfaceChanged(int width, int height);
    /**
     * The frame's size in pixels: the surface's. The pixel buffer holds width × height × 4
     * bytes; the app shows it 1:1.
     */
    public static native int nativeFrameWidth();
    public static native int nativeFrameHeight();
    /**
     * Steps the game by the time since the last frame (fixed 1/60 s steps) and draws into the
     * direct buffer, as the bytes R, G, B, A a pixel, rows top first: what
     * Bitmap.copyPixelsFromBuffer takes for an ARGB_8888 bitmap.
     */
    public static native int nativeFrame(ByteBuffer pixels, long frameTimeNanos);
    /** Any thread: a finger at (x, y) in surface pixels, origin top left. */
    public static native boolean nativeTouch(int action, float x, float y);
    /** Any thread: the back button. */
    public static native boolean nativeBack();
    public static native boolean nativePause();
    public static native boolean nativeResume();
    public static native boolean nativeLowMemory();
    public static native boolean nativeStop();

    // Called by the library.
    static byte[] readAsset(String name) { return platform.readAsset(name); }
    static String[] listAssets() { return platform.listAssets(); }
    static int playEffect(String name, boolean loop, float pitch, float pan, float gain) {
        return platform.playEffect(name, loop, pitch, pan, gain);
    }
    static void stopEffect(int stream) { platform.stopEffect(stream); }
    static void stopAllEffects() { platform.stopAllEffects(); }
    static void playMusic(String name, boolean loop) { platform.playMusic(name, loop); }
    static void stopMusic() { platform.stopMusic(); }
    static void pauseMusic() { platform.pauseMusic(); }
    static void resumeMusic() { platform.resumeMusic(); }
    static void setMusicVolume(float volume) { platform.setMusicVolume(volume); }
    static void log(String line) { platform.log(line); }
}
