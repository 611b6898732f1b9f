// Pictures by file name. The cache reads each picture's pixel size from its PNG or JPEG
// header when first asked. Its pixels are decoded when something first draws it, or, with
// decoding ahead on (whenever frames are drawn), at once on a worker thread, so that a new
// scene's pictures are ready by the time it is shown; the main thread takes the result over
// at the first draw and waits only for a decode still running then. After a change of scene
// the director drops the pictures that no node holds any more. A picture that cannot be read
// gives one `warn` line and a visible placeholder of a fixed size.
//
// The pack holds each picture twice: at one pixel a point, and drawn at twice the pixels in its
// folder "2x" (a picture a scene shows scaled up may be drawn denser still), with the same size
// in points. The cache takes the denser one where the frame shows a point on 1.5 pixels or
// more, the other one below that, whatever the picture's pixels, its size in points (its hit
// box) is the same.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

struct DecodeJob;

// A box of pixels, [x0, x1) by [y0, y1), rows from the top.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    bool operator==(const PixelBox&) const = default;
    // The box of the premultiplied pixels that are not wholly transparent.
    static PixelBox inkOf(const uint32_t* pixels, int w, int h);
};

class Texture {
public:
    static constexpr int kPlaceholderSize = 64;
    // Makes a picture's pixels (premultiplied ARGB32, rows top first, exactly its size) and
    // says whether every one is opaque; false when it cannot. May run on a worker thread.
    using Loader = std::function<bool(std::vector<uint32_t>& pixels, bool& opaque)>;

    // A picture made in memory (render textures, particle textures from their definition),
    // `w` by `h` points of `density` pixels each way.
    static std::shared_ptr<Texture> fromPixels(std::string name, int w, int h,
                                               std::vector<uint32_t> premultipliedArgb,
                                               int density = 1);
    // A picture wholly transparent until something writes it (render textures): its pixels
    // are made at the first look at them, so a scene that makes one to draw into later pays
    // for its memory then, not while it is built.
    static std::shared_ptr<Texture> blank(std::string name, int w, int h, int density = 1);
    Texture() = default;
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    // The picture's size in points: what a sprite showing it measures, its hit box.
    int width() const { return width_; }
    int height() const { return height_; }
    // The size of its pixels: its points times the density it was drawn at.
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    bool isPlaceholder() const { return placeholder_; }
    // Premultiplied ARGB32 (0xAARRGGBB), rows top first. The first call takes over a decode
    // done ahead, waits for one under way, or decodes here.
    const std::vector<uint32_t>& pixels() const;
    // True once pixels() returns at once.
    bool isDecoded() const { return decoded_; }
    // Made blank and never looked at since: every pixel is transparent.
    bool isBlank() const { return blank_; }
    // True once pixels() returns without decoding or waiting for a worker.
    bool isReady() const;
    // A picture that fills in: nothing of it is drawn until it is ready, instead of the
    // frame waiting for it (pictures from outside the pack, made on a worker).
    bool fillsIn() const { return fillsIn_; }
    // Every pixel fully opaque, so whatever lies under the picture cannot show through.
    // Known once decoded; pictures written in place (render textures) say no.
    bool isOpaque() const;
    // The box of its pixels that are not wholly transparent: outside it, drawing the picture
    // over something changes nothing. Known once decoded; pictures written in place say all
    // of it unless their writer tells (setInkBox).
    const PixelBox& inkBox() const;
    void setInkBox(const PixelBox& box) { ink_ = box; }
    // Pixels written in place (render textures); bumps the version so caches refresh. A blank
    // picture gets its (transparent) pixels here. Until then pixels() is empty.
    std::vector<uint32_t>& mutablePixels();
    uint64_t version() const { return version_; }

    // Whatever the renderer keeps for this picture (its own image of the pixels).
    mutable std::shared_ptr<void> rendererData;
    mutable uint64_t rendererVersion = 0;

private:
    friend class TextureCache;
    void takeDecoded() const;

    std::string name_, path_;
    // The file's bytes until they are decoded, when it lies in no folder.
    mutable std::shared_ptr<const std::string> bytes_;
    Loader loader_;
    int width_ = 0, height_ = 0;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    bool placeholder_ = false;
    bool fillsIn_ = false;
    mutable bool decoded_ = false;
    mutable bool opaque_ = false;
    mutable PixelBox ink_;
    mutable bool blank_ = false;
    // Bytes of pixels decoded from a file, counted in the cache's figures while they live.
    mutable size_t countedBytes_ = 0;
    mutable std::vector<uint32_t> pixels_;
    mutable std::shared_ptr<DecodeJob> job_;
    uint64_t version_ = 1;
};

