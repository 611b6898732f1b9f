// The reference front-end: the game on a thread of its own, paced by the display, drawing into
// one direct pixel buffer that a view shows; touches, the back key and the lifecycle forwarded
// from the UI thread. Plain JDK: an Android SurfaceView or TextureView wrapper drives it as it
// is (docs/phone.md), and so does the JVM test.
package com.duskfell.makeover;

import java.nio.ByteBuffer;
import java.util.ArrayDeque;

public final class DuskfellGame {
    /** Shows a frame: called on the game's thread after each frame that drew. */
    public interface FrameSink {
        void present(ByteBuffer rgba, int width, int height);
    }

    /** When frames are due: the display's vsync on a phone, a fixed rate here. */
    public interface Pacer {
        /**
         * Waits for the next frame and returns its time in nanoseconds (any monotonic clock), or
         * a negative number when wake() was called first.
         */
        long awaitFrame() throws InterruptedException;
        /** Makes a waiting awaitFrame return at once: the game thread has work. */
        void wake();
        /** Called after each frame with what nativeFrame answered. */
        default void frameDone(int result) {}
    }

    /** Frames at a fixed rate on System.nanoTime(): a display of that refresh rate. */
    public static final class RefreshPacer implements Pacer {
        private final long periodNanos;
        private long next = 0;
        private boolean woken = false;

        public RefreshPacer(double refreshHz) { periodNanos = Math.round(1e9 / refreshHz); }

        @Override
        public synchronized long awaitFrame() throws InterruptedException {
            long now = System.nanoTime();
            if (next == 0 || now - next > periodNanos) next = now;
            while (!woken && (now = System.nanoTime()) < next) {
                long wait = next - now;
                wait(wait / 1_000_000, (int) (wait % 1_000_000));
            }
            if (woken) {
                woken = false;
                return -1;
            }
            next += periodNanos;
            return now;
        }

        @Override
        public synchronized void wake() {
            woken = true;
            notifyAll();
        }
    }

    public static final class Settings {
        /** A folder holding the pack, or "" for the app's assets (the platform's readAsset). */
        public String packFolder = "";
        /** The app's private folder. */
        public String storeFolder;
        /** The device language, ISO 639-1. */
        public String language = "en";
        public long seed = System.nanoTime();
    }

    private final Settings settings;
    private final FrameSink sink;
    private final Pacer pacer;
    private final ArrayDeque<Runnable> tasks = new ArrayDeque<>();
    private Thread thread;
    private int surfaceWidth, surfaceHeight;
    // The game thread's own.
    private ByteBuffer pixels;
    private int frameWidth, frameHeight;
    private boolean paused, stopping;

    public DuskfellGame(Settings settings, FrameSink sink, Pacer pacer) {
        this.settings = settings;
        this.sink = sink;
        this.pacer = pacer;
    }

    /** Starts the game thread and the game on it at this surface size; false if it failed. */
    public boolean start(int width, int height) {
        if (thread != null) return false;
        surfaceWidth = width;
        surfaceHeight = height;
        final boolean[] started = new boolean[1];
        final boolean[] answered = new boolean[1];
        final Object ready = new Object();
        thread = new Thread(() -> {
            boolean ok = DuskfellEngine.nativeStart(settings.packFolder, settings.storeFolder,
                    settings.language, surfaceWidth, surfaceHeight, settings.seed);
            if (ok) allocatePixels();
            synchronized (ready) {
                started[0] = ok;
                answered[0] = true;
                ready.notifyAll();
            }
            if (ok) loop();
        }, "duskfell-game");
        synchronized (ready) {
            thread.start();
            try {
                while (!answered[0]) ready.wait();
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
        if (!started[0]) {
            joinThread();
            thread = null;
        }
        return started[0];
    }

    /** The surface changed size (surfaceChanged, onSizeChanged). */
    public void surfaceChanged(int width, int height) {
        runOnGameThread(() -> {
            if (DuskfellEngine.nativeSurfaceChanged(width, height)) allocatePixels();
        });
    }

    /** A finger (MotionEvent's first pointer) at (x, y) in surface pixels. Any thread. */
    public boolean touch(int action, float x, float y) {
        return DuskfellEngine.nativeTouch(action, x, y);
    }

    /** The back button (onBackPressed). Any thread. */
    public boolean back() { return DuskfellEngine.nativeBack(); }

    /** onPause: returns once the game is paused and its store is on disk. */
    public void pause() {
        runOnGameThread(() -> paused = DuskfellEngine.nativePause() || paused);
    }

    /** onResume. */
    public void resume() {
        runOnGameThread(() -> paused = !DuskfellEngine.nativeResume() && paused);
    }

    /** onTrimMemory, onLowMemory. */
    public void lowMemory() { runOnGameThread(DuskfellEngine::nativeLowMemory); }

    /** onDestroy: stops the game and its thread. */
    public void stop() {
        if (thread == null) return;
        runOnGameThread(() -> {
            DuskfellEngine.nativeStop();
            stopping = true;
        });
        joinThread();
        thread = null;
    }

    private void allocatePixels() {
        int w = DuskfellEngine.nativeFrameWidth(), h = DuskfellEngine.nativeFrameHeight();
        if (pixels != null && w == frameWidth && h == frameHeight) return;
        frameWidth = w;
        frameHeight = h;
        pixels = ByteBuffer.allocateDirect(w * h * 4);
    }

    private void loop() {
        while (true) {
            runTasks();
            if (stopping) return;
            try {
                if (paused) {
                    synchronized (tasks) {
                        while (tasks.isEmpty()) tasks.wait();
                    }
                    continue;
                }
                long time = pacer.awaitFrame();
                if (time < 0) continue;
                int result = DuskfellEngine.nativeFrame(pixels, time);
                if (result == DuskfellEngine.FRAME_DRAWN) {
                    pixels.rewind();
                    sink.present(pixels, frameWidth, frameHeight);
                }
                pacer.frameDone(result);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
                DuskfellEngine.nativeStop();
                return;
            }
        }
    }

    private void runTasks() {
        while (true) {
            Runnable task;
            synchronized (tasks) {
                task = tasks.poll();
            }
            if (task == null) return;
            task.run();
        }
    }

    // Runs the task on the game's thread and returns once it has run there.
    private void runOnGameThread(Runnable task) {
        if (Thread.currentThread() == thread) {
            task.run();
            return;
        }
        if (thread == null || !thread.isAlive()) return;
        final boolean[] done = new boolean[1];
        Runnable marked = () -> {
            try {
                task.run();
            } finally {
                synchronized (done) {
                    done[0] = true;
                    done.notifyAll();
                }
            }
        };
        synchronized (tasks) {
            tasks.add(marked);
            tasks.notifyAll();
        }
        pacer.wake();
        synchronized (done) {
            while (!done[0] && thread.isAlive()) {
                try {
                    done.wait(100);
                } catch (InterruptedException e) {
                    Thread.currentThread().interrupt();
                    return;
                }
            }
        }
    }

    private void joinThread() {
        try {
            thread.join();
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
