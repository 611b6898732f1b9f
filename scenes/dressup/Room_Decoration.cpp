// The room decoration: eight room items in a container, a category column, and the shared
// picture counter behind every tap.
#include "scenes/dressup/Room_Decoration.h"

#include <cstdio>
#include <string>

#include "app/Effects.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/log.h"
#include "engine/texture.h"

namespace {

// Offsets are added unscaled to the window centre, in category order. Category 2 at z 1 is the
// back of the room and category 7 at z 7 the front.
constexpr DressUpAnchor kAnchors[] = {
    {{0, 116}, 2},     // 1
    {{0, -184}, 1},    // 2
    {{-241, -6}, 3},   // 3
    {{-20, -178}, 2},  // 4
    {{397, -56}, 5},   // 5
    {{418, 224}, 6},   // 6
    {{180, 190}, 7},   // 7
    {{-126, 217}, 2},  // 8
};
static_assert(std::size(kAnchors) == Room_Decoration::kCategories);

constexpr engine::Color4B kContainerColour{123, 23, 22, 2};  // practically invisible
constexpr engine::Size kCategoryListSize{120, 500};
constexpr float kCategoryMargin = 30;
// Shorter than the button's first shrink of 0.3 seconds, so the picture changes while the pulse
// still runs.
constexpr float kChangeDelay = 0.2f;
constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseFactor = 0.8f;

std::string UsePicture(int category, int picture) {
    return PictureName("Room_Decoration_Use_Item_%d_%d_Duskfell.png", category, picture);
}

}  // namespace

void Room_Decoration::buildContent() {
    Create_Character(0);
    Create_MainToolPanel(0);
}

void Room_Decoration::Create_Character(float) {
    const engine::Size& w = win_.size;
    container_ = engine::makeRef<engine::LayerColor>(kContainerColour);
    container_->setContentSize({w.width * win_.sx, w.height * win_.sy});
    container_->setPosition(0, 0);
    container_->setScale(1.0f);
    addChild(container_, 1);
    // Each item sits alone in its menu, and the menu carries the place. That is why wornItemPoint
    // asks the menu, not the item, where to celebrate. Slot 0 of both arrays stays null, so
    // category numbers index them directly.
    for (int k = 1; k <= kCategories; ++k) {
        const DressUpAnchor& anchor = kAnchors[k - 1];
        std::string picture = UsePicture(k, kStartPicture);
        auto* item = engine::MenuItemImage::create(
            picture, picture, [this](engine::Node* sender) { Char_Item_clicked(sender); });
        item->setScale(win_.mean());
        item->setTag(k);
        auto* menu = engine::Menu::create({item});
        menu->setPosition(w.width / 2 + anchor.offset.x, w.height / 2 + anchor.offset.y);
        container_->addChild(menu, anchor.z);
        worn_[size_t(k)] = item;
        wornMenus_[size_t(k)] = menu;
    }
}

void Room_Decoration::Create_MainToolPanel(float) {
    const engine::Size& w = win_.size;
    categoryList_ = engine::ui::ListView::create();
    categoryList_->setDirection(engine::ui::ListView::Direction::Vertical);
    categoryList_->setBounceEnabled(true);
    categoryList_->setContentSize(kCategoryListSize);
    // The 250 is half the list height of 500 in kCategoryListSize; change the two together.
    categoryList_->setPosition(20, w.height / 2 - 250);
    categoryList_->setScrollBarEnabled(false);
    categoryList_->setTouchEnabled(true);
    categoryList_->setItemsMargin(kCategoryMargin);
    addChild(categoryList_, 12);
    // The list's lower lip ends where the camera button begins: the arrow rides on the edge.
    categoryCues_ = AddScrollCues(categoryList_, 0);
    for (int k = 1; k <= kCategories; ++k) {
        categoryButtons_[size_t(k)] = AddListButton(
            categoryList_, PictureName("Room_Decoration_Panel_Item_1_%d_Duskfell.png", k), k,
            [this](engine::Node* sender, engine::ui::TouchEventType t) {
                Main_Button_clicked(sender, t);
            });
    }
}

