// The faces' looks fit the faces they are laid over: each look is as large as its picture, and
// over it hides what it replaces, so nothing of the open eyes (their whites) or of the smile
// (its lips) peeks out from under a blink, a laugh or an "ew", on every picture that shows a
// face. A look drawn a few points off its face fails here.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kPack = DUSKFELL_ASSET_DIR;

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    explicit Picture(const std::string& name) {
        int n = 0;
        unsigned char* d = stbi_load((kPack + "/" + name).c_str(), &w, &h, &n, 4);
        if (d) rgba.assign(d, d + size_t(w) * size_t(h) * 4);
        stbi_image_free(d);
    }
    const unsigned char* at(int x, int y) const {
        return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4];
    }
};

// What a look must hide: the open eyes' whites, or the smile's lips, told by colour.
struct Feature {
    const char* what;
    unsigned char r, g, b;
    int tolerance;
};
constexpr Feature kEyeWhites{"eye whites", 255, 255, 255, 8};
constexpr Feature kGirlLips{"her smile", 0xe0, 0x60, 0x7a, 14};
constexpr Feature kBoyMouth{"his smile", 0x8a, 0x2e, 0x3a, 14};

struct Fit {
    const char* picture;
    const char* look;
    Feature hides;
};
// clang-format off
constexpr Fit kFits[] = {
    {"MainScreen_char_1_Duskfell.png",          "Face_MainScreen_Girl_Blink_Duskfell.png",   kEyeWhites},
    {"MainScreen_char_2_Duskfell.png",          "Face_MainScreen_Boy_Blink_Duskfell.png",    kEyeWhites},
    {"Girl_DressUp_Char_Duskfell.png",          "Face_Girl_DressUp_Blink_Duskfell.png",      kEyeWhites},
    {"Girl_DressUp_Char_Duskfell.png",          "Face_Girl_DressUp_Happy_Duskfell.png",      kEyeWhites},
    {"Girl_DressUp_Char_Duskfell.png",          "Face_Girl_DressUp_Happy_Duskfell.png",      kGirlLips},
    {"Boy_DressUp_main_boy_hade_Duskfell.png",  "Face_Boy_DressUp_Blink_Duskfell.png",       kEyeWhites},
    {"Boy_DressUp_main_boy_hade_Duskfell.png",  "Face_Boy_DressUp_Happy_Duskfell.png",       kEyeWhites},
    {"Boy_DressUp_main_boy_hade_Duskfell.png",  "Face_Boy_DressUp_Happy_Duskfell.png",       kBoyMouth},
    {"Boy_Face_DressUp_Char_Duskfell.png",      "Face_Boy_Face_DressUp_Blink_Duskfell.png",  kEyeWhites},
    {"Boy_Face_DressUp_Char_Duskfell.png",      "Face_Boy_Face_DressUp_Happy_Duskfell.png",  kEyeWhites},
    {"Girl_MakeUp_char_Duskfell.png",           "Face_Girl_MakeUp_Blink_Duskfell.png",       kEyeWhites},
    {"Girl_MakeUp_char_Duskfell.png",           "Face_Girl_MakeUp_Happy_Duskfell.png",       kEyeWhites},
    {"Girl_Face_Spa_char_Duskfell.png",         "Face_Girl_Face_Spa_Blink_Duskfell.png",     kEyeWhites},
    {"Girl_Face_Spa_char_Duskfell.png",         "Face_Girl_Face_Spa_Happy_Duskfell.png",     kEyeWhites},
    {"Girl_Face_Spa_char_Duskfell.png",         "Face_Girl_Face_Spa_Laugh_Duskfell.png",     kGirlLips},
    {"Girl_Face_Spa_char_Duskfell.png",         "Face_Girl_Face_Spa_Ew_Duskfell.png",        kGirlLips},
    {"Boy_FaceSpa_view_char_Duskfell.png",      "Face_Boy_FaceSpa_Blink_Duskfell.png",       kEyeWhites},
    {"Boy_FaceSpa_view_char_Duskfell.png",      "Face_Boy_FaceSpa_Happy_Duskfell.png",       kEyeWhites},
    {"Boy_FaceSpa_view_char_Duskfell.png",      "Face_Boy_FaceSpa_Laugh_Duskfell.png",       kBoyMouth},
    {"Boy_FaceSpa_view_char_Duskfell.png",      "Face_Boy_FaceSpa_Ew_Duskfell.png",          kBoyMouth},
};
// clang-format on

bool Is(const unsigned char* p, const Feature& f) {
    return p[3] == 255 && std::abs(p[0] - f.r) <= f.tolerance &&
           std::abs(p[1] - f.g) <= f.tolerance && std::abs(p[2] - f.b) <= f.tolerance;
}

TEST(FaceLooks, HideWhatTheyReplaceOnEveryFace) {
    for (const Fit& fit : kFits) {
        SCOPED_TRACE(std::string(fit.look) + " over " + fit.picture + ", " + fit.hides.what);
        Picture face(fit.picture), look(fit.look);
        ASSERT_FALSE(face.rgba.empty());
        ASSERT_FALSE(look.rgba.empty());
        ASSERT_EQ(look.w, face.w) << "a look is laid exactly over its picture";
        ASSERT_EQ(look.h, face.h);
        // Where the look draws, and a margin round it: a look drawn off its face leaves the
        // feature showing beside it.
        int x0 = look.w, y0 = look.h, x1 = -1, y1 = -1;
        for (int y = 0; y < look.h; ++y)
            for (int x = 0; x < look.w; ++x)
                if (look.at(x, y)[3] > 128) {
                    x0 = std::min(x0, x), y0 = std::min(y0, y);
                    x1 = std::max(x1, x), y1 = std::max(y1, y);
                }
        ASSERT_GE(x1, 0) << "the look draws nothing";
        const int margin = look.w / 40;
        x0 = std::max(0, x0 - margin), y0 = std::max(0, y0 - margin);
        x1 = std::min(look.w - 1, x1 + margin), y1 = std::min(look.h - 1, y1 + margin);
        int there = 0, showing = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                if (!Is(face.at(x, y), fit.hides)) continue;
                ++there;
                showing += look.at(x, y)[3] < 128;
            }
        EXPECT_GT(there, 20) << "the face shows its feature there";
        EXPECT_EQ(showing, 0) << "pixels of it not hidden by the look";
    }
}

}  // namespace
