// The level registry, one row a level, and the screen table. Every other per-level fact of
// the game is read from a row here: the frame's (app/ActivityFrame.cpp), the level screen's
// scroll, the entry loading screen's activity and first pictures; each row points at its
// activity's state record (app/GameState.h), which the state dump and the reward native walk.
#include "scenes/Levels.h"

#include <cstdio>
#include <string_view>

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

using G = ActivityGroup;
// All the treatment rows and the jigsaw row use this place; the decoration rows use the centre one
// below.
constexpr engine::Vec2 kTopLeftParticles{384, 512};
constexpr engine::Vec2 kCentreParticles{512, 384};
// All treatment rows share this point and all decoration rows the next one, so a change to either
// constant moves the camera in every activity of that group.
constexpr engine::Vec2 kTreatmentCamera{512, 62};  // shown on the completion view
constexpr engine::Vec2 kDecorationCamera{70, 70};
// Only the jigsaw row takes this value-initialised point.
constexpr engine::Vec2 kNoCamera{};

// clang-format off
constexpr LevelEntry kLevels[] = {
    // 1: hand spa
    {.level = 1, .className = "Girl_HandSpa", .createScene = &Girl_HandSpa::createScene,
     .group = G::Treatment, .state = &kActivityStates[0],
     .openMode = 1, .panelPosition = {5, -260}, .panelZ = 100000,
     .background = "Girl_HandSpa_Bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -0.4f,
     .firstPicture = "Girl_HandSpa_Char_Duskfell.png"},
    // 2: nail spa
    {.level = 2, .className = "Girl_HandNail_Spa", .createScene = &Girl_HandNail_Spa::createScene,
     .group = G::Treatment, .state = &kActivityStates[1],
     .openMode = 1, .panelPosition = {5, -260}, .panelZ = 100000,
     .background = "Girl_HandNail_Spa_bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -0.8f,
     .firstPicture = "Girl_HandNail_Spa_hand_Duskfell.png"},
    // 3: face spa
    {.level = 3, .className = "Girl_Face_Spa", .createScene = &Girl_Face_Spa::createScene,
     .group = G::Treatment, .state = &kActivityStates[2],
     .openMode = 3, .panelPosition = {5, -750}, .panelZ = 10000,
     .background = "Girl_Face_Spa_bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -1.2f,
     .firstPicture = "Girl_Face_Spa_char_Duskfell.png",
     .firstFace = "Face_Girl_Face_Spa_Ew_Duskfell.png"},
    // 4: hair spa
    {.level = 4, .className = "Girl_HairSpa", .createScene = &Girl_HairSpa::createScene,
     .group = G::Treatment, .state = &kActivityStates[3],
     .openMode = 1, .panelPosition = {5, -260}, .panelZ = 100000,
     .background = "Girl_HairSpa_bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -1.6f,
     .firstPicture = "Girl_HairSpa_char_Duskfell.png"},
    // 5: full-leg spa
    {.level = 5, .className = "Girl_FullLegSpa", .createScene = &Girl_FullLegSpa::createScene,
     .group = G::Treatment, .state = &kActivityStates[4],
     .openMode = 1, .panelPosition = {180, -260}, .panelZ = 100000,
     .background = "Girl_FullLegSpa_Bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -2.0f,
     .firstPicture = "Girl_FullLegSpa_Char_Duskfell.png"},
    // 6: nail decoration
    {.level = 6, .className = "Girl_HandNail_Decoration", .createScene = &Girl_HandNail_Decoration::createScene,
     .group = G::Decoration, .state = &kActivityStates[5],
     .openMode = 3, .panelPosition = {140, -260}, .panelZ = 1000,
     .background = "Girl_HandNail_Decoration_Bg_Duskfell.jpg",
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -2.4f,
     .firstPicture = "Girl_HandNail_Decoration_Hand_Duskfell.png"},
    // 7: back spa
    {.level = 7, .className = "Girl_BackSpa", .createScene = &Girl_BackSpa::createScene,
     .group = G::Treatment, .state = &kActivityStates[6],
     .openMode = 1, .panelPosition = {5, -260}, .panelZ = 10000,
     .background = "Girl_BackSpa_Bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -3.2f,
     .firstPicture = "Girl_BackSpa_Char_Duskfell.png"},
    // 8: leg spa
    {.level = 8, .className = "Girl_LegSpa", .createScene = &Girl_LegSpa::createScene,
     .group = G::Treatment, .state = &kActivityStates[7],
     .openMode = 1, .panelPosition = {5, -260}, .panelZ = 10000,
     .background = "Girl_LegSpa_Bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -3.6f,
     .firstPicture = "Girl_LegSpa_Char_Duskfell.png"},
    // 9: make-up
    {.level = 9, .className = "Girl_MakeUp", .createScene = &Girl_MakeUp::createScene,
     .group = G::Decoration, .state = &kActivityStates[8],
     .openMode = 1, .panelPosition = {140, -260}, .panelZ = 1000,
     .background = "Girl_MakeUp_bg_Duskfell.jpg",
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -4.0f,
     .firstPicture = "Girl_MakeUp_char_Duskfell.png"},
    // 10: jigsaw
    {.level = 10, .className = "Puzzle_View", .createScene = &Puzzle_View::createScene,
     .group = G::Puzzle, .state = &kActivityStates[9],
     .openMode = 3, .panelPosition = {5, -260}, .panelZ = 1000,
     .background = "PuzzleView_bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kNoCamera, .scrollRatio = -4.4f,
     .firstPicture = "PuzzleView_pop_Duskfell.png"},
    // 11: shoes
    {.level = 11, .className = "Shoes_Decoration", .createScene = &Shoes_Decoration::createScene,
     .group = G::Decoration, .state = &kActivityStates[10],
     .openMode = 3, .panelPosition = {140, -360}, .panelZ = 1000,
     .background = "Shoes_Decoration_Bg_Duskfell.jpg",
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -4.8f},
    // 12: purse
    {.level = 12, .className = "Girl_Purse_Decoration", .createScene = &Girl_Purse_Decoration::createScene,
     .group = G::Decoration, .state = &kActivityStates[11],
     .openMode = 3, .panelPosition = {140, -260}, .panelZ = 1000,
     .background = "Girl_Purse_Decoration_Bg_Duskfell.jpg",
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -5.2f},
    // 13: girl dress-up
    {.level = 13, .className = "Girl_DressUp", .createScene = &Girl_DressUp::createScene,
     .group = G::Decoration, .state = &kActivityStates[12],
     .openMode = 1, .panelPosition = {140, -260}, .panelZ = 1000,
     .background = "Girl_DressUp_Bg_Duskfell.jpg",
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -5.8f},
    // 14: room cleaning
    {.level = 14, .className = "Room_Cleaning", .createScene = &Room_Cleaning::createScene,
     .group = G::Treatment, .state = &kActivityStates[13],
     .openMode = 1, .panelPosition = {870, -260}, .panelZ = 10000,
     .background = "Room_Cleaning_bg_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -6.4f},
    // 15: room decoration: the room is its own
    {.level = 15, .className = "Room_Decoration", .createScene = &Room_Decoration::createScene,
     .group = G::Decoration, .state = &kActivityStates[14],
     .openMode = 3, .panelPosition = {5, -260}, .panelZ = 1000,
     .background = nullptr,
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -6.9f,
     .firstPattern = "Room_Decoration_Use_Item_%d_10_Duskfell.png", .firstCount = 8},
    // 16: boy face spa
    {.level = 16, .className = "Boy_FaceSpa", .createScene = &Boy_FaceSpa::createScene,
     .group = G::Treatment, .state = &kActivityStates[15],
     .openMode = 3, .panelPosition = {5, -260}, .panelZ = 100000,
     .background = "Boy_FaceSpa_view_bg_1_Duskfell.jpg",
     .particlePosition = kTopLeftParticles, .decorationButtons = false, .lockCheck = false,
     .camera = kTreatmentCamera, .scrollRatio = -7.4f,
     .firstPicture = "Boy_FaceSpa_view_char_Duskfell.png",
     .firstFace = "Face_Boy_FaceSpa_Ew_Duskfell.png"},
    // 17: boy face dress-up
    {.level = 17, .className = "Boy_Face_DressUp", .createScene = &Boy_Face_DressUp::createScene,
     .group = G::Decoration, .state = &kActivityStates[16],
     .openMode = 1, .panelPosition = {130, -260}, .panelZ = 1000,
     .background = "Boy_Face_DressUp_bg_Duskfell.jpg",
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -7.7f},
    // 18: boy dress-up
    {.level = 18, .className = "Boy_DressUp", .createScene = &Boy_DressUp::createScene,
     .group = G::Decoration, .state = &kActivityStates[17],
     .openMode = 1, .panelPosition = {130, -260}, .panelZ = 1000,
     .background = "Boy_DressUp_bg_Duskfell.jpg",
     .particlePosition = kCentreParticles, .decorationButtons = true, .lockCheck = true,
     .camera = kDecorationCamera, .scrollRatio = -7.7f},
};
// clang-format on
static_assert(std::size(kLevels) == kLevelCount);

// Row n is level n, points at the n-th state record and names its flag after its class.
constexpr bool RowsAreSound() {
    // The function runs inside a static_assert, so a row added in the wrong place stops the build
    // instead of opening the wrong activity at run time. For i = 5 the row must say level 6 and
    // point at kActivityStates[5].
    for (size_t i = 0; i < std::size(kLevels); ++i) {
        // Bound by reference because the state pointer, the flag name and the picture fields below
        // are all read from the same row.
        const LevelEntry& row = kLevels[i];
        // LevelEntryFor, CreateLevelScene and LevelFirstPictures index the table with level - 1
        // and never search it, so position and number have to agree. The flag test ties the state
        // record to the class as well, which catches two records swapped in kActivityStates.
        if (row.level != int(i) + 1 || row.state != &kActivityStates[i] ||
            !IsFlagOf(row.state->flagName, row.className))
            return false;
        // A decoration with category and item variables is one the frame's lock check serves.
        if (row.state->dressUpRow >= 0 && !row.lockCheck) return false;
        // Count and pattern come together or not at all. A count without a pattern would hand
        // snprintf a null format in LevelFirstPictures, and a pattern without a count would never
        // be used. Room decoration has both, with a count of 8; the other rows leave both out.
        if (row.firstCount < 0 || (row.firstCount > 0) != (row.firstPattern != nullptr))
            return false;
    }
    // Reached only when every row has passed every test; the first bad row has already returned
    // false.
    return true;
}
static_assert(RowsAreSound());

// The caller chooses the place and the z-order, which differ from level to level: the rows carry
// panelPosition and panelZ, from {5, -750} to {870, -260} and from 1000 to 100000. The function
// reaches callers through kScreens, so its signature has to keep matching the table's field.
Setting_Playarea* addSettingPanel(engine::Node* activity, engine::Vec2 position, int z) {
    Setting_Playarea* panel = Setting_Playarea::create();
    // When the panel can't be created the activity is left untouched and the null goes back to the
    // caller.
    if (panel) {
        // The position is set as given, in the activity's own coordinates, with no window scaling.
        panel->setPosition(position);
        activity->addChild(panel, z);
    }
    // May be null, so a caller checks it before passing it on to unfoldSettingPanel, which
    // dereferences its argument straight away.
    return panel;
}

// Needs a panel that isn't null.
void unfoldSettingPanel(Setting_Playarea* panel) {
    // A panel that is already open gets no tap, so calling this twice in a row does no more than
    // calling it once.
    if (!panel->isOpen()) panel->tapMainButton();
}

// The entries are positional, so they follow the order in which ScreenTable declares its fields; a
// field added or moved there means a matching change here. The two local functions stay private to
// this namespace and are reached only through these pointers.
constexpr ScreenTable kScreens{
    &Mainscreen::createScene,
    &LevelScreen::createScene,
    &addSettingPanel,
    &unfoldSettingPanel,
};

}  // namespace

