// The pack from the host: each file's bytes from the engine class's static readAsset, which an
// Android host answers from its APK's assets. The names the host has come from its listAssets
// once, or where it has none, from what each readAsset gave.
#pragma once

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/files.h"

class JniAssets : public engine::AssetSource {
public:
    bool contains(const std::string& name) override;
    bool read(const std::string& name, std::string& out) override;

private:
    void list();

    bool listed_ = false;
    bool haveList_ = false;
    std::unordered_set<std::string> names_;
    // Without a list: whether each name asked so far was there.
    std::unordered_map<std::string, bool> known_;
};
