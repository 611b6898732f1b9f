// Plays level 1 through the reference front-end on a real JVM, the library loaded with
// System.loadLibrary as a phone app loads it: by touches only, at a 2400 x 1080 surface with the
// pack served by the host and at 1024 x 768 with the pack in a folder. Its frames must match the
// headless driver's screenshots of the same moments, its event log the headless driver's, and
// the host calls, the sounds and the store must be what the log says they are.
//
//   java -Djava.library.path=DIR -cp CLASSES com.duskfell.makeover.PhonePlayTest \
//       HEADLESS_DRIVER PACK_FOLDER PLAN.qa WORK_FOLDER
package com.duskfell.makeover;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import javax.imageio.ImageIO;

public final class PhonePlayTest {
    private static int passed = 0, failed = 0;

    private static void check(boolean ok, String what) {
        if (ok) {
            ++passed;
        } else {
            ++failed;
            System.out.println("FAILED: " + what);
        }
    }

    // [SECTION] the host: its assets, its sound and its log, all recorded
    static final class RecordingPlatform implements DuskfellEngine.Platform {
        final Path pack;
        final List<String> log = new ArrayList<>();
        final List<String> sound = new ArrayList<>();
        final Set<Integer> loopsPlaying = new HashSet<>();
        int assetsRead = 0;
        private int nextStream = 1;

        RecordingPlatform(Path pack) { this.pack = pack; }

        @Override
        public synchronized byte[] readAsset(String name) {
            ++assetsRead;
            try {
                return Files.readAllBytes(pack.resolve(name));
            } catch (IOException e) {
                return null;
            }
        }
        // Every file of the pack by its path in it, as an APK's assets are named.
        @Override
        public String[] listAssets() {
            try (Stream<Path> all = Files.walk(pack)) {
                return all.filter(Files::isRegularFile)
                        .map(p -> pack.relativize(p).toString())
                        .toArray(String[]::new);
            } catch (IOException e) {
                return null;
            }
        }
        @Override
        public synchronized int playEffect(String name, boolean loop, float pitch, float pan,
                                           float gain) {
            int stream = nextStream++;
            sound.add("play " + name + (loop ? " loop" : ""));
            if (loop) loopsPlaying.add(stream);
            return stream;
        }
        @Override
        public synchronized void stopEffect(int stream) { loopsPlaying.remove(stream); }
        @Override
        public synchronized void stopAllEffects() {
            sound.add("stopall");
            loopsPlaying.clear();
        }
        @Override
        public synchronized void playMusic(String name, boolean loop) {
            sound.add("music " + name + (loop ? " loop" : ""));
        }
        @Override
        public synchronized void pauseMusic() { sound.add("music pause"); }
        @Override
        public synchronized void resumeMusic() { sound.add("music resume"); }
        @Override
        public synchronized void setMusicVolume(float volume) {
            sound.add(String.format("music volume %.1f", volume));
        }
        @Override
        public synchronized void log(String line) { log.add(line); }

        synchronized List<String> log() { return new ArrayList<>(log); }
        synchronized List<String> sound() { return new ArrayList<>(sound); }
    }

    // [SECTION] frames one at a time, 1/60 s apart, as a 60 Hz display would give them
    static final class StepPacer implements DuskfellGame.Pacer {
        private static final long BASE = 5_000_000_000L;
        private long frame = 0;
        private int released = 0, done = 0, drawn = 0;
        private boolean woken = false;

        @Override
        public synchronized long awaitFrame() throws InterruptedException {
            while (released == 0 && !woken) wait();
            if (woken) {
                woken = false;
                return -1;
            }
            --released;
            ++frame;
            return BASE + Math.round(frame * 1e9 / 60);
        }
        @Override
        public synchronized void wake() {
            woken = true;
            notifyAll();
        }
        @Override
        public synchronized void frameDone(int result) {
            ++done;
            if (result == DuskfellEngine.FRAME_DRAWN) ++drawn;
            notifyAll();
        }
        synchronized int frames(int n) throws InterruptedException {
            int target = done + n, drawnBefore = drawn;
            released += n;
            notifyAll();
            while (done < target) wait();
            return drawn - drawnBefore;
        }
    }

