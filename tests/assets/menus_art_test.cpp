// The art of the menus and the interface: every picture of the main screen, the level screen,
// the loading screens, the language popup, the settings panels, the celebrations and the
// activities' backgrounds is drawn from art lines (none falls back to the labelled
// placeholder), every background covers its whole rectangle, and the particle textures are
// white so that the node colours tint them.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "assets/generator.h"

namespace {

const std::string kPack = DUSKFELL_ASSET_DIR;

// Categories that only the menus and the interface use.
const std::set<std::string> kInterfaceCategories = {
    "background", "background-anim", "title", "texture", "cover",
    "hint",       "pointer",         "badge", "frame",   "bar"};
// Buttons and panels of the menus, the settings panels and the decoration frame.
const std::set<std::string> kInterfacePatterns = {"Play_Button_Duskfell.png",
                                                  "Multi_Button_Duskfell.png",
                                                  "MoreGame_1.png",
                                                  "MoreGame_2.png",
                                                  "Home_Button.png",
                                                  "Home_Button.png.png",
                                                  "LevelScreen_Button_%d_Duskfell.png",
                                                  "popup_Duskfell.png",
                                                  "PopUp_Close_Duskfell.png",
                                                  "Language_%d_Duskfell.png",
                                                  "Setting-Button_Duskfell.png",
                                                  "Menu-Button_Duskfell.png",
                                                  "Sound-On_Duskfell.png",
                                                  "Sound-Off_Duskfell.png",
                                                  "Share-Button_Duskfell.png",
                                                  "More_Duskfell.png",
                                                  "Rate-Us_Duskfell.png"};

std::vector<assetgen::Entry> Manifest() {
    std::vector<assetgen::Entry> entries;
    std::string error;
    EXPECT_TRUE(assetgen::readManifest(DUSKFELL_ASSET_MANIFEST, entries, error)) << error;
    return entries;
}

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    const unsigned char* at(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * w + x) * 4];
    }
};

Image Load(const std::string& name) {
    Image img;
    int n = 0;
    unsigned char* d = stbi_load((kPack + "/" + name).c_str(), &img.w, &img.h, &n, 4);
    if (d) {
        img.rgba.assign(d, d + static_cast<size_t>(img.w) * img.h * 4);
        stbi_image_free(d);
    }
    return img;
}

TEST(MenusArt, EveryInterfacePictureIsDrawnFromItsArtLines) {
    int checked = 0;
    for (const assetgen::Entry& e : Manifest()) {
        if (e.kind != "picture") continue;
        if (!kInterfaceCategories.count(e.category) && !kInterfacePatterns.count(e.pattern))
            continue;
        ++checked;
        EXPECT_FALSE(e.art.empty())
            << e.name << " (line " << e.line << ") has no art lines: it would show the placeholder";
    }
    EXPECT_GT(checked, 80) << "the interface's pictures were not found in the manifest";
}

// A JPEG has no alpha: whatever a background leaves uncovered comes out black. Every pixel
// along the border, where uncovered corners would show, is lighter than that.
TEST(MenusArt, BackgroundsCoverTheirWholeRectangle) {
    for (const assetgen::Entry& e : Manifest()) {
        if (e.category != "background" && e.category != "background-anim") continue;
        Image img = Load(e.name);
        ASSERT_EQ(img.w, e.width) << e.name;
        ASSERT_EQ(img.h, e.height) << e.name;
        int dark = 0;
        for (int x = 0; x < img.w; ++x)
            for (int y : {0, 1, img.h - 2, img.h - 1}) {
                const unsigned char* p = img.at(x, y);
                dark += p[0] + p[1] + p[2] < 90;
            }
        for (int y = 0; y < img.h; ++y)
            for (int x : {0, 1, img.w - 2, img.w - 1}) {
                const unsigned char* p = img.at(x, y);
                dark += p[0] + p[1] + p[2] < 90;
            }
        EXPECT_EQ(dark, 0) << e.name << ": uncovered (black) pixels along the border";
    }
}

TEST(MenusArt, ParticleTexturesAreWhiteSoNodeColoursTintThem) {
    for (const assetgen::Entry& e : Manifest()) {
        if (e.category != "texture") continue;
        Image img = Load(e.name);
        ASSERT_FALSE(img.rgba.empty()) << e.name;
        int shown = 0, coloured = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                const unsigned char* p = img.at(x, y);
                if (p[3] < 16) continue;
                ++shown;
                int hi = std::max({p[0], p[1], p[2]}), lo = std::min({p[0], p[1], p[2]});
                coloured += hi - lo > 6 || lo < 150;
            }
        EXPECT_GT(shown, 0) << e.name << " is empty";
        EXPECT_EQ(coloured, 0) << e.name << ": not white or light grey";
    }
}

}  // namespace
