// The game's shared state: process-wide variables that every screen reads and writes plainly
// and that outlive every scene. The host's natives may run on the host's own thread, so every
// variable a native touches (the activity flags, the dress-up tool numbers and the back-key
// flag) is atomic; scenes still read and assign them like plain variables. Each activity's
// share of the variables is one record, which the level registry (scenes/Levels.cpp) points
// at and the state dump, the reset and the reward native walk.
//
// Sections: the variables · each activity's share
#pragma once

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "app/PersistedKeys.h"

class Setting_Playarea;
class Baby_setting_panel;

// How many levels there are: the level registry and the activities' state records each hold
// one row a level and check their count against this, and the level screen shows as many cards.
inline constexpr int kLevelCount = 18;

// [SECTION] the variables

// Level number 1..kLevelCount chosen on the level screen.
extern int32_t LevelScreen_View_clicked;

// The activity last entered; set by its scene build, all cleared by the level screen.
extern std::atomic<bool> Is_Girl_HandSpa;
extern std::atomic<bool> Is_Girl_HandNail_Spa;
extern std::atomic<bool> Is_Girl_Face_Spa;
extern std::atomic<bool> Is_Girl_HairSpa;
extern std::atomic<bool> Is_Girl_FullLegSpa;
extern std::atomic<bool> Is_Girl_HandNail_Decoration;
extern std::atomic<bool> Is_Girl_BackSpa;
extern std::atomic<bool> Is_Girl_LegSpa;
extern std::atomic<bool> Is_Girl_MakeUp;
extern std::atomic<bool> Is_Puzzle_View;
extern std::atomic<bool> Is_Shoes_Decoration;
extern std::atomic<bool> Is_Girl_Purse_Decoration;
extern std::atomic<bool> Is_Girl_DressUp;
extern std::atomic<bool> Is_Room_Cleaning;
extern std::atomic<bool> Is_Room_Decoration;
extern std::atomic<bool> Is_Boy_FaceSpa;
extern std::atomic<bool> Is_Boy_Face_DressUp;
extern std::atomic<bool> Is_Boy_DressUp;

// The category (main tool) open in each dress-up activity.
extern std::atomic<int32_t> Boy_Face_DressUp_MainTool_clicked;
extern std::atomic<int32_t> Boy_DressUp_MainTool_clicked;
extern std::atomic<int32_t> Girl_HandNail_Decoration_MainTool_clicked;
extern std::atomic<int32_t> Girl_MakeUp_MainTool_clicked;
extern std::atomic<int32_t> Shoes_Decoration_MainTool_clicked;
extern std::atomic<int32_t> Girl_Purse_Decoration_MainTool_clicked;
extern std::atomic<int32_t> Girl_DressUp_MainTool_clicked;

// The item (sub tool) last tapped in each dress-up activity; kept from an earlier visit.
extern std::atomic<int32_t> Boy_Face_DressUp_SubTool_clicked;
extern std::atomic<int32_t> Boy_DressUp_SubTool_clicked;
extern std::atomic<int32_t> Girl_HandNail_Decoration_SubTool_clicked;
extern std::atomic<int32_t> Girl_MakeUp_SubTool_clicked;
extern std::atomic<int32_t> Shoes_Decoration_SubTool_clicked;
extern std::atomic<int32_t> Girl_Purse_Decoration_SubTool_clicked;
extern std::atomic<int32_t> Girl_DressUp_SubTool_clicked;

// Where the in-activity settings panel unfolds: 1 down, 2 up, 3 right, 4 left.
extern int32_t setting_panel_open_mode;

// Each activity's settings panel while that activity is built; non-owning.
extern Setting_Playarea* Girl_HandSpa_setting;
extern Setting_Playarea* Girl_HandNail_Spa_setting;
extern Setting_Playarea* Girl_Face_Spa_setting;
extern Setting_Playarea* Girl_HairSpa_setting;
extern Setting_Playarea* Girl_FullLegSpa_setting;
extern Setting_Playarea* Setting_Girl_HandNail_Decoration;
extern Setting_Playarea* Girl_BackSpa_setting;
extern Setting_Playarea* Girl_LegSpa_setting;
extern Setting_Playarea* Girl_MakeUp_Setting;
extern Setting_Playarea* Setting_Puzzle_View;
extern Setting_Playarea* Setting_Shoes_Decoration;
extern Setting_Playarea* Setting_Girl_Purse_Decoration;
extern Setting_Playarea* Setting_Girl_DressUp;
extern Setting_Playarea* Room_Cleaning_setting;
extern Setting_Playarea* Setting_Room_Decoration;
extern Setting_Playarea* Boy_FaceSpa_setting;
extern Setting_Playarea* Setting_Boy_Face_DressUp;
extern Setting_Playarea* Setting_Boy_DressUp;
extern Baby_setting_panel* Mainscreen_setting;