    // What the game thread last presented; read only while it waits for the pacer.
    static final class LastFrame implements DuskfellGame.FrameSink {
        volatile ByteBuffer rgba;
        volatile int width, height;

        @Override
        public void present(ByteBuffer pixels, int w, int h) {
            rgba = pixels;
            width = w;
            height = h;
        }
    }

    // [SECTION] playing the plan
    static final class Player {
        final DuskfellGame game;
        final StepPacer pacer;
        final LastFrame last;
        final RecordingPlatform platform;
        final int width, height;
        final Path shots;
        int logFrom = 0;
        int maxDifference = 0;

        Player(DuskfellGame game, StepPacer pacer, LastFrame last, RecordingPlatform platform,
               int width, int height, Path shots) {
            this.game = game;
            this.pacer = pacer;
            this.last = last;
            this.platform = platform;
            this.width = width;
            this.height = height;
            this.shots = shots;
        }

        // Design points to the surface's pixels, origin top left, through the game area kept at
        // 4:3 in the middle of the surface (the engine's frame layout).
        double scale() { return Math.min(width / 1024.0, height / 768.0); }
        double left() { return (width - (int) Math.round(1024 * scale())) / 2; }
        double top() { return (height - (int) Math.round(768 * scale())) / 2; }
        float px(double x) { return (float) (left() + x * (Math.round(1024 * scale()) / 1024.0)); }
        float py(double y) { return (float) (top() + (768 - y) * (Math.round(768 * scale()) / 768.0)); }

        int touchesRefused = 0;

        void touch(int action, double x, double y) throws InterruptedException {
            if (!game.touch(action, px(x), py(y))) ++touchesRefused;
            pacer.frames(1);
        }

        void run(String line) throws Exception {
            String[] w = line.trim().split("\\s+");
            switch (w[0]) {
                case "wait":
                    pacer.frames((int) Math.round(Double.parseDouble(w[1]) * 60));
                    break;
                case "frames":
                    pacer.frames(Integer.parseInt(w[1]));
                    break;
                case "down":
                    touch(DuskfellEngine.TOUCH_DOWN, num(w[1]), num(w[2]));
                    break;
                case "move":
                    touch(DuskfellEngine.TOUCH_MOVE, num(w[1]), num(w[2]));
                    break;
                case "up":
                    touch(DuskfellEngine.TOUCH_UP, num(w[1]), num(w[2]));
                    break;
                case "cancel":
                    touch(DuskfellEngine.TOUCH_CANCEL, num(w[1]), num(w[2]));
                    break;
                case "tap":
                    touch(DuskfellEngine.TOUCH_DOWN, num(w[1]), num(w[2]));
                    touch(DuskfellEngine.TOUCH_UP, num(w[1]), num(w[2]));
                    break;
                case "drag": {
                    // As the headless driver moves: in float, the last move on the end point.
                    float x1 = num(w[1]), y1 = num(w[2]), x2 = num(w[3]), y2 = num(w[4]);
                    int steps = Integer.parseInt(w[5]);
                    touch(DuskfellEngine.TOUCH_DOWN, x1, y1);
                    for (int i = 1; i <= steps; ++i) {
                        float t = (float) i / (float) steps;
                        float x = i == steps ? x2 : x1 + (x2 - x1) * t;
                        float y = i == steps ? y2 : y1 + (y2 - y1) * t;
                        touch(DuskfellEngine.TOUCH_MOVE, x, y);
                    }
                    touch(DuskfellEngine.TOUCH_UP, x2, y2);
                    break;
                }
                case "expect":
                    expect(w[1], line.trim().substring(("expect " + w[1] + " ").length()));
                    break;
                case "screenshot":
                    compare(w[1]);
                    break;
                default:
                    throw new IllegalArgumentException("the play test cannot play: " + line);
            }
        }

        static float num(String text) { return Float.parseFloat(text); }

