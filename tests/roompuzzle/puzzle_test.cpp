// The jigsaw as a child plays it: the persisted puzzle choice with its fallback, picking the
// lowest waiting piece under the finger, snapping during the move, every loose piece going
// home on a release away from the slot, the still-selected piece after such a release, the
// full picture and the completion view a second later, and the buttons that restart.
#include <gtest/gtest.h>

#include "app/PersistedKeys.h"
#include "game/harness.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/puzzle/Puzzle_View.h"

namespace {

using engine::Vec2;

Vec2 Pos(const engine::Node* n) {
    return n->getPosition();
}

Puzzle_View* Enter(GameHarness& g) {
    g.director().replaceScene(Puzzle_View::createScene());
    g.frames(2);
    g.clearLog();
    return g.layer<Puzzle_View>();
}

// A store that has been through its first run, with "PuzzleView_NO" at `value`.
auto Chosen(int value) {
    return [value](engine::KeyValueStore& store) {
        store.setInteger("temp", 1);
        store.setInteger("PuzzleView_NO", value);
    };
}

// Picks piece i at its start and drags it onto its slot in a few moves.
void Place(GameHarness& g, Puzzle_View* s, int i) {
    Vec2 from = Pos(s->loosePiece(i)), to = Pos(s->slotMarker(i));
    g.down(from.x, from.y);
    for (int k = 1; k <= 4; ++k)
        g.move(from.x + (to.x - from.x) * k / 4, from.y + (to.y - from.y) * k / 4);
    g.up(to.x, to.y);
}

TEST(Puzzle, TheStoredChoiceDecidesThePuzzleAndBadValuesFallBackToTheFirst) {
    {
        GameHarness g;  // a fresh install: the first run stores 1
        auto* s = Enter(g);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->puzzle(), 1);
        EXPECT_EQ(s->pieceCount(), 6);
        EXPECT_TRUE(Is_Puzzle_View);
        EXPECT_EQ(Setting_Puzzle_View, s->settingPanel());
        // No more-games or rate button of its own: those pictures appear only in the panel.
        for (engine::Node* n : g.nodes()) {
            auto pic = n->picture();
            if (pic != "More_Duskfell.png" && pic != "Rate-Us_Duskfell.png") continue;
            const engine::Node* a = n;
            while (a && a != s->settingPanel()) a = a->getParent();
            EXPECT_NE(a, nullptr) << *pic;
        }
    }
    struct Case {
        int stored, puzzle, pieces;
    };
    for (Case c : {Case{2, 2, 4}, Case{3, 3, 5}, Case{4, 4, 5}, Case{0, 1, 6}, Case{5, 1, 6},
                   Case{-3, 1, 6}}) {
        GameHarness g(Chosen(c.stored));
        auto* s = Enter(g);
        EXPECT_EQ(s->puzzle(), c.puzzle) << c.stored;
        EXPECT_EQ(s->pieceCount(), c.pieces) << c.stored;
        EXPECT_EQ(g.visibleWithPicture("PuzzleView_Puzzle_" + std::to_string(c.puzzle) +
                                       "_pice_1_use_Duskfell.png")
                      .size(),
                  1u);
        EXPECT_FALSE(s->fullPicture()->isVisible());
        for (int i = 0; i < s->pieceCount(); ++i) {
            EXPECT_EQ(Pos(s->loosePiece(i)), s->startPosition(i));
            EXPECT_FLOAT_EQ(s->loosePiece(i)->getScaleX(), Puzzle_View::kLooseScale);
            EXPECT_FALSE(s->placedPiece(i)->isVisible());
        }
    }
}

// The ghost of the picture is drawn on the board, where the finished picture will lie, as
// the board's own child: the layer holds only the nodes the puzzle is built of.
TEST(Puzzle, TheGhostLiesOnTheBoardUnderTheFullPictureAndOutsideTheLayersNodes) {
    for (int chosen : {1, 3}) {
        GameHarness g(Chosen(chosen));
        auto* s = Enter(g);
        ASSERT_NE(s->ghost(), nullptr);
        EXPECT_EQ(s->ghost()->picture(),
                  "PuzzleView_ghost_" + std::to_string(chosen) + "_Duskfell.png");
        EXPECT_EQ(s->ghost()->getParent(), s->board());
        engine::Rect ghost = s->ghost()->worldBoundingBox(),
                     full = s->fullPicture()->worldBoundingBox();
        EXPECT_FLOAT_EQ(ghost.midX(), full.midX());
        EXPECT_FLOAT_EQ(ghost.midY(), full.midY());
        for (engine::Node* child : s->getChildren())
            EXPECT_NE(child->picture().value_or("").rfind("PuzzleView_ghost_", 0), 0u);
    }
}

