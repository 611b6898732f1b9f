// The boy face spa's cast, its three painting steps and its two tapped tools.
#include "scenes/spa/Boy_FaceSpa.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/Effects.h"
#include "app/ViewScaling.h"
#include "engine/action.h"
#include "engine/audio.h"

namespace {

using engine::Vec2;

// Only the tool pattern and count of the frame's layout serve here: the tools never move.
constexpr SpaFrameLayout kFrame = {
    .toolPattern = "Boy_FaceSpa_view_panel_tool_%d_Duskfell.png",
    .toolCount = Boy_FaceSpa::kTools,
    .rest = {},
    .parked = {},
    .leaveX = 0,
    .panelPosition = {},
    .handSide = 0,
    .handRotation = 180,
    .sets = {},
};

// Indexed by tool number minus one and given in design points. The loop in buildContent reads one
// entry for each tool, so the assert below keeps table and tool count equal.
constexpr Vec2 kToolAt[] = {
    {72, 267},   // 1 first cream
    {243, 212},  // 2 second cream
    {717, 271},  // 3 third cream
    {518, 228},  // 4 tapped: the short gesture
    {897, 218},  // 5 tapped: the last rub and the end
};
static_assert(std::size(kToolAt) == Boy_FaceSpa::kTools);

// One row for each painted step, read as kPaintings[k - 1] for steps 1 to 3. The picture numbers
// in it count from 1, and steps 1 and 3 name the same working picture and the same cream.
struct BoyPainting {
    int working;       // working picture (and face hint) of the step
    int cream;         // cream shown beneath the snapshot
    int dust;          // dust removed at completion, 0 for none
    Vec2 brushOffset;  // strokes relative to the finger
    float brushScale;
    // The second cream has 10 here, so 30 of the 40 checkpoints complete it; the other two need
    // all 40.
    int shortOf;         // checkpoints that may stay unpainted
    const char* rubbed;  // the cream's picture once the hand has rubbed it in
    int hand;            // the boy's hand that rubs
};
// clang-format off
constexpr BoyPainting kPaintings[] = {
    {1, 1, 1, {0, 0},    2, 0,  "Boy_FaceSpa_view_Char_Creme_1_1_Duskfell.png", 1},  // 1 first cream
    {2, 2, 2, {-50, 40}, 4, 10, "Boy_FaceSpa_view_Char_Creme_2_1_Duskfell.png", 2},  // 2 second cream
    {1, 1, 0, {0, 0},    2, 0,  "Boy_FaceSpa_view_Char_Creme_3_1_Duskfell.png", 1},  // 3 third cream
};
// clang-format on
static_assert(std::size(kPaintings) == 3);

// clang-format off
constexpr Vec2 kCheckpoints[] = {
    {428, 600}, {436, 618}, {453, 601}, {460, 617}, {484, 614}, {477, 594}, {509, 615},  // forehead 1..7
    {500, 591}, {534, 618}, {559, 621}, {583, 620}, {595, 608}, {592, 588}, {525, 595},  // forehead 8..14
    {551, 599}, {568, 604}, {512, 570}, {536, 580}, {566, 580}, {510, 547},              // forehead 15..20
    {427, 490}, {449, 487}, {468, 483}, {432, 472}, {456, 465}, {515, 506}, {511, 483},  // eyes, cheeks 21..27
    {559, 485}, {584, 488}, {605, 491}, {562, 463}, {589, 466}, {437, 420},              // eyes, cheeks 28..33
    {444, 396}, {591, 419}, {584, 400}, {503, 370}, {523, 370}, {512, 359},              // lower cheeks, mouth, chin 34..39
    {579, 454},                                                                          // cheek 40
};
// clang-format on
static_assert(std::size(kCheckpoints) == 40);

constexpr FaceLooks kLooks{"Face_Boy_FaceSpa_Blink_Duskfell.png",
                           "Face_Boy_FaceSpa_Happy_Duskfell.png",
                           "Face_Boy_FaceSpa_Laugh_Duskfell.png",
                           "Face_Boy_FaceSpa_Ew_Duskfell.png",
                           {111, 288}};
constexpr const char* kBackgroundFrames = "Boy_FaceSpa_view_bg_%d_Duskfell.jpg";
constexpr float kBackgroundFrameTime = 1;
constexpr float kFaceScale = 0.9f;
constexpr Vec2 kCharacterAt{512, 524}, kFaceAt{512, 488};
// Right of the screen; the same x as kWorkingAwayX, to which a finished painting slides its
// working picture back.
constexpr Vec2 kWorkingParked{1524, 484};
constexpr float kWorkingAwayX = 1524;
// The pivot lies near the picture's lower right corner, so a hand swings round that point when it
// turns between kHandResting and 0.
constexpr Vec2 kHandAnchor{0.9f, 0.1f};
constexpr float kHandResting = -90;
constexpr Vec2 kHand1At{770, 105}, kHand2At{770, 105}, kHand4At{733, 29};
constexpr Vec2 kBottomStripAt{512, 65};
constexpr Vec2 kHitMarkerAt{1200, 854.436462f};
constexpr float kHintHandScale = 1.2f, kHintHandRotation = 180;
constexpr int kFaceHintZ = 100, kWorkingZ = 1000, kHitZ = 100, kHandZ = 1000;
constexpr const char* kCream3Picture = "Boy_FaceSpa_view_Char_Creme_3_Duskfell.png";
constexpr const char* kCreamSound = "Cream_playing_Duskfell.mp3";
constexpr const char* kPickSound = "tap_sound_Duskfell.mp3";

constexpr float kHintFadeIn = 0.5f;
constexpr float kWorkingAway = 1;
// Counted one after the other: the hand starts rubbing 0.5 s after the last checkpoint, and
// paintingCallback follows 2.5 s after that, 3 s in all.
constexpr float kRubAfter = 0.5f, kRubbedAfter = 2.5f, kCreamWait = 0.5f, kCreamFade = 1;
constexpr float kTappedNext = 2.5f;
constexpr float kTurn = 0.5f, kStroke = 0.3f;
// No stroke leads back to the hand's first place. Hand 1 stays at (739, 63) after the first cream,
// and its rub for the third cream starts from there.
constexpr Vec2 kRubbingPath[] = {{579, 106}, {670, 24},  {770, 105}, {659, 132},
                                 {635, 218}, {544, 229}, {779, 225}, {739, 63}};
constexpr Vec2 kShortGesture[] = {{688, 11}, {642, 30}, {689, 36}, {729, 32}};
// The hand points from above: (far, near) heights over a tool and over a face hint.
constexpr float kToolFar = 130, kToolNear = 100, kHintFar = 200, kHintNear = 170;

}  // namespace

