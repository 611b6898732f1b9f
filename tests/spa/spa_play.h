// Playing a treatment as the spa tests do: entering its scene, picking the current tool,
// rubbing, and playing the hand, leg and full-leg spas' steps up to a given one.
#pragma once

#include <gtest/gtest.h>

#include "game/harness.h"
#include "scenes/spa/LimbSpa.h"

namespace spaplay {

using engine::Vec2;

template <class T>
T* Enter(GameHarness& g) {
    g.director().replaceScene(T::createScene());
    g.frames(2);
    g.wait(1.5);  // the first tool set slides in
    return g.layer<T>();
}

inline Vec2 Pos(const engine::Node* n) {
    return n->getPosition();
}

// The finger point that puts the hit marker of a step with `markerOffset` on `target`.
inline Vec2 FingerFor(const engine::Node* target, Vec2 markerOffset) {
    return Pos(target) - markerOffset;
}

inline void Pick(GameHarness& g, SpaScene* s, int k) {
    g.tap(Pos(s->tool(k)));
    ASSERT_EQ(s->activeTool(), k) << "tool " << k << " was not picked";
}

// Drags the attached tool back and forth over `centre`, `moves` moves in one touch.
inline void Rub(GameHarness& g, Vec2 centre, int moves) {
    g.down(centre.x, centre.y);
    for (int i = 0; i < moves; ++i) g.move(centre.x + (i % 2 ? 30.f : -30.f), centre.y);
    g.up(centre.x, centre.y);
}

// Plays steps from the current one up to (not including) `until` on a hand, leg or full-leg
// spa, waiting for each callback.
inline void PlayLimbSpa(GameHarness& g, LimbSpaScene* s, int until) {
    while (s->currentStep() < until) {
        int k = s->currentStep();
        Pick(g, s, k);
        auto touchAll = [&](auto get, int n, Vec2 off) {
            g.down(0, 0);
            for (int i = 1; i <= n; ++i) {
                Vec2 f = FingerFor(get(i), off);
                g.move(f.x, f.y);
            }
            g.up(0, 0);
        };
        switch (k) {
            case 1:
                touchAll([&](int i) { return s->pimple(i); }, 5, {-50, 35});
                break;
            case 2: {
                int n = 0;
                while (s->wound(n + 1)) ++n;
                touchAll([&](int i) { return s->wound(i); }, n, {0, 0});
                break;
            }
            case 3:
                Rub(g, Pos(s->overlay(LimbWork::Mask)), 50);
                break;
            case 5:
                Rub(g, Pos(s->overlay(LimbWork::Soap)), 50);
                break;
            case 7:
                Rub(g, Pos(s->overlay(LimbWork::Water)), 50);
                break;
            case 8:
                Rub(g, Pos(s->overlay(LimbWork::Oil)), 50);
                break;
            default:  // the showers count every move
                Rub(g, {500, 300}, 50);
                break;
        }
        g.wait(k == 4 || k == 8 ? 4.5 : 1.2);
        ASSERT_EQ(s->currentStep(), k + 1) << "step " << k << " did not complete";
    }
}

}  // namespace spaplay
