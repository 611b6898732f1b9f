// Item-lock key formatting and the flushed reads and writes of the persisted keys.
#include "app/PersistedKeys.h"

#include <cstdio>

#include "engine/log.h"
#include "engine/store.h"

namespace {

// True when the only conversions in `pattern` are exactly two "%d" ("%%" is a literal).
bool hasTwoIntegerFields(const char* pattern) {
    int fields = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%') continue;
        // Step to the character after the '%'. If the pattern ends there, this is the terminating
        // zero, which fails the 'd' test below, so the loop never reads past the end.
        ++p;
        if (*p == '%') continue;
        // Refuses widths and flags too: "%02d" stops at the '0'.
        if (*p != 'd') return false;
        ++fields;
    }
    return fields == 2;
}

}  // namespace

std::string ItemLockKey(const char* pattern, int mainTool, int item) {
    if (!pattern || !hasTwoIntegerFields(pattern)) {
        engine::EventLog::warn(std::string("item-lock pattern is not two %d fields: ") +
                               (pattern ? pattern : "(null)"));
        return {};
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // The first call only measures. With main tool 3 and item 5, "Girl_DressUp_Item_lock[%d][%d]"
    // gives 28 characters.
    const int length = std::snprintf(nullptr, 0, pattern, mainTool, item);
    if (length <= 0) return {};
    std::string key(static_cast<size_t>(length), '\0');
    // snprintf needs room for its closing zero, which lands on the string's own terminator; hence
    // size() + 1.
    std::snprintf(key.data(), key.size() + 1, pattern, mainTool, item);
#pragma GCC diagnostic pop
    return key;
}

int ReadKey(const IntegerKey& key) {
    return engine::KeyValueStore::shared().getInteger(key.name, key.defaultValue);
}

bool ReadKey(const BoolKey& key) {
    return engine::KeyValueStore::shared().getBool(key.name, key.defaultValue);
}

bool IsItemUnlocked(const ItemLockPattern& lock, int mainTool, int item) {
    const std::string key = ItemLockKey(lock, mainTool, item);
    // Without a usable key the item counts as locked, and the store is not asked.
    if (key.empty()) return PersistedKeys::kItemLockDefault;
    return engine::KeyValueStore::shared().getBool(key, PersistedKeys::kItemLockDefault);
}

void WriteKey(const IntegerKey& key, int value) {
    auto& store = engine::KeyValueStore::shared();
    store.setInteger(key.name, value);
    store.flush();
}

void WriteKey(const BoolKey& key, bool value) {
    auto& store = engine::KeyValueStore::shared();
    store.setBool(key.name, value);
    store.flush();
}

void UnlockItem(const ItemLockPattern& lock, int mainTool, int item) {
    const std::string key = ItemLockKey(lock, mainTool, item);
    // An empty key must not reach the store, or every badly formed pattern would share one entry.
    if (key.empty()) return;
    auto& store = engine::KeyValueStore::shared();
    store.setBool(key, true);
    store.flush();
}
