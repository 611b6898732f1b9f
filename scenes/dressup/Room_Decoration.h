// Level 15: the room decoration, the dress-up frame's simple variant. Eight room items and a
// category column; no item panel, no locks, no videos. Each tap on a category shows the
// next picture of one counter that all eight categories share.
#pragma once

#include <array>

#include "app/ActivityFrame.h"
#include "scenes/Levels.h"
#include "scenes/dressup/DressUpFrame.h"

class Room_Decoration : public ActivityScene {
    DUSKFELL_SCREEN(Room_Decoration)
public:
    static constexpr int kCategories = 8;
    // The counter runs 1..9; picture 10 is only the one the room opens with.
    static constexpr int kLastPicture = 9;
    static constexpr int kStartPicture = 10;

    Room_Decoration() : ActivityScene(LevelEntryFor(15)) {}

    void Create_Character(float);
    void Create_MainToolPanel(float);
    void Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type);
    void Char_Item_clicked(engine::Node* sender);
    void Change_Texture(float);
    void Particle(float);

    int currentCategory() const { return currentCategory_; }
    int pictureCounter() const { return pictureCounter_; }
    engine::MenuItemImage* wornItem(int category) const;
    engine::Menu* wornMenu(int category) const;
    engine::ui::Button* categoryButton(int category) const;
    engine::LayerColor* container() const { return container_; }
    engine::ui::ListView* categoryList() const { return categoryList_; }
    engine::Node* lastCelebration() const { return lastCelebration_; }
    engine::Vec2 wornItemPoint(int category) const;

protected:
    void buildContent() override;
    void addPhotoInterface(std::vector<engine::Node*>& out) const override {
        out.insert(out.end(), {categoryList_, categoryCues_});
    }

private:
    engine::LayerColor* container_ = nullptr;
    std::array<engine::MenuItemImage*, kCategories + 1> worn_{};
    std::array<engine::Menu*, kCategories + 1> wornMenus_{};
    engine::ui::ListView* categoryList_ = nullptr;
    engine::ui::ScrollCues* categoryCues_ = nullptr;
    std::array<engine::ui::Button*, kCategories + 1> categoryButtons_{};
    int currentCategory_ = 0;
    int pictureCounter_ = 0;  // 0 until the first tap, which shows picture 1
    // What one category tap chose; the running change shows it and celebrates there.
    struct Choice {
        int category = 0;
        int picture = 0;
    };
    Choice changing_{};
    engine::Node* lastCelebration_ = nullptr;
    unsigned changeCount_ = 0;
};
