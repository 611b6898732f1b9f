// The pixel renderer: composes the scene graph with pixman into premultiplied ARGB32 pixels,
// for the window's frame, for screenshots and for render textures. Pictures at a whole-pixel
// place are plain copies; scaled or rotated ones are filtered, and their filtered pixels are
// kept while their transform holds still (within a memory budget shared by every picture).
// A frame is gathered as a list of draws before anything is drawn: whatever lies under the
// last opaque picture that covers the whole frame is skipped (the frame is not even cleared),
// and a picture entirely outside the frame or its clip is never decoded.
//
// The frame may have any pixel size: the design grid is laid onto it by a frame layout, the
// view's for the director's frame (stretched both ways, or kept at its shape with the scene's
// background carried into the bars beside it).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/geometry.h"
#include "engine/renderer.h"
#include "engine/texture.h"

typedef union pixman_image pixman_image_t;

namespace engine {

class FrameBars;
class Node;

// A frame's pixels as the bytes R, G, B, A each (a canvas's ImageData, an Android ARGB_8888
// Bitmap's copyPixelsFromBuffer), fully opaque: a frame is drawn over opaque black, so its
// colour needs no unpremultiplying.
void OpaqueRgbaBytes(const uint32_t* argb, size_t count, uint8_t* rgba);

// One draw a frame asked for, as its target's pixels see it, before anything was skipped:
// what the benchmarks replay with bare pixman calls to measure the renderer against.
struct DrawRecord {
    const Texture* texture = nullptr;  // null: a solid rectangle
    // Pictures: the part shown, in its pixels (x, y, width, height). Rectangles: unused.
    int part[4] = {0, 0, 0, 0};
    // The part's pixels (a rectangle's points) to the target's pixels: a, b, c, d, tx, ty.
    double toTarget[6] = {1, 0, 0, 1, 0, 0};
    Size size;  // rectangles: their size in points
    DrawStyle style;
    Color4B color;                 // rectangles: their colour
    int clip[4] = {0, 0, 0, 0};    // x0, y0, x1, y1 in the target's pixels
    const void* target = nullptr;  // the renderer drawn into (the radial wipe draws apart)
};

class PixmanRenderer : public Renderer {
public:
    static constexpr int kFrameWidth = 1024;
    static constexpr int kFrameHeight = 768;

