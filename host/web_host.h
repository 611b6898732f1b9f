// The host for the browser build. It answers every host call as the desktop host does (what a
// player sees of each is the desktop host's), but the browser build has one thread: the reward
// native runs on the game's thread, at the start of the frame it falls due in.
#pragma once

#include "host/desktop_host.h"

class WebHost : public DesktopHost {
protected:
    void grantReward() override;
};