Boy_FaceSpa::Boy_FaceSpa() : FaceSpaScene(16, kFrame) {}

// Builds the whole cast in its starting state: creams hidden, face hints at opacity 0, working
// pictures parked at the right, and tools and working pictures at kResting, the opacity
// onTouchBegan takes as ready to be picked.
void Boy_FaceSpa::buildContent() {
    currentStep_ = 1;
    activeTool_ = kActiveNone;
    paintedCount_ = 0;
    if (background_) {
        std::vector<std::string> frames = {format(kBackgroundFrames, 1),
                                           format(kBackgroundFrames, 2)};
        background_->runAction(engine::act::repeatForever(
            engine::act::animate(std::move(frames), kBackgroundFrameTime)));
    }
    character_ = addSprite("Boy_FaceSpa_view_char_Duskfell.png", kCharacterAt, 0, kFaceScale);
    // Uneasy while dust is on his face.
    if (Face* face = addFace(character_, kLooks))
        face->setUneasyWhile([this] {
            // Dust 1 goes when the first cream is complete and dust 2 with the second, so this
            // holds until step 2 is painted. Missing pictures count as no dust.
            return std::any_of(dust_.begin(), dust_.end(),
                               [](const engine::Sprite* d) { return d && d->isVisible(); });
        });
    auto boyHand = [this](const char* picture, Vec2 at) {
        engine::Sprite* h = addSprite(picture, at, 0, kFaceScale);
        if (h) {
            h->setAnchorPoint(kHandAnchor);
            h->setRotation(kHandResting);
        }
        return h;
    };
    for (size_t i = 0; i < 2; ++i) {
        int k = int(i) + 1;
        dust_[i] = addSprite(format("Boy_FaceSpa_view_Char_dast_%d_Duskfell.png", k), kFaceAt, 0,
                             kFaceScale);
        cream_[i] = addSprite(format("Boy_FaceSpa_view_Char_Creme_%d_Duskfell.png", k), kFaceAt, 0,
                              kFaceScale);
        if (cream_[i]) cream_[i]->setVisible(false);
        faceHint_[i] = addSprite(format("Boy_FaceSpa_view_Char_Face_Hint_%d_Duskfell.png", k),
                                 kFaceAt, kFaceHintZ, kFaceScale);
        // Transparent, not hidden, because pickTool brings the hint up with a fade-in.
        if (faceHint_[i]) faceHint_[i]->setOpacity(0);
        working_[i] = addSprite(format("Boy_FaceSpa_view_Tool_%d_Using_Duskfell.png", k),
                                kWorkingParked, kWorkingZ);
        if (working_[i]) working_[i]->setOpacity(kResting);
        if (k == 1) hand1_ = boyHand("Boy_FaceSpa_view_hand_Moving_1_Duskfell.png", kHand1At);
        if (k == 2) hand2_ = boyHand("Boy_FaceSpa_view_hand_Moving_2_Duskfell.png", kHand2At);
    }
    hand4_ = boyHand("Boy_FaceSpa_view_hand_Moving_4_Duskfell.png", kHand4At);
    bottomStripPicture_ = addSprite("Burger_Maker_panel_Duskfell.png", kBottomStripAt);
    bottomStrip_ = bottomStripPicture_;
    // tools_ is indexed by the tool number itself, kToolAt from 0.
    for (int k = 1; k <= kTools; ++k) {
        tools_[size_t(k)] = addSprite(format(layout_.toolPattern, k), kToolAt[k - 1]);
        if (tools_[size_t(k)]) tools_[size_t(k)]->setOpacity(kResting);
    }
    // The marker stays invisible and serves only for its place and size: dragTool moves it with
    // the finger and tests it against the checkpoints.
    hitMarker_ = addSprite("fire_Duskfell.png", kHitMarkerAt, kHitZ);
    if (hitMarker_) hitMarker_->setVisible(false);
    hintHand_ = addSprite("Hint_hand_Duskfell.png", kToolAt[0], kHandZ, kHintHandScale);
    if (hintHand_) {
        hintHand_->setVisible(false);
        hintHand_->setRotation(kHintHandRotation);
    }
    // Reads the position of tool 1, so it has to come after the loop that creates the tools.
    handAtTool(1);
    addSnapshot();
    addCheckpoints(kCheckpoints);
}