// Sound switched on; not persisted, so every start begins with sound.
extern bool is_music_on;
// The one looping tool sound and its effect id.
extern bool Is_Effect_Sound_Playing;
extern uint32_t Effect_sound;
// Index 0..10 of the language button last chosen.
extern int32_t LanguageID;
// The host reported a back-key press; the screens' pollers consume it.
extern std::atomic<bool> Is_keyBackClicked;
// Vertical scale the host asks the scenes to apply, leaving room below them.
extern float scale_view;

// Every variable above as one JSON object on one line, in declaration order. Settings-panel
// pointers show as null or "set".
std::string GameStateJson();
// Puts every variable back to its value at process start (tests and fresh headless runs).
void ResetGameState();

// [SECTION] each activity's share

// A decoration's category and item variables and its item-lock keys, which a rewarded video
// unlocks.
struct DressUpState {
    const char* mainToolName;
    std::atomic<int32_t>* mainTool;
    const char* subToolName;
    std::atomic<int32_t>* subTool;
    const ItemLockPattern* lock;
};

// One activity's variables, each with the name the state dump gives it.
struct ActivityState {
    const char* flagName;
    std::atomic<bool>* flag;  // the Is_ variable named after the class
    const char* panelName;
    Setting_Playarea** panel;  // its settings panel while it is built
    // A decoration whose items a reward unlocks: its row of kDressUpStates; -1 for none.
    int dressUpRow = -1;
    // That row, or null.
    constexpr const DressUpState* dressUp() const;
};

// A variable's name and address, written once so the two cannot disagree.
#define DUSKFELL_STATE_VARIABLE(variable) #variable, &variable

// In the order the reward native asks their flags (the first set decides), which is also the
// order of the tool variables in the state dump.
// clang-format off
inline constexpr DressUpState kDressUpStates[] = {
    {DUSKFELL_STATE_VARIABLE(Boy_Face_DressUp_MainTool_clicked),         DUSKFELL_STATE_VARIABLE(Boy_Face_DressUp_SubTool_clicked),         &PersistedKeys::Boy_Face_DressUp_Item_lock},
    {DUSKFELL_STATE_VARIABLE(Boy_DressUp_MainTool_clicked),              DUSKFELL_STATE_VARIABLE(Boy_DressUp_SubTool_clicked),              &PersistedKeys::Boy_DressUp_Item_lock},
    {DUSKFELL_STATE_VARIABLE(Girl_HandNail_Decoration_MainTool_clicked), DUSKFELL_STATE_VARIABLE(Girl_HandNail_Decoration_SubTool_clicked), &PersistedKeys::Girl_HandNail_Decoration_Item_lock},
    {DUSKFELL_STATE_VARIABLE(Girl_MakeUp_MainTool_clicked),              DUSKFELL_STATE_VARIABLE(Girl_MakeUp_SubTool_clicked),              &PersistedKeys::Girl_MakeUp_Item_lock},
    {DUSKFELL_STATE_VARIABLE(Shoes_Decoration_MainTool_clicked),         DUSKFELL_STATE_VARIABLE(Shoes_Decoration_SubTool_clicked),         &PersistedKeys::Shoes_Decoration_Item_lock},
    {DUSKFELL_STATE_VARIABLE(Girl_Purse_Decoration_MainTool_clicked),    DUSKFELL_STATE_VARIABLE(Girl_Purse_Decoration_SubTool_clicked),    &PersistedKeys::Girl_Purse_Decoration_Item_lock},
    {DUSKFELL_STATE_VARIABLE(Girl_DressUp_MainTool_clicked),             DUSKFELL_STATE_VARIABLE(Girl_DressUp_SubTool_clicked),             &PersistedKeys::Girl_DressUp_Item_lock},
};

