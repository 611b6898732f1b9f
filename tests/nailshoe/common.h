// What the nail and shoe decoration tests share: entering a level as its loading screen
// does, tapping a node where it shows, the host's reward from its own thread, and counting
// the celebrations on a layer.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "app/natives.h"
#include "engine/particle_system.h"
#include "game/harness.h"
#include "scenes/Levels.h"

namespace nailshoe {

template <class Activity>
Activity* Enter(GameHarness& g, int level) {
    g.director().replaceScene(CreateLevelScene(level));
    g.frames(2);
    return g.layer<Activity>();
}

inline void Tap(GameHarness& g, engine::Node* node) {
    ASSERT_NE(node, nullptr);
    g.tap(GameHarness::centre(node));
}

inline void RewardFromHostThread() {
    std::thread host([] { callCppMethod(); });
    host.join();
}

inline int Celebrations(engine::Node* layer) {
    int n = 0;
    for (engine::Node* child : layer->getChildren())
        if (dynamic_cast<engine::ParticleSystem*>(child) && child->getLocalZOrder() == 100) ++n;
    return n;
}

inline bool Near(engine::Vec2 a, engine::Vec2 b, float tolerance = 0.01f) {
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

}  // namespace nailshoe
