// The frame every spa treatment shares: the tool panel with its tool sets sliding in and out,
// the hint hand and the pulsing hint markers, picking a tool by its box and its opacity (255
// resting, 254 picked for good), the picked tool following every later drag, the hidden hit
// marker whose box is the tool's working area, the fill / fade / transfer rules, the one
// looping tool sound, step completion (celebration, the tool's way back, the step callback)
// and the completion view. An activity adds its character, its targets and its steps.
//
// Sections: layout tables · SpaScene
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ActivityFrame.h"
#include "engine/sprite.h"
#include "scenes/spa/StrokeOverlay.h"

// [SECTION] layout tables
// One move of tool sets (Tool_entry_Effect(n)): a set may leave, the next may enter 0.8 s
// later, and the hint hand may then point at a tool.
struct SpaToolSetMove {
    int leaveFirst = 0, leaveLast = 0;  // tools leaving the panel, 0 for none
    int enterFirst = 0, enterLast = 0;  // tools entering, 0 for none
    int enterSlot = 0;                  // rest slot (0 = A) of the first entering tool
    float handDelay = 0;                // seconds from the entry to the hand's pointing
    int handTool = 0;                   // tool pointed at, 0 for none
    float handRaise = 0;                // both points of the pointing motion raised by this
    bool placeHand = false;             // put the hand beside the tool before it starts pointing
};

struct SpaFrameLayout {
    const char* toolPattern;  // printf pattern, field = tool number
    int toolCount;
    std::array<engine::Vec2, 4> rest;     // rest slots A..D, top to bottom
    std::array<engine::Vec2, 10> parked;  // where tools 1..toolCount wait off-screen
    float leaveX;                         // x a leaving set moves to
    engine::Vec2 panelPosition;           // the tool panel picture
    float handSide;      // -1: the hand stands left of the tool it points at, +1: right
    float handRotation;  // degrees
    std::array<SpaToolSetMove, 3> sets;  // Tool_entry_Effect(1..3)
};

// The tool panel standing at the right edge (hand, leg, full-leg and back spa): its rest
// slots, where tools wait off-screen to the right, where a leaving set goes, the panel itself.
inline constexpr std::array<engine::Vec2, 4> kRightPanelRest = {
    {{927, 665}, {924, 535}, {923, 389}, {918, 249}}};
inline constexpr std::array<engine::Vec2, 10> kRightPanelParked = {{{1324, 665},
                                                                    {1324, 535},
                                                                    {1324, 395},
                                                                    {1324, 249},
                                                                    {1324, 384},
                                                                    {1324, 384},
                                                                    {1324, 384},
                                                                    {1324, 384},
                                                                    {1324, 384},
                                                                    {1324, 384}}};
inline constexpr float kRightPanelLeaveX = 1224;
inline constexpr engine::Vec2 kRightPanelAt{924, 434};

// Where a finished step's tool goes and when its callback runs.
struct SpaReturn {
    int slot;                    // rest slot 0..3, or -1: the tool stays where it is
    float wait = 0.5f;           // before the tool starts back
    float duration = 1.0f;       // of the move back, without easing
    float callbackDelay = 1.0f;  // from completion to the step callback
    // Where the tool goes back to instead of a rest slot (design point), for a scene with
    // places of its own.
    std::optional<engine::Vec2> to = std::nullopt;
};

// [SECTION] SpaScene
class SpaScene : public ActivityScene {
public:
    static constexpr int kActiveNone = 0;
    static constexpr int kActiveBlocked = 100;
    static constexpr int kResting = 255;
    static constexpr int kPicked = 254;
    static constexpr int kFadeAmount = 5;
    static constexpr int kPending = 1;
    static constexpr int kTreated = 2;
    // The brushes that lay an overlay on or take it off (design points): a finger-wide round
    // one for sponges, brushes, cream and towels, and a shower's spray, falling from its head.
    static constexpr OverlayBrush kRubBrush{90, 90, {0, 0}};
    static constexpr OverlayBrush kSprayBrush{130, 200, {0, -95}};

    // Builds the character, its targets, hint markers and overlays (argument ignored).
    virtual void Create_Char(int) = 0;
    // Builds the tool panel picture and every tool, parked off-screen (argument ignored).
    virtual void Create_tool_Panel(int);
    // 1: set 1 enters; 2: set 1 leaves, set 2 enters; 3: set 2 leaves, set 3 (if any)
    // enters; anything else does nothing.
    virtual void Tool_entry_Effect(int n);

    void Particle(float);
    void ComleteView(float);
    void BlackBG_clicked(engine::Node*) {}

    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void onTouchMoved(engine::Touch* touch, engine::Event* event) override;
    void onTouchEnded(engine::Touch* touch, engine::Event* event) override;

    int currentStep() const { return currentStep_; }
    int activeTool() const { return activeTool_; }
    engine::Sprite* tool(int k) const;
    engine::Sprite* hintHand() const { return hintHand_; }
    engine::Sprite* hitMarker() const { return hitMarker_; }
    engine::Node* lastCelebration() const { return celebration_; }

protected:
    // The i-th (from 1) of an activity's numbered sprites, or null outside the range.
    template <size_t N>
    static engine::Sprite* at(const std::array<engine::Sprite*, N>& a, int i) {
        return i >= 1 && size_t(i) <= N ? a[size_t(i - 1)] : nullptr;
    }
    SpaScene(int level, const SpaFrameLayout& layout);
    void buildContent() override;
    void finishBuild() override;
    // The tools, their panel and strip, the hint hand and the hit marker stay out of a photo.
    void addPhotoInterface(std::vector<engine::Node*>& out) const override;

