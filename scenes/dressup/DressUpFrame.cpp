// The dress-up frame: building the character and the two panels from a member's table, the
// category and item handlers, the delayed picture change, the per-frame badge check.
#include "scenes/dressup/DressUpFrame.h"

#include <cstdio>

#include "app/AdmobHelper.h"
#include "app/Effects.h"
#include "app/ParentalGate.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "scenes/Levels.h"

namespace {

constexpr engine::Color4B kContainerColour{123, 23, 22, 2};  // practically invisible
constexpr const char* kPanelBacking = "Room_Cleaning_panel_Duskfell.png";
constexpr const char* kLockBadge = "lock_Duskfell.png";
constexpr const char* kWaitingShelf = "Item_Panel_Waiting_Duskfell.png";
constexpr const char* kCategorySound = "tap_sound_Duskfell.mp3";
constexpr const char* kItemSound = "texture_change_Duskfell.mp3";
constexpr engine::Size kCategoryListSize{120, 500};
constexpr float kItemListHeight = 500;
constexpr float kItemsMargin = 50;
constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseFactor = 0.8f;
// Times both the copy's flight and the wait before the picture changes, so the new picture appears
// as the copy arrives.
constexpr float kFlightSeconds = 0.5f;
constexpr float kScrollSeconds = 0.5f;
// Far outside the window: where badges wait (all of them, on a category change) and where
// an unlocked badge goes for good.
constexpr engine::Vec2 kBadgesAway{13213132, 131322};
constexpr engine::Vec2 kUnlockedBadgeAway{1312, 13213};
// Above both tool panels, which lie at 10 and 12, so the copy isn't hidden as it leaves its
// button.
constexpr int kFlyingCopyZ = 1000;

// Only even items can be locked. Create_SubToolPanel and Lock_Open step through the same items
// with j = 2, 4, 6 and so on, so a new rule has to change all three places.
bool IsEven(int item) {
    return item % 2 == 0;
}

}  // namespace

// The base class is built before table_, so the level is read from the parameter. A level outside
// the registry would get level 1's row.
DressUpFrame::DressUpFrame(const DressUpTable& table)
    : ActivityScene(LevelEntryFor(table.level)), table_(table) {}

// The character comes before the panels, and the float arguments passed along are ignored by the
// three builders.
void DressUpFrame::buildContent() {
    // The container lies at z 1, and among equal z-orders the node added first lies underneath. An
    // extra picture with z 1 is therefore behind the character here and in front of it when added
    // below.
    if (table_.extra.picture && table_.extra.beforeCharacter) {
        extra_ = engine::Sprite::create(table_.extra.picture);
        extra_->setScale(table_.extra.scale.x * win_.sx, table_.extra.scale.y * win_.sy);
        extra_->setPosition(table_.extra.at.x * win_.sx, table_.extra.at.y * win_.sy);
        addChild(extra_, table_.extra.z);
    }
    Create_Character(0);
    if (table_.extra.picture && !table_.extra.beforeCharacter) {
        extra_ = engine::Sprite::create(table_.extra.picture);
        extra_->setScale(table_.extra.scale.x * win_.sx, table_.extra.scale.y * win_.sy);
        extra_->setPosition(table_.extra.at.x * win_.sx, table_.extra.at.y * win_.sy);
        addChild(extra_, table_.extra.z);
    }
    Create_MainToolPanel(0);
    Create_SubToolPanel(0);
}

// Category 2 and item 10 of Boy_DressUp give "Boy_DressUp_Use_Item_2_10_Duskfell.png". This
// picture serves both the worn item and the copy that flies to it; a name beyond 95 characters
// would be cut short.
std::string DressUpFrame::usePicture(int category, int item) const {
    char name[96];
    std::snprintf(name, sizeof name, "%s_Use_Item_%d_%d_Duskfell.png", table_.prefix, category,
                  item);
    return name;
}

// The picture on the item button, as opposed to the one worn; both are numbered from 1 in the same
// way, so one category and item pair finds either.
std::string DressUpFrame::panelItemPicture(int category, int item) const {
    char name[96];
    std::snprintf(name, sizeof name, "%s_Panel_Item_%d_%d_Duskfell.png", table_.prefix, category,
                  item);
    return name;
}

