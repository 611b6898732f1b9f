// The faces' looks fit the faces they lie on, as the game lays them: on every screen that
// shows a face, each look hides what it replaces, so nothing of the open eyes (their whites)
// or of the smile (its lips) peeks out from under a blink, a laugh or an "ew". A look cut from
// another place than the scene lays it at (the manifest's part= against the scene's table),
// or drawn off its face, fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/Faces.h"
#include "game/harness.h"
#include "scenes/Levels.h"

namespace {

// A picture's pixels, premultiplied ARGB, rows top first.
struct Pixels {
    const engine::Texture& t;
    uint32_t at(int x, int y) const {
        return t.pixels()[size_t(y) * size_t(t.pixelWidth()) + size_t(x)];
    }
};

// What a look must hide, told by colour on an opaque pixel of the face's picture.
struct Feature {
    const char* what;
    int r, g, b, tolerance;
};
constexpr Feature kEyeWhites{"the eyes' whites", 255, 255, 255, 8};
constexpr Feature kGirlLips{"her smile", 0xe0, 0x60, 0x7a, 14};
constexpr Feature kBoyMouth{"his smile", 0x8a, 0x2e, 0x3a, 14};

// Each look's part= in the manifest: its corner on the whole and the whole's size.
struct Part {
    int x, y, w, h;
};
std::map<std::string, Part> ManifestParts() {
    std::map<std::string, Part> parts;
    std::ifstream in(std::string(DUSKFELL_SOURCE_DIR) + "/assets/manifest.txt");
    for (std::string line; std::getline(in, line);) {
        size_t at = line.find("part=");
        if (line.rfind("Face_", 0) != 0 || at == std::string::npos) continue;
        Part p{};
        if (std::sscanf(line.c_str() + at, "part=%d,%d,%d,%d", &p.x, &p.y, &p.w, &p.h) == 4)
            parts[line.substr(0, line.find(' '))] = p;
    }
    return parts;
}

bool Is(uint32_t p, const Feature& f) {
    return (p >> 24) == 255 && std::abs(int(p >> 16 & 255) - f.r) <= f.tolerance &&
           std::abs(int(p >> 8 & 255) - f.g) <= f.tolerance &&
           std::abs(int(p & 255) - f.b) <= f.tolerance;
}

TEST(FaceLooks, HideWhatTheyReplaceWhereTheGameLaysThem) {
    const std::map<std::string, Part> parts = ManifestParts();
    int checked = 0;
    for (int level : {0, 3, 9, 13, 16, 17, 18}) {
        GameHarness g;
        if (level > 0) g.director().replaceScene(CreateLevelScene(level));
        g.wait(0.5);
        for (engine::Node* n : g.nodes()) {
            auto* face = dynamic_cast<Face*>(n);
            auto* picture = face ? dynamic_cast<engine::Sprite*>(face->getParent()) : nullptr;
            if (!picture) continue;
            const engine::Texture& whole = *picture->getTexture();
            ASSERT_EQ(whole.pixelWidth(), whole.width()) << "one pixel a point at 1024 x 768";
            const bool boy = whole.name().find("Boy") != std::string::npos ||
                             whole.name().find("char_2") != std::string::npos;
            for (engine::Node* child : face->getChildren()) {
                auto* look = dynamic_cast<engine::Sprite*>(child);
                ASSERT_TRUE(look);
                const std::string name = look->getTextureName();
                const bool eyes = name.find("_Blink_") != std::string::npos ||
                                  name.find("_Happy_") != std::string::npos;
                const Feature& hides = eyes ? kEyeWhites : boy ? kBoyMouth : kGirlLips;
                SCOPED_TRACE(name + " over " + whole.name() + ": " + hides.what);
                // Laid where the manifest cut it from: the part's corner, on a whole as large
                // as the picture.
                auto part = parts.find(name);
                ASSERT_NE(part, parts.end()) << "no part= for it in the manifest";
                EXPECT_EQ(part->second.w, whole.width());
                EXPECT_EQ(part->second.h, whole.height());
                const engine::Rect placed = look->getBoundingBox();
                EXPECT_EQ(placed.minX(), float(part->second.x));
                EXPECT_EQ(float(whole.height()) - placed.maxY(), float(part->second.y));
                // Where the look draws, on the picture, in its pixels from its top left. A look
                // laid off its face moves with this box, and leaves the feature uncovered in it.
                engine::Rect box = look->getBoundingBox();
                const int x0 = int(box.minX()), y0 = whole.height() - int(box.maxY());
                Pixels face0{whole}, over{*look->getTexture()};
                int lx0 = look->getTexture()->pixelWidth(), ly0 = look->getTexture()->pixelHeight();
                int lx1 = -1, ly1 = -1;
                for (int y = 0; y < look->getTexture()->pixelHeight(); ++y)
                    for (int x = 0; x < look->getTexture()->pixelWidth(); ++x)
                        if ((over.at(x, y) >> 24) > 128) {
                            lx0 = std::min(lx0, x), ly0 = std::min(ly0, y);
                            lx1 = std::max(lx1, x), ly1 = std::max(ly1, y);
                        }
                ASSERT_GE(lx1, 0) << "the look draws nothing";
                int there = 0, showing = 0;
                for (int y = ly0; y <= ly1; ++y)
                    for (int x = lx0; x <= lx1; ++x) {
                        if (!Is(face0.at(x0 + x, y0 + y), hides)) continue;
                        ++there;
                        showing += (over.at(x, y) >> 24) < 128;
                    }
                EXPECT_GT(there, 20) << "the face shows it there";
                EXPECT_EQ(showing, 0) << "pixels of it not hidden by the look";
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 18) << "every look of every face";
}

}  // namespace
