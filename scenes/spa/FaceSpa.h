// What the girl's and the boy's face spas share on top of the spa frame: the face snapshot (a
// render texture laid over the face and rubbed away by an eraser brush along the finger's
// path, uncovering a mask or cream beneath) and the invisible mask checkpoints that measure
// that work instead of the erased pixels.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "engine/render_texture.h"
#include "scenes/spa/SpaFrame.h"

class FaceSpaScene : public SpaScene {
public:
    engine::RenderTexture* faceSnapshot() const { return snapshot_; }
    engine::Sprite* eraserBrush() const { return brush_; }
    engine::Sprite* checkpoint(int i) const {
        return i >= 1 && size_t(i) <= checkpoints_.size() ? checkpoints_[size_t(i - 1)] : nullptr;
    }
    int checkpointCount() const { return int(checkpoints_.size()); }
    int paintedCount() const { return paintedCount_; }

    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;

protected:
    using SpaScene::SpaScene;

    // The face snapshot (window-sized, centred, z 3) and the eraser brush (off-screen, behind
    // everything, drawing with the eraser blend).
    void addSnapshot();
    // Invisible checkpoints at z 20, pending.
    void addCheckpoints(std::span<const engine::Vec2> at);
    // Clears the snapshot to transparent and draws the nodes into it now, in order.
    void capture(std::initializer_list<engine::Node*> nodes);
    void clearSnapshot();
    // Erases the snapshot along the segment from the previous touch point to the current one,
    // one brush stamp per point of its length, each shifted by `offset`.
    void eraseAlong(engine::Vec2 offset, float brushScale);
    // Marks every pending checkpoint whose box meets `probe`'s box as treated and counts it;
    // returns how many this call treated.
    int paintCheckpoints(const engine::Node* probe);
    void resetCheckpoints();

    static bool meets(const engine::Node* a, const engine::Node* b);

    engine::RenderTexture* snapshot_ = nullptr;
    engine::Sprite* brush_ = nullptr;
    std::vector<engine::Sprite*> checkpoints_;
    int paintedCount_ = 0;
    // Design points of the current move and the one before it.
    engine::Vec2 touchNow_, touchBefore_;
};
