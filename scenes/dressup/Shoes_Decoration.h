// Level 11: the shoe decoration. A shoe on a small table, shown at double size, decorated
// from four categories of ten items with the dress-up frame's panels and locks. Items of
// category 1 can be grown, shrunk, turned and taken off with a row of five edit buttons;
// items of category 4 come in ten variants picked from a third panel along the top.
#pragma once

#include <array>
#include <string>

#include "scenes/dressup/DressUpFrame.h"

class Shoes_Decoration : public DressUpFrame {
    DUSKFELL_SCREEN(Shoes_Decoration)
public:
    static constexpr int kCategories = 4;
    static constexpr int kEditCategory = 1;     // the one the edit row works on
    static constexpr int kVariantCategory = 4;  // the one that comes in variants
    static constexpr int kVariants = 10;
    static constexpr int kFirstVariant = 3;  // what a newly applied variant item shows
    static constexpr int kEditButtons = 5;

    Shoes_Decoration();

    void Create_Character(float) override;
    void Create_ThirdToolPanel(float);
    // The frame's category change, and the variant panel and edit row go away.
    void Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type) override;
    void Third_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type);
    void Char_Edit_Item_clicked(engine::Node* sender);
    // Puts on the item of categories 1 to 3, upright and at its own size.
    void Change_Texture(float) override;

    engine::Sprite* tablePicture() const { return base_; }
    engine::Sprite* shoeDown() const { return shoeDown_; }
    engine::Sprite* shoeUp() const { return shoeUp_; }
    // Edit button and variant button k (1..5, 1..10); null outside.
    engine::MenuItemImage* editButton(int k) const;
    engine::Menu* editMenu(int k) const;
    engine::ui::Button* variantButton(int k) const;
    engine::Sprite* variantBacking() const { return variantBacking_; }
    engine::ui::ListView* variantList() const { return variantList_; }
    int variantNumber() const { return variant_; }
    // The category-4 item on show (0 before any), whose variants the top panel picks.
    int variantItem() const { return variantItem_; }
    bool variantPanelShown() const;
    bool editRowShown() const;
    // "Shoes_Decoration_Use_Item_4_<item>_<variant>_Duskfell.png".
    std::string variantPicture(int item, int variant) const;

protected:
    void buildContent() override;
    void addPhotoInterface(std::vector<engine::Node*>& out) const override;
    // No flying copy: category 4 is put on at once, the others a moment later.
    void applyItem(engine::Node* sender, int category, int item) override;

private:
    void placeVariantPanel(bool shown);
    void placeEditRow(bool shown);

    engine::Sprite* shoeDown_ = nullptr;
    engine::Sprite* shoeUp_ = nullptr;
    std::array<engine::MenuItemImage*, kEditButtons + 1> editButtons_{};
    std::array<engine::Menu*, kEditButtons + 1> editMenus_{};
    engine::Sprite* variantBacking_ = nullptr;
    engine::ui::ListView* variantList_ = nullptr;
    engine::ui::ScrollCues* variantCues_ = nullptr;
    std::array<engine::ui::Button*, kVariants + 1> variantButtons_{};
    int variant_ = 0;
    int variantItem_ = 0;
};