std::string DressUpFrame::categoryPicture(int category) const {
    char name[96];
    std::snprintf(name, sizeof name, "%s_Button_%d_Duskfell.png", table_.prefix, category);
    return name;
}

// Base, face and worn items all hang under one container, so its scale, place and breathing apply
// to the whole figure at once.
void DressUpFrame::Create_Character(float) {
    const engine::Size& w = win_.size;
    container_ = engine::makeRef<engine::LayerColor>(kContainerColour);
    container_->setContentSize({w.width * win_.sx, w.height * win_.sy});
    container_->setPosition(table_.containerPlace.x * win_.sx, table_.containerPlace.y * win_.sy);
    container_->setScale(table_.containerScale);  // about its centre
    addChild(container_, 1);

    // A table without a base picture leaves base_ null, and then no face is added and nothing
    // breathes.
    if (table_.basePicture) {
        base_ = engine::Sprite::create(table_.basePicture);
        base_->setScale(win_.sx, win_.sy);
        base_->setPosition(w.width / 2 + table_.baseOffset.x, w.height / 2 + table_.baseOffset.y);
        container_->addChild(base_, 1);
    }
    // Has to follow the base picture: a worn item with z 1 ties with it and lies on top only
    // because it is added later.
    addWornItems(true);
    // The face lies on the base picture, under everything worn; a standing character breathes
    // with all it wears, about its feet.
    if (table_.face && base_)
        if (Face* face = addFace(base_, *table_.face); face && table_.breathes)
            face->breathe(container_,
                          {base_->getPositionX(),
                           base_->getPositionY() - base_->getBoundingBox().size.height / 2});
}

// Added in category order, so among equal z-orders the lower category lies underneath, and
// all of them above the base picture.
void DressUpFrame::addWornItems(bool shown) {
    const engine::Size& w = win_.size;
    for (int m = 1; m <= table_.categories; ++m) {
        // Anchors count from 0 while categories count from 1.
        const DressUpAnchor& anchor = table_.anchors[size_t(m - 1)];
        std::string picture = usePicture(m, table_.startItem);
        // The same picture serves the normal and the pressed state, so a press shows no change.
        // Change_Texture has to replace both for the same reason.
        auto* item = engine::MenuItemImage::create(
            picture, picture, [this](engine::Node* sender) { Char_Item_clicked(sender); });
        item->setScale(win_.mean());
        item->setTag(m);
        item->setVisible(shown);
        // Each item gets a menu of its own, since place and z-order are set on the menu;
        // wornItemPoint later reads the place back from it.
        auto* menu = engine::Menu::create({item});
        menu->setPosition(w.width / 2 + anchor.offset.x, w.height / 2 + anchor.offset.y);
        container_->addChild(menu, anchor.z);
        // Both arrays are indexed by the category itself, so slot 0 stays unused.
        worn_[size_t(m)] = item;
        wornMenus_[size_t(m)] = menu;
    }
}

void DressUpFrame::Create_MainToolPanel(float) {
    const engine::Size& w = win_.size;
    categoryBacking_ = engine::Sprite::create(kPanelBacking);
    // The picture is turned by 90 degrees below, so the 0.8 along its width shortens the backing's
    // height on the screen.
    categoryBacking_->setScale(0.8f * win_.sx, win_.sy);
    categoryBacking_->setPosition(70, w.height / 2 + 50);
    categoryBacking_->setRotation(90);
    addChild(categoryBacking_, 12);

    categoryList_ = engine::ui::ListView::create();
    categoryList_->setDirection(engine::ui::ListView::Direction::Vertical);
    categoryList_->setBounceEnabled(true);
    categoryList_->setContentSize(kCategoryListSize);
    categoryList_->setPosition(table_.categoryListX, w.height / 2 - 200);
    categoryList_->setScrollBarEnabled(false);
    categoryList_->setTouchEnabled(true);
    categoryList_->setItemsMargin(table_.categoryMargin);
    addChild(categoryList_, 12);
    categoryCues_ = AddScrollCues(categoryList_);

    for (int m = 1; m <= table_.categories; ++m) {
        // One handler serves all the category buttons and learns which was tapped from the
        // sender's tag.
        categoryButtons_[size_t(m)] =
            AddListButton(categoryList_, categoryPicture(m), m,
                          [this](engine::Node* sender, engine::ui::TouchEventType t) {
                              Main_Button_clicked(sender, t);
                          });
    }
}

