// The application object the engine asks for when the library is loaded: it sets up the
// view, starts the music, writes the first-run keys and shows the main screen.
#pragma once

#include "app/ScreenRegistry.h"
#include "engine/director.h"

class GameApplication : public engine::Application {
public:
    // The host's optional question (a static "()Z" method of the host activity): true keeps the
    // design area at its 4:3 shape on a surface of another shape; without it the view stays
    // exact fit, stretched over the whole surface.
    static constexpr const char* kKeepAspectMethod = "isKeepAspectRequired";

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
};

// The library's entry point: registers the scenes' screens (GameScreens() in scenes/Levels.h)
// and makes the single application object, replacing any that an earlier call left behind.
GameApplication* ApplicationEntryPoint(const ScreenTable& screens);
// Deletes the application object (shutdown, tests).
void ApplicationShutdown();
