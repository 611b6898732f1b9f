// The game's shared state: process-wide variables that every screen reads and writes plainly
// and that outlive every scene. The host's natives may run on the host's own thread, so every
// variable a native touches (the activity flags, the dress-up tool numbers and the back-key
// flag) is atomic; scenes still read and assign them like plain variables.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class Setting_Playarea;
class Baby_setting_panel;

// How many levels there are: the level table, the frame table and the level screen's cards
// each hold one row a level and check their count against this.
inline constexpr int kLevelCount = 18;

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