void DressUpFrame::Create_SubToolPanel(float) {
    const engine::Size& w = win_.size;
    itemBacking_ = engine::Sprite::create(kPanelBacking);
    itemBacking_->setScale(0.8f * win_.sx, 1.1f * win_.sy);
    itemBacking_->setPosition(w.width - 75, w.height / 2 + 50);
    itemBacking_->setRotation(90);
    addChild(itemBacking_, 10);
    // Until a category is chosen the panel waits with empty slots where its items will lie.
    waitingShelf_ = engine::Sprite::create(kWaitingShelf);
    waitingShelf_->setPosition(w.width - table_.itemListInset / 2, w.height / 2 + 50);
    addChild(waitingShelf_, 10);

    itemList_ = engine::ui::ListView::create();
    itemList_->setDirection(engine::ui::ListView::Direction::Vertical);
    itemList_->setBounceEnabled(true);
    // The item column is left-aligned in the right edge's last few points; our list view
    // centres its items across, so the list is exactly that strip wide.
    itemList_->setContentSize({table_.itemListInset, kItemListHeight});
    // Off screen until the first category is chosen.
    itemList_->setPosition(6400, w.height / 2 - 100);
    itemList_->setTouchEnabled(true);
    itemList_->setItemsMargin(kItemsMargin);
    itemList_->setScrollBarEnabled(false);
    addChild(itemList_, 10);
    itemCues_ = AddScrollCues(itemList_);

    // The buttons start with category 1's pictures while the list is still off screen;
    // Main_Button_clicked loads the chosen category's pictures into the same buttons.
    for (int j = 1; j <= table_.items; ++j) {
        itemButtons_[size_t(j)] =
            AddListButton(itemList_, panelItemPicture(1, j), j,
                          [this](engine::Node* sender, engine::ui::TouchEventType t) {
                              Sub_Button_clicked(sender, t);
                          });
    }
    // The item buttons serve every category, so each even button carries one badge a
    // category, stacked.
    for (int m = 1; m <= table_.categories; ++m) {
        // With five categories and ten items that makes 25 badges, five on each of the buttons 2,
        // 4, 6, 8 and 10.
        for (int j = 2; j <= table_.items; j += 2) {
            engine::ui::Button* button = itemButtons_[size_t(j)];
            auto* badge = engine::Sprite::create(kLockBadge);
            badge->setScale(win_.sx, win_.sy);
            engine::Size size = button->getContentSize();
            badge->setPosition(size.width / 2, size.height / 2);
            button->addChild(badge, 1);
            badges_[size_t(m)][size_t(j)] = badge;
        }
    }
}

// The targets are absolute: with a mean scale of 1 the button goes to 0.8 and back to 1, taking
// 0.3 seconds each way. A second tap in mid-pulse therefore still ends at the right size.
void DressUpFrame::pulse(engine::Node* button) {
    using namespace engine::act;
    float s = win_.mean();
    button->runAction(
        sequence(scaleTo(kPulseSeconds, kPulseFactor * s), scaleTo(kPulseSeconds, s)));
}

