// Every screen has the same short life: a scene factory (a new scene holding the layer), a
// layer factory (allocate without throwing, build, hand to the release pool; null when the
// build fails), its build in init(), and its handlers. DUSKFELL_SCREEN gives a layer class
// its two factories and its name in dumps and the event log.
#pragma once

#include <string>

#include "engine/director.h"
#include "engine/node.h"

template <class Layer>
engine::Scene* MakeSceneWith() {
    engine::Scene* scene = engine::makeRef<engine::Scene>();
    if (!scene) return nullptr;
    if (Layer* layer = Layer::create()) scene->addChild(layer);
    return scene;
}

#define DUSKFELL_SCREEN(Class)               \
public:                                      \
    static Class* create() {                 \
        return engine::makeRef<Class>();     \
    }                                        \
    static engine::Scene* createScene() {    \
        return MakeSceneWith<Class>();       \
    }                                        \
    std::string className() const override { \
        return #Class;                       \
    }                                        \
                                             \
private:

// The window size and the design-grid factors every screen keeps a copy of.
struct WindowFactors {
    engine::Size size;
    float sx = 1, sy = 1;
    static WindowFactors current() {
        engine::Size s = engine::Director::instance().getWinSize();
        return {s, s.width / 1024.0f, s.height / 768.0f};
    }
    float mean() const { return (sx + sy) / 2; }
};
