// What the host's callbacks do to the game's state and store.
#include "app/natives.h"

#include <atomic>
#include <cstdint>

#include "app/GameState.h"
#include "app/PersistedKeys.h"
#include "engine/log.h"

namespace {

// The dress-up activities whose items a rewarded video unlocks, in the order their flags
// are asked; the first flag set decides.
struct RewardTarget {
    // Pointers rather than values: the table is built once, and callCppMethod reads the state of
    // the moment through them.
    const std::atomic<bool>* flag;
    const ItemLockPattern* lock;
    const std::atomic<int32_t>* mainTool;
    const std::atomic<int32_t>* subTool;
};

const RewardTarget kRewardTargets[] = {
    {&Is_Boy_Face_DressUp, &PersistedKeys::Boy_Face_DressUp_Item_lock,
     &Boy_Face_DressUp_MainTool_clicked, &Boy_Face_DressUp_SubTool_clicked},
    {&Is_Boy_DressUp, &PersistedKeys::Boy_DressUp_Item_lock, &Boy_DressUp_MainTool_clicked,
     &Boy_DressUp_SubTool_clicked},
    {&Is_Girl_HandNail_Decoration, &PersistedKeys::Girl_HandNail_Decoration_Item_lock,
     &Girl_HandNail_Decoration_MainTool_clicked, &Girl_HandNail_Decoration_SubTool_clicked},
    {&Is_Girl_MakeUp, &PersistedKeys::Girl_MakeUp_Item_lock, &Girl_MakeUp_MainTool_clicked,
     &Girl_MakeUp_SubTool_clicked},
    {&Is_Shoes_Decoration, &PersistedKeys::Shoes_Decoration_Item_lock,
     &Shoes_Decoration_MainTool_clicked, &Shoes_Decoration_SubTool_clicked},
    {&Is_Girl_Purse_Decoration, &PersistedKeys::Girl_Purse_Decoration_Item_lock,
     &Girl_Purse_Decoration_MainTool_clicked, &Girl_Purse_Decoration_SubTool_clicked},
    {&Is_Girl_DressUp, &PersistedKeys::Girl_DressUp_Item_lock, &Girl_DressUp_MainTool_clicked,
     &Girl_DressUp_SubTool_clicked},
};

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
    for (const RewardTarget& target : kRewardTargets) {
        // With both Is_Boy_DressUp and Is_Girl_MakeUp set, the boy's entry stands earlier in the
        // table, so only his item is unlocked.
        if (!target.flag->load()) continue;
        UnlockItem(*target.lock, target.mainTool->load(), target.subTool->load());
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