    // The activity's own side of picking tool k at design point p, after the frame has
    // played the tap sound, made k active, put it at p, marked it picked and hidden the hand.
    virtual void prepareTool(int k, engine::Vec2 p) = 0;
    // One move of active tool k to design point p.
    virtual void dragTool(int k, engine::Vec2 p) = 0;

    // Design grid to the layer's space and back.
    engine::Vec2 toWindow(engine::Vec2 design) const {
        return {design.x * win_.sx, design.y * win_.sy};
    }
    engine::Vec2 toDesign(engine::Vec2 window) const {
        return {window.x / win_.sx, window.y / win_.sy};
    }
    engine::Vec2 designPosition(const engine::Node* n) const { return toDesign(n->getPosition()); }
    void place(engine::Node* n, engine::Vec2 design) { n->setPosition(toWindow(design)); }
    // A sprite scaled by the window factors times `scale`, placed and added.
    engine::Sprite* addSprite(const std::string& picture, engine::Vec2 at, int z = 0,
                              float scale = 1);
    // The same for a sprite already made (null passes through).
    engine::Sprite* addSprite(engine::Sprite* made, engine::Vec2 at, int z = 0, float scale = 1);
    // A mark on the skin (a pimple) that fades from sight as shrinkMark shrinks it.
    engine::Sprite* addMark(const std::string& picture, engine::Vec2 at, int z = 0);
    // Shrinks a treated mark to `scale` (times the window factors) in `seconds`; a mark made by
    // addMark heals out of sight on the way, its scale and opacity kept.
    void shrinkMark(engine::Sprite* mark, float scale, float seconds);
    engine::Sprite* addHintMarker(const engine::Node* target);

    // Whether the hit marker's box meets the node's box.
    bool hits(const engine::Node* n) const;

    void stopHand();
    // The hand's two motions, each stopping what it did before (design points): pointing, for
    // ever to `far`, show, to `near`; and pointing at a target from beside it, placed at `near`,
    // then for ever show, to `far`, show, to `near`.
    void pointHand(engine::Vec2 far, engine::Vec2 near);
    void pointHandFromNear(engine::Vec2 far, engine::Vec2 near);
    // The pointing motion beside tool k (on the layout's side), or left of a point.
    void pointHandAtTool(int k, float raise = 0);
    // The same motion beside a tool standing at design point `toolAt`.
    void pointHandBeside(engine::Vec2 toolAt, float raise = 0);
    void pointHandAt(engine::Vec2 design);
    void placeHandAt(engine::Vec2 design) { place(hintHand_, design); }
    void pulseMarker(engine::Node* marker);
    void stopMarker(engine::Node* marker);

    void startLoop(const char* sound);
    void stopLoop();

    // Where the working area was on the drag's move before this one (design points), `now` on
    // a drag's first move; `now` is kept for the next move.
    engine::Vec2 strokeStart(engine::Vec2 now);
    // Lays `brush` along the working area's path from `from` to `to` (design points) on an
    // overlay: `on` brings its picture in, else takes it away. Null overlays are passed over.
    void strokeOverlay(StrokeOverlay* overlay, engine::Vec2 from, engine::Vec2 to,
                       const OverlayBrush& brush, bool on);
    // The step is over for these overlays: their opacity holds for the whole picture again.
    static void settleOverlays(std::initializer_list<engine::Sprite*> overlays);
    // An overlay that shows only where a tool has passed, inside `body`'s outline, placed and
    // added as addSprite does.
    StrokeOverlay* addOverlay(const std::string& picture, engine::Vec2 at,
                              const engine::Sprite* body, int z = 0, float scale = 1);

    // One qualifying move of each overlay rule; true when the move completes the step.
    static bool fillMove(engine::Node* overlay);
    static bool fadeMove(engine::Node* overlay, int threshold);
    static bool transferMove(engine::Node* source, engine::Node* water);

    // Completes the step of tool k: endStep(), the tool goes back and the callback runs after
    // its delay.
    void completeStep(int k, const SpaReturn& back, std::function<void()> callback);
    // What every step's end does: nothing responds, the loop stops, one celebration is asked for.
    void endStep();
    // The last callback's common end: the hand hides, the settings panel unfolds if folded and
    // the completion view runs.
    void finishActivity();
    // A callback on the scene after `seconds`.
    void after(float seconds, std::function<void()> fn);
    static std::string format(const char* pattern, int k);

    const SpaFrameLayout& layout_;
    std::vector<engine::Sprite*> tools_;  // index = tool number; [0] unused
    engine::Sprite* bottomStrip_ = nullptr;
    engine::Sprite* toolPanel_ = nullptr;
    engine::Sprite* hintHand_ = nullptr;
    engine::Sprite* hitMarker_ = nullptr;
    engine::Node* celebration_ = nullptr;
    int currentStep_ = 1;
    int activeTool_ = kActiveNone;
    struct {
        int x = 512, y = 384;
    } celebrationPoint_;
    bool completionShown_ = false;
    // The working area's last point in the drag under way.
    bool strokeGoing_ = false;
    engine::Vec2 strokeAt_;
};
