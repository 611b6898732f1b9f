/*
 * Owns the single application object and takes the game from launch to its main screen. The entry
 * point registers the screens first, because launching ends by asking that registry for the main
 * screen. Launch sets up the view, the music, the first-run keys and the parental gate before the
 * scene runs, so those are in place when it starts.
 */
#include "app/GameApplication.h"
#include "app/ParentalGate.h"

#include <memory>

#include "app/AdmobHelper.h"
#include "app/Host.h"
#include "app/PersistedKeys.h"
#include "engine/audio.h"
#include "engine/log.h"

namespace {
std::unique_ptr<GameApplication> gApp;
}

GameApplication* ApplicationEntryPoint(const ScreenTable& screens) {
    engine::platformLog("main", "creating the application");
    RegisterScreens(screens);
    // The new object is built before the old one is destroyed, so on a repeated call both exist
    // for a moment.
    gApp = std::make_unique<GameApplication>();
    // Borrowed: gApp keeps ownership, so the pointer dies at ApplicationShutdown or at the next
    // call here.
    return gApp.get();
}

void ApplicationShutdown() {
    gApp.reset();
}

void GameApplication::initGLContextAttrs() {
    engine::Application::setGLContextAttrs({8, 8, 8, 8, 24, 8, 0});
}

bool GameApplication::applicationDidFinishLaunching() {
    auto& director = engine::Director::instance();
    if (!director.getView()) director.setView(std::make_unique<engine::View>("duskfell_makeover"));
    director.setDisplayStats(false);
    director.setAnimationInterval(1.0 / 60);
    director.getView()->setDesignResolutionSize(1024, 768, engine::ResolutionPolicy::ExactFit);
    // Only how the frame shows the design area changes: the scenes see 1024 by 768 either way.
    if (Host* host = Host::current()) {
        if (auto ask =
                host->findStaticMethod(AdmobHelper::kHostActivityClass, kKeepAspectMethod, "()Z");
            ask && ask->callBool())
            director.getView()->setFrameFit(engine::FrameFit::KeepAspect);
    }

    auto& audio = engine::AudioEngine::shared();
    audio.playBackgroundMusic("DuskfellPrincess_Makeup.mp3", true);
    audio.setBackgroundMusicVolume(0.3f);
    audio.setEffectsVolume(1.0f);

    // Any stored value but 1 counts as a first run; later starts skip this block and keep what the
    // other two keys hold.
    if (ReadKey(PersistedKeys::temp) != 1) {
        WriteKey(PersistedKeys::temp, 1);
        WriteKey(PersistedKeys::PuzzleView_NO, 1);
        WriteKey(PersistedKeys::Rate_Once, false);
    }

    ParentalGate::readFromHost();
    director.runWithScene(Screens().mainScreen());
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    engine::Director::instance().stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
    engine::Director::instance().startAnimation();
}