        void expect(String what, String text) {
            List<String> log = platform.log();
            if (what.equals("log")) {
                for (int i = logFrom; i < log.size(); ++i) {
                    if (log.get(i).contains(text)) {
                        logFrom = i + 1;
                        check(true, "");
                        return;
                    }
                }
                check(false, width + "x" + height + ": no log line with " + text);
            } else if (what.equals("scene")) {
                String scene = "";
                for (String line : log) {
                    if (category(line).equals("scene")) scene = line.substring(line.indexOf(" scene ") + 7);
                }
                check(scene.equals(text), width + "x" + height + ": scene " + scene + ", not " + text);
            }
        }

        // The phone's last frame against the headless driver's screenshot of the same moment.
        void compare(String name) throws IOException {
            BufferedImage shot = ImageIO.read(shots.resolve(name).toFile());
            ByteBuffer rgba = last.rgba;
            if (shot == null || rgba == null) {
                check(false, name + ": no frame to compare");
                return;
            }
            check(last.width == shot.getWidth() && last.height == shot.getHeight(),
                  name + ": the frame is " + last.width + "x" + last.height);
            int worst = 0, differing = 0;
            for (int y = 0; y < shot.getHeight(); ++y) {
                for (int x = 0; x < shot.getWidth(); ++x) {
                    int i = (y * last.width + x) * 4;
                    int rgb = shot.getRGB(x, y);
                    int[] want = {(rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, 0xff};
                    int most = 0;
                    for (int c = 0; c < 4; ++c)
                        most = Math.max(most, Math.abs((rgba.get(i + c) & 0xff) - want[c]));
                    worst = Math.max(worst, most);
                    if (most > 0) ++differing;
                }
            }
            maxDifference = Math.max(maxDifference, worst);
            // The same game drawn by the same renderer: at 1024 x 768, where nothing is scaled,
            // the same pixels. A scaled frame may differ by a level or a few on an edge: at
            // 2400 x 1080 (1.40625 pixels a point) a dragged tool's place rounds through the
            // surface's float pixels and back, a hundred-thousandth of a point off; and a scaled
            // picture's filtered copy kept from an earlier frame may differ from a fresh one in
            // its last bit.
            double share = differing / (double) (shot.getWidth() * shot.getHeight());
            boolean same = width == 1024 && height == 768 ? worst == 0 : worst <= 16 && share < 0.01;
            check(same, String.format("%s at %dx%d: %d pixels differ (%.4f%%), by up to %d", name,
                                      width, height, differing, share * 100, worst));
            System.out.printf("  %-26s %dx%d: %d pixels differ, by up to %d%n", name, width,
                              height, differing, worst);
            keep(name, rgba);
        }

        // The frame as the phone's view shows it, over the whole surface, for a person to look
        // at.
        void keep(String name, ByteBuffer rgba) throws IOException {
            BufferedImage frame = new BufferedImage(last.width, last.height, BufferedImage.TYPE_INT_RGB);
            for (int y = 0; y < last.height; ++y) {
                for (int x = 0; x < last.width; ++x) {
                    int i = (y * last.width + x) * 4;
                    frame.setRGB(x, y, (rgba.get(i) & 0xff) << 16 | (rgba.get(i + 1) & 0xff) << 8 |
                                               (rgba.get(i + 2) & 0xff));
                }
            }
            BufferedImage shown = new BufferedImage(width, height, BufferedImage.TYPE_INT_RGB);
            java.awt.Graphics2D g = shown.createGraphics();
            g.setRenderingHint(java.awt.RenderingHints.KEY_INTERPOLATION,
                               java.awt.RenderingHints.VALUE_INTERPOLATION_BILINEAR);
            g.drawImage(frame, 0, 0, width, height, null);
            g.dispose();
            Path folder = shots.getParent().resolve(width + "x" + height + "-frames");
            Files.createDirectories(folder);
            ImageIO.write(shown, "png", folder.resolve(name).toFile());
        }
    }

    static String category(String line) {
        String[] w = line.split(" ", 3);
        return w.length > 1 ? w[1] : "";
    }

    // The lines both runs must share, in order and at the same times.
    static List<String> shared(List<String> log) {
        Set<String> kept = new HashSet<>(Arrays.asList("scene", "replace", "host", "host-missing",
                "native", "sound", "music", "volume", "store"));
        return log.stream().filter(l -> kept.contains(category(l))).collect(Collectors.toList());
    }

