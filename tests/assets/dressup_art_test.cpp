// The art of the dress-up activities, from the manifest and the pack: every picture they load
// is drawn from art lines, each item button shows the very picture that is then worn (its art
// refers to that worn picture), every purse body hides the base purse under it and carries
// every decoration and clasp, and the room's walls and floors cover their whole rectangle.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <map>
#include <string>
#include <vector>

#include "assets/generator.h"

namespace {

const std::string kPack = DUSKFELL_ASSET_DIR;

const std::map<std::string, assetgen::Entry>& Manifest() {
    static const std::map<std::string, assetgen::Entry> byName = [] {
        std::vector<assetgen::Entry> entries;
        std::string error;
        EXPECT_TRUE(assetgen::readManifest(DUSKFELL_ASSET_MANIFEST, entries, error)) << error;
        std::map<std::string, assetgen::Entry> out;
        for (auto& e : entries) out[e.name] = e;
        return out;
    }();
    return byName;
}

std::string Name(const std::string& prefix, const char* kind, int m, int j) {
    return prefix + "_" + kind + "_" + std::to_string(m) + "_" + std::to_string(j) +
           "_Duskfell.png";
}

bool RefersTo(const assetgen::Entry& e, const std::string& picture) {
    for (const std::string& line : e.art)
        if (line.rfind("ref:" + picture + " ", 0) == 0 || line == "ref:" + picture) return true;
    return false;
}

// Straight-alpha RGBA pixels of a pack picture.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    int alpha(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return 0;
        return rgba[(static_cast<size_t>(y) * w + x) * 4 + 3];
    }
};

Image Load(const std::string& name) {
    Image img;
    int n = 0;
    unsigned char* px = stbi_load((kPack + "/" + name).c_str(), &img.w, &img.h, &n, 4);
    EXPECT_NE(px, nullptr) << name;
    if (px) {
        img.rgba.assign(px, px + static_cast<size_t>(img.w) * img.h * 4);
        stbi_image_free(px);
    }
    return img;
}

// [SECTION] the members whose items are chosen on item buttons
struct Member {
    const char* prefix;
    int categories;
    int items;
};
const Member kMembers[] = {
    {"Girl_DressUp", 6, 10}, {"Boy_DressUp", 5, 10},          {"Boy_Face_DressUp", 3, 10},
    {"Girl_MakeUp", 8, 10},  {"Girl_Purse_Decoration", 3, 5},
};

TEST(DressUpArt, EveryPictureOfTheDressUpsIsDrawnFromArtLines) {
    const std::vector<std::string> prefixes = {"Girl_DressUp",          "Boy_DressUp",
                                               "Boy_Face_DressUp",      "Girl_MakeUp",
                                               "Girl_Purse_Decoration", "Room_Decoration"};
    int checked = 0;
    for (const auto& [name, e] : Manifest()) {
        for (const std::string& prefix : prefixes) {
            if (name.rfind(prefix + "_", 0) != 0 || e.kind != "picture") continue;
            EXPECT_FALSE(e.art.empty()) << name << " has no art lines (the labelled placeholder)";
            ++checked;
        }
    }
    EXPECT_GT(checked, 450);
}

TEST(DressUpArt, EachItemButtonShowsThePictureThatIsThenWorn) {
    for (const Member& m : kMembers) {
        for (int c = 1; c <= m.categories; ++c) {
            for (int j = 1; j <= m.items; ++j) {
                std::string thumb = Name(m.prefix, "Panel_Item", c, j);
                auto it = Manifest().find(thumb);
                ASSERT_NE(it, Manifest().end()) << thumb;
                EXPECT_TRUE(RefersTo(it->second, Name(m.prefix, "Use_Item", c, j)))
                    << thumb << " is not drawn from the picture it puts on";
            }
        }
    }
    // The room has no item buttons: each category button shows that category's own piece.
    for (int c = 1; c <= 8; ++c) {
        const assetgen::Entry& button = Manifest().at(Name("Room_Decoration", "Panel_Item", 1, c));
        bool own = false;
        for (int j = 1; j <= 10; ++j)
            own = own || RefersTo(button, Name("Room_Decoration", "Use_Item", c, j));
        EXPECT_TRUE(own) << button.name;
    }
}

