// The shoe decoration: the shoe and its table in a container at double size, the edit row
// for category 1, the variant panel for category 4, and how applying an item moves them.
#include "scenes/dressup/Shoes_Decoration.h"

#include <cstdio>

#include "app/GameState.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/audio.h"
#include "engine/log.h"

namespace {

// Category 1 has the same offset as shoeUp_ in Create_Character, so move the two together. Its
// draw order also equals that of the shoe parts, so it covers them only because the worn items are
// added after them.
constexpr DressUpAnchor kAnchors[] = {
    {{7, 82}, 1},    // 1: over the whole upper, edited with the row of buttons
    {{3, 75}, 2},    // 2
    {{103, 54}, 3},  // 3: towards the toe
    {{-21, 33}, 4},  // 4: the variants, drawn on top of all
};
static_assert(std::size(kAnchors) == Shoes_Decoration::kCategories);

constexpr DressUpTable kTable{
    .level = 11,
    .prefix = "Shoes_Decoration",
    .categories = Shoes_Decoration::kCategories,
    .items = 10,
    .startItem = 10,  // hidden until the category's first item is applied
    .containerScale = 2.0f,
    .containerPlace = {0, 0},
    .categoryMargin = 30,
    .basePicture = "Shoes_Decoration_Panel_table_Duskfell.png",
    .baseOffset = {0, 281 - 384},
    .extra = {},
    .anchors = kAnchors,
    .itemListInset = 120,
};
static_assert(IsSoundTable(kTable));

// What each edit button does to the item of the current category.
enum class Edit { Grow, Shrink, TurnLeft, TurnRight, Remove };
// The sign convention differs by edit: Shrink holds a positive step that is subtracted, while the
// turns hold signed degrees that are added as they are.
struct EditRule {
    Edit edit;
    float amount;  // scale step or degrees
};
// Row k - 1 belongs to the button with tag k, whose picture is also numbered k, so reordering rows
// changes what each picture does.
constexpr EditRule kEdits[] = {
    {Edit::Grow, 0.05f},    // 1: while the scale is at most 1.4
    {Edit::Shrink, 0.05f},  // 2: while the scale is at least 0.4
    {Edit::TurnLeft, -10},  // 3
    {Edit::TurnRight, 10},  // 4
    {Edit::Remove, 0},      // 5: takes the item off, and the row with it
};
static_assert(std::size(kEdits) == Shoes_Decoration::kEditButtons);
// The limits are checked before the step, not after it, so the last step may pass them: 1.40 still
// grows to 1.45, and 0.40 still shrinks to 0.35. The next tap is then refused.
constexpr float kGrowLimit = 1.4f;
constexpr float kShrinkLimit = 0.4f;
// Twenty steps of 0.05 do not add up exactly in floats; the limits are meant as written.
constexpr float kScaleSlack = 1e-3f;

constexpr engine::Color4B kContainerColour{123, 23, 22, 2};  // practically invisible
constexpr const char* kPanelBacking = "Room_Cleaning_panel_Duskfell.png";
constexpr const char* kTapSound = "tap_sound_Duskfell.mp3";
constexpr const char* kItemSound = "texture_change_Duskfell.mp3";
constexpr float kChangeDelay = 0.2f;
constexpr float kEditScale = 0.8f;
constexpr engine::Vec2 kEditRowStart{420, 320};  // design point in the container
constexpr float kEditSpacing = 50;
// Far outside the window, even at the container's double size.
constexpr engine::Vec2 kParked{13213, 13213};
constexpr engine::Size kVariantListSize{670, 120};
constexpr float kVariantMargin = 50;
constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseFactor = 0.8f;

}  // namespace

Shoes_Decoration::Shoes_Decoration() : DressUpFrame(kTable) {}

// Main_Button_clicked and applyItem move the variant panel without a null check, so it has to be
// built here, before any tap arrives.
void Shoes_Decoration::buildContent() {
    DressUpFrame::buildContent();
    Create_ThirdToolPanel(0);
}

// The category comes first, then the item, then the variant: item 3 in variant 2 is
// "Shoes_Decoration_Use_Item_4_3_2_Duskfell.png".
std::string Shoes_Decoration::variantPicture(int item, int variant) const {
    return PictureName("Shoes_Decoration_Use_Item_%d_%d_%d_Duskfell.png", kVariantCategory, item,
                       variant);
}