class TextureCache {
public:
    static TextureCache& instance();
    // Never null: a picture that cannot be read becomes a placeholder (warned once).
    std::shared_ptr<Texture> get(const std::string& name);
    // Decodes a PNG or JPEG held in memory; null when it is not a picture.
    static std::shared_ptr<Texture> decode(const std::string& name, const std::string& bytes);
    // The same, into premultiplied ARGB32 pixels (any thread); false when it is not one.
    static bool decodePixels(const std::string& bytes, int& width, int& height,
                             std::vector<uint32_t>& pixels, bool& opaque);
    // A picture of `width` x `height` pixels that `load` makes. With decoding ahead on it is
    // made at once on a worker and fills in (drawn once ready; the frame never waits for
    // it); otherwise at its first draw, as any picture. Not kept by the cache: it lives as
    // long as what shows it. A loader that fails gives one `warn` and a magenta picture.
    std::shared_ptr<Texture> fromLoader(std::string name, int width, int height,
                                        Texture::Loader load);

    // Pictures asked for from now on are decoded at once on worker threads. Off by default:
    // a headless run that never draws decodes nothing.
    void setDecodeAhead(bool on);
    bool decodeAhead() const;
    // Pixels a design point covers in the frame (the view tells the cache when its frame
    // changes). Crossing kDenseFromScale either way brings every picture asked for so far at
    // the other density.
    void setFrameScale(double scale);
    double frameScale() const { return frameScale_; }
    static constexpr double kDenseFromScale = 1.5;
    // Pixels a point of the pictures drawn for this frame: 2 from kDenseFromScale up, else 1
    // (what a picture made in memory for the frame, a face snapshot, is drawn at).
    int frameDensity() const { return wantsDense() ? 2 : 1; }
    static constexpr const char* kDenseFolder = "2x";
    // Whether some folder holds the picture, at either density.
    bool has(const std::string& name) const;
    // Pictures a screen is about to show, asked for ahead so that they are decoded by then.
    // The cache keeps every picture until the next change of scene; holding what this returns
    // keeps them across one (pictures of the screen that comes next). Names no folder holds
    // are passed over in silence, and with decoding ahead off it does nothing.
    std::vector<std::shared_ptr<Texture>> prefetch(const std::vector<std::string>& names);
    // Decodes waiting pictures on this thread for about `seconds` (the director, between the
    // frames of a transition, while the coming scene's pictures still wait for a worker).
    void decodeFor(double seconds);
    // Takes over every decode asked for so far, and waits until no worker is busy, not even
    // with a decode nobody wants any more (start-up, tests).
    void finishDecodes();
    // A screen that frees many pictures too small to be mapped apart (the album: sixty
    // thumbnails of 196 KiB, made on the workers' own heaps) asks for that memory to go back
    // to the system once it is gone: after the next release, a worker does so when idle.
    // Without it a visit to the album held 10 to 47 MiB for the rest of the run.
    static void giveBackMemoryAfterThisScene();
    // Forgets every picture that nothing but the cache holds; returns how many. The director
    // calls it once the scene it replaced is released, so what the new scene shows stays.
    size_t releaseUnused();
    // Forgets every picture (tests).
    void clear();
    size_t size();

    // Figures for the frame statistics and the benchmarks. Decoded bytes are the pixels of
    // pictures read from files, held by the cache, by nodes or by finished decodes.
    static double mainThreadDecodeSeconds();
    static double workerDecodeSeconds();
    static size_t decodedBytes();
    static size_t peakDecodedBytes();
    // Starts the peak again from what is decoded now.
    static void resetPeak();

private:
    bool wantsDense() const;
    // Where the file of `name` is (Files::locateFirstOf), the denser one first when `dense`;
    // `file` is the name found, `isDense` tells which it is.
    std::string locate(const std::string& name, bool dense, bool& isDense, std::string& file) const;
    // The picture's file and sizes, from its header; false when it cannot be read.
    bool readSize(Texture& t, bool dense);
    // The design size of a denser picture of `pw` by `ph` pixels; false when it does not fit.
    bool designSize(const std::string& name, int pw, int ph, int& w, int& h);
    void decodeLater(Texture& t);

    std::mutex mutex_;
    std::unordered_map<std::string, std::shared_ptr<Texture>> textures_;
    std::atomic<bool> decodeAhead_{false};
    double frameScale_ = 1;
    // Design sizes from the pack's manifest.tsv, read once for these search folders.
    uint64_t designGeneration_ = 0;  // Files::generation() the sizes were read at
    std::unordered_map<std::string, std::pair<int, int>> designSizes_;
};

}  // namespace engine
