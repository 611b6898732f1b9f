// The characters' faces that live: they blink, breathe, light up at a celebration, look
// uneasy while dirt is on them and are at their happiest at the end.
//
// A Face is a node of its own, the last child of the picture that shows the face, holding one
// picture a look laid exactly over that picture (each look is the face's head template drawn
// alone in the same place: eyes closed, a laugh, an "ew"), shown or hidden as the face lives.
// Breathing and hopping pose the body as it is drawn (engine::Node::Pose): no specified
// position, scale, box or hit test moves, and no node of the face takes a touch.
//
// The faces' timing draws from a random stream of their own, so the game's seeded choices
// (bursts, praises) come out as they would without them. With faces off (`--still`) none is
// made at all.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/node.h"
#include "engine/sprite.h"

// The pictures of a face's looks, each a part of the face's picture (the same part for all:
// the brows, eyes, cheeks and mouth); null for a look the face does without.
struct FaceLooks {
    const char* blink;  // eyes closed
    const char* happy;  // eyes shut in joy, a laugh, rosy cheeks: a celebration
    const char* laugh;  // a laugh with open eyes: delighted, at the end
    const char* ew;     // worried brows and a wobbly mouth: dirt on the face
    // The part's top-left corner on the face's picture, in its points from the picture's
    // top-left corner: the manifest's part= of each look.
    engine::Vec2 corner;
};

class Face : public engine::Node {
public:
    static constexpr float kBlinkSeconds = 0.15f;
    static constexpr float kBlinkEveryMin = 2, kBlinkEveryMax = 6;
    static constexpr float kCheerSeconds = 1.5f;

    // A face over `picture` (its last child), or null when faces are off or nothing is given.
    static Face* attach(engine::Sprite* picture, const FaceLooks& looks);
    // Faces on or off for the faces made from now on; the faces' own random stream.
    static void setEnabled(bool on);
    static bool enabled();
    static void seedTiming(uint32_t seed);

    // The body breathes: drawn a little taller and wider, slowly, about `feet` (a point in its
    // own space, where it stands).
    void breathe(engine::Node* body, engine::Vec2 feet);
    // A celebration: the happy look for kCheerSeconds from now.
    void cheer();
    // Uneasy (the "ew" look) whenever this says so, unless cheering or at its happiest.
    void setUneasyWhile(std::function<bool()> uneasy);
    // From now on at its happiest: the happy look, a small hop of `body` (the face's own
    // picture when null) about `feet` after `hopAfter` seconds, then delighted, hopping again
    // now and then.
    void beHappiest(float hopAfter = 0, engine::Node* body = nullptr, engine::Vec2 feet = {});

    // What shows now (tests, and the scenes that capture the face into a picture).
    bool blinking() const;
    bool cheering() const;
    bool uneasy() const;
    bool happiest() const { return happiest_; }
    engine::Sprite* look(const char* picture) const;
    // While held, no blink shows: for a photo or a snapshot of the face, which should not
    // keep its eyes shut.
    void holdEyesOpen(bool hold);

    void update(float dt) override;

private:
    bool build(engine::Sprite* picture, const FaceLooks& looks);
    void show();
    void pose();
    float hopHeight() const;

    engine::Sprite* blink_ = nullptr;
    engine::Sprite* happy_ = nullptr;
    engine::Sprite* laugh_ = nullptr;
    engine::Sprite* ew_ = nullptr;
    engine::Node* breathing_ = nullptr;
    engine::Vec2 breathFeet_;
    double breathFrom_ = 0;
    engine::Node* hopping_ = nullptr;
    engine::Vec2 hopFeet_;
    std::function<bool()> uneasy_;
    double now_ = 0;
    double nextBlink_ = 0, blinkEnd_ = -1;
    double cheerEnd_ = -1;
    bool happiest_ = false;
    double joyEnd_ = -1, hopStart_ = -1, nextHop_ = 0;
    bool noBlink_ = false;
};
