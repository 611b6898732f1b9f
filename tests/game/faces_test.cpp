// The faces that live change nothing a player or a script can reach: each screen that shows a
// face is played twice, with faces and without (as --still), the same touches at the same
// times, over the faces too; every other node (its place, box, scale, opacity, visibility,
// actions, order) and the log must come out the same, frame after frame, while the faces
// blink, breathe, cheer and hop. A face is a node of its own whose looks are plain pictures.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/Faces.h"
#include "game/harness.h"
#include "scenes/Levels.h"
#include "scenes/dressup/DressUpFrame.h"
#include "scenes/puzzle/Puzzle_View.h"
#include "scenes/spa/SpaFrame.h"

namespace {

bool OfAFace(const engine::Node* n) {
    for (; n; n = n->getParent())
        if (dynamic_cast<const Face*>(n)) return true;
    return false;
}
bool FacePicture(const engine::Node* n) {
    auto p = n->picture();
    return p && p->rfind("Face_", 0) == 0;
}

// Every node but the faces' own, one line each, in tree order.
std::vector<std::string> Shown(GameHarness& g) {
    std::vector<std::string> out;
    for (engine::Node* n : g.nodes()) {
        if (OfAFace(n) || FacePicture(n)) continue;
        engine::Rect b = n->worldBoundingBox();
        std::ostringstream line;
        line << n->kind() << " " << n->picture().value_or("-") << " z" << n->getLocalZOrder()
             << " tag" << n->getTag() << " at " << n->getPositionX() << "," << n->getPositionY()
             << " s" << n->getScaleX() << "," << n->getScaleY() << " r" << n->getRotation()
             << " box " << b.minX() << "," << b.minY() << "," << b.maxX() << "," << b.maxY() << " o"
             << n->getOpacity() << (n->isVisible() ? " shown" : " hidden") << " a"
             << n->numberOfRunningActions();
        out.push_back(line.str());
    }
    return out;
}

std::vector<Face*> Faces(GameHarness& g) {
    std::vector<Face*> out;
    for (engine::Node* n : g.nodes())
        if (auto* f = dynamic_cast<Face*>(n)) out.push_back(f);
    return out;
}

struct Case {
    const char* what;
    int level;    // 0: the main screen
    int faces;    // faces that live there
    bool cheers;  // the play celebrates: a face shows its happy look
    // Played after the screen is up: touches and waits, the same in both runs.
    std::function<void(GameHarness&)> play;
};

// A tap and a slow drag across the middle of the screen, where the faces are.
void OverTheFace(GameHarness& g) {
    g.tap(512, 500);
    g.wait(0.3);
    g.drag({380, 560}, {640, 380}, 30);
}
void CompleteTreatment(GameHarness& g) {
    if (auto* spa = g.layer<SpaScene>()) spa->ComleteView(0);
    OverTheFace(g);
}
void CompletePuzzle(GameHarness& g) {
    if (auto* puzzle = g.layer<Puzzle_View>()) puzzle->ComleteView(0);
    OverTheFace(g);
}
void FirstFaceStep(GameHarness& g) {
    // The scissors cut the five face hairs: uneasy until they are gone, then a cheer.
    g.wait(3);  // the tools come in
    g.tap(128, 655);
    g.down(300, 300);
    for (engine::Vec2 p : {engine::Vec2{367, 596}, {502, 543}, {305, 387}, {425, 409}, {503, 370}})
        g.move(p.x, p.y);
    g.up(300, 300);
    OverTheFace(g);
}
void PutOnItems(GameHarness& g) {
    // The first category's first and third items (free), each put on and celebrated.
    auto* dressUp = g.layer<DressUpFrame>();
    ASSERT_TRUE(dressUp);
    for (int item : {1, 3}) {
        ASSERT_TRUE(g.tapPicture(dressUp->categoryPicture(1)));
        g.wait(0.7);
        ASSERT_TRUE(g.tapPicture(dressUp->panelItemPicture(1, item)));
        g.wait(0.8);
    }
    OverTheFace(g);
}

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

class FacesChangeNothing : public ::testing::TestWithParam<Case> {};

// Faces on or off for one play, and on again afterwards whatever happens.
struct FacesOn {
    explicit FacesOn(bool on) { Face::setEnabled(on); }
    ~FacesOn() { Face::setEnabled(true); }
};

TEST_P(FacesChangeNothing, ThatAPlayerOrAScriptReaches) {
    const Case& c = GetParam();
    std::vector<std::vector<std::string>> runs[2];
    std::vector<std::string> logs[2];
    for (int faces = 0; faces < 2; ++faces) {
        FacesOn on(faces == 1);
        Face::seedTiming(1);
        GameHarness g;
        if (c.level > 0) g.director().replaceScene(CreateLevelScene(c.level));
        g.wait(1);
        if (faces == 1) {
            std::vector<Face*> shown = Faces(g);
            EXPECT_EQ(int(shown.size()), c.faces);
            // A face and its looks are plain nodes and pictures: nothing there takes a touch.
            for (Face* f : shown)
                for (engine::Node* n : g.nodes(f))
                    EXPECT_TRUE(std::string(n->kind()) == "Node" ||
                                std::string(n->kind()) == "Sprite")
                        << n->kind();
        }
        runs[faces].push_back(Shown(g));
        c.play(g);
        // Through several breaths, blinks and hops, a snapshot every fifth of a second.
        bool cheered = false;
        for (int k = 0; k < 30; ++k) {
            for (Face* f : Faces(g)) cheered = cheered || f->cheering();
            g.wait(0.2);
            runs[faces].push_back(Shown(g));
        }
        if (faces == 1 && c.cheers) {
            EXPECT_TRUE(cheered);
        }
        if (faces == 1 && c.faces == 0) {
            int stickers = 0;
            for (engine::Node* n : g.nodes()) stickers += FacePicture(n) && !OfAFace(n);
            EXPECT_GT(stickers, 0) << "the happiest face comes as a sticker";
        }
        logs[faces] = g.log();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (size_t k = 0; k < runs[0].size(); ++k)
        ASSERT_EQ(runs[0][k], runs[1][k]) << "snapshot " << k;
    EXPECT_EQ(logs[0], logs[1]);
}

TEST(Faces, BlinkEveryTwoToSixSecondsForAMomentAndCheerForOneAndAHalf) {
    GameHarness g;
    g.wait(0.5);
    std::vector<Face*> faces = Faces(g);
    ASSERT_EQ(faces.size(), 2u) << "the girl and the boy of the main screen";
    std::vector<std::vector<int>> blinks;
    for (Face* face : faces) {
        std::vector<int> starts, lengths;
        bool was = false;
        for (int frame = 0; frame < 60 * 60; ++frame) {
            bool now = face->blinking();
            if (now && !was) starts.push_back(frame), lengths.push_back(0);
            if (now) ++lengths.back();
            was = now;
            g.frames(1);
        }
        ASSERT_GE(starts.size(), 10u);
        for (size_t i = 1; i < starts.size(); ++i) {
            EXPECT_GE(starts[i] - starts[i - 1], 2 * 60);
            EXPECT_LE(starts[i] - starts[i - 1], 6 * 60 + 1);
        }
        for (size_t i = 0; i + 1 < lengths.size(); ++i) EXPECT_NEAR(lengths[i], 9, 1);
        blinks.push_back(starts);
    }
    EXPECT_NE(blinks[0], blinks[1]) << "two faces do not blink as one";
    Face* girl = faces[0];
    girl->cheer();
    int cheering = 0;
    while (girl->cheering() && cheering < 1000) g.frames(1), ++cheering;
    EXPECT_NEAR(cheering, 90, 1);
    EXPECT_FALSE(girl->blinking() && girl->cheering()) << "eyes shut in joy need no blink";
}

INSTANTIATE_TEST_SUITE_P(Screens, FacesChangeNothing,
                         ::testing::Values(Case{"MainScreen", 0, 2, false, OverTheFace},
                                           Case{"GirlDressUp", 13, 1, true, PutOnItems},
                                           Case{"BoyDressUp", 18, 1, true, PutOnItems},
                                           Case{"BoyFaceDressUp", 17, 1, true, PutOnItems},
                                           Case{"MakeUp", 9, 1, true, PutOnItems},
                                           Case{"FaceSpa", 3, 1, true, FirstFaceStep},
                                           Case{"FaceSpaEnd", 3, 1, true, CompleteTreatment},
                                           Case{"BoyFaceSpaEnd", 16, 1, true, CompleteTreatment},
                                           Case{"HandSpaEnd", 1, 0, false, CompleteTreatment},
                                           Case{"PuzzleEnd", 10, 0, false, CompletePuzzle}),
                         [](const ::testing::TestParamInfo<Case>& row) {
                             return std::string(row.param.what);
                         });

}  // namespace
