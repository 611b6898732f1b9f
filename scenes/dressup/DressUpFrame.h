// The dress-up frame shared by the decoration activities that put items on a character or an
// object: a character container with a base picture and one worn item a category, a category
// panel on the left, an item panel on the right, lock badges on the even items, the flying
// copy and the picture change half a second later, and the rewarded-video unlock.
//
// Each tap's change puts on what that tap chose: a category or item tapped while the change
// waits does not redirect it, and a locked item is never put on by a pending change.
//
// How an item gets unlocked: a tap on a locked item asks the host for a rewarded video; the
// host's reward native (callCppMethod, on any thread) writes the item's lock key for the
// category and item globals of the activity whose flag is set, and flushes. Lock_Open sees the
// key on the next frame and takes the badge away; the next tap on the item applies it.
//
// Sections: member table · DressUpFrame
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/ActivityFrame.h"
#include "app/PersistedKeys.h"
#include "engine/list_view.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/ui_button.h"

// [SECTION] member table
// The most any member has; the frame's arrays are this big.
inline constexpr int kDressUpMaxCategories = 8;
inline constexpr int kDressUpMaxItems = 10;

// A worn item's menu: its place relative to the window centre inside the container, and its
// z-order there.
struct DressUpAnchor {
    engine::Vec2 offset;
    int z;
};

// A picture added to the scene besides the character (the make-up's counter, the purse's
// table).
struct DressUpExtra {
    const char* picture;  // null: none
    engine::Vec2 scale;   // times the window factors
    engine::Vec2 at;      // design point
    int z;
    bool beforeCharacter;
};

// Everything a member of the frame differs by besides its row of the level registry, which
// gives the frame and, through its state record, the category and item variables and the
// lock keys.
struct DressUpTable {
    int level;
    const char* prefix;  // class name, the head of every picture name
    int categories;
    int items;      // per category; the even ones start locked
    int startItem;  // worn in every category when the scene opens
    float containerScale;
    engine::Vec2 containerPlace;  // design point
    float categoryMargin;
    const char* basePicture;  // null: none
    engine::Vec2 baseOffset;  // from the window centre
    DressUpExtra extra;
    std::span<const DressUpAnchor> anchors;  // one a category, in category order
    // Members whose item column or category column sit a little off the usual place.
    float itemListInset = 130;  // the item column fills the right edge's last this many points
    float categoryListX = 20;   // window x of the category column
    // The face the base picture shows, which lives (null: none), and whether the character
    // stands and so breathes.
    const FaceLooks* face = nullptr;
    bool breathes = false;
};

// What the frame's panels rely on in a table: counts within its arrays. Members that build
// their own character (and so need no anchors) check only this.
constexpr bool IsSoundPanelTable(const DressUpTable& t) {
    return t.categories >= 1 && t.categories <= kDressUpMaxCategories && t.items >= 1 &&
           t.items <= kDressUpMaxItems && t.itemListInset > 0;
}
// What the whole frame relies on: the panels' counts and one anchor a category. Each member
// checks its own at compile time.
constexpr bool IsSoundTable(const DressUpTable& t) {
    return IsSoundPanelTable(t) && t.anchors.size() == size_t(t.categories);
}

// What one item tap chose: the category shown then and the item tapped.
struct ItemChoice {
    int category = 0;
    int item = 0;
};

// [SECTION] DressUpFrame
class DressUpFrame : public ActivityScene {
public:
    static constexpr int kMaxCategories = kDressUpMaxCategories;
    static constexpr int kMaxItems = kDressUpMaxItems;

    // The members that decorate something else than worn items (nails, a shoe with an edit
    // row) replace the character, the category handler's extras, the picture change and the
    // celebration's place; the panels, badges and unlock flow stay the frame's.
    virtual void Create_Character(float);
    void Create_MainToolPanel(float);
    void Create_SubToolPanel(float);
    virtual void Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type);
    void Sub_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type);
    void Char_Item_clicked(engine::Node* sender);
    virtual void Change_Texture(float);
    void Lock_Open(float) override;
    virtual void Particle(float);

    const DressUpTable& table() const { return table_; }
    // Its category and item variables and its lock keys, from its state record.
    const DressUpState& tools() const { return *info_.state->dressUp(); }
    // Category 1..categories, item 1..items; null outside.
    engine::MenuItemImage* wornItem(int category) const;
    engine::Menu* wornMenu(int category) const;
    engine::ui::Button* categoryButton(int category) const;
    engine::ui::Button* itemButton(int item) const;
    engine::Sprite* lockBadge(int category, int item) const;
    engine::LayerColor* container() const { return container_; }
    engine::Sprite* basePicture() const { return base_; }
    engine::Sprite* extraPicture() const { return extra_; }
    engine::ui::ListView* categoryList() const { return categoryList_; }
    engine::ui::ListView* itemList() const { return itemList_; }
    // The ghost slots on the empty item panel, until the first category is chosen.
    engine::Sprite* waitingShelf() const { return waitingShelf_; }
    engine::Node* lastCelebration() const { return lastCelebration_; }
    // Where worn item `category` shows in the layer: the flying copy's goal and the
    // celebration's place.
    engine::Vec2 wornItemPoint(int category) const;
    // "<prefix>_Use_Item_<category>_<item>_Duskfell.png" and its siblings.
    std::string usePicture(int category, int item) const;
    std::string panelItemPicture(int category, int item) const;
    std::string categoryPicture(int category) const;

protected:
    // The panels, lists and lock badges stay out of a photo.
    void addPhotoInterface(std::vector<engine::Node*>& out) const override;
    // The worn item of every category at its anchor, each alone in its menu, shown or not.
    void addWornItems(bool shown);
    explicit DressUpFrame(const DressUpTable& table);
    void buildContent() override;
    // An available item was tapped (category and item already checked and stored): the
    // frame flies a copy to the worn item and changes its picture half a second later.
    virtual void applyItem(engine::Node* sender, int category, int item);
    // Change_Texture once after `seconds` for the tap's own choice; every call its own, so
    // quick taps each get theirs. A choice that is locked by then is not put on.
    void scheduleChange(float seconds, ItemChoice choice);
    bool isLocked(int category, int item) const;
    void pulse(engine::Node* button);

    const DressUpTable& table_;
    engine::LayerColor* container_ = nullptr;
    engine::Sprite* base_ = nullptr;
    engine::Sprite* extra_ = nullptr;
    std::array<engine::MenuItemImage*, kMaxCategories + 1> worn_{};
    std::array<engine::Menu*, kMaxCategories + 1> wornMenus_{};
    engine::Sprite* categoryBacking_ = nullptr;
    engine::ui::ListView* categoryList_ = nullptr;
    std::array<engine::ui::Button*, kMaxCategories + 1> categoryButtons_{};
    engine::Sprite* itemBacking_ = nullptr;
    engine::ui::ListView* itemList_ = nullptr;
    engine::Sprite* waitingShelf_ = nullptr;
    engine::ui::ScrollCues* categoryCues_ = nullptr;
    engine::ui::ScrollCues* itemCues_ = nullptr;
    std::array<engine::ui::Button*, kMaxItems + 1> itemButtons_{};
    std::array<std::array<engine::Sprite*, kMaxItems + 1>, kMaxCategories + 1> badges_{};
    engine::Node* lastCelebration_ = nullptr;
    // The item being put on: the running change's own choice (or, in the shoe's variant
    // category, the item tapped). Change_Texture puts it on, Particle celebrates there.
    ItemChoice putOn_{};

private:
    unsigned changeCount_ = 0;  // gives every pending Change_Texture its own timer
};
