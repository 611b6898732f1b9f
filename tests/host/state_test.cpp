// The shared state's dump and reset, and the persisted keys' names and formatting.
#include <climits>
#include <limits>

#include "app/PersistedKeys.h"
#include "host_fixture.h"

namespace {

using StateTest = HostTest;

// Compares the complete dump, so names, order and initial values are all fixed. A variable added
// to the state needs its line here, at the same place as in the dump.
TEST_F(StateTest, DumpShowsEveryVariableWithItsInitialValue) {
    const std::string json = GameStateJson();
    // The dump has to stay on one line.
    EXPECT_EQ(json.find('\n'), std::string::npos);
    // Fatal, because front() and back() may not be called on an empty string.
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.front(), '{');
    EXPECT_EQ(json.back(), '}');

    const std::vector<std::string> expected = {
        R"("LevelScreen_View_clicked":0)",
        R"("Is_Girl_HandSpa":false)",
        R"("Is_Girl_HandNail_Spa":false)",
        R"("Is_Girl_Face_Spa":false)",
        R"("Is_Girl_HairSpa":false)",
        R"("Is_Girl_FullLegSpa":false)",
        R"("Is_Girl_HandNail_Decoration":false)",
        R"("Is_Girl_BackSpa":false)",
        R"("Is_Girl_LegSpa":false)",
        R"("Is_Girl_MakeUp":false)",
        R"("Is_Puzzle_View":false)",
        R"("Is_Shoes_Decoration":false)",
        R"("Is_Girl_Purse_Decoration":false)",
        R"("Is_Girl_DressUp":false)",
        R"("Is_Room_Cleaning":false)",
        R"("Is_Room_Decoration":false)",
        R"("Is_Boy_FaceSpa":false)",
        R"("Is_Boy_Face_DressUp":false)",
        R"("Is_Boy_DressUp":false)",
        R"("Boy_Face_DressUp_MainTool_clicked":0)",
        R"("Boy_DressUp_MainTool_clicked":0)",
        R"("Girl_HandNail_Decoration_MainTool_clicked":0)",
        R"("Girl_MakeUp_MainTool_clicked":0)",
        R"("Shoes_Decoration_MainTool_clicked":0)",
        R"("Girl_Purse_Decoration_MainTool_clicked":0)",
        R"("Girl_DressUp_MainTool_clicked":0)",
        R"("Boy_Face_DressUp_SubTool_clicked":0)",
        R"("Boy_DressUp_SubTool_clicked":0)",
        R"("Girl_HandNail_Decoration_SubTool_clicked":0)",
        R"("Girl_MakeUp_SubTool_clicked":0)",
        R"("Shoes_Decoration_SubTool_clicked":0)",
        R"("Girl_Purse_Decoration_SubTool_clicked":0)",
        R"("Girl_DressUp_SubTool_clicked":0)",
        R"("setting_panel_open_mode":0)",
        R"("Girl_HandSpa_setting":null)",
        R"("Girl_HandNail_Spa_setting":null)",
        R"("Girl_Face_Spa_setting":null)",
        R"("Girl_HairSpa_setting":null)",
        R"("Girl_FullLegSpa_setting":null)",
        R"("Setting_Girl_HandNail_Decoration":null)",
        R"("Girl_BackSpa_setting":null)",
        R"("Girl_LegSpa_setting":null)",
        R"("Girl_MakeUp_Setting":null)",
        R"("Setting_Puzzle_View":null)",
        R"("Setting_Shoes_Decoration":null)",
        R"("Setting_Girl_Purse_Decoration":null)",
        R"("Setting_Girl_DressUp":null)",
        R"("Room_Cleaning_setting":null)",
        R"("Setting_Room_Decoration":null)",
        R"("Boy_FaceSpa_setting":null)",
        R"("Setting_Boy_Face_DressUp":null)",
        R"("Setting_Boy_DressUp":null)",
        R"("Mainscreen_setting":null)",
        R"("is_music_on":true)",
        R"("Is_Effect_Sound_Playing":false)",
        R"("Effect_sound":0)",
        R"("LanguageID":0)",
        R"("Is_keyBackClicked":false)",
        R"("scale_view":1)",
    };
    std::string joined = "{";
    // Puts a comma before each entry but the first, which gives {"a":0,"b":1} for two entries.
    for (size_t i = 0; i < expected.size(); ++i) joined += (i ? "," : "") + expected[i];
    EXPECT_EQ(json, joined + "}");
}

