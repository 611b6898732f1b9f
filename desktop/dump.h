// The JSON lines of `dump tree` and `dump store`: one object a node or a key, with the field
// names other tools read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/Album.h"
#include "engine/frame_stats.h"
#include "engine/node.h"
#include "engine/store.h"

// Every node of the tree under `root` in tree order (a node, then its children in drawing
// order), each with its depth below `root`.
struct TreeEntry {
    engine::Node* node;
    int depth;
};
std::vector<TreeEntry> TreeOrder(engine::Node* root);

// True when the node and every ancestor are visible.
bool VisibleWithAncestors(const engine::Node* node);

std::string NodeJson(const engine::Node& node, int depth);
std::string StoreEntryJson(const engine::KeyValueStore::Entry& entry);
// `dump photos`: one photo of the album, its file, size in bytes, time (UTC) and activity.
std::string PhotoJson(const Photo& photo);

// `dump frames`: the frame count, the median, 99th percentile and worst frame in milliseconds,
// the worst frame's time stamp, scene and decoding, and whether frames were drawn.
std::string FrameStatsJson(const engine::FrameStats::Summary& s, bool drawn);
