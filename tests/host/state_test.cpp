// The shared state's dump and reset, and the persisted keys' names and formatting.
#include <climits>
#include <limits>

#include "app/PersistedKeys.h"
#include "host_fixture.h"
#include "scenes/Levels.h"

namespace {

using StateTest = HostTest;

// Rebuilds the expected dump from the level table and compares whole strings, so a variable that
// is missing, added or out of order fails, and a new level is expected without an edit here.
TEST_F(StateTest, DumpShowsEveryVariableWithItsInitialValue) {
    const std::string json = GameStateJson();
    EXPECT_EQ(json.find('\n'), std::string::npos);
    // Stops the test here, since front() and back() on an empty string are undefined.
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');

    // The order of the declarations: the chosen level, each level's flag named after its class,
    // the decorations' category and then item variables (in the order the reward native asks
    // their flags) named after theirs, the open mode, each level's settings panel, the rest.
    auto is = [](const std::string& name, const char* value) {
        // The value goes in as it stands, without quotes, so numbers, false and null come out as
        // JSON literals.
        return "\"" + name + "\":" + value;
    };
    std::vector<std::string> expected = {is("LevelScreen_View_clicked", "0")};
    for (const LevelEntry& level : Levels())
        expected.push_back(is(std::string("Is_") + level.className, "false"));
    // All main tool variables come before the first item variable. Within each group the order
    // follows dressUpRow, not the level list, and a level whose row matches none adds nothing.
    for (const char* tool : {"_MainTool_clicked", "_SubTool_clicked"}) {
        for (int row = 0; row < int(std::size(kDressUpStates)); ++row)
            for (const LevelEntry& level : Levels())
                if (level.state->dressUpRow == row)
                    expected.push_back(is(level.className + std::string(tool), "0"));
    }
    expected.push_back(is("setting_panel_open_mode", "0"));
    for (const LevelEntry& level : Levels()) expected.push_back(is(level.state->panelName, "null"));
    for (const char* rest :
         {R"("Mainscreen_setting":null)", R"("is_music_on":true)",
          R"("Is_Effect_Sound_Playing":false)", R"("Effect_sound":0)", R"("LanguageID":0)",
          R"("Is_keyBackClicked":false)", R"("scale_view":1)"})
        expected.push_back(rest);
    std::string joined = "{";
    for (size_t i = 0; i < expected.size(); ++i) joined += (i ? "," : "") + expected[i];
    EXPECT_EQ(json, joined + "}");
}

TEST_F(StateTest, DumpFollowsChangesAndResetUndoesThem) {
    const std::string initial = GameStateJson();
    // The panels are the scenes' business; any non-null address stands in for one here.
    int panel = 0;
    // Plain ints on the stack, so the dump may only test these pointers for null, and the reset
    // may only clear them, never follow or delete them.
    int popup = 0;
    LevelScreen_View_clicked = 13;
    Is_Girl_DressUp = true;
    Girl_DressUp_SubTool_clicked = 7;
    Setting_Girl_DressUp = reinterpret_cast<Setting_Playarea*>(&panel);
    Mainscreen_setting = reinterpret_cast<Baby_setting_panel*>(&popup);
    is_music_on = false;
    // The largest unsigned value: a dump that went through a signed int would print -1.
    Effect_sound = std::numeric_limits<uint32_t>::max();
    // Seven eighths is exact in binary, so it prints as 0.875 with no stray digits.
    scale_view = 0.875f;
    Is_keyBackClicked = true;

    const std::string json = GameStateJson();
    for (const char* part :
         {R"("LevelScreen_View_clicked":13)", R"("Is_Girl_DressUp":true)",
          R"("Girl_DressUp_SubTool_clicked":7)", R"("Setting_Girl_DressUp":"set")",
          R"("Mainscreen_setting":"set")", R"("is_music_on":false)", R"("Effect_sound":4294967295)",
          R"("scale_view":0.875)", R"("Is_keyBackClicked":true)"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part;
    }

    ResetGameState();
    EXPECT_EQ(GameStateJson(), initial);
    // Checked directly as well, because the dump shows only whether a panel is set.
    EXPECT_EQ(Setting_Girl_DressUp, nullptr);
}

TEST_F(StateTest, DumpStaysValidJsonForABrokenScale) {
    // JSON has no literal for NaN, so the dump has to write null to stay parseable.
    scale_view = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(GameStateJson().find(R"("scale_view":null)"), std::string::npos);
}

TEST_F(StateTest, PersistedKeyNamesAndDefaults) {
    EXPECT_STREQ(PersistedKeys::temp.name, "temp");
    EXPECT_STREQ(PersistedKeys::PuzzleView_NO.name, "PuzzleView_NO");
    EXPECT_STREQ(PersistedKeys::Rate_Once.name, "Rate_Once");
    EXPECT_STREQ(PersistedKeys::set_language.name, "set_language");
    // Nothing has been written yet, so these reads return the keys' defaults.
    EXPECT_EQ(ReadKey(PersistedKeys::temp), 0);
    EXPECT_EQ(ReadKey(PersistedKeys::set_language), 0);
    EXPECT_FALSE(ReadKey(PersistedKeys::Rate_Once));

    WriteKey(PersistedKeys::PuzzleView_NO, 3);
    EXPECT_EQ(ReadKey(PersistedKeys::PuzzleView_NO), 3);
    // The list is exact: one write gives a set and a flush, and the reads around it leave no store
    // lines.
    EXPECT_EQ(log_.category("store"), (std::vector<std::string>{"set PuzzleView_NO 3", "flush"}));
}

TEST_F(StateTest, ItemLockKeysFillMainToolThenItem) {
    struct Case {
        ItemLockPattern lock;
        int mainTool;
        int item;
        const char* key;
    };
    // Unequal pairs such as [1][2] and [2][1] expose swapped arguments. The last case has the
    // longest numbers an int can give, so a key buffer that is too short would cut it.
    const Case cases[] = {
        {PersistedKeys::Boy_Face_DressUp_Item_lock, 1, 2, "Boy_Face_DressUp_Item_lock[1][2]"},
        {PersistedKeys::Boy_DressUp_Item_lock, 2, 1, "Boy_DressUp_Item_lock[2][1]"},
        {PersistedKeys::Girl_HandNail_Decoration_Item_lock, 4, 12,
         "Girl_HandNail_Decoration_Item_lock[4][12]"},
        {PersistedKeys::Girl_MakeUp_Item_lock, 9, 10, "Girl_MakeUp_Item_lock[9][10]"},
        {PersistedKeys::Shoes_Decoration_Item_lock, 3, 3, "Shoes_Decoration_Item_lock[3][3]"},
        {PersistedKeys::Girl_Purse_Decoration_Item_lock, 0, 0,
         "Girl_Purse_Decoration_Item_lock[0][0]"},
        {PersistedKeys::Girl_DressUp_Item_lock, 3, 5, "Girl_DressUp_Item_lock[3][5]"},
        {PersistedKeys::Room_Decoration_Item_lock, INT_MIN, INT_MAX,
         "Room_Decoration_Item_lock[-2147483648][2147483647]"},
    };
    for (const Case& c : cases) EXPECT_EQ(ItemLockKey(c.lock, c.mainTool, c.item), c.key);
}

TEST_F(StateTest, MalformedLockPatternGivesNoKeyAndAWarning) {
    // Only a pattern with exactly two %d is accepted. Formatting the others would be undefined: %s
    // would read an int as a pointer, %n would write through one, and a third %d has no argument.
    for (const char* bad : {"x[%d]", "x[%d][%d][%d]", "x[%s][%d]", "x[%d][%n]", "x[%d][%", ""}) {
        SCOPED_TRACE(bad);
        // Cleared for each pattern, so the count below means one warning per bad pattern and not a
        // running total.
        log_.clear();
        EXPECT_EQ(ItemLockKey(bad, 1, 2), "");
        EXPECT_EQ(log_.category("warn").size(), 1u);
    }
    EXPECT_EQ(ItemLockKey(static_cast<const char*>(nullptr), 1, 2), "");
    // A doubled percent sign is literal text and does not count as a placeholder.
    EXPECT_EQ(ItemLockKey("100%%[%d][%d]", 1, 2), "100%[1][2]");

    // The same refusal seen from the writing side: with no key formed, nothing may reach the
    // store.
    UnlockItem(ItemLockPattern{"x[%s]"}, 1, 2);
    EXPECT_TRUE(storeEntries().empty());
}

}  // namespace
