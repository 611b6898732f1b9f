// The face snapshot, its eraser strokes, the mask checkpoints and the hint hand's motions of
// the two face spas.
#include "scenes/spa/FaceSpa.h"

#include "engine/action.h"
#include "engine/texture.h"

namespace {

// Covers a face with a picture of itself and rubs that picture away under the finger, while
// invisible checkpoints measure the progress. addSnapshot and addCheckpoints set this up, and
// capture fills the picture from the nodes it is given. On a move, onTouchMoved stores the two
// touch points, eraseAlong cuts the stroke between them and paintCheckpoints counts what the probe
// reached. Picture and count are separate state, cleared separately by clearSnapshot and
// resetCheckpoints.
constexpr int kSnapshotWidth = 1024, kSnapshotHeight = 768;
constexpr engine::Vec2 kSnapshotAt{512, 384};
constexpr int kSnapshotZ = 3;
constexpr const char* kBrushPicture = "fire_Duskfell.png";
constexpr engine::Vec2 kBrushParked{12000, 12000};
constexpr float kBrushParkedScale = 5;
constexpr int kBrushZ = -1;
constexpr const char* kCheckpointPicture = "fire_Duskfell.png";
constexpr float kCheckpointScale = 2;
constexpr int kCheckpointZ = 20;
constexpr engine::Color4B kTransparent{0, 0, 0, 0};

}  // namespace

void FaceSpaScene::addSnapshot() {
    // As sharp as the pictures it is drawn from.
    snapshot_ = engine::RenderTexture::create(kSnapshotWidth, kSnapshotHeight,
                                              engine::TextureCache::instance().frameDensity());
    if (snapshot_) {
        place(snapshot_, kSnapshotAt);
        addChild(snapshot_, kSnapshotZ);
    }
    brush_ = addSprite(kBrushPicture, kBrushParked, kBrushZ, kBrushParkedScale);
    if (brush_) brush_->setBlendFunc(engine::BlendFunc::eraser());
}

void FaceSpaScene::addCheckpoints(std::span<const engine::Vec2> at) {
    checkpoints_.clear();
    for (engine::Vec2 p : at) {
        engine::Sprite* c = addSprite(kCheckpointPicture, p, kCheckpointZ, kCheckpointScale);
        // A sprite that could not be made is skipped, so the list holds no nulls and its indices
        // count only the sprites made.
        if (!c) continue;
        c->setOpacity(0);
        c->setTag(kPending);
        checkpoints_.push_back(c);
    }
}

void FaceSpaScene::capture(std::initializer_list<engine::Node*> nodes) {
    if (!snapshot_) return;
    // The snapshot lies over the face until it is rubbed away: it keeps the eyes open.
    for (Face* face : faces_) face->holdEyesOpen(true);
    snapshot_->beginWithClear(kTransparent);
    for (engine::Node* n : nodes)
        if (n) snapshot_->visit(n);
    snapshot_->end();
    for (Face* face : faces_) face->holdEyesOpen(false);
}

void FaceSpaScene::clearSnapshot() {
    if (snapshot_) snapshot_->clear(kTransparent);
}

void FaceSpaScene::eraseAlong(engine::Vec2 offset, float brushScale) {
    if (!snapshot_ || !brush_) return;
    engine::Vec2 back = touchBefore_ - touchNow_;
    float d = back.length();
    if (d <= 0) return;
    brush_->setScale(brushScale * win_.sx, brushScale * win_.sy);
    // begin keeps what the texture already holds, unlike beginWithClear in capture, so the strokes
    // of successive moves add up.
    snapshot_->begin();
    // Stamps from the current point back towards the previous one: a move of 10 points gives t = 0
    // to 9, ten stamps, the last one point short of the previous position.
    for (float t = 0; t < d; t += 1) {
        place(brush_, touchNow_ + back * (t / d) + offset);
        snapshot_->visit(brush_);
    }
    snapshot_->end();
}

int FaceSpaScene::paintCheckpoints(const engine::Node* probe) {
    int treated = 0;
    for (engine::Sprite* c : checkpoints_) {
        // A treated checkpoint is passed over, so crossing it again adds nothing until
        // resetCheckpoints makes it pending.
        if (c->getTag() != kPending || !meets(probe, c)) continue;
        c->setTag(kTreated);
        ++paintedCount_;
        ++treated;
    }
    return treated;
}

void FaceSpaScene::resetCheckpoints() {
    for (engine::Sprite* c : checkpoints_) c->setTag(kPending);
    paintedCount_ = 0;
}

bool FaceSpaScene::meets(const engine::Node* a, const engine::Node* b) {
    return a && b && a->getBoundingBox().intersectsRect(b->getBoundingBox());
}

void FaceSpaScene::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    // Both points are stored before the base handler runs, so that an eraseAlong called during
    // this move works on this move's segment.
    touchNow_ = toDesign(convertToNodeSpace(touch->getLocation()));
    touchBefore_ = toDesign(convertToNodeSpace(touch->getPreviousLocation()));
    SpaScene::onTouchMoved(touch, event);
}
