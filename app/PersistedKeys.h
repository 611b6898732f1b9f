// Every key the game keeps in the persistent store, each named once with its type and the
// value a read returns while the key has never been written, plus the item-lock patterns and
// the formatting of their keys.
#pragma once

#include <string>

struct IntegerKey {
    const char* name;
    int defaultValue;
};

struct BoolKey {
    const char* name;
    bool defaultValue;
};

// A boolean per category (main tool) and item of a decoration activity; absent means locked.
struct ItemLockPattern {
    const char* pattern;  // two %d fields: the main-tool number, then the item number
};

namespace PersistedKeys {

// First-run marker: anything but 1 means the first-run keys are still to be written.
inline constexpr IntegerKey temp{"temp", 0};
inline constexpr IntegerKey PuzzleView_NO{"PuzzleView_NO", 0};
inline constexpr BoolKey Rate_Once{"Rate_Once", false};
// 1..11 once a language was chosen; 0 lets the device language decide.
inline constexpr IntegerKey set_language{"set_language", 0};

inline constexpr ItemLockPattern Boy_Face_DressUp_Item_lock{"Boy_Face_DressUp_Item_lock[%d][%d]"};
inline constexpr ItemLockPattern Boy_DressUp_Item_lock{"Boy_DressUp_Item_lock[%d][%d]"};
inline constexpr ItemLockPattern Girl_HandNail_Decoration_Item_lock{
    "Girl_HandNail_Decoration_Item_lock[%d][%d]"};
inline constexpr ItemLockPattern Girl_MakeUp_Item_lock{"Girl_MakeUp_Item_lock[%d][%d]"};
inline constexpr ItemLockPattern Shoes_Decoration_Item_lock{"Shoes_Decoration_Item_lock[%d][%d]"};
inline constexpr ItemLockPattern Girl_Purse_Decoration_Item_lock{
    "Girl_Purse_Decoration_Item_lock[%d][%d]"};
inline constexpr ItemLockPattern Girl_DressUp_Item_lock{"Girl_DressUp_Item_lock[%d][%d]"};
// Nothing ever unlocks these: the room decoration's locked items stay locked.
inline constexpr ItemLockPattern Room_Decoration_Item_lock{"Room_Decoration_Item_lock[%d][%d]"};

inline constexpr bool kItemLockDefault = false;

}  // namespace PersistedKeys

// The key of one item's lock, e.g. "Girl_DressUp_Item_lock[3][5]". A pattern that is not
// exactly two %d fields gives an empty string and one warn line instead of a bad format.
std::string ItemLockKey(const char* pattern, int mainTool, int item);
inline std::string ItemLockKey(const ItemLockPattern& lock, int mainTool, int item) {
    return ItemLockKey(lock.pattern, mainTool, item);
}

// Reads through the shared store with the key's own default.
int ReadKey(const IntegerKey& key);
bool ReadKey(const BoolKey& key);
bool IsItemUnlocked(const ItemLockPattern& lock, int mainTool, int item);
// Every write is followed at once by a flush, so a kill never loses it.
void WriteKey(const IntegerKey& key, int value);
void WriteKey(const BoolKey& key, bool value);
void UnlockItem(const ItemLockPattern& lock, int mainTool, int item);
