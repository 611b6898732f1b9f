// Storage of the shared game state, and its JSON rendering for the headless driver's state
// dump. The dump and the reset walk the activities' records, which keep the declarations'
// order.
#include "app/GameState.h"

#include "engine/json.h"

// Holds the one definition of each shared variable, renders them all as JSON and puts them back to
// their starting values. The dump and the reset reach the activity flags, tool numbers and
// activity panels through the addresses in kActivityStates and kDressUpStates, and name the
// remaining variables by hand. A new variable therefore needs either a place in a record or its
// own line in both functions.
int32_t LevelScreen_View_clicked = 0;

// These start from constants, so they are set before any constructor of a global object runs and
// can be read from one.
std::atomic<bool> Is_Girl_HandSpa{false};
std::atomic<bool> Is_Girl_HandNail_Spa{false};
std::atomic<bool> Is_Girl_Face_Spa{false};
std::atomic<bool> Is_Girl_HairSpa{false};
std::atomic<bool> Is_Girl_FullLegSpa{false};
std::atomic<bool> Is_Girl_HandNail_Decoration{false};
std::atomic<bool> Is_Girl_BackSpa{false};
std::atomic<bool> Is_Girl_LegSpa{false};
std::atomic<bool> Is_Girl_MakeUp{false};
std::atomic<bool> Is_Puzzle_View{false};
std::atomic<bool> Is_Shoes_Decoration{false};
std::atomic<bool> Is_Girl_Purse_Decoration{false};
std::atomic<bool> Is_Girl_DressUp{false};
std::atomic<bool> Is_Room_Cleaning{false};
std::atomic<bool> Is_Room_Decoration{false};
std::atomic<bool> Is_Boy_FaceSpa{false};
std::atomic<bool> Is_Boy_Face_DressUp{false};
std::atomic<bool> Is_Boy_DressUp{false};

std::atomic<int32_t> Boy_Face_DressUp_MainTool_clicked{0};
std::atomic<int32_t> Boy_DressUp_MainTool_clicked{0};
std::atomic<int32_t> Girl_HandNail_Decoration_MainTool_clicked{0};
std::atomic<int32_t> Girl_MakeUp_MainTool_clicked{0};
std::atomic<int32_t> Shoes_Decoration_MainTool_clicked{0};
std::atomic<int32_t> Girl_Purse_Decoration_MainTool_clicked{0};
std::atomic<int32_t> Girl_DressUp_MainTool_clicked{0};

std::atomic<int32_t> Boy_Face_DressUp_SubTool_clicked{0};
std::atomic<int32_t> Boy_DressUp_SubTool_clicked{0};
std::atomic<int32_t> Girl_HandNail_Decoration_SubTool_clicked{0};
std::atomic<int32_t> Girl_MakeUp_SubTool_clicked{0};
std::atomic<int32_t> Shoes_Decoration_SubTool_clicked{0};
std::atomic<int32_t> Girl_Purse_Decoration_SubTool_clicked{0};
std::atomic<int32_t> Girl_DressUp_SubTool_clicked{0};

int32_t setting_panel_open_mode = 0;

Setting_Playarea* Girl_HandSpa_setting = nullptr;
Setting_Playarea* Girl_HandNail_Spa_setting = nullptr;
Setting_Playarea* Girl_Face_Spa_setting = nullptr;
Setting_Playarea* Girl_HairSpa_setting = nullptr;
Setting_Playarea* Girl_FullLegSpa_setting = nullptr;
Setting_Playarea* Setting_Girl_HandNail_Decoration = nullptr;
Setting_Playarea* Girl_BackSpa_setting = nullptr;
Setting_Playarea* Girl_LegSpa_setting = nullptr;
Setting_Playarea* Girl_MakeUp_Setting = nullptr;
Setting_Playarea* Setting_Puzzle_View = nullptr;
Setting_Playarea* Setting_Shoes_Decoration = nullptr;
Setting_Playarea* Setting_Girl_Purse_Decoration = nullptr;
Setting_Playarea* Setting_Girl_DressUp = nullptr;
Setting_Playarea* Room_Cleaning_setting = nullptr;
Setting_Playarea* Setting_Room_Decoration = nullptr;
Setting_Playarea* Boy_FaceSpa_setting = nullptr;
Setting_Playarea* Setting_Boy_Face_DressUp = nullptr;
Setting_Playarea* Setting_Boy_DressUp = nullptr;
Baby_setting_panel* Mainscreen_setting = nullptr;

bool is_music_on = true;
bool Is_Effect_Sound_Playing = false;
uint32_t Effect_sound = 0;
int32_t LanguageID = 0;
std::atomic<bool> Is_keyBackClicked{false};
float scale_view = 1.0f;

// Writes 59 entries: the level, 18 flags, 7 main tools, 7 sub tools, the panel mode, 18 activity
// panels, the main screen's panel and 6 closing values. Each atomic is loaded on its own, so a
// native writing meanwhile can make the dump mix older and newer values.
std::string GameStateJson() {
    engine::JsonObject json;
    json.add("LevelScreen_View_clicked", LevelScreen_View_clicked);
    for (const ActivityState& activity : kActivityStates)
        json.add(activity.flagName, activity.flag->load());
    // Tool numbers follow the order of kDressUpStates, not the level order: Boy_Face_DressUp comes
    // first here although its flag is seventeenth above.
    for (const DressUpState& tools : kDressUpStates)
        json.add(tools.mainToolName, tools.mainTool->load());
    // A second pass, because one loop adding both numbers would interleave main and sub tools and
    // change the order of the keys.
    for (const DressUpState& tools : kDressUpStates)
        json.add(tools.subToolName, tools.subTool->load());
    json.add("setting_panel_open_mode", setting_panel_open_mode);
    // A settings panel shows as "set" while it exists, else null.
    for (const ActivityState& activity : kActivityStates)
        json.addOrNull(activity.panelName, "set", *activity.panel != nullptr);
    // This panel belongs to no activity record, so the loop above does not reach it.
    json.addOrNull("Mainscreen_setting", "set", Mainscreen_setting != nullptr);
    json.add("is_music_on", is_music_on)
        .add("Is_Effect_Sound_Playing", Is_Effect_Sound_Playing)
        .add("Effect_sound", Effect_sound)
        .add("LanguageID", LanguageID)
        .add("Is_keyBackClicked", Is_keyBackClicked.load())
        .add("scale_view", scale_view);
    return json.str();
}

// The starting values are repeated here, so a changed initializer above must be changed here too.
// Music and scale start at true and 1.0, so clearing everything to zero would not do.
void ResetGameState() {
    LevelScreen_View_clicked = 0;
    for (const ActivityState& activity : kActivityStates) *activity.flag = false;
    for (const DressUpState& tools : kDressUpStates) {
        *tools.mainTool = 0;
        *tools.subTool = 0;
    }
    setting_panel_open_mode = 0;
    // Only the pointers are dropped; the panels are not deleted, since these variables do not own
    // them.
    for (const ActivityState& activity : kActivityStates) *activity.panel = nullptr;
    Mainscreen_setting = nullptr;
    is_music_on = true;
    // Clears the record of the looping sound without stopping it; once the id is gone, it can no
    // longer be stopped through Effect_sound.
    Is_Effect_Sound_Playing = false;
    Effect_sound = 0;
    LanguageID = 0;
    Is_keyBackClicked = false;
    scale_view = 1.0f;
}
