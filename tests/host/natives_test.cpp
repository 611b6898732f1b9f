// The incoming natives: what each one changes in the shared state and the store, and which
// dress-up activity the reward native unlocks for.
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "app/PersistedKeys.h"
#include "app/natives.h"
#include "host_fixture.h"

namespace {

using NativesTest = HostTest;
using Entry = engine::KeyValueStore::Entry;

// Matches a whole entry, not just its key: an unlock is a Boolean stored as the number 1.
MATCHER_P(IsUnlockedKey, key, "") {
    return arg.key == key && arg.type == engine::KeyValueStore::Type::Boolean && arg.value == 1;
}

TEST_F(NativesTest, RewardUnlocksTheSelectedItemOfTheOpenDressUp) {
    Is_Girl_DressUp = true;
    Girl_DressUp_MainTool_clicked = 3;
    Girl_DressUp_SubTool_clicked = 5;
    callCppMethod();

    // ElementsAre also fixes the count, so a second key written by the reward would fail.
    EXPECT_THAT(storeEntries(),
                ::testing::ElementsAre(IsUnlockedKey("Girl_DressUp_Item_lock[3][5]")));
    // The order matters: the native reports itself, the key is set, and the flush comes last so
    // that it covers the write.
    EXPECT_EQ(log_.texts(), (std::vector<std::string>{"native callCppMethod",
                                                      "store set Girl_DressUp_Item_lock[3][5] true",
                                                      "store flush"}));
    EXPECT_TRUE(IsItemUnlocked(PersistedKeys::Girl_DressUp_Item_lock, 3, 5));
    // The swapped pair stays locked, which shows that the main tool and the item are not mixed up.
    EXPECT_FALSE(IsItemUnlocked(PersistedKeys::Girl_DressUp_Item_lock, 5, 3));
}

// Points at the shared variables themselves, so a loop can set up any activity without naming it.
struct DressUp {
    std::atomic<bool>* flag;
    std::atomic<int32_t>* mainTool;
    std::atomic<int32_t>* subTool;
    const char* keyPrefix;
};

// The order of the rows is itself the expectation: when several flags are set, the earliest row
// wins. Moving a row changes what the test demands.
const DressUp kInRewardOrder[] = {
    {&Is_Boy_Face_DressUp, &Boy_Face_DressUp_MainTool_clicked, &Boy_Face_DressUp_SubTool_clicked,
     "Boy_Face_DressUp_Item_lock"},
    {&Is_Boy_DressUp, &Boy_DressUp_MainTool_clicked, &Boy_DressUp_SubTool_clicked,
     "Boy_DressUp_Item_lock"},
    {&Is_Girl_HandNail_Decoration, &Girl_HandNail_Decoration_MainTool_clicked,
     &Girl_HandNail_Decoration_SubTool_clicked, "Girl_HandNail_Decoration_Item_lock"},
    {&Is_Girl_MakeUp, &Girl_MakeUp_MainTool_clicked, &Girl_MakeUp_SubTool_clicked,
     "Girl_MakeUp_Item_lock"},
    {&Is_Shoes_Decoration, &Shoes_Decoration_MainTool_clicked, &Shoes_Decoration_SubTool_clicked,
     "Shoes_Decoration_Item_lock"},
    {&Is_Girl_Purse_Decoration, &Girl_Purse_Decoration_MainTool_clicked,
     &Girl_Purse_Decoration_SubTool_clicked, "Girl_Purse_Decoration_Item_lock"},
    {&Is_Girl_DressUp, &Girl_DressUp_MainTool_clicked, &Girl_DressUp_SubTool_clicked,
     "Girl_DressUp_Item_lock"},
};

TEST_F(NativesTest, FirstSetFlagInFixedOrderDecidesTheKey) {
    // Give every activity its own tool numbers, then set the flags from activity `first` to
    // the last: the key must be the one of `first`, whatever else is set after it.
    for (size_t first = 0; first < std::size(kInRewardOrder); ++first) {
        SCOPED_TRACE(kInRewardOrder[first].keyPrefix);
        // An empty store for each round, or the keys of earlier rounds would still be listed.
        engine::KeyValueStore::setShared(engine::KeyValueStore::inMemory());
        // With `first` = 2, rows 0 and 1 are off and rows 2 to 6 on. Row 2 has tools 3 and 12, so
        // the key must be Girl_HandNail_Decoration_Item_lock[3][12]. As the numbers differ from
        // row to row, a key built from one row's name and another's tools would show.
        for (size_t i = 0; i < std::size(kInRewardOrder); ++i) {
            *kInRewardOrder[i].flag = i >= first;
            *kInRewardOrder[i].mainTool = static_cast<int32_t>(i + 1);
            *kInRewardOrder[i].subTool = static_cast<int32_t>(10 + i);
        }
        callCppMethod();
        const std::string key = std::string(kInRewardOrder[first].keyPrefix) + "[" +
                                std::to_string(first + 1) + "][" + std::to_string(10 + first) + "]";
        EXPECT_THAT(storeEntries(), ::testing::ElementsAre(IsUnlockedKey(key)));
    }
}

TEST_F(NativesTest, RewardOutsideADressUpWritesNothing) {
    // The room decoration's items have lock keys, but a reward never unlocks them; the
    // treatments and the puzzle have none.
    for (std::atomic<bool>* flag : {&Is_Room_Decoration, &Is_Girl_HandSpa, &Is_Puzzle_View,
                                    &Is_Boy_FaceSpa, &Is_Room_Cleaning}) {
        *flag = true;
    }
    // A selection left behind in a dress-up whose flag is off must not be enough to unlock its
    // item.
    Girl_DressUp_MainTool_clicked = 2;
    Girl_DressUp_SubTool_clicked = 2;
    callCppMethod();
    EXPECT_TRUE(storeEntries().empty());
    // The call is still logged, but no store line follows it.
    EXPECT_EQ(log_.texts(), std::vector<std::string>{"native callCppMethod"});
}

TEST_F(NativesTest, AppRatedSetsRateOnceAndStaysTrue) {
    AppRated();
    AppRated();
    // Two calls leave a single entry, because the second writes the same key again.
    EXPECT_THAT(storeEntries(),
                ::testing::ElementsAre(::testing::AllOf(::testing::Field(&Entry::key, "Rate_Once"),
                                                        ::testing::Field(&Entry::value, 1))));
    EXPECT_TRUE(ReadKey(PersistedKeys::Rate_Once));
    // The second call is not skipped: it sets and flushes just as the first did.
    EXPECT_EQ(log_.category("store"), (std::vector<std::string>{"set Rate_Once true", "flush",
                                                                "set Rate_Once true", "flush"}));
}

TEST_F(NativesTest, BackKeyNativeOnlyRaisesTheFlag) {
    const std::string before = GameStateJson();
    KeybackCalled();
    EXPECT_TRUE(Is_keyBackClicked);
    // Taking the one expected change back lets the whole dump be compared, so a change to any
    // other dumped variable would show.
    Is_keyBackClicked = false;
    EXPECT_EQ(GameStateJson(), before);
    EXPECT_TRUE(storeEntries().empty());
}

TEST_F(NativesTest, AcceptedNativesChangeNothing) {
    // Something other than the initial state, so that a native which reset the game would be
    // noticed too.
    Is_Girl_MakeUp = true;
    const std::string before = GameStateJson();
    TimerStart();
    LevelScreenCalled();
    NextLevelCalled();
    EXPECT_EQ(GameStateJson(), before);
    EXPECT_TRUE(storeEntries().empty());
    EXPECT_EQ(log_.category("native"),
              (std::vector<std::string>{"TimerStart", "LevelScreenCalled", "NextLevelCalled"}));
}

TEST_F(NativesTest, TableFindsEachNativeByItsName) {
    std::vector<std::string> names;
    for (const NativeEntry& entry : Natives()) names.push_back(entry.name);
    // Compares the order of the table as well as its names, so a native added or moved there has
    // to be changed here.
    EXPECT_EQ(names,
              (std::vector<std::string>{"TimerStart", "AppRated", "KeybackCalled",
                                        "LevelScreenCalled", "NextLevelCalled", "callCppMethod"}));
    const NativeEntry* keyBack = FindNative("KeybackCalled");
    ASSERT_NE(keyBack, nullptr);
    // Calls through the table's pointer and looks at the effect, so a name paired with the wrong
    // function is caught.
    keyBack->function();
    EXPECT_TRUE(Is_keyBackClicked);
    // The lookup is exact: another case, like an empty name, finds nothing.
    EXPECT_EQ(FindNative("keybackcalled"), nullptr);
    EXPECT_EQ(FindNative(""), nullptr);
}

TEST_F(NativesTest, EarnedUnlockIsOnDiskWhenTheNativeReturns) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const auto folder =
        std::filesystem::temp_directory_path() / ("duskfell-natives-" + std::to_string(::getpid()));
    // Process ids come round again, so a folder left by an earlier run may be in the way.
    std::filesystem::remove_all(folder);
    const std::string path = (folder / "store.db").string();
    engine::KeyValueStore::setShared(engine::KeyValueStore::open(path, true));

    Is_Shoes_Decoration = true;
    Shoes_Decoration_MainTool_clicked = 1;
    Shoes_Decoration_SubTool_clicked = 7;
    callCppMethod();
    AppRated();

    // Another process would see the same file; a second connection stands in for it.
    auto reader = engine::KeyValueStore::open(path);
    // The writing store has not been closed yet, so the reader finds the values only if the
    // natives themselves brought them to the file.
    EXPECT_TRUE(reader->getBool("Shoes_Decoration_Item_lock[1][7]"));
    EXPECT_TRUE(reader->getBool("Rate_Once"));
    // The reader is closed and the shared store replaced before the folder is removed, so the test
    // lets go of the file first.
    reader.reset();
    engine::KeyValueStore::setShared(engine::KeyValueStore::inMemory());
    std::filesystem::remove_all(folder);
}

}  // namespace