// How many checkpoints complete painting k: 40, 30 and 40 for the three creams. The tapped tools
// have nothing to paint and get 0.
int Boy_FaceSpa::threshold(int k) const {
    if (k < 1 || k > 3) return 0;
    return checkpointCount() - kPaintings[k - 1].shortOf;
}

// The picture whose opacity tells whether step k can still be picked. A cream's own tool keeps its
// opacity, so its working picture is asked; steps 1 and 3 share the first one. Tools 4 and 5
// answer for themselves.
engine::Sprite* Boy_FaceSpa::readiness(int k) const {
    if (k == 1 || k == 3) return working_[0];
    if (k == 2) return working_[1];
    return tool(k);
}

// Tool 1 stands at (72, 267), so the hand is given (72, 397) as its far and (72, 367) as its near
// point. A missing tool leaves the hand as it is.
void Boy_FaceSpa::handAtTool(int k) {
    engine::Sprite* t = tool(k);
    if (!t) return;
    Vec2 at = designPosition(t);
    pointHand(at + Vec2{0, kToolFar}, at + Vec2{0, kToolNear});
}

void Boy_FaceSpa::handAtFaceHint(int i) {
    engine::Sprite* h = faceHint(i);
    if (!h) return;
    Vec2 at = designPosition(h);
    pointHand(at + Vec2{0, kHintFar}, at + Vec2{0, kHintNear});
}