TEST_F(StateTest, DumpFollowsChangesAndResetUndoesThem) {
    const std::string initial = GameStateJson();
    // The panels are the scenes' business; any non-null address stands in for one here.
    int panel = 0;
    int popup = 0;
    LevelScreen_View_clicked = 13;
    Is_Girl_DressUp = true;
    Girl_DressUp_SubTool_clicked = 7;
    // The pointer is never followed. The dump prints "set" for any address and null for none, so
    // the cast from an int's address is enough here.
    Setting_Girl_DressUp = reinterpret_cast<Setting_Playarea*>(&panel);
    Mainscreen_setting = reinterpret_cast<Baby_setting_panel*>(&popup);
    is_music_on = false;
    // The largest unsigned value must come out as 4294967295; printed as a signed number it would
    // be -1.
    Effect_sound = std::numeric_limits<uint32_t>::max();
    // 0.875 is 7/8, which a float holds exactly, so the dump has no rounding digits.
    scale_view = 0.875f;
    Is_keyBackClicked = true;

    const std::string json = GameStateJson();
    for (const char* part :
         {R"("LevelScreen_View_clicked":13)", R"("Is_Girl_DressUp":true)",
          R"("Girl_DressUp_SubTool_clicked":7)", R"("Setting_Girl_DressUp":"set")",
          R"("Mainscreen_setting":"set")", R"("is_music_on":false)", R"("Effect_sound":4294967295)",
          R"("scale_view":0.875)", R"("Is_keyBackClicked":true)"}) {
        // Looks for each part on its own, so a failure names the variable that is wrong.
        EXPECT_NE(json.find(part), std::string::npos) << part;
    }

    ResetGameState();
    // Comparing with the whole first dump also catches a variable that the reset forgets, as long
    // as it was changed above.
    EXPECT_EQ(GameStateJson(), initial);
    EXPECT_EQ(Setting_Girl_DressUp, nullptr);
}

TEST_F(StateTest, DumpStaysValidJsonForABrokenScale) {
    // JSON has no way to write NaN, and a bare nan would make the whole dump unreadable to a
    // parser, so null takes its place.
    scale_view = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(GameStateJson().find(R"("scale_view":null)"), std::string::npos);
}

TEST_F(StateTest, PersistedKeyNamesAndDefaults) {
    // The names are what the store is searched by. Renaming one would leave values that were saved
    // earlier unread.
    EXPECT_STREQ(PersistedKeys::temp.name, "temp");
    EXPECT_STREQ(PersistedKeys::PuzzleView_NO.name, "PuzzleView_NO");
    EXPECT_STREQ(PersistedKeys::Rate_Once.name, "Rate_Once");
    EXPECT_STREQ(PersistedKeys::set_language.name, "set_language");
    // The store is still empty, so these reads return the keys' defaults.
    EXPECT_EQ(ReadKey(PersistedKeys::temp), 0);
    EXPECT_EQ(ReadKey(PersistedKeys::set_language), 0);
    EXPECT_FALSE(ReadKey(PersistedKeys::Rate_Once));

    WriteKey(PersistedKeys::PuzzleView_NO, 3);
    EXPECT_EQ(ReadKey(PersistedKeys::PuzzleView_NO), 3);
    // One write gives one set and one flush; the reads before and after it log nothing for the
    // store.
    EXPECT_EQ(log_.category("store"), (std::vector<std::string>{"set PuzzleView_NO 3", "flush"}));
}

TEST_F(StateTest, ItemLockKeysFillMainToolThenItem) {
    // One lock pattern with the two numbers to fill in and the exact key expected. Unequal
    // numbers, as in [1][2] and [4][12], reveal a swap; INT_MIN and INT_MAX are the longest texts
    // an int can give, 11 and 10 characters, and must not be cut short.
    struct Case {
        ItemLockPattern lock;
        int mainTool;
        int item;
        const char* key;
    };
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
    // A pattern must have exactly two %d and no other conversion. These have one, three, a %s, a
    // %n, an unfinished % and nothing at all. In printf, %s would take the number for an address
    // and %n would write through it, so such patterns must be refused before any formatting.
    for (const char* bad : {"x[%d]", "x[%d][%d][%d]", "x[%s][%d]", "x[%d][%n]", "x[%d][%", ""}) {
        SCOPED_TRACE(bad);
        log_.clear();
        EXPECT_EQ(ItemLockKey(bad, 1, 2), "");
        // The log is cleared for each pattern, so this means one warning apiece.
        EXPECT_EQ(log_.category("warn").size(), 1u);
    }
    // The cast gives the null a pointer type. A null pattern is answered with an empty key, as the
    // malformed ones are.
    EXPECT_EQ(ItemLockKey(static_cast<const char*>(nullptr), 1, 2), "");
    // %% is a literal percent sign and does not count as a conversion, so two %d remain and the
    // key starts with "100%".
    EXPECT_EQ(ItemLockKey("100%%[%d][%d]", 1, 2), "100%[1][2]");

    // Without a key there must be no write at all, or the unlock would be stored under an empty
    // name.
    UnlockItem(ItemLockPattern{"x[%s]"}, 1, 2);
    EXPECT_TRUE(storeEntries().empty());
}

}  // namespace
