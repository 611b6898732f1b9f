// Level 10: a jigsaw. One of four puzzles (the persisted "PuzzleView_NO") lies in small
// pieces at the right edge; each piece dragged close enough to its slot snaps in with a
// chime and a celebration, and the last one turns the board into the full picture and opens
// the completion view a second later. The buttons on the left choose and restart a puzzle.
#pragma once

#include <array>

#include "app/ActivityFrame.h"
#include "scenes/Levels.h"

class Puzzle_View : public ActivityScene {
    DUSKFELL_SCREEN(Puzzle_View)
public:
    static constexpr int kPuzzleCount = 4;
    static constexpr int kMaxPieces = 6;
    static constexpr float kLooseScale = 0.3f;

    Puzzle_View() : ActivityScene(LevelEntryFor(10)) {}

    // Reads the puzzle choice and builds the full picture, the slots and the pieces.
    void Create_View(float);
    void Puzzle_Button_clicked(engine::Node* sender);
    void Particle(float);
    void ComleteView(float);
    void BlackBG_clicked(engine::Node*) {}

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

    int puzzle() const { return puzzle_; }
    int pieceCount() const { return pieceCount_; }
    int placedCount() const { return placedCount_; }
    bool dragging() const { return dragging_; }
    int selectedPiece() const { return selectedPiece_; }
    bool waiting(int i) const { return i >= 0 && i < pieceCount_ && waiting_[size_t(i)]; }
    // Pieces by index 0..n-1.
    engine::Sprite* loosePiece(int i) const { return at(loose_, i); }
    engine::Sprite* placedPiece(int i) const { return at(placed_, i); }
    engine::Sprite* slotMarker(int i) const { return at(slots_, i); }
    engine::Vec2 startPosition(int i) const {
        return i >= 0 && i < pieceCount_ ? starts_[size_t(i)] : engine::Vec2{};
    }
    engine::Sprite* fullPicture() const { return full_; }
    engine::Sprite* board() const { return board_; }
    engine::Sprite* ghost() const { return ghost_; }
    engine::Sprite* fingerMarker() const { return finger_; }
    engine::Node* lastCelebration() const { return celebration_; }
    engine::Menu* puzzleButtonMenu(int k) const {
        return k >= 1 && k <= kPuzzleCount ? buttonMenus_[size_t(k - 1)] : nullptr;
    }

protected:
    void buildContent() override;
    void finishBuild() override;

private:
    engine::Sprite* at(const std::array<engine::Sprite*, kMaxPieces>& a, int i) const {
        return i >= 0 && i < pieceCount_ ? a[size_t(i)] : nullptr;
    }
    engine::Sprite* addSprite(const std::string& picture, engine::Vec2 window, int z,
                              float scale = 1);
    void snap(int i);

    int puzzle_ = 1, pieceCount_ = 6, placedCount_ = 0;
    bool dragging_ = false;
    int selectedPiece_ = 0;
    std::array<bool, kMaxPieces> waiting_{};
    std::array<engine::Sprite*, kMaxPieces> loose_{}, placed_{}, slots_{};
    std::array<engine::Vec2, kMaxPieces> starts_{};
    std::array<engine::Menu*, kPuzzleCount> buttonMenus_{};
    engine::Sprite *board_ = nullptr, *bottomPanel_ = nullptr, *full_ = nullptr, *finger_ = nullptr;
    engine::Sprite* ghost_ = nullptr;
    engine::Node* celebration_ = nullptr;
    struct {
        int x = 512, y = 384;
    } celebrationPoint_;
    bool completionShown_ = false;
};
