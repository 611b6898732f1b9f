// The jigsaw's board, pieces, slots and puzzle buttons, and the drag that snaps a piece into
// its slot.
#include "scenes/puzzle/Puzzle_View.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "app/Effects.h"
#include "app/PersistedKeys.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"

namespace {

// Both points are design points; Create_View multiplies them by the window factors. The piece's
// number is its place in the row, counted from 1 in the picture names.
struct PuzzlePiece {
    engine::Vec2 slot;   // centre of the placed piece and its slot marker
    engine::Vec2 start;  // centre of the loose piece at rest
};

// Rows with fewer pieces leave the rest of the array zeroed. Those entries are not read, because
// the loops stop at the row's piece count.
struct PuzzleRow {
    int pieces;
    std::array<PuzzlePiece, Puzzle_View::kMaxPieces> layout;
};

// clang-format off
constexpr PuzzleRow kPuzzles[] = {
    {6, {{{{319.5f, 569}, {863, 657}}, {{510, 612.5f}, {939, 524}}, {{702, 569}, {863.5f, 388}},
          {{352, 329.5f}, {977, 678}}, {{513, 371}, {970, 357.5f}}, {{672, 327.5f}, {854.5f, 228}}}}},  // 1
    {4, {{{{404, 612}, {879.5f, 695.5f}}, {{654.5f, 574.5f}, {964, 556}}, {{369.5f, 366}, {872, 458.5f}},
          {{617.5f, 328}, {949.5f, 313}}}}},  // 2
    {5, {{{{341.5f, 623}, {877, 692.5f}}, {{629, 623}, {930, 548.5f}}, {{304, 340.5f}, {862.5f, 386}},
          {{535, 338}, {914, 212}}, {{742.5f, 339}, {979.5f, 388.5f}}}}},  // 3
    {5, {{{{512.5f, 471}, {919, 655}}, {{368, 612}, {891, 475.5f}}, {{656, 613.5f}, {948, 229.5f}},
          {{655, 329}, {950.5f, 424}}, {{367, 330}, {886.5f, 222}}}}},  // 4
};
// clang-format on
static_assert(std::size(kPuzzles) == Puzzle_View::kPuzzleCount);

// Two staggered columns at 55 and 153, each button 125 points below the one before.
constexpr engine::Vec2 kButtons[] = {{55, 594}, {153, 469}, {55, 344}, {153, 219}};
static_assert(std::size(kButtons) == Puzzle_View::kPuzzleCount);

// Takes the puzzle and then the piece, both counted from 1: the third piece of puzzle 2 is
// "PuzzleView_Puzzle_2_pice_3_use_Duskfell.png".
constexpr const char* kPiecePattern = "PuzzleView_Puzzle_%d_pice_%d_use_Duskfell.png";
// Used for the slot markers and for the marker under the finger. Both stay hidden; only their
// boxes matter, for the snap test.
constexpr const char* kMarkerPicture = "Pimpal_Duskfell.png";
constexpr const char* kPickSound = "tap_sound_Duskfell.mp3";
constexpr const char* kSnapSound = "Particle_sound_Duskfell.mp3";
constexpr int kButtonZ = 100, kFingerZ = 1;
constexpr float kPictureRaise = 80, kBottomDrop = 412;
// Parked well outside the screen so its box meets no slot before the first drag.
constexpr engine::Vec2 kFingerParked{-1000, -1000};
// Touches in the lower part are lowered this much once the host has rescaled the view.
constexpr float kScaledTouchLimit = 512, kScaledTouchDrop = 40;
constexpr float kCompletionDelay = 1.0f;

std::string Format(const char* pattern, int a, int b = 0) {
    return PictureName(pattern, a, b);
}

}  // namespace

// The point is in window units, so callers scale it first; the scale comes on top of the window
// factors. Returns null when the picture can't be made, so the stored pointers have to be checked
// before use.
engine::Sprite* Puzzle_View::addSprite(const std::string& picture, engine::Vec2 window, int z,
                                       float scale) {
    engine::Sprite* s = engine::Sprite::create(picture);
    if (!s) return nullptr;
    s->setScale(win_.sx * scale, win_.sy * scale);
    s->setPosition(window);
    addChild(s, z);
    return s;
}

