// What the host's callbacks do to the game's state and store.
#include "app/natives.h"

#include <array>
#include <iterator>

#include "app/GameState.h"
#include "app/PersistedKeys.h"
#include "engine/log.h"

namespace {

// The activities whose items a rewarded video unlocks, in the order their flags are asked
// (the order of kDressUpStates); the first flag set decides.
constexpr auto kRewardTargets = [] {
    std::array<const ActivityState*, std::size(kDressUpStates)> targets{};
    for (const ActivityState& activity : kActivityStates)
        if (activity.dressUpRow >= 0) targets[size_t(activity.dressUpRow)] = &activity;
    return targets;
}();

void ran(const char* name) {
    engine::EventLog::write("native", name);
}

}  // namespace

void TimerStart() {
    ran("TimerStart");
}
void LevelScreenCalled() {
    ran("LevelScreenCalled");
}
void NextLevelCalled() {
    ran("NextLevelCalled");
}

void AppRated() {
    ran("AppRated");
    // Goes to the store rather than to a flag, so the answer outlasts the run.
    WriteKey(PersistedKeys::Rate_Once, true);
}

void KeybackCalled() {
    ran("KeybackCalled");
    Is_keyBackClicked = true;
}

void callCppMethod() {
    ran("callCppMethod");
    for (const ActivityState* target : kRewardTargets) {
        if (!target->flag->load()) continue;
        const DressUpState& tools = *target->dressUp();
        UnlockItem(*tools.lock, tools.mainTool->load(), tools.subTool->load());
        return;
    }
}

std::span<const NativeEntry> Natives() {
// Turns each name of DUSKFELL_NATIVES into a pair such as {"AppRated", &AppRated}, so a native
// added to that list appears here without a second edit.
#define DUSKFELL_NATIVE_ENTRY(name) {#name, &name},
    static const NativeEntry table[] = {DUSKFELL_NATIVES(DUSKFELL_NATIVE_ENTRY)};
#undef DUSKFELL_NATIVE_ENTRY
    // The span refers to the static array, not to a copy, so it stays valid after the return, and
    // so do the entry pointers FindNative hands out.
    return table;
}

// Compares whole names with case; a null result means the name is not in DUSKFELL_NATIVES.
const NativeEntry* FindNative(std::string_view name) {
    for (const NativeEntry& entry : Natives()) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}
