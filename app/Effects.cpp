#include "app/Effects.h"

#include "app/AdmobHelper.h"
#include "app/ParentalGate.h"
#include "app/PersistedKeys.h"
#include "app/Screen.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/particle_system.h"

namespace {

struct Balloon {
    const char* plist;
    engine::Color3B colour;
    engine::Vec2 at;
};
constexpr Balloon kBalloons[] = {
    {"ballon_Red_Duskfell.plist", engine::Color3B::red(), {100, 0}},
    {"ballon_Green_Duskfell.plist", engine::Color3B::green(), {200, 0}},
    {"ballon_Purple_Duskfell.plist", engine::Color3B::magenta(), {300, 0}},
    {"ballon_Blue_Duskfell.plist", engine::Color3B::blue(), {400, 0}},
};
static_assert(std::size(kBalloons) == 4);
constexpr const char* kCompletionCover = "black_bg_Duskfell.png";

}  // namespace

engine::Node* AddParticles(engine::Node* parent, const std::string& plist, engine::Vec2 position,
                           int z) {
    if (!parent) return nullptr;
    engine::ParticleSystem* system = engine::ParticleSystem::create(plist);
    if (!system) {
        engine::EventLog::warn("particle system " + plist + " could not be made");
        return nullptr;
    }
    WindowFactors win = WindowFactors::current();
    system->setScale(win.sx, win.sy);
    system->setPosition(position);
    parent->addChild(system, z);
    return system;
}

engine::Node* PlayCelebration(engine::Node* layer, engine::Vec2 at) {
    WindowFactors win = WindowFactors::current();
    const char* effect = kCelebrationEffects[engine::Random::next() % kCelebrationEffects.size()];
    engine::Node* system = AddParticles(layer, effect, {at.x * win.sx, at.y * win.sy}, kEffectZ);
    const char* praise = kPraiseSounds[engine::Random::next() % kPraiseSounds.size()];
    engine::AudioEngine::shared().playEffect(praise);
    return system;
}

std::vector<std::string> CompletionViewPictures() {
    return {kCompletionCover};
}

engine::Node* AddCover(engine::Node* parent, int z, int opacity, engine::MenuItem::Callback onTap) {
    WindowFactors win = WindowFactors::current();
    // The cover's centre lies on the lower-left corner; at twice the design size it covers
    // the whole screen and takes every tap there.
    auto* cover =
        engine::MenuItemImage::create(kCompletionCover, kCompletionCover, std::move(onTap));
    if (!cover) return nullptr;
    cover->setScale(2 * win.mean());
    cover->setOpacity(opacity);
    auto* menu = engine::Menu::create({cover});
    if (!menu) return nullptr;
    menu->setPosition(0, 0);
    parent->addChild(menu, z);
    return menu;
}

engine::Node* ShowCompletionView(engine::Node* layer, engine::MenuItem::Callback onCoverTap) {
    if (!layer) return nullptr;
    WindowFactors win = WindowFactors::current();
    engine::AudioEngine::shared().playEffect("cheering_Duskfell.mp3");
    for (const Balloon& b : kBalloons)
        if (engine::Node* system =
                AddParticles(layer, b.plist, {b.at.x * win.sx, b.at.y * win.sy}, kEffectZ))
            system->setColor(b.colour);

    if (!onCoverTap) onCoverTap = [](engine::Node*) {};
    engine::Node* coverMenu = AddCover(layer, kEffectZ, kCoverOpacity, std::move(onCoverTap));

    // Where the host asks for the parents' gate, the view asks for no rating at all: the
    // dialog leaves the game for the store, and putting a grown-up's sum in front of a child
    // who has just finished, when no grown-up asked for anything, only stops her play. The
    // rate button, behind the gate, is still there for the grown-up.
    if (!ParentalGate::required() && !ReadKey(PersistedKeys::Rate_Once))
        AdmobHelper::showRatingBarDialog();
    return coverMenu;
}