void Shoes_Decoration::Create_Character(float) {
    const engine::Size& w = win_.size;
    container_ = engine::makeRef<engine::LayerColor>(kContainerColour);
    container_->setContentSize({w.width * win_.sx, w.height * win_.sy});
    container_->setPosition(table_.containerPlace.x * win_.sx, table_.containerPlace.y * win_.sy);
    container_->setScale(table_.containerScale);  // about its centre
    addChild(container_, 1);

    base_ = engine::Sprite::create(table_.basePicture);
    // Half size cancels the container's scale of 2, so the table shows at its normal size while
    // the shoe parts show doubled.
    base_->setScale(0.5f * win_.sx, 0.5f * win_.sy);
    // The same spot as the table's baseOffset, written from the corner: 384 - 103 = 281. Keep the
    // two in step.
    base_->setPosition(512 * win_.sx, 281 * win_.sy);
    container_->addChild(base_, 1);

    shoeDown_ = engine::Sprite::create("Shoes_Decoration_shoes_Down_Duskfell.png");
    shoeDown_->setScale(win_.sx, win_.sy);
    shoeDown_->setPosition(512 * win_.sx, 361 * win_.sy);
    container_->addChild(shoeDown_, 1);

    shoeUp_ = engine::Sprite::create("Shoes_Decoration_shoes_Up_Duskfell.png");
    shoeUp_->setScale(win_.sx, win_.sy);
    shoeUp_->setPosition(w.width / 2 + 7, w.height / 2 + 82);
    container_->addChild(shoeUp_, 1);

    // Hidden until their category's first item goes on; category 4 draws on top.
    addWornItems(false);

    for (int k = 1; k <= kEditButtons; ++k) {
        std::string picture = PictureName("Shoes_Decoration_Edit_Button_%d_Duskfell.png", k);
        auto* button = engine::MenuItemImage::create(
            picture, picture, [this](engine::Node* sender) { Char_Edit_Item_clicked(sender); });
        button->setScale(kEditScale * win_.mean());
        button->setTag(k);
        auto* menu = engine::Menu::create({button});
        // The buttons are put away by position, not by visibility; editRowShown relies on that.
        menu->setPosition(kParked);
        container_->addChild(menu, k);
        editButtons_[size_t(k)] = button;
        editMenus_[size_t(k)] = menu;
    }
}

void Shoes_Decoration::Create_ThirdToolPanel(float) {
    variantBacking_ = engine::Sprite::create(kPanelBacking);
    variantBacking_->setScale(win_.sx, win_.sy);
    addChild(variantBacking_, 10);

    variantList_ = engine::ui::ListView::create();
    variantList_->setDirection(engine::ui::ListView::Direction::Horizontal);
    variantList_->setBounceEnabled(true);
    variantList_->setContentSize(kVariantListSize);
    variantList_->setTouchEnabled(true);
    variantList_->setItemsMargin(kVariantMargin);
    variantList_->setScrollBarEnabled(false);
    addChild(variantList_, 10);
    // The row's window ends 20 and 10 points inside the bar's ends: the arrows lie on its lips.
    variantCues_ = AddScrollCues(variantList_, -2);
    placeVariantPanel(false);

    // The thumbnails are category 1's whatever item is on show.
    for (int k = 1; k <= kVariants; ++k) {
        variantButtons_[size_t(k)] =
            AddListButton(variantList_, panelItemPicture(1, k), k,
                          [this](engine::Node* sender, engine::ui::TouchEventType t) {
                              Third_Button_clicked(sender, t);
                          });
    }
}

// In a window 768 high the backing moves between 838 and 698, and the list between 898 and 638.
// variantPanelShown compares the list's y with the window height, so the hidden position must not
// drop below that height.
void Shoes_Decoration::placeVariantPanel(bool shown) {
    const engine::Size& w = win_.size;
    // Hidden just above the top edge, shown just inside it.
    float backingY = shown ? w.height - 70 : w.height + 70;
    float listY = shown ? w.height - 130 : w.height + 130;
    variantBacking_->setPosition(w.width / 2, backingY);
    variantList_->setPosition(w.width / 2 - 330, listY);
}

void Shoes_Decoration::placeEditRow(bool shown) {
    for (int k = 1; k <= kEditButtons; ++k) {
        // The start follows the window factors but the spacing does not: at factor 1 the buttons
        // stand at x 420, 470, 520, 570 and 620. These are container points, so on screen the gaps
        // are doubled.
        engine::Vec2 at{kEditRowStart.x * win_.sx + kEditSpacing * float(k - 1),
                        kEditRowStart.y * win_.sy};
        editMenus_[size_t(k)]->setPosition(shown ? at : kParked);
    }
}

bool Shoes_Decoration::variantPanelShown() const {
    return variantList_ && variantList_->getPositionY() < win_.size.height;
}

// Button 1 stands for the whole row, since placeEditRow moves all five together. Before
// Create_Character has run its menu is null and the row counts as hidden.
bool Shoes_Decoration::editRowShown() const {
    return editMenus_[1] && editMenus_[1]->getPosition().x < win_.size.width;
}

// The checks are repeated because the frame's handler returns nothing to say whether it accepted
// the tap. Any accepted category tap, even on the current category, closes both the variant panel
// and the edit row; applyItem brings them back once an item is applied.
void Shoes_Decoration::Main_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type) {
    DressUpFrame::Main_Button_clicked(sender, type);
    if (type != engine::ui::TouchEventType::Ended || !sender) return;
    if (sender->getTag() < 1 || sender->getTag() > table_.categories) return;
    placeVariantPanel(false);
    placeEditRow(false);
}