// Records the category in the activity's state, where Sub_Button_clicked finds it, then brings the
// item list in and turns the shared buttons over to that category.
void DressUpFrame::Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type) {
    if (type != engine::ui::TouchEventType::Ended || !sender) return;
    int m = sender->getTag();
    if (m < 1 || m > table_.categories) return;
    engine::AudioEngine::shared().playEffect(kCategorySound);
    *tools().mainTool = m;
    pulse(sender);

    const engine::Size& w = win_.size;
    itemList_->setPosition(w.width - table_.itemListInset, w.height / 2 - 200);
    itemList_->scrollToTop(kScrollSeconds, true);
    waitingShelf_->setVisible(false);

    // What a tap on an item puts on, decoded ahead (the cache keeps it for this scene).
    std::vector<std::string> worn;
    for (int j = 1; j <= table_.items; ++j) worn.push_back(usePicture(m, j));
    engine::TextureCache::instance().prefetch(worn);

    // All categories' badges are sent away first, because they are stacked on the same buttons;
    // the loop below brings back only the chosen category's.
    for (auto& row : badges_)
        for (engine::Sprite* badge : row)
            if (badge) badge->setPosition(kBadgesAway);
    for (int j = 1; j <= table_.items; ++j) {
        engine::ui::Button* button = itemButtons_[size_t(j)];
        std::string picture = panelItemPicture(m, j);
        button->loadTextures(picture, picture);
        // A badge that Lock_Open took away stays hidden wherever it is put.
        if (engine::Sprite* badge = badges_[size_t(m)][size_t(j)]) {
            // Read after the new pictures are loaded, so the badge is centred on the button's
            // present size.
            engine::Size size = button->getContentSize();
            badge->setPosition(size.width / 2, size.height / 2);
        }
    }
}

// Asked twice for each choice, at the tap and again when the copy lands, so both go by the same
// rule.
bool DressUpFrame::isLocked(int category, int item) const {
    if (!IsEven(item)) return false;  // odd items never ask the store
    return !IsItemUnlocked(*tools().lock, category, item);
}

// The sound, the stored item and the pulse come before the checks, so a tap on a locked item is
// recorded and answered too, though nothing is put on.
void DressUpFrame::Sub_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type) {
    if (type != engine::ui::TouchEventType::Ended || !sender) return;
    int j = sender->getTag();
    if (j < 1 || j > table_.items) return;
    int m = *tools().mainTool;
    engine::AudioEngine::shared().playEffect(kItemSound);
    *tools().subTool = j;
    pulse(sender);

    // The category comes from the stored state and not from this tap, so it is checked before it
    // is used in file names and as an index.
    if (m < 1 || m > table_.categories) {
        engine::EventLog::warn(std::string(table_.prefix) + ": no category " + std::to_string(m) +
                               " for item " + std::to_string(j));
        return;
    }
    // The tap ends here: the ad request is handed to the parental gate, and the item isn't
    // remembered for later. Once it is unlocked, it takes another tap to put it on.
    if (isLocked(m, j)) {
        ParentalGate::Guard([] { AdmobHelper::hint_rewarded(); });
        return;
    }
    applyItem(sender, m, j);
}

void DressUpFrame::applyItem(engine::Node* sender, int m, int j) {
    using namespace engine::act;
    auto* copy = engine::Sprite::create(usePicture(m, j));
    copy->setScale(0.5f * win_.sx, 0.5f * win_.sy);
    // The button's position is relative to its parent inside the list, while the copy is a child
    // of the scene, so the point goes through world space. Without this the copy would start in
    // the wrong place.
    engine::Vec2 from =
        sender->getParent()
            ? convertToNodeSpace(sender->getParent()->convertToWorldSpace(sender->getPosition()))
            : sender->getPosition();
    copy->setPosition(from);
    addChild(copy, kFlyingCopyZ);
    // The copy stays in the scene, hidden, once it has arrived.
    copy->runAction(sequence(moveTo(kFlightSeconds, wornItemPoint(m)), hide()));
    scheduleChange(kFlightSeconds, {m, j});
}

// The choice is captured by value, so each pending change keeps its own category and item even if
// another button is tapped during the flight.
void DressUpFrame::scheduleChange(float seconds, ItemChoice choice) {
    scheduleOnce(
        [this, choice](float dt) {
            // The lock is looked up again on landing, so an item that is locked at that moment
            // isn't put on.
            if (isLocked(choice.category, choice.item)) return;
            // Set only now, since Change_Texture and Particle read the shared putOn_; setting it
            // at the tap would let a second tap replace the first one's choice in mid-flight.
            putOn_ = choice;
            Change_Texture(dt);
        },
        seconds, "Change_Texture#" + std::to_string(++changeCount_));
}

