// The six callbacks the host makes into the game. They may run on the host's own thread: they
// only set an atomic flag or write one persisted key and flush the store, which is safe to
// write from any thread. Scenes notice the change by polling.
#pragma once

#include <span>
#include <string_view>

// Every native, once; the phone's exported entry points and the table below come from it.
#define DUSKFELL_NATIVES(X) \
    X(TimerStart)           \
    X(AppRated)             \
    X(KeybackCalled)        \
    X(LevelScreenCalled)    \
    X(NextLevelCalled)      \
    X(callCppMethod)

// Accepted; nothing in the game depends on them.
void TimerStart();
void LevelScreenCalled();
void NextLevelCalled();
// The player rated the game: "Rate_Once" becomes true, so completion views stop asking.
void AppRated();
// The host saw the back key: sets Is_keyBackClicked for the screens' pollers.
void KeybackCalled();
// A rewarded video was watched: unlocks the item selected in the dress-up activity whose flag
// is set (first in a fixed order); nothing when no dress-up activity is current.
void callCppMethod();

struct NativeEntry {
    const char* name;
    void (*function)();
};

// The six natives by name, for the headless driver's `native NAME` command.
std::span<const NativeEntry> Natives();
// The native called `name`, or null.
const NativeEntry* FindNative(std::string_view name);