void Puzzle_View::buildContent() {
    engine::Vec2 centre{win_.size.width / 2, win_.size.height / 2};
    board_ = addSprite("PuzzleView_pop_Duskfell.png", centre + engine::Vec2{0, kPictureRaise}, 0);
    bottomPanel_ =
        addSprite("Burger_Maker_panel_Duskfell.png", centre - engine::Vec2{0, kBottomDrop}, 0);
    finger_ = addSprite(kMarkerPicture, kFingerParked, kFingerZ);
    if (finger_) finger_->setVisible(false);
    Create_View(0);
}

void Puzzle_View::Create_View(float) {
    int chosen = ReadKey(PersistedKeys::PuzzleView_NO);
    puzzle_ = chosen >= 1 && chosen <= kPuzzleCount ? chosen : 1;
    const PuzzleRow& row = kPuzzles[puzzle_ - 1];
    pieceCount_ = row.pieces;

    engine::Vec2 centre{win_.size.width / 2, win_.size.height / 2};
    // A faint ghost of the picture on the board shows where each piece goes; the pieces and
    // the finished picture lie over it. It is the board's own child, centred on it as the
    // full picture is, so it draws right over the board while the layer keeps exactly the
    // picture, slots and pieces it is built of, in their order.
    ghost_ = board_ ? engine::Sprite::create(Format("PuzzleView_ghost_%d_Duskfell.png", puzzle_))
                    : nullptr;
    if (ghost_) {
        engine::Size board = board_->getContentSize();
        ghost_->setPosition(board.width / 2, board.height / 2);
        board_->addChild(ghost_, 0);
    }
    full_ = addSprite(Format("PuzzleView_full %d_Duskfell.png", puzzle_),
                      centre + engine::Vec2{0, kPictureRaise}, 0);
    if (full_) full_->setVisible(false);

    for (int i = 0; i < pieceCount_; ++i) {
        size_t u = size_t(i);
        waiting_[u] = true;
        std::string picture = Format(kPiecePattern, puzzle_, i + 1);
        slots_[u] = addSprite(kMarkerPicture, {}, 0);
        if (slots_[u]) slots_[u]->setVisible(false);
        placed_[u] = addSprite(picture, {}, 0);
        if (placed_[u]) placed_[u]->setVisible(false);
        loose_[u] = addSprite(picture, {}, 0, kLooseScale);
    }
    for (int i = 0; i < pieceCount_; ++i) {
        size_t u = size_t(i);
        const PuzzlePiece& piece = row.layout[u];
        engine::Vec2 slot{piece.slot.x * win_.sx, piece.slot.y * win_.sy};
        if (placed_[u]) placed_[u]->setPosition(slot);
        if (slots_[u]) slots_[u]->setPosition(slot);
        starts_[u] = {piece.start.x * win_.sx, piece.start.y * win_.sy};
        if (loose_[u]) loose_[u]->setPosition(starts_[u]);
    }
}

void Puzzle_View::finishBuild() {
    for (int k = 1; k <= kPuzzleCount; ++k) {
        auto* item = engine::MenuItemImage::create(
            Format("PuzzleView_Button_%d_Duskfell.png", k),
            Format("PuzzleView_Button_%d_Duskfell.png", k),
            [this](engine::Node* sender) { Puzzle_Button_clicked(sender); });
        // A button that can't be made is left out, and the others are still built.
        if (!item) continue;
        item->setScale(win_.mean());
        item->setTag(k);
        engine::Menu* menu = engine::Menu::create({item});
        if (!menu) continue;
        engine::Vec2 at = kButtons[k - 1];
        menu->setPosition({at.x * win_.sx, at.y * win_.sy});
        addChild(menu, kButtonZ);
        buttonMenus_[size_t(k - 1)] = menu;
    }
}

void Puzzle_View::Puzzle_Button_clicked(engine::Node* sender) {
    // Without a sender k is 0 and nothing is stored, yet the scene is still rebuilt with the
    // puzzle stored before. The key has to be written before the new scene is created, because
    // Create_View reads it there.
    int k = sender ? sender->getTag() : 0;
    if (k >= 1 && k <= kPuzzleCount) WriteKey(PersistedKeys::PuzzleView_NO, k);
    // Any button, the shown puzzle's too, starts the chosen puzzle afresh.
    engine::Director::instance().replaceScene(Puzzle_View::createScene(),
                                              engine::TransitionKind::Fade, 0.3f);
}