// Category 4 changes the shoe at once, in its first variant, and opens the variant panel. The
// other categories close that panel and change after kChangeDelay, in Change_Texture.
void Shoes_Decoration::applyItem(engine::Node*, int m, int j) {
    if (m == kVariantCategory) {
        placeVariantPanel(true);
        // Third_Button_clicked combines this with the variant tapped: item 3 here, then variant 5,
        // shows picture 4_3_5.
        variantItem_ = j;
        engine::MenuItemImage* item = worn_[size_t(m)];
        std::string picture = variantPicture(j, kFirstVariant);
        item->setVisible(true);
        item->setNormalImage(picture);
        item->setSelectedImage(picture);
        // This branch bypasses scheduleChange, so it records the choice itself before celebrating.
        putOn_ = {m, j};
        Particle(0);
    } else {
        placeVariantPanel(false);
        scheduleChange(kChangeDelay, {m, j});
    }
    // Moves at once, so for category 1 the row is up shortly before the delayed item appears; for
    // the other categories it is parked.
    placeEditRow(m == kEditCategory);
}

void Shoes_Decoration::Change_Texture(float) {
    // The tap's own choice; variant items are put on by their tap itself.
    auto [m, j] = putOn_;
    // Category 4 is turned away because its pictures need a variant number, which usePicture does
    // not take.
    if (m < 1 || m > table_.categories || m == kVariantCategory || j < 1 || j > table_.items) {
        engine::EventLog::warn("Shoes_Decoration: no item " + std::to_string(j) + " in category " +
                               std::to_string(m) + " to put on");
        return;
    }
    engine::MenuItemImage* item = worn_[size_t(m)];
    std::string picture = usePicture(m, j);
    // The item may be hidden, either from the start or by the Remove button.
    item->setVisible(true);
    // Undoes earlier turns and scaling, so every applied item starts straight and at full size,
    // even when the same one is chosen again.
    item->setRotation(0);
    item->setScale(1.0f);
    item->setNormalImage(picture);
    item->setSelectedImage(picture);
    Particle(0);
}

void Shoes_Decoration::Third_Button_clicked(engine::Node* sender, engine::ui::TouchEventType type) {
    using namespace engine::act;
    if (type != engine::ui::TouchEventType::Ended || !sender) return;
    int k = sender->getTag();
    if (k < 1 || k > kVariants) return;
    engine::AudioEngine::shared().playEffect(kItemSound);
    variant_ = k;
    float s = win_.mean();
    sender->runAction(
        sequence(scaleTo(kPulseSeconds, kPulseFactor * s), scaleTo(kPulseSeconds, s)));
    // The variants belong to the item on show, not to a locked one tapped since.
    if (*tools().mainTool != kVariantCategory || variantItem_ < 1) return;
    engine::MenuItemImage* item = worn_[size_t(kVariantCategory)];
    std::string picture = variantPicture(variantItem_, k);
    item->setNormalImage(picture);
    item->setSelectedImage(picture);
    putOn_ = {kVariantCategory, variantItem_};
    Particle(0);
}

void Shoes_Decoration::Char_Edit_Item_clicked(engine::Node* sender) {
    if (!sender) return;
    engine::AudioEngine::shared().playEffect(kTapSound);
    int k = sender->getTag();
    engine::MenuItemImage* item = wornItem(*tools().mainTool);
    if (k < 1 || k > kEditButtons || !item) return;
    const EditRule& rule = kEdits[k - 1];
    float scale = item->getScale();
    switch (rule.edit) {
        case Edit::Grow:
            if (scale <= kGrowLimit + kScaleSlack) item->setScale(scale + rule.amount);
            break;
        case Edit::Shrink:
            if (scale >= kShrinkLimit - kScaleSlack) item->setScale(scale - rule.amount);
            break;
        case Edit::TurnLeft:
        case Edit::TurnRight:
            item->setRotation(item->getRotation() + rule.amount);
            break;
        case Edit::Remove:
            item->setVisible(false);
            placeEditRow(false);
            break;
    }
}

// Valid numbers are 1 to 5, the same as the tags. Anything else gives null, which includes the
// unused slot 0.
engine::MenuItemImage* Shoes_Decoration::editButton(int k) const {
    return k >= 1 && k <= kEditButtons ? editButtons_[size_t(k)] : nullptr;
}

engine::Menu* Shoes_Decoration::editMenu(int k) const {
    return k >= 1 && k <= kEditButtons ? editMenus_[size_t(k)] : nullptr;
}

engine::ui::Button* Shoes_Decoration::variantButton(int k) const {
    return k >= 1 && k <= kVariants ? variantButtons_[size_t(k)] : nullptr;
}

void Shoes_Decoration::addPhotoInterface(std::vector<engine::Node*>& out) const {
    DressUpFrame::addPhotoInterface(out);
    out.insert(out.end(), {variantBacking_, variantList_, variantCues_});
    for (engine::Menu* menu : editMenus_) out.push_back(menu);
}