bool Boy_FaceSpa::onTouchBegan(engine::Touch* touch, engine::Event*) {
    Vec2 local = convertToNodeSpace(touch->getLocation());
    // p stays in design points for pickTool; only the box test below takes it back to the window
    // grid, where the sprites' boxes are.
    Vec2 p = CompensateViewScale(toDesign(local));
    int k = currentStep_;
    engine::Sprite* t = tool(k);
    engine::Sprite* ready = readiness(k);
    // Only the current step's tool reacts, and only once: pickTool sets the tested opacity to
    // kPicked, so further taps fail here until the step changes.
    if (t && ready && ready->getOpacity() == kResting &&
        t->getBoundingBox().containsPoint(toWindow(p))) {
        engine::AudioEngine::shared().playEffect(kPickSound);
        pickTool(k, p);
    }
    // Every touch is claimed, so the drags of a picked working picture reach the moved handler.
    return true;
}

// Starts step k at design point p. A cream puts its working picture under the finger and leaves
// currentStep_ alone until its painting is done; a tapped tool plays its hand movement at once and
// moves on by timer.
void Boy_FaceSpa::pickTool(int k, Vec2 p) {
    if (k >= 1 && k <= 3) {
        const BoyPainting& row = kPaintings[k - 1];
        engine::Sprite* hint = faceHint(row.working);
        engine::Sprite* working = workingPicture(row.working);
        activeTool_ = k;
        if (hint) {
            hint->stopAllActions();
            hint->setVisible(true);
            // A hint already shown once (the third cream reuses the first) fades in afresh.
            if (k == 3) hint->setOpacity(0);
            hint->runAction(engine::act::fadeIn(kHintFadeIn));
        }
        // A movement still running on the picture would pull it away from the finger.
        working->stopAllActions();
        place(working, p);
        working->setOpacity(kPicked);
        // The first cream's sprite serves again for the third. Its last fade left it at opacity 0
        // with the rubbed picture, so it gets the new picture and full opacity, and stays hidden
        // until setMask shows it.
        if (k == 3 && cream_[0]) {
            cream_[0]->stopAllActions();
            cream_[0]->setTexture(kCream3Picture);
            cream_[0]->setVisible(false);
            cream_[0]->setOpacity(255);
        }
        // setMask chooses the cream by activeTool_, so that must be set by now, and the third
        // cream's picture exchanged.
        setMask();
        stopHand();
        handAtFaceHint(row.working);
        return;
    }
    // Takes the step away from the tapped tool while its hand moves. Step 5 follows from the timer
    // below; after tool 5 the step stays busy until finishActivity.
    currentStep_ = kStepBusy;
    activeTool_ = k;
    tool(k)->setOpacity(kPicked);
    stopHand();
    if (k == 4) {
        if (hand4_) {
            std::vector<engine::act::Ptr> seq;
            seq.push_back(engine::act::rotateTo(kTurn, 0));
            for (Vec2 at : kShortGesture) seq.push_back(engine::act::moveTo(kStroke, toWindow(at)));
            seq.push_back(engine::act::rotateTo(kTurn, kHandResting));
            hand4_->runAction(engine::act::make<engine::Sequence>(std::move(seq)));
        }
        after(kTappedNext, [this] {
            currentStep_ = 5;
            handAtTool(5);
        });
    } else {
        // The second cream's hand rubs once more, along the same path.
        rub(hand2_);
        after(kTappedNext, [this] { finishActivity(); });
    }
}

// Turns the hand upright, leads it along kRubbingPath and turns it back to rest. The actions run
// in sequence, and the call returns at once, so callers time what follows themselves.
void Boy_FaceSpa::rub(engine::Sprite* hand) {
    if (!hand) return;
    std::vector<engine::act::Ptr> seq;
    seq.push_back(engine::act::rotateTo(kTurn, 0));
    for (Vec2 at : kRubbingPath) seq.push_back(engine::act::moveTo(kStroke, toWindow(at)));
    seq.push_back(engine::act::rotateTo(kTurn, kHandResting));
    hand->runAction(engine::act::make<engine::Sequence>(std::move(seq)));
}