void Room_Decoration::Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type) {
    using namespace engine::act;
    // Only the end of a touch counts, so the other phases of the same tap cannot advance the
    // counter too.
    if (type != engine::ui::TouchEventType::Ended || !sender) return;
    int k = sender->getTag();
    // A tag outside 1..8 leaves before the counter moves, so it uses up no picture.
    if (k < 1 || k > kCategories) return;
    engine::AudioEngine::shared().playEffect("texture_change_Duskfell.mp3");
    currentCategory_ = k;
    // The counter steps 0 to 1, 8 to 9, then 9 back to 1, whatever the category: a first tap on
    // category 1 shows picture 1, and a next tap on category 3 shows picture 2.
    pictureCounter_ = pictureCounter_ >= kLastPicture ? 1 : pictureCounter_ + 1;
    // Both pulse scales come from the window, not from the button's present size, so tapping
    // during a pulse does not shrink the button further each time.
    float s = win_.mean();
    sender->runAction(
        sequence(scaleTo(kPulseSeconds, kPulseFactor * s), scaleTo(kPulseSeconds, s)));
    // The change shows what this tap chose, even when another tap comes before it runs; its
    // picture is decoded meanwhile (the cache keeps it for this scene).
    Choice choice{k, pictureCounter_};
    engine::TextureCache::instance().prefetch({UsePicture(k, pictureCounter_)});
    // The running number gives each tap its own timer key: two taps within 0.2 seconds wait as
    // "#1" and "#2", and the second does not disturb the first.
    scheduleOnce(
        [this, choice](float dt) {
            // Set only when the timer fires, because Change_Texture and Particle read the choice
            // from this member. Set at tap time, it would be overwritten by a later tap.
            changing_ = choice;
            Change_Texture(dt);
        },
        kChangeDelay, "Change_Texture#" + std::to_string(++changeCount_));
}

// Tapping a room item changes nothing; the category column does that.
void Room_Decoration::Char_Item_clicked(engine::Node*) {}

void Room_Decoration::Change_Texture(float) {
    engine::MenuItemImage* item = wornItem(changing_.category);
    // Before any tap has run its change the choice is {0, 0}; a call then logs a warning and
    // leaves both the room and the celebration alone.
    if (!item || changing_.picture < 1) {
        engine::EventLog::warn("Room_Decoration: no category " +
                               std::to_string(changing_.category) + " to change");
        return;
    }
    std::string picture = UsePicture(changing_.category, changing_.picture);
    // Normal and selected pictures change together, otherwise pressing the item would still show
    // the old one.
    item->setNormalImage(picture);
    item->setSelectedImage(picture);
    Particle(0);
}

void Room_Decoration::Particle(float) {
    // Without a menu wornItemPoint gives {0, 0}, and the burst would play at the layer's origin.
    if (!wornMenu(changing_.category)) return;
    if (engine::Node* burst = PlayCelebration(this, wornItemPoint(changing_.category)))
        lastCelebration_ = burst;
}

engine::Vec2 Room_Decoration::wornItemPoint(int category) const {
    engine::Menu* menu = wornMenu(category);
    if (!menu || !container_) return {};
    // The menu's position is in container coordinates, so it goes through world space into this
    // layer's; the point stays right if the container is moved or scaled.
    return convertToNodeSpace(container_->convertToWorldSpace(menu->getPosition()));
}

engine::MenuItemImage* Room_Decoration::wornItem(int category) const {
    if (category < 1 || category > kCategories) return nullptr;
    return worn_[size_t(category)];
}

engine::Menu* Room_Decoration::wornMenu(int category) const {
    if (category < 1 || category > kCategories) return nullptr;
    return wornMenus_[size_t(category)];
}

engine::ui::Button* Room_Decoration::categoryButton(int category) const {
    if (category < 1 || category > kCategories) return nullptr;
    return categoryButtons_[size_t(category)];
}