// In level order, 1 to kLevelCount.
inline constexpr ActivityState kActivityStates[] = {
    {DUSKFELL_STATE_VARIABLE(Is_Girl_HandSpa),             DUSKFELL_STATE_VARIABLE(Girl_HandSpa_setting)},                                  // 1
    {DUSKFELL_STATE_VARIABLE(Is_Girl_HandNail_Spa),        DUSKFELL_STATE_VARIABLE(Girl_HandNail_Spa_setting)},                             // 2
    {DUSKFELL_STATE_VARIABLE(Is_Girl_Face_Spa),            DUSKFELL_STATE_VARIABLE(Girl_Face_Spa_setting)},                                 // 3
    {DUSKFELL_STATE_VARIABLE(Is_Girl_HairSpa),             DUSKFELL_STATE_VARIABLE(Girl_HairSpa_setting)},                                  // 4
    {DUSKFELL_STATE_VARIABLE(Is_Girl_FullLegSpa),          DUSKFELL_STATE_VARIABLE(Girl_FullLegSpa_setting)},                               // 5
    {DUSKFELL_STATE_VARIABLE(Is_Girl_HandNail_Decoration), DUSKFELL_STATE_VARIABLE(Setting_Girl_HandNail_Decoration), 2},  // 6
    {DUSKFELL_STATE_VARIABLE(Is_Girl_BackSpa),             DUSKFELL_STATE_VARIABLE(Girl_BackSpa_setting)},                                  // 7
    {DUSKFELL_STATE_VARIABLE(Is_Girl_LegSpa),              DUSKFELL_STATE_VARIABLE(Girl_LegSpa_setting)},                                   // 8
    {DUSKFELL_STATE_VARIABLE(Is_Girl_MakeUp),              DUSKFELL_STATE_VARIABLE(Girl_MakeUp_Setting),              3},  // 9
    {DUSKFELL_STATE_VARIABLE(Is_Puzzle_View),              DUSKFELL_STATE_VARIABLE(Setting_Puzzle_View)},                                   // 10
    {DUSKFELL_STATE_VARIABLE(Is_Shoes_Decoration),         DUSKFELL_STATE_VARIABLE(Setting_Shoes_Decoration),         4},  // 11
    {DUSKFELL_STATE_VARIABLE(Is_Girl_Purse_Decoration),    DUSKFELL_STATE_VARIABLE(Setting_Girl_Purse_Decoration),    5},  // 12
    {DUSKFELL_STATE_VARIABLE(Is_Girl_DressUp),             DUSKFELL_STATE_VARIABLE(Setting_Girl_DressUp),             6},  // 13
    {DUSKFELL_STATE_VARIABLE(Is_Room_Cleaning),            DUSKFELL_STATE_VARIABLE(Room_Cleaning_setting)},                                 // 14
    {DUSKFELL_STATE_VARIABLE(Is_Room_Decoration),          DUSKFELL_STATE_VARIABLE(Setting_Room_Decoration)},                               // 15: no reward
    {DUSKFELL_STATE_VARIABLE(Is_Boy_FaceSpa),              DUSKFELL_STATE_VARIABLE(Boy_FaceSpa_setting)},                                   // 16
    {DUSKFELL_STATE_VARIABLE(Is_Boy_Face_DressUp),         DUSKFELL_STATE_VARIABLE(Setting_Boy_Face_DressUp),         0},  // 17
    {DUSKFELL_STATE_VARIABLE(Is_Boy_DressUp),              DUSKFELL_STATE_VARIABLE(Setting_Boy_DressUp),              1},  // 18
};
// clang-format on
static_assert(std::size(kActivityStates) == kLevelCount);

// Every decoration's tools belong to exactly one activity.
constexpr bool EachDressUpStateHasOneActivity() {
    for (int row = 0; row < int(std::size(kDressUpStates)); ++row) {
        int owners = 0;
        for (const ActivityState& activity : kActivityStates) owners += activity.dressUpRow == row;
        if (owners != 1) return false;
    }
    for (const ActivityState& activity : kActivityStates)
        if (activity.dressUpRow < -1 || activity.dressUpRow >= int(std::size(kDressUpStates)))
            return false;
    return true;
}
static_assert(EachDressUpStateHasOneActivity());

constexpr const DressUpState* ActivityState::dressUp() const {
    return dressUpRow < 0 ? nullptr : &kDressUpStates[dressUpRow];
}

// Whether `flagName` is "Is_" followed by `className`, as every activity's flag is named.
constexpr bool IsFlagOf(std::string_view flagName, std::string_view className) {
    return flagName.size() == className.size() + 3 && flagName.substr(0, 3) == "Is_" &&
           flagName.substr(3) == className;
}