    // The headless driver on a store with a script; with a frame size, it draws every frame of
    // that size, as the phone does (a picture's filtered copy kept from an earlier frame may
    // differ from a fresh one in its last bit).
    static List<String> headless(Path driver, Path store, String script, String frame)
            throws Exception {
        List<String> command = new ArrayList<>(Arrays.asList(driver.toString(), "--headless",
                "--device-language", "en", "--store", store.toString(), "--script", "-"));
        if (frame != null) command.addAll(Arrays.asList("--draw-every-frame", "--frame", frame));
        Process p = new ProcessBuilder(command)
                            .redirectError(ProcessBuilder.Redirect.INHERIT)
                            .start();
        p.getOutputStream().write(script.getBytes(StandardCharsets.UTF_8));
        p.getOutputStream().close();
        List<String> out = new String(p.getInputStream().readAllBytes(), StandardCharsets.UTF_8)
                                   .lines()
                                   .collect(Collectors.toList());
        check(p.waitFor() == 0, "the headless driver ran " + script.lines().count() + " lines");
        return out;
    }

    // Every persisted key of a store on disk, as the headless driver reads it.
    static List<String> storeOnDisk(Path driver, Path store) throws Exception {
        return headless(driver, store, "dump store\n", null).stream()
                .filter(l -> l.startsWith("{\"key\""))
                .collect(Collectors.toList());
    }

    static void deleteTree(Path folder) throws IOException {
        if (!Files.exists(folder)) return;
        try (Stream<Path> all = Files.walk(folder)) {
            for (Path p : all.sorted(Comparator.reverseOrder()).collect(Collectors.toList()))
                Files.delete(p);
        }
    }