// The span looks at a constant with static storage, so it and references to its rows stay valid
// for the whole run. Element 0 is level 1.
std::span<const LevelEntry> Levels() {
    return kLevels;
}

// For callers that need a row whatever the number, such as the DressUpFrame constructor, which
// passes the result straight to its base class.
const LevelEntry& LevelEntryFor(int level) {
    // 0, -3 and 19 all become 1, so the index below stays within 0..17.
    if (level < 1 || level > kLevelCount) level = 1;
    // Level 18 reads kLevels[17]; RowsAreSound has proved at compile time that this row says 18.
    return kLevels[level - 1];
}

// Calls the factory held in the row, so no switch over the levels has to be kept in step with the
// table.
engine::Scene* CreateLevelScene(int level) {
    // Unlike LevelEntryFor there is no fall-back to level 1 here: a wrong number builds nothing,
    // and the caller has to handle the null.
    if (level < 1 || level > kLevelCount) return nullptr;
    return kLevels[level - 1].createScene();
}

// Names are collected in a fixed order: background, first picture, face, then the numbered ones.
// Level 3 gives three names, level 11 only its background, and level 15 eight numbered names and
// nothing else.
std::vector<std::string> LevelFirstPictures(int level) {
    std::vector<std::string> names;
    // An empty list is a valid answer, so callers need no special case for a wrong level.
    if (level < 1 || level > kLevelCount) return names;
    const LevelEntry& row = kLevels[level - 1];
    // Room decoration has a null background, and building a std::string from a null pointer is
    // undefined, so each of these three fields is tested first.
    if (row.background) names.push_back(row.background);
    if (row.firstPicture) names.push_back(row.firstPicture);
    if (row.firstFace) names.push_back(row.firstFace);
    // The numbers run from 1 up to and including firstCount. With a count of 0 the body never
    // runs, so a null pattern never reaches snprintf.
    for (int n = 1; n <= row.firstCount; ++n) {
        char name[96];
        // The pattern must hold exactly one %d, for n. Room decoration gives
        // Room_Decoration_Use_Item_1_10_Duskfell.png up to
        // Room_Decoration_Use_Item_8_10_Duskfell.png, 42 characters each, well inside the buffer;
        // a longer name would be cut short, not overrun it.
        std::snprintf(name, sizeof name, row.firstPattern, n);
        names.push_back(name);
    }
    return names;
}

// The number is neither checked nor padded: 7 gives "level-7" and 0 would give "level-0", so the
// caller keeps it within 1..kLevelCount.
std::string LevelPackPart(int level) {
    return "level-" + std::to_string(level);
}

// Returns a reference to the one static table, so it may be kept for the whole run.
const ScreenTable& GameScreens() {
    return kScreens;
}