// The purse's base picture (body 5) stays under whatever body is worn, and the decorations
// and the clasp lie over it: a body must hide the base, and each decoration must fall on
// every body. Offsets of categories 2 and 3 in the body's picture, from their anchors (3
// higher and 13 lower than the body's, all centred): (10, 7) and (100, 93).
TEST(DressUpArt, EveryPurseBodyHidesTheBaseAndCarriesEveryDecoration) {
    const std::string p = "Girl_Purse_Decoration";
    const std::vector<int> items = {1, 2, 3, 4, 5, 50};
    Image base = Load(Name(p, "Use_Item", 1, 5));
    ASSERT_EQ(base.w, 360);
    for (int j : items) {
        Image body = Load(Name(p, "Use_Item", 1, j));
        ASSERT_EQ(body.w, base.w);
        ASSERT_EQ(body.h, base.h);
        int under = 0, peeking = 0;
        for (int y = 0; y < base.h; ++y)
            for (int x = 0; x < base.w; ++x)
                if (base.alpha(x, y) > 128) {
                    ++under;
                    peeking += body.alpha(x, y) < 200;
                }
        EXPECT_LE(peeking, under / 500) << "the base purse shows round body " << j;

        struct Layer {
            int category, dx, dy;
        };
        for (Layer l : {Layer{2, 10, 7}, Layer{3, 100, 93}}) {
            for (int k : items) {
                Image deco = Load(Name(p, "Use_Item", l.category, k));
                int ink = 0, off = 0;
                for (int y = 0; y < deco.h; ++y)
                    for (int x = 0; x < deco.w; ++x)
                        if (deco.alpha(x, y) > 128) {
                            ++ink;
                            off += body.alpha(x + l.dx, y + l.dy) <= 128;
                        }
                EXPECT_GT(ink, 0);
                EXPECT_LE(off, ink / 200)
                    << "category " << l.category << " item " << k << " hangs off body " << j;
            }
        }
    }
}

// A worn picture is a window onto the body of a fixed size (its hit box), so whatever it
// draws must end inside it: a shoe's collar, a hem or a tuft of hair that runs to the edge is
// cut off straight there on the character.
TEST(DressUpArt, NoWornPictureIsCutOffAtItsEdges) {
    const Member members[] = {{"Boy_DressUp", 5, 10}, {"Boy_Face_DressUp", 3, 10}};
    for (const Member& m : members) {
        for (int c = 1; c <= m.categories; ++c) {
            for (int j = 1; j <= m.items; ++j) {
                const std::string name = Name(m.prefix, "Use_Item", c, j);
                Image img = Load(name);
                int cut = 0;
                for (int x = 0; x < img.w; ++x)
                    cut += (img.alpha(x, 0) > 16) + (img.alpha(x, img.h - 1) > 16);
                for (int y = 0; y < img.h; ++y)
                    cut += (img.alpha(0, y) > 16) + (img.alpha(img.w - 1, y) > 16);
                EXPECT_EQ(cut, 0) << name << " has ink on its edges";
            }
        }
    }
}

TEST(DressUpArt, TheRoomsWallsAndFloorsCoverTheirWholeRectangle) {
    for (int c = 1; c <= 2; ++c) {
        for (int j = 1; j <= 10; ++j) {
            Image img = Load(Name("Room_Decoration", "Use_Item", c, j));
            int holes = 0;
            for (int y = 0; y < img.h; ++y)
                for (int x = 0; x < img.w; ++x) holes += img.alpha(x, y) < 255;
            EXPECT_EQ(holes, 0) << Name("Room_Decoration", "Use_Item", c, j);
        }
    }
}

}  // namespace