    // [SECTION] one surface
    // `whole`: the plan was played to its end (the completion view and back), not cut short.
    static void play(Path driver, Path pack, List<String> plan, Path shots, List<String> reference,
                     Path work, int width, int height, boolean packFromHost, boolean whole)
            throws Exception {
        String where = width + "x" + height;
        System.out.println(where + (packFromHost ? ", the pack from the host" : ", the pack in a folder"));
        Path storeFolder = work.resolve(where);
        deleteTree(storeFolder);
        Files.createDirectories(storeFolder);
        RecordingPlatform platform = new RecordingPlatform(pack);
        DuskfellEngine.setPlatform(platform);
        AppActivity.reset();

        DuskfellGame.Settings settings = new DuskfellGame.Settings();
        settings.packFolder = packFromHost ? "" : pack.toString();
        settings.storeFolder = storeFolder.toString();
        settings.language = "en";
        settings.seed = 1;
        StepPacer pacer = new StepPacer();
        LastFrame last = new LastFrame();
        DuskfellGame game = new DuskfellGame(settings, last, pacer);

        // Out of order: nothing runs before the start.
        check(DuskfellEngine.nativeFrame(ByteBuffer.allocateDirect(4), 0) == DuskfellEngine.FRAME_REFUSED,
              "a frame before the start is refused");
        check(platform.log().stream().anyMatch(l -> l.contains("warn phone: frame refused: the game has")),
              "with a line saying why");

        check(game.start(width, height), where + ": the game starts");
        check(pacer.frames(1) == 1, "the first frame draws at once");
        Player player = new Player(game, pacer, last, platform, width, height, shots);
        for (String line : plan) {
            if (line.isBlank() || line.startsWith("#") || line.startsWith("echo")) continue;
            player.run(line);
        }

        check(player.touchesRefused == 0, where + ": " + player.touchesRefused + " touches refused");

        // The same game, frame for frame, as the headless driver plays it.
        List<String> phoneLog = shared(platform.log());
        List<String> headlessLog = shared(reference);
        int same = 0;
        while (same < Math.min(phoneLog.size(), headlessLog.size()) &&
               phoneLog.get(same).equals(headlessLog.get(same)))
            ++same;
        check(same == headlessLog.size() && same == phoneLog.size(),
              where + ": the event log matches the headless driver's for " + same + " of " +
                      headlessLog.size() + " lines" +
                      (same < Math.min(phoneLog.size(), headlessLog.size())
                               ? ": phone \"" + phoneLog.get(same) + "\", headless \"" +
                                         headlessLog.get(same) + "\""
                               : ""));

        // The host calls reached the host activity, each as the log says.
        List<String> hostLines = platform.log().stream()
                .filter(l -> category(l).equals("host"))
                .map(l -> l.substring(l.indexOf(" host ") + 6))
                .collect(Collectors.toList());
        check(AppActivity.calls().equals(hostLines),
              where + ": the host activity got " + AppActivity.calls() + ", the log says " + hostLines);
        check(hostLines.contains("SET_GAME_ANALITICS_METHOD \"DuskfellMakeup_Girl_HandSpa\"") &&
                      hostLines.contains("show_RectAngle_BannerAd 3") &&
                      (!whole || hostLines.contains("showRatingBarDialog") &&
                                         hostLines.contains("showFullAd")),
              where + ": the level's host calls: " + hostLines);

        // Every effect the log plays reached the host's sound, and no loop sounds on.
        List<String> played = platform.log().stream()
                .filter(l -> l.contains(" sound play "))
                .map(l -> "play " + l.substring(l.indexOf(" sound play ") + 12).replaceAll(" id=\\d+", ""))
                .collect(Collectors.toList());
        List<String> heard = platform.sound().stream()
                .filter(s -> s.startsWith("play "))
                .collect(Collectors.toList());
        check(!played.isEmpty() && heard.equals(played),
              where + ": the host played " + heard.size() + " effects, the log " + played.size());
        check(!whole || heard.contains("play cheering_Duskfell.mp3"), "the completion view's cheer");
        synchronized (platform) {
            check(platform.loopsPlaying.isEmpty(), where + ": a tool's loop still sounds");
        }
        List<String> sound = platform.sound();
        check(sound.size() >= 2 && sound.get(0).equals("music DuskfellPrincess_Makeup.mp3 loop") &&
                      sound.contains("music volume 0.3"),
              where + ": the music starts looping at 0.3: " + sound.subList(0, Math.min(3, sound.size())));
        if (packFromHost)
            check(platform.assetsRead > 40, where + ": pictures and fonts came from the host (" +
                                                    platform.assetsRead + " read)");

        // The camera button kept a photo in the app's folder.
        File[] photos = storeFolder.resolve("photos").toFile().listFiles((d, n) -> n.endsWith(".png"));
        check(photos != null && photos.length == (whole ? 1 : 0), where + ": the photo in the app's folder");

        // The lifecycle: pause from the UI thread, the rating given while away, low memory, back.
        check(!DuskfellEngine.nativePause(), "a pause from another thread than the game's is refused");
        check(platform.log().stream().anyMatch(l -> l.contains("pause refused: called on another thread")),
              "with a line saying why");
        game.pause();
        List<String> away = platform.sound();
        check(away.get(away.size() - 2).equals("music pause") && away.get(away.size() - 1).equals("stopall"),
              where + ": away, the music pauses and the effects stop: " + away.subList(away.size() - 2, away.size()));
        List<String> keys = storeOnDisk(driver, storeFolder.resolve("store.sqlite"));
        check(keys.contains("{\"key\":\"temp\",\"type\":\"int\",\"value\":1}") &&
                      keys.contains("{\"key\":\"PuzzleView_NO\",\"type\":\"int\",\"value\":1}") &&
                      keys.contains("{\"key\":\"Rate_Once\",\"type\":\"bool\",\"value\":false}"),
              where + ": the first-run keys are on disk: " + keys);
        AppActivity.AppRated();  // the store's rating page, answered while the game is away
        check(storeOnDisk(driver, storeFolder.resolve("store.sqlite"))
                      .contains("{\"key\":\"Rate_Once\",\"type\":\"bool\",\"value\":true}"),
              where + ": the rating is on disk at once");
        game.resume();
        check(platform.sound().get(platform.sound().size() - 1).equals("music resume"),
              where + ": the music resumes");
        game.lowMemory();
        pacer.frames(1);
        check(platform.log().stream().anyMatch(l -> l.contains(" phone low-memory released ")),
              where + ": low memory lets pictures go");
        game.back();
        pacer.frames(40);
        String back = whole ? " replace Mainscreen fade 0.3" : " replace LevelScreen";
        check(platform.log().stream().anyMatch(l -> l.contains(back)),
              where + ": the back key leads back a screen");
        game.stop();
        check(!game.touch(DuskfellEngine.TOUCH_DOWN, 1, 1), "a touch after the stop is refused");
        check(platform.log().stream().anyMatch(l -> l.contains("warn phone: touch refused: the game has stopped")),
              "with a line saying why");
        System.out.println("  frames differ by up to " + player.maxDifference + " of 255" +
                           (packFromHost ? "; " + platform.assetsRead + " files read from the host" : ""));
    }