TEST(Puzzle, APieceSnapsDuringTheMoveAndAMissSendsEveryPieceHome) {
    GameHarness g;
    auto* s = Enter(g);
    // Overlapping pieces: the lower number is picked.
    s->loosePiece(3)->setPosition(s->startPosition(1));
    Vec2 start1 = s->startPosition(1);
    g.down(start1.x, start1.y);
    EXPECT_TRUE(s->dragging());
    EXPECT_EQ(s->selectedPiece(), 2);
    EXPECT_EQ(g.countLog("sound play tap_sound_Duskfell.mp3"), 1u);
    EXPECT_FLOAT_EQ(s->loosePiece(1)->getScaleX(), 1.0f);
    // Let go away from the slot: every loose piece goes home small, the piece stays selected.
    g.move(600, 200);
    g.up(600, 200);
    for (int i = 0; i < s->pieceCount(); ++i) {
        EXPECT_EQ(Pos(s->loosePiece(i)), s->startPosition(i)) << i;
        EXPECT_FLOAT_EQ(s->loosePiece(i)->getScaleX(), Puzzle_View::kLooseScale) << i;
    }
    EXPECT_TRUE(s->dragging());
    EXPECT_EQ(s->selectedPiece(), 2);

    // A new drag from no piece moves the same piece, and it still snaps, finger down.
    g.clearLog();
    Vec2 slot = Pos(s->slotMarker(1));
    g.down(20, 20);
    g.move(slot.x + 70, slot.y);  // just outside the 60-point reach
    EXPECT_TRUE(s->waiting(1));
    EXPECT_EQ(Pos(s->loosePiece(1)), Vec2(slot.x + 70, slot.y));
    g.move(slot.x + 60, slot.y - 60);  // touching edges count
    EXPECT_FALSE(s->waiting(1));
    EXPECT_FALSE(s->dragging());
    EXPECT_EQ(s->placedCount(), 1);
    EXPECT_FALSE(s->loosePiece(1)->isVisible());
    EXPECT_TRUE(s->placedPiece(1)->isVisible());
    EXPECT_EQ(g.countLog("sound play Particle_sound_Duskfell.mp3"), 1u);
    ASSERT_NE(s->lastCelebration(), nullptr);
    EXPECT_EQ(Pos(s->lastCelebration()), Vec2(510, 612));  // (510, 612.5) truncated
    // Further moves and the release leave the placed piece alone.
    g.move(100, 100);
    g.up(100, 100);
    EXPECT_EQ(Pos(s->placedPiece(1)), slot);
    EXPECT_FALSE(s->loosePiece(1)->isVisible());
}

TEST(Puzzle, TheLastPieceShowsTheFullPictureAndTheCompletionViewFollows) {
    GameHarness g(Chosen(2));
    auto* s = Enter(g);
    for (int i = 0; i < 4; ++i) Place(g, s, i);
    EXPECT_EQ(s->placedCount(), 4);
    EXPECT_TRUE(s->fullPicture()->isVisible());
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(s->placedPiece(i)->isVisible());
    EXPECT_EQ(g.countLog("sound play Particle_sound_Duskfell.mp3"), 4u);
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    g.wait(0.9);
    EXPECT_FALSE(g.logged("cheering_Duskfell.mp3"));
    g.wait(0.2);
    EXPECT_EQ(g.countLog("cheering_Duskfell.mp3"), 1u);
    EXPECT_EQ(g.countLog("showRatingBarDialog"), 1u);
    EXPECT_TRUE(s->settingPanel()->isOpen());
    // Nothing can be picked any more.
    g.clearLog();
    g.tap(Pos(s->slotMarker(0)));
    EXPECT_FALSE(g.logged("tap_sound_Duskfell.mp3"));
}

TEST(Puzzle, AButtonStoresItsPuzzleAndStartsItAfresh) {
    GameHarness g;
    auto* s = Enter(g);
    Place(g, s, 0);
    ASSERT_EQ(s->placedCount(), 1);

    // The shown puzzle's own button starts it again from nothing.
    g.tap(Pos(s->puzzleButtonMenu(1)));
    g.wait(0.5);
    auto* again = g.layer<Puzzle_View>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->puzzle(), 1);
    EXPECT_EQ(again->placedCount(), 0);
    EXPECT_TRUE(again->waiting(0));

    g.clearLog();
    g.tap(Pos(again->puzzleButtonMenu(3)));
    EXPECT_EQ(g.store().getInteger("PuzzleView_NO"), 3);
    EXPECT_TRUE(g.logged("store flush"));
    EXPECT_FALSE(g.logged("sound play"));
    g.wait(0.5);
    auto* third = g.layer<Puzzle_View>();
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->puzzle(), 3);
    EXPECT_EQ(third->pieceCount(), 5);
}

}  // namespace
