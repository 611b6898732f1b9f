// The window front-end: a resizable SDL2 window showing the game at 60 frames a second, the
// left mouse button as the touch, Escape or Backspace as the back key, F12 for a screenshot.
#pragma once

#include <string>

#include "desktop/options.h"

// Runs the game in a window until it is closed. Returns the process's exit code: 0 when the
// player closed it, 1 when no window could be opened, 2 for an unusable flag value.
int RunWindow(const Options& options, const std::string& exePath);