    // [SECTION] the display's own pacing
    // The front-end as a phone runs it, on a display's clock: frames come by themselves, and
    // the lifecycle reaches the game thread while it waits for the next one.
    static void paced(Path pack, Path work) throws Exception {
        RecordingPlatform platform = new RecordingPlatform(pack);
        DuskfellEngine.setPlatform(platform);
        DuskfellGame.Settings settings = new DuskfellGame.Settings();
        settings.packFolder = pack.toString();
        settings.storeFolder = work.resolve("paced").toString();
        final int[] presented = new int[1];
        DuskfellGame game = new DuskfellGame(settings, (rgba, w, h) -> {
            synchronized (presented) {
                ++presented[0];
                presented.notifyAll();
            }
        }, new DuskfellGame.RefreshPacer(60));
        check(game.start(1280, 800), "paced: the game starts");
        long until = System.nanoTime() + 30_000_000_000L;
        synchronized (presented) {
            while (presented[0] < 3 && System.nanoTime() < until) presented.wait(100);
        }
        check(presented[0] >= 3, "paced: frames come at the display's pace (" + presented[0] + ")");
        game.pause();
        game.surfaceChanged(800, 1280);
        game.resume();
        int before;
        synchronized (presented) {
            before = presented[0];
            until = System.nanoTime() + 30_000_000_000L;
            while (presented[0] == before && System.nanoTime() < until) presented.wait(100);
        }
        check(presented[0] > before, "paced: frames again after the pause, on the turned surface");
        game.stop();
        List<String> log = platform.log();
        check(log.stream().anyMatch(l -> l.endsWith(" phone surface 800x1280")) &&
                      log.stream().noneMatch(l -> l.contains(" warn ")),
              "paced: the surface turned, and nothing was refused: " +
                      log.stream().filter(l -> l.contains(" warn ")).collect(Collectors.toList()));
    }

    public static void main(String[] args) throws Exception {
        Path driver = Paths.get(args[0]), pack = Paths.get(args[1]), planFile = Paths.get(args[2]);
        Path work = Paths.get(args[3]);
        Files.createDirectories(work);
        List<String> plan = Files.readAllLines(planFile);

        // At each size the reference is the headless driver playing the same plan at a frame of
        // that size (its screenshots into headless-WxH/), and the phone plays it after.
        // A tablet's 2048 x 1536 takes the pack's denser pictures, from the host too; it plays
        // the first half of the level (its frames cost four times as much to draw).
        int[][] surfaces = {{2400, 1080, 1, 1}, {1024, 768, 0, 1}, {2048, 1536, 1, 0}};
        int half = plan.indexOf("screenshot hand_spa_half_way.png") + 1;
        for (int[] surface : surfaces) {
            String size = surface[0] + "x" + surface[1];
            List<String> played = surface[3] == 1 ? plan : plan.subList(0, half);
            Path shots = work.resolve("headless-" + size);
            deleteTree(shots);
            Files.createDirectories(shots);
            String script = played.stream()
                    .map(l -> l.startsWith("screenshot ") ? "screenshot " + shots.resolve(l.substring(11)) : l)
                    .collect(Collectors.joining("\n", "", "\n"));
            List<String> reference = headless(driver, shots.resolve("store.sqlite"), script, size);
            play(driver, pack, played, shots, reference, work, surface[0], surface[1], surface[2] == 1,
                 surface[3] == 1);
        }
        paced(pack, work);
        System.out.println(passed + " passed, " + failed + " failed");
        System.exit(failed == 0 ? 0 : 1);
    }
}
