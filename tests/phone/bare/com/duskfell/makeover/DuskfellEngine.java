// An app's copy of the engine class that has the natives and none of the static methods the
// library calls back (no assets, no sound, no log): the game must still run, each missing method
// skipped with one line. Run by bare.sh, which counts the lines.
package com.duskfell.makeover;

import java.nio.ByteBuffer;

public final class DuskfellEngine {
    static {
        System.loadLibrary("duskfell");
    }

    public static native boolean nativeStart(String packFolder, String storeFolder,
                                             String language, int width, int height, long seed);
    public static native int nativeFrameWidth();
    public static native int nativeFrameHeight();
    public static native int nativeFrame(ByteBuffer pixels, long frameTimeNanos);
    public static native boolean nativeTouch(int action, float x, float y);
    public static native boolean nativeStop();

    // Two taps on the play button and back, each with its tap sound, over five seconds.
    public static void main(String[] args) {
        if (!nativeStart(args[0], args[1], "en", 1024, 768, 1)) System.exit(1);
        ByteBuffer pixels = ByteBuffer.allocateDirect(nativeFrameWidth() * nativeFrameHeight() * 4);
        int drawn = 0;
        for (int frame = 0; frame < 300; ++frame) {
            if (frame == 60 || frame == 200) nativeTouch(0, 512, 768 - 240);
            if (frame == 61 || frame == 201) nativeTouch(1, 512, 768 - 240);
            if (nativeFrame(pixels, Math.round(frame * 1e9 / 60)) == 1) ++drawn;
        }
        nativeStop();
        System.out.println("frames drawn: " + drawn);
    }
}
