#include "scenes/Levels.h"

#include "app/GameState.h"
#include "scenes/dressup/Boy_DressUp.h"
#include "scenes/dressup/Boy_Face_DressUp.h"
#include "scenes/dressup/Girl_DressUp.h"
#include "scenes/dressup/Girl_HandNail_Decoration.h"
#include "scenes/dressup/Girl_MakeUp.h"
#include "scenes/dressup/Girl_Purse_Decoration.h"
#include "scenes/dressup/Room_Decoration.h"
#include "scenes/dressup/Shoes_Decoration.h"
#include "scenes/menus/LevelScreen.h"
#include "scenes/menus/Mainscreen.h"
#include "scenes/menus/SettingsPanels.h"
#include "scenes/puzzle/Puzzle_View.h"
#include "scenes/spa/Boy_FaceSpa.h"
#include "scenes/spa/Girl_BackSpa.h"
#include "scenes/spa/Girl_Face_Spa.h"
#include "scenes/spa/Girl_FullLegSpa.h"
#include "scenes/spa/Girl_HairSpa.h"
#include "scenes/spa/Girl_HandNail_Spa.h"
#include "scenes/spa/Girl_HandSpa.h"
#include "scenes/spa/Girl_LegSpa.h"
#include "scenes/spa/Room_Cleaning.h"

namespace {

// clang-format off
constexpr LevelEntry kLevels[] = {
    {1, "Girl_HandSpa", &Girl_HandSpa::createScene},
    {2, "Girl_HandNail_Spa", &Girl_HandNail_Spa::createScene},
    {3, "Girl_Face_Spa", &Girl_Face_Spa::createScene},
    {4, "Girl_HairSpa", &Girl_HairSpa::createScene},
    {5, "Girl_FullLegSpa", &Girl_FullLegSpa::createScene},
    {6, "Girl_HandNail_Decoration", &Girl_HandNail_Decoration::createScene},
    {7, "Girl_BackSpa", &Girl_BackSpa::createScene},
    {8, "Girl_LegSpa", &Girl_LegSpa::createScene},
    {9, "Girl_MakeUp", &Girl_MakeUp::createScene},
    {10, "Puzzle_View", &Puzzle_View::createScene},
    {11, "Shoes_Decoration", &Shoes_Decoration::createScene},
    {12, "Girl_Purse_Decoration", &Girl_Purse_Decoration::createScene},
    {13, "Girl_DressUp", &Girl_DressUp::createScene},
    {14, "Room_Cleaning", &Room_Cleaning::createScene},
    {15, "Room_Decoration", &Room_Decoration::createScene},
    {16, "Boy_FaceSpa", &Boy_FaceSpa::createScene},
    {17, "Boy_Face_DressUp", &Boy_Face_DressUp::createScene},
    {18, "Boy_DressUp", &Boy_DressUp::createScene},
};
// clang-format on
static_assert(std::size(kLevels) == kLevelCount);

Setting_Playarea* addSettingPanel(engine::Node* activity, engine::Vec2 position, int z) {
    Setting_Playarea* panel = Setting_Playarea::create();
    if (panel) {
        panel->setPosition(position);
        activity->addChild(panel, z);
    }
    return panel;
}

void unfoldSettingPanel(Setting_Playarea* panel) {
    if (!panel->isOpen()) panel->tapMainButton();
}

constexpr ScreenTable kScreens{
    &Mainscreen::createScene,
    &LevelScreen::createScene,
    &addSettingPanel,
    &unfoldSettingPanel,
};

}  // namespace

std::span<const LevelEntry> Levels() {
    return kLevels;
}

engine::Scene* CreateLevelScene(int level) {
    if (level < 1 || level > int(std::size(kLevels))) return nullptr;
    return kLevels[level - 1].createScene();
}

std::string LevelPackPart(int level) {
    return "level-" + std::to_string(level);
}

const ScreenTable& GameScreens() {
    return kScreens;
}
