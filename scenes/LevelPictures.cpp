// The largest pictures each activity shows on its first frame, which take the longest to
// decode: the entry loading screen asks for them while its bar fills, so the activity's
// first frame does not wait for them. A hint only: a name missing here costs a wait, one
// that no longer exists is passed over; a test checks every name against the built scene.
#include <cstdio>
#include <string>
#include <vector>

#include "app/ActivityFrame.h"
#include "scenes/Levels.h"

namespace {

struct FirstPictures {
    int level;
    const char* picture;  // beside the background of the activity frame
    // A numbered run from 1 to `count` (the room's eight pieces).
    const char* pattern = nullptr;
    int count = 0;
    const char* face = nullptr;  // the look its face starts in (uneasy under the dirt)
};

// clang-format off
constexpr FirstPictures kFirstPictures[] = {
    {1, "Girl_HandSpa_Char_Duskfell.png"},                            // hand spa
    {2, "Girl_HandNail_Spa_hand_Duskfell.png"},                       // nail spa
    {3, "Girl_Face_Spa_char_Duskfell.png", nullptr, 0, "Face_Girl_Face_Spa_Ew_Duskfell.png"},  // face spa
    {4, "Girl_HairSpa_char_Duskfell.png"},                            // hair spa
    {5, "Girl_FullLegSpa_Char_Duskfell.png"},                         // full-leg spa
    {6, "Girl_HandNail_Decoration_Hand_Duskfell.png"},                // nail decoration
    {7, "Girl_BackSpa_Char_Duskfell.png"},                            // back spa
    {8, "Girl_LegSpa_Char_Duskfell.png"},                             // leg spa
    {9, "Girl_MakeUp_char_Duskfell.png"},                             // make-up
    {10, "PuzzleView_pop_Duskfell.png"},                              // jigsaw
    {11, nullptr},                                                    // shoes
    {12, nullptr},                                                    // purse
    {13, nullptr},                                                    // girl dress-up
    {14, nullptr},                                                    // room cleaning
    {15, nullptr, "Room_Decoration_Use_Item_%d_10_Duskfell.png", 8},  // room decoration
    {16, "Boy_FaceSpa_view_char_Duskfell.png", nullptr, 0, "Face_Boy_FaceSpa_Ew_Duskfell.png"},  // boy face spa
    {17, nullptr},                                                    // boy face dress-up
    {18, nullptr},                                                    // boy dress-up
};
// clang-format on
static_assert(std::size(kFirstPictures) == 18);

}  // namespace

std::vector<std::string> LevelFirstPictures(int level) {
    std::vector<std::string> names;
    if (level < 1 || level > int(std::size(kFirstPictures))) return names;
    if (const char* background = FrameInfoForLevel(level).background) names.push_back(background);
    const FirstPictures& first = kFirstPictures[level - 1];
    if (first.picture) names.push_back(first.picture);
    if (first.face) names.push_back(first.face);
    for (int n = 1; n <= first.count; ++n) {
        char name[96];
        std::snprintf(name, sizeof name, first.pattern, n);
        names.push_back(name);
    }
    return names;
}
