// The effects the activities share: background particles, the celebration that rewards a
// finished step or a worn item (a random burst and a spoken praise), and the completion
// view that ends a treatment or the puzzle (balloons, a cheer, a dimming cover that blocks
// the scene, and the rating request while the game has not been rated and no parents' gate
// is asked for).
//
// How an activity uses them:
//  - `Particle(float)` calls PlayCelebration(this, point) and keeps the returned system.
//  - Decoration activities and the puzzle call Particle directly: every call is one more
//    celebration, none cancels another.
//  - Treatments ask for it with RequestCelebration(this, &Class::Particle) after setting
//    their effect point. That schedules Particle once with no delay; while such a call is
//    still pending another request adds nothing, so two steps finished within one frame
//    give one celebration, on the next frame, at the effect point's latest value.
//  - `ComleteView(float)` calls ShowCompletionView(this, cover callback) once, after the
//    activity has unfolded its settings panel if it was folded.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/geometry.h"
#include "engine/menu.h"
#include "engine/node.h"

// The six bursts, chosen by a random number modulo 6.
inline constexpr std::array<const char*, 6> kCelebrationEffects = {
    "attrection_star_Duskfell.plist", "dress_Duskfell.plist",
    "ExplodingRing_Duskfell.plist",   "like_Duskfell.plist",
    "Tool_Completion_Duskfell.plist", "ToolCompleteParticle_Duskfell.plist",
};
// The ten praises, chosen by a random number modulo 10; "nice1" has two chances.
inline constexpr std::array<const char*, 10> kPraiseSounds = {
    "cool_Duskfell.mp3",   "Fantastic!_Duskfell.mp3", "good_Duskfell.mp3",   "nice_Duskfell.mp3",
    "nice1_Duskfell.mp3",  "ohwow_Duskfell.mp3",      "owsome_Duskfell.mp3", "Perfect_Duskfell.mp3",
    "pretty_Duskfell.mp3", "nice1_Duskfell.mp3",
};
inline constexpr int kEffectZ = 100;
inline constexpr int kCoverOpacity = 150;

// A particle system from `plist`, scaled by the window factors, placed at `position` (in
// the parent's space, already on the window grid) and added to `parent` with `z`. Null,
// with a warn line, when the system cannot be made.
engine::Node* AddParticles(engine::Node* parent, const std::string& plist, engine::Vec2 position,
                           int z);

// One celebration on `layer` at `at` (design points): a random burst at z 100 and a random
// praise. Returns the burst, which stays a child of the layer.
engine::Node* PlayCelebration(engine::Node* layer, engine::Vec2 at);

// A dimming cover over the whole screen (the plain night sky of the popups), in its own menu
// at `z` of `parent`: it takes every tap under what lies above it, and runs `onTap` for each.
// Returns its menu.
engine::Node* AddCover(engine::Node* parent, int z, int opacity, engine::MenuItem::Callback onTap);
// The completion view's cover picture as a popup's backdrop, shown whole: an image item drawn
// over the plain night sky, so the spotlight the completion view needs never lets the screen
// beneath show through.
engine::MenuItemImage* CreateBackdrop(engine::MenuItem::Callback onTap);

// Where the completion view's own celebration lies: above the cover and whatever tools the
// scene keeps above it, under the camera button and the settings panels.
inline constexpr int kCelebrationZ = 1400;
// The star's moves: it pops up over the finished look, holds there, then flies to its corner.
inline constexpr float kStarPopSeconds = 0.45f, kStarHoldSeconds = 1.1f, kStarFlySeconds = 0.7f;
// When the middle of the screen is clear of it again (half-way along its flight).
inline constexpr float kStarGoneSeconds = kStarPopSeconds + kStarHoldSeconds + kStarFlySeconds / 2;
struct CompletionView {
    engine::Node* cover = nullptr;        // the cover's menu
    engine::Node* celebration = nullptr;  // the star, its rays, the confetti, the shade
};
// The completion view on `layer`: the cheer, four rising balloons, the dimming cover (in its
// own menu at the lower-left corner; a tap on it runs `onCoverTap`, which does nothing in
// the game) and, while "Rate_Once" is false and the host asks for no parents' gate, the
// host's rating dialog. Above the cover, taking no touches, at kCelebrationZ or just under
// `belowZ` (the settings panel's z): a smiling star that pops over the finished look and then
// keeps to the top-right corner, confetti, and a shade that dims the tools the scene keeps
// above the cover as the cover dims the rest. Null members for what could not be made.
CompletionView ShowCompletionView(engine::Node* layer, engine::MenuItem::Callback onCoverTap = {},
                                  int belowZ = kCelebrationZ + 1);
// The pictures of the completion view, for an activity to ask for ahead.
std::vector<std::string> CompletionViewPictures();

// Asks for one celebration on the next frame; a request already pending stays the only one.
template <class Activity>
void RequestCelebration(Activity* activity, void (Activity::*particle)(float)) {
    activity->scheduleOnce(particle, 0);
}