// Takes the snapshot that the strokes erase. The creams are left out of the list, so the cream
// switched on here comes into sight only where the finger has rubbed the snapshot away.
void Boy_FaceSpa::setMask() {
    capture({character_, dust_[0], dust_[1], bottomStripPicture_, tool(1), tool(2), tool(3),
             tool(4), tool(5)});
    if ((activeTool_ == 1 || activeTool_ == 3) && cream_[0]) cream_[0]->setVisible(true);
    if (activeTool_ == 2 && cream_[1]) cream_[1]->setVisible(true);
}

void Boy_FaceSpa::dragTool(int k, Vec2 p) {
    if (k < 1 || k > 3) return;  // the tapped tools are not dragged
    const BoyPainting& row = kPaintings[k - 1];
    place(workingPicture(row.working), p);
    place(hitMarker_, p);
    // The offset shifts only the erasing: with the second cream the strokes fall at (-50, 40) from
    // the finger, while the checkpoints are tested at the finger itself.
    eraseAlong(row.brushOffset, row.brushScale);
    for (engine::Sprite* c : checkpoints_) {
        // A checkpoint counts once, since its tag turns to kTreated below. One move may treat
        // several of them.
        if (c->getTag() != kPending || !meets(hitMarker_, c)) continue;
        startLoop(kCreamSound);
        c->setTag(kTreated);
        // Tested after each single checkpoint, so the count cannot jump past the threshold. The
        // return leaves the rest of the loop undone once the painting is complete.
        if (++paintedCount_ == threshold(k)) {
            completePainting(k);
            return;
        }
    }
}

// Ends the painting of cream k and starts the timed rub. currentStep_ still names k here; with its
// working picture at kPicked, the tool cannot be picked again before paintingCallback moves on.
void Boy_FaceSpa::completePainting(int k) {
    const BoyPainting& row = kPaintings[k - 1];
    stopLoop();
    activeTool_ = kActiveBlocked;
    celebrationPoint_ = {512, 384};
    RequestCelebration<SpaScene>(this, &SpaScene::Particle);
    if (engine::Sprite* hint = faceHint(row.working)) {
        hint->stopAllActions();
        hint->setVisible(false);
    }
    // The third cream is painted with the first cream's picture, so it is offered again.
    if (k == 2 && working_[0]) working_[0]->setOpacity(kResting);
    engine::Sprite* working = workingPicture(row.working);
    // Only x changes: the picture leaves to the right at the height where the finger left it.
    working->runAction(engine::act::easeBackInOut(
        engine::act::moveTo(kWorkingAway, toWindow({kWorkingAwayX, designPosition(working).y}))));
    if (row.dust > 0)
        if (engine::Sprite* d = dust(row.dust)) d->setVisible(false);
    if (engine::Sprite* c = cream(row.cream)) c->setVisible(true);
    // With the snapshot gone the whole cream shows, also over checkpoints left unpainted, up to 10
    // with the second cream.
    clearSnapshot();
    after(kRubAfter, [this, k, row] {
        rub(boyHand(row.hand));
        after(kRubbedAfter, [this, k] { paintingCallback(k); });
    });
    stopHand();
}

// Runs while the hand is still rubbing: the cream changes to its rubbed picture, stays for 0.5 s
// and fades out within 1 s. Then the next step opens; after the third cream that is 4, the first
// tapped tool.
void Boy_FaceSpa::paintingCallback(int k) {
    const BoyPainting& row = kPaintings[k - 1];
    if (engine::Sprite* c = cream(row.cream)) {
        c->setTexture(row.rubbed);
        c->runAction(engine::act::sequence(engine::act::delay(kCreamWait),
                                           engine::act::fadeOut(kCreamFade)));
    }
    handAtTool(k + 1);
    resetCheckpoints();
    currentStep_ = k + 1;
}
