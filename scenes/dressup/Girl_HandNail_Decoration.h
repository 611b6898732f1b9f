// Level 6: the nail decoration. The dress-up frame's panels (three categories of ten items,
// even items locked behind a rewarded video) decorate a hand one nail at a time: choosing an
// item sets pulsing hints on all five nails, and a tap on a nail paints it. Categories 1 and
// 2 replace the nail's own picture; category 3 puts a sticker on top.
#pragma once

#include <array>
#include <string>

#include "scenes/dressup/DressUpFrame.h"

class Girl_HandNail_Decoration : public DressUpFrame {
    DUSKFELL_SCREEN(Girl_HandNail_Decoration)
public:
    static constexpr int kNails = 5;
    static constexpr int kStickerCategory = 3;  // the one whose items go on top of the nail

    Girl_HandNail_Decoration();

    void Create_Character(float) override;
    // Shows the five hints on the nails (or where the stickers go).
    void Change_Texture(float) override;
    // The celebration on the nail just painted.
    void Particle(float) override;
    // Paints the nail under the touch with the chosen item.
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;

    // Nail 1..5; null outside.
    engine::Sprite* nailPicture(int nail) const;
    engine::Sprite* decalPicture(int nail) const;
    engine::Sprite* nailHint(int nail) const;
    engine::Sprite* hand() const { return hand_; }
    engine::Sprite* bottomPanel() const { return bottomPanel_; }
    int selectedNail() const { return selectedNail_; }
    // The last item chosen in this visit that was available when tapped; 0 before any.
    int paintItem() const { return paintItem_; }
    // "Girl_HandNail_Decoration_Use_Item_<category>_<nail>_<item>_Duskfell.png".
    std::string nailItemPicture(int category, int nail, int item) const;

protected:
    void addPhotoInterface(std::vector<engine::Node*>& out) const override;
    // No flying copy: the hints come up a moment later and the nail tap does the rest.
    void applyItem(engine::Node* sender, int category, int item) override;

private:
    void hideHints();

    engine::Sprite* hand_ = nullptr;
    engine::Sprite* bottomPanel_ = nullptr;
    std::array<engine::Sprite*, kNails + 1> nails_{};
    std::array<engine::Sprite*, kNails + 1> decals_{};
    std::array<engine::Sprite*, kNails + 1> hints_{};
    int selectedNail_ = 1;
    int paintItem_ = 0;
    engine::Vec2 paintedAt_;  // the painted picture in the layer: the celebration's place
};