bool Puzzle_View::onTouchBegan(engine::Touch* touch, engine::Event*) {
    engine::Vec2 p = convertToNodeSpace(touch->getLocation());
    // With a vertical factor of 1, a touch at 500 counts as 460, while one at 600 is left as it
    // is.
    if (scale_view != 1.0f && p.y <= kScaledTouchLimit * win_.sy) p.y -= kScaledTouchDrop * win_.sy;
    for (int i = 0; i < pieceCount_; ++i) {
        engine::Sprite* piece = loose_[size_t(i)];
        // Pieces already placed are skipped. Where boxes overlap, the piece with the lowest number
        // is taken, since the loop stops at the first hit.
        if (!piece || !waiting_[size_t(i)] || !piece->getBoundingBox().containsPoint(p)) continue;
        dragging_ = true;
        selectedPiece_ = i + 1;
        engine::AudioEngine::shared().playEffect(kPickSound);
        piece->setPosition(p);
        // Full size during the drag, the size of the placed copy; onTouchEnded shrinks it again if
        // it misses the slot.
        piece->setScale(win_.sx, win_.sy);
        break;
    }
    return true;
}

void Puzzle_View::onTouchMoved(engine::Touch* touch, engine::Event*) {
    if (!dragging_) return;
    int i = selectedPiece_ - 1;
    engine::Sprite* piece = loosePiece(i);
    engine::Sprite* slot = slotMarker(i);
    if (!piece || !slot || !finger_) return;
    engine::Vec2 p = convertToNodeSpace(touch->getLocation());
    piece->setPosition(p);
    finger_->setPosition(p);
    // Compares two small markers instead of the pieces' own boxes, so the finger, which carries
    // the piece's centre, has to come near the slot's centre.
    if (finger_->getBoundingBox().intersectsRect(slot->getBoundingBox())) snap(i);
}

// Expects a piece that is still waiting and whose loose sprite exists; onTouchMoved has checked
// that sprite.
void Puzzle_View::snap(int i) {
    size_t u = size_t(i);
    engine::AudioEngine::shared().playEffect(kSnapSound);
    // Ends the drag at once, so further moves of the same touch can't snap the piece again and
    // count it twice.
    dragging_ = false;
    ++placedCount_;
    waiting_[u] = false;
    loose_[u]->setVisible(false);
    engine::Sprite* placed = placed_[u];
    if (placed) {
        placed->setVisible(true);
        engine::Vec2 at = placed->getPosition();
        // Cut to whole window points: at factor 1, a slot at 319.5 gives 319. Without a placed
        // sprite, the point of the previous celebration is kept.
        celebrationPoint_ = {int(at.x), int(at.y)};
    }
    Particle(0);
    // Only the last piece goes past this line. The separate pieces then give way to the full
    // picture, which stands alone for a second before the completion view.
    if (placedCount_ < pieceCount_) return;
    for (int j = 0; j < pieceCount_; ++j)
        if (placed_[size_t(j)]) placed_[size_t(j)]->setVisible(false);
    if (full_) full_->setVisible(true);
    scheduleOnce(&Puzzle_View::ComleteView, kCompletionDelay);
}

void Puzzle_View::onTouchEnded(engine::Touch*, engine::Event*) {
    // A release after a snap ends here, because snap has cleared the drag flag.
    if (!dragging_ || !waiting(selectedPiece_ - 1)) return;
    // A piece let go away from its slot sends every loose piece home, small again.
    for (int i = 0; i < pieceCount_; ++i) {
        engine::Sprite* piece = loose_[size_t(i)];
        if (!piece) continue;
        // This also moves the loose sprites of placed pieces, which doesn't show because snap has
        // hidden them.
        piece->setPosition(starts_[size_t(i)]);
        piece->setScale(kLooseScale * win_.sx, kLooseScale * win_.sy);
    }
}

void Puzzle_View::Particle(float) {
    // The celebration point is on the window grid; PlayCelebration takes design points.
    celebration_ = PlayCelebration(
        this, {float(celebrationPoint_.x) / win_.sx, float(celebrationPoint_.y) / win_.sy});
}

void Puzzle_View::ComleteView(float) {
    if (completionShown_) return;
    completionShown_ = true;
    // Its home button is what leads on, so the panel is offered unfolded above the cover.
    unfoldSettingPanel();
    ShowCompletionView(
        this, [this](engine::Node* sender) { BlackBG_clicked(sender); }, info_.panelZ);
    celebrateCharacter();
}