void DressUpFrame::Char_Item_clicked(engine::Node*) {}

// Works on putOn_, which has to be set first; the range check guards the worn_ index and the file
// name.
void DressUpFrame::Change_Texture(float) {
    auto [m, j] = putOn_;
    if (m < 1 || m > table_.categories || j < 1 || j > table_.items) {
        engine::EventLog::warn(std::string(table_.prefix) + ": no item " + std::to_string(j) +
                               " in category " + std::to_string(m) + " to put on");
        return;
    }
    std::string picture = usePicture(m, j);
    worn_[size_t(m)]->setNormalImage(picture);
    worn_[size_t(m)]->setSelectedImage(picture);
    // Comes last, so the burst and the cheering meet the new picture.
    Particle(0);
}

void DressUpFrame::Lock_Open(float) {
    for (int m = 1; m <= table_.categories; ++m) {
        for (int j = 2; j <= table_.items; j += 2) {
            engine::Sprite* badge = badges_[size_t(m)][size_t(j)];
            if (!badge) continue;
            // Keys are never set back to false: a badge once hidden needs no more look-ups.
            if (badge->isVisible() && !IsItemUnlocked(*tools().lock, m, j)) continue;
            badge->setVisible(false);
            badge->setPosition(kUnlockedBadgeAway);
        }
    }
}

void DressUpFrame::Particle(float) {
    int m = putOn_.category;
    if (m < 1 || m > table_.categories) return;
    // lastCelebration_ changes only when a burst was really made; the faces cheer either way.
    if (engine::Node* burst = PlayCelebration(this, wornItemPoint(m))) lastCelebration_ = burst;
    cheerFaces();
}

// Gives the item's place in the scene's coordinates. With a 1024 by 768 window, scales of 1 and a
// container at {0, -70}, an anchor of {-100, 3} puts the menu at (412, 387) and the result at
// (412, 317).
engine::Vec2 DressUpFrame::wornItemPoint(int category) const {
    engine::Menu* menu = wornMenu(category);
    if (!menu || !container_) return {};
    // Through the container's scale and place, so the copy and the burst land on the item.
    return convertToNodeSpace(container_->convertToWorldSpace(menu->getPosition()));
}

// This and the look-ups below take numbers from 1 and answer null outside the table's own counts,
// so callers can probe without knowing how many there are.
engine::MenuItemImage* DressUpFrame::wornItem(int category) const {
    if (category < 1 || category > table_.categories) return nullptr;
    return worn_[size_t(category)];
}

engine::Menu* DressUpFrame::wornMenu(int category) const {
    if (category < 1 || category > table_.categories) return nullptr;
    return wornMenus_[size_t(category)];
}

engine::ui::Button* DressUpFrame::categoryButton(int category) const {
    if (category < 1 || category > table_.categories) return nullptr;
    return categoryButtons_[size_t(category)];
}

engine::ui::Button* DressUpFrame::itemButton(int item) const {
    if (item < 1 || item > table_.items) return nullptr;
    return itemButtons_[size_t(item)];
}

// Also null for odd items, which never get a badge. An unlocked item still returns its badge,
// hidden, so test its visibility and not the pointer.
engine::Sprite* DressUpFrame::lockBadge(int category, int item) const {
    if (category < 1 || category > table_.categories || item < 1 || item > table_.items)
        return nullptr;
    return badges_[size_t(category)][size_t(item)];
}

// Appends to what the caller already has in the list. The character's container and the extra
// picture are left out, and some of the nodes given may be hidden already, such as the waiting
// shelf once a category is chosen.
void DressUpFrame::addPhotoInterface(std::vector<engine::Node*>& out) const {
    out.insert(out.end(), {categoryBacking_, categoryList_, itemBacking_, itemList_, waitingShelf_,
                           categoryCues_, itemCues_});
    for (const auto& row : badges_)
        for (engine::Sprite* badge : row)
            if (badge) out.push_back(badge);
}