    // A frame of its own, `width` by `height` pixels showing `design` points (stretched).
    explicit PixmanRenderer(int width = kFrameWidth, int height = kFrameHeight,
                            Size design = {float(kFrameWidth), float(kFrameHeight)});
    // A frame of its own laid out as `layout` says.
    explicit PixmanRenderer(const FrameLayout& layout, Size design);
    // Draws into pixels held elsewhere (a render texture), rows top first, showing `design`
    // points (one point a pixel unless given).
    PixmanRenderer(uint32_t* pixels, int width, int height, Size design = {});
    ~PixmanRenderer() override;
    PixmanRenderer(const PixmanRenderer&) = delete;
    PixmanRenderer& operator=(const PixmanRenderer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // Premultiplied 0xAARRGGBB, rows top first.
    const uint32_t* pixels() const { return bits_; }
    // The pixel at (x, y), origin top left; 0 outside.
    uint32_t pixel(int x, int y) const;

    // How the design area lies in the frame. Setting another one resizes a frame of its own
    // (its pixels are then undefined until drawn); a frame held elsewhere keeps its size.
    const FrameLayout& layout() const { return layout_; }
    void setLayout(const FrameLayout& layout);

    // Fills every pixel with `color` (not premultiplied), replacing what was there.
    void clear(Color4B color);
    // Draws the scene over opaque black.
    void renderScene(Node* scene);
    // The director's frame: the running scene, or both scenes while a transition plays, at
    // the view's frame size and layout (a frame of its own follows the view). The director
    // is told what it cost this thread.
    void renderFrame();
    // Draws `node` and its subtree as seen through `parentWorld`; hidden nodes draw nothing.
    void visit(Node* node, const AffineTransform& parentWorld);
    // Makes the filtered copies the scene's first frame will ask for, in `seconds` of this
    // thread at most, drawing nothing (the coming scene of a transition, before it shows):
    // as in a frame, a picture gets one once it held still since the last look, and only
    // once its pixels are decoded.
    void prepareCopies(Node* scene, double seconds);

    // Writes the pixels as a PNG; `opaque` writes what a screen shows (the colour over
    // black), otherwise the alpha is kept and the colour unpremultiplied.
    bool writePng(const std::string& path, bool opaque) const;

    void drawTexture(const Texture& texture, const AffineTransform& world, Size size,
                     const DrawStyle& style) override;
    void fillRect(const AffineTransform& world, Size size, Color4B color, BlendFunc blend) override;

    // The box of the pixels drawn on since the last clear (or since made): a render texture's
    // content lies within it.
    const PixelBox& touched() const { return touched_; }

    // From now on every draw asked for is appended to `log` (null: none), the radial wipe's
    // incoming scene's too.
    void setDrawLog(std::vector<DrawRecord>* log) { drawLog_ = log; }

    // Bytes of filtered copies kept by every renderer, and their budget: kFilteredCopyBudget
    // for a 1024 by 768 frame, as much more as the director's frame has more pixels.
    static size_t filteredCopyBytes();
    static size_t filteredCopyBudget();
    static constexpr size_t kFilteredCopyBudget = size_t(16) << 20;

private:
    void drawDirectorFrame();
    struct ClipRect {
        int x0, y0, x1, y1;
    };
    struct Draw {
        const Texture* texture;  // null: a solid rectangle
        AffineTransform world;
        Size size;
        DrawStyle style;
        Color4B color;
        int clip;  // index into clipRects_, -1 for none
        // The frame's cover: a filtered edge is carried outwards instead of fading.
        bool solidEdges = false;
        // Of a posed node (a breath, a hop): drawn from its picture, never from a kept copy,
        // since its transform creeps from frame to frame.
        bool posed = false;
    };
    // A frame's draws are gathered between these two, then drawn over opaque black (only
    // inside `bound` when one is given, the rest left as it is).
    void beginFrame(const ClipRect* bound);
    void endFrame();
    void record(const Draw& d);
    void fillArea(const ClipRect& r, uint32_t pixel);
    // Whether a draw hides the whole frame (an opaque picture or rectangle over all of it).
    // A picture's opacity needs its pixels; without `mayDecode` one not decoded yet is Unknown.
    enum class Cover { No, Yes, Unknown };
    Cover cover(const Draw& d, bool mayDecode) const;
    bool coversFrame(const Draw& d) const { return cover(d, true) == Cover::Yes; }
    void execute(const Draw& d);
    // What a picture's draw needs to know before its pixels: the operator, the part shown (in
    // its pixels), that part's pixels to the frame's, the clip, whether it is a plain copy
    // and whether it shows only part of the picture. False: it draws nothing.
    struct PlacedPicture;
    bool placePicture(const Draw& d, PlacedPicture& p) const;
    void drawPicture(const Draw& d);
    void drawRect(const Draw& d);
    void useClip(int clip);
    ClipRect clipRect(int clip) const;
    void drawRadialReveal(Node* incoming, float progress);
    void paintBars(const Draw* cover);
    void touch(int x, int y, int w, int h);
    void darkenBars(uint8_t alpha);
    ClipRect gameArea() const { return {layout_.x0, layout_.y0, layout_.x1, layout_.y1}; }
    AffineTransform toPixels() const;

    int width_, height_;
    Size design_;
    FrameLayout layout_;
    bool ownsPixels_ = true;
    std::vector<uint32_t> own_;
    uint32_t* bits_;
    pixman_image_t* image_ = nullptr;
    // Clips pushed while walking the tree (indices into clipRects_), the rectangles of this
    // frame's clips, and the one set on the image now (-1: none).
    std::vector<int> clipStack_;
    int posedDepth_ = 0;  // posed nodes around the one being visited
    std::vector<ClipRect> clipRects_;
    int appliedClip_ = -2;       // -2: not known (set afresh at the next use)
    ClipRect area_{0, 0, 0, 0};  // the part of the target this frame draws
    bool recording_ = false;
    std::vector<Draw> draws_;
    // The radial wipe's incoming scene, drawn apart and kept from frame to frame.
    std::unique_ptr<PixmanRenderer> incoming_;
    std::vector<DrawRecord>* drawLog_ = nullptr;
    PixelBox touched_;
    // The bars beside a game area kept at its shape, what they were built from, and whether
    // something drew over them since they were last painted.
    std::unique_ptr<FrameBars> bars_;
    struct BarsSource {
        const void* texture = nullptr;
        uint64_t version = 0;
        double toSource[6] = {0, 0, 0, 0, 0, 0};
        FrameLayout layout;
        bool operator==(const BarsSource&) const = default;
    } barsSource_;
    bool barsDirty_ = true;
};

}  // namespace engine
