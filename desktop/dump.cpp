// The dumps' objects, through the engine's one JSON writer.
#include "desktop/dump.h"

#include <ctime>
#include <optional>

#include "engine/json.h"

namespace {

// Walks the node tree and turns nodes, stored keys, photos and frame timings into JSON text for
// the script driver. TreeOrder flattens the tree through this recursion; the driver then hands
// each entry's node and depth to NodeJson, or filters entries with VisibleWithAncestors to find
// one to tap. Each builder returns one object as a string and leaves the writing to its caller.
// The entries hold plain node pointers, so a list must be used up before a frame can change the
// tree.
void collect(engine::Node* node, int depth, std::vector<TreeEntry>& out) {
    out.push_back({node, depth});
    for (engine::Node* child : node->sortedChildren()) collect(child, depth + 1, out);
}

}  // namespace

std::vector<TreeEntry> TreeOrder(engine::Node* root) {
    std::vector<TreeEntry> out;
    // With no running scene the root is null, and the result is an empty list rather than a crash.
    if (root) collect(root, 0, out);
    return out;
}

bool VisibleWithAncestors(const engine::Node* node) {
    // Climbs from the node to the root and stops at the first hidden one; a null node passes as
    // visible.
    for (; node; node = node->getParent())
        if (!node->isVisible()) return false;
    return true;
}

std::string NodeJson(const engine::Node& node, int depth) {
    engine::Vec2 position = node.getPosition();
    // A node's position is in its parent's space, so the parent's transform, not the node's own,
    // takes it to world space. A root's position is used as it is.
    engine::Vec2 world =
        node.getParent() ? node.getParent()->nodeToWorldTransform().apply(position) : position;
    engine::Rect box = node.worldBoundingBox();
    // The scene names its screen by its layer's class, but it is no game class itself: its
    // layer, one line down, carries the class.
    bool isScene = dynamic_cast<const engine::Scene*>(&node) != nullptr;
    // The optionals keep "shows no picture" apart from an empty name, which value_or alone would
    // merge.
    std::optional<std::string> picture = node.picture(), text = node.text();
    engine::JsonObject json;
    json.add("depth", depth)
        .add("kind", node.kind())
        .add("class", isScene ? std::string(node.kind()) : node.className())
        .addOrNull("picture", picture.value_or(""), picture.has_value())
        .addOrNull("text", text.value_or(""), text.has_value())
        .add("tag", node.getTag())
        .add("z", node.getLocalZOrder())
        .add("visible", node.isVisible())
        .add("opacity", node.getOpacity())
        .add("x", position.x)
        .add("y", position.y)
        .add("wx", world.x)
        .add("wy", world.y)
        .add("sx", node.getScaleX())
        .add("sy", node.getScaleY())
        .add("rot", node.getRotation())
        .raw("box", engine::JsonNumbers({box.minX(), box.minY(), box.maxX(), box.maxY()}))
        .add("running_actions", node.numberOfRunningActions());
    return json.str();
}

std::string StoreEntryJson(const engine::KeyValueStore::Entry& entry) {
    bool isBool = entry.type == engine::KeyValueStore::Type::Boolean;
    engine::JsonObject json;
    json.add("key", entry.key).add("type", isBool ? "bool" : "int");
    // The store keeps both types in one value field; comparing with 0 picks the bool form, so a
    // stored 1 is written as a bool and not as a number.
    if (isBool)
        json.add("value", entry.value != 0);
    else
        json.add("value", entry.value);
    return json.str();
}

std::string PhotoJson(const Photo& photo) {
    std::tm t{};
    // UTC, so the text does not depend on the machine's time zone: time 0 gives
    // 1970-01-01T00:00:00Z.
    gmtime_r(&photo.time, &t);
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &t);
    engine::JsonObject json;
    json.add("file", photo.file)
        .add("size", photo.size)
        .add("time", when)
        .add("activity", photo.activity);
    return json.str();
}

std::string FrameStatsJson(const engine::FrameStats::Summary& s, bool drawn) {
    using engine::JsonFixed;
    engine::JsonObject json;
    // Times go in as text with three decimals. The scene fields count as present only when a frame
    // was measured, the incoming ones only when their name is not empty.
    json.add("frames", s.frames)
        .add("drawn", drawn)
        .raw("median_ms", JsonFixed(s.medianMs, 3))
        .raw("p99_ms", JsonFixed(s.p99Ms, 3))
        .raw("worst_ms", JsonFixed(s.worstMs, 3))
        .raw("worst_t", JsonFixed(s.worstTime, 3))
        .addOrNull("worst_scene", s.worstScene, s.frames != 0)
        .addOrNull("worst_incoming", s.worstIncoming, !s.worstIncoming.empty())
        .raw("worst_decode_ms", JsonFixed(s.worstDecodeMs, 3))
        .raw("decode_ms", JsonFixed(s.decodeMs, 3))
        .raw("cpu_median_ms", JsonFixed(s.cpuMedianMs, 3))
        .raw("cpu_p99_ms", JsonFixed(s.cpuP99Ms, 3))
        .raw("cpu_worst_ms", JsonFixed(s.cpuWorstMs, 3))
        .raw("cpu_worst_t", JsonFixed(s.cpuWorstTime, 3))
        .addOrNull("cpu_worst_scene", s.cpuWorstScene, s.frames != 0)
        .addOrNull("cpu_worst_incoming", s.cpuWorstIncoming, !s.cpuWorstIncoming.empty())
        .raw("cpu_ms", JsonFixed(s.cpuMs, 3));
    return json.str();
}
