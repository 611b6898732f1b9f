// The nail decoration: the hand, its five nails and the stickers on them in a container
// shown 70 points higher, the hints that follow a chosen item, and the nail tap that paints.
#include "scenes/dressup/Girl_HandNail_Decoration.h"

#include <cstdio>

#include "app/Effects.h"
#include "app/GameState.h"
#include "app/Pictures.h"
#include "engine/action.h"
#include "engine/log.h"

namespace {

// Where each nail sits: design points inside the container. A sticker goes on top of its
// nail, so it sits at the same place (it is tapped there too).
constexpr engine::Vec2 kNailPlaces[] = {
    {281, 441},  // 1: thumb
    {327, 588},  // 2: index finger
    {399, 663},  // 3: middle finger
    {505, 657},  // 4: ring finger
    {618, 467},  // 5: little finger
};
static_assert(std::size(kNailPlaces) == Girl_HandNail_Decoration::kNails);

constexpr DressUpTable kTable{
    .level = 6,
    .prefix = "Girl_HandNail_Decoration",
    .categories = 3,
    .items = 10,
    .startItem = 10,  // nothing is worn: the nails start bare
    .containerScale = 1.0f,
    .containerPlace = {0, 70},
    .categoryMargin = 100,
    .basePicture = nullptr,
    .baseOffset = {},
    .extra = {},
    .anchors = {},
    .itemListInset = 110,
    .categoryListX = 25,
};
static_assert(IsSoundPanelTable(kTable));

constexpr engine::Color4B kContainerColour{123, 23, 22, 2};  // practically invisible
constexpr const char* kHand = "Girl_HandNail_Decoration_Hand_Duskfell.png";
constexpr const char* kBottomPanel = "Burger_Maker_panel_Duskfell.png";
constexpr const char* kHint = "Girl_HandNail_Decoration_Hint_Duskfell.png";
constexpr float kHintsDelay = 0.2f;
constexpr float kHintPulseSeconds = 0.5f;
constexpr float kHintSmall = 0.7f;  // absolute scales: the pulse ignores the window factors
constexpr float kHintFull = 1.0f;
// Where the hints wait, inside the container, until an item is chosen.
constexpr float kParkedY = -180;

std::string DefaultNail(int nail) {
    return PictureName("Girl_HandNail_Decoration_Default_Nail_%d_Duskfell.png", nail);
}

}  // namespace

Girl_HandNail_Decoration::Girl_HandNail_Decoration() : DressUpFrame(kTable) {}

std::string Girl_HandNail_Decoration::nailItemPicture(int category, int nail, int item) const {
    return PictureName("Girl_HandNail_Decoration_Use_Item_%d_%d_%d_Duskfell.png", category, nail,
                       item);
}

void Girl_HandNail_Decoration::Create_Character(float) {
    const engine::Size& w = win_.size;
    container_ = engine::makeRef<engine::LayerColor>(kContainerColour);
    container_->setContentSize({w.width * win_.sx, w.height * win_.sy});
    container_->setPosition(table_.containerPlace.x * win_.sx, table_.containerPlace.y * win_.sy);
    container_->setScale(table_.containerScale);
    addChild(container_, 1);

    hand_ = engine::Sprite::create(kHand);
    hand_->setScale(win_.sx, win_.sy);
    hand_->setPosition(w.width / 2 - 48, w.height / 2 - 66);
    container_->addChild(hand_, 1);

    bottomPanel_ = engine::Sprite::create(kBottomPanel);
    bottomPanel_->setScale(1.2f * win_.sx, win_.sy);
    bottomPanel_->setPosition(w.width / 2, kParkedY * win_.sy);
    container_->addChild(bottomPanel_, 1);

    // Nail, sticker, hint, nail by nail: each hint draws above its own nail and sticker and
    // below the next nail.
    for (int n = 1; n <= kNails; ++n) {
        auto* nail = engine::Sprite::create(DefaultNail(n));
        nail->setScale(win_.sx, win_.sy);
        container_->addChild(nail, 1);
        nails_[size_t(n)] = nail;

        auto* sticker = engine::Sprite::create(nailItemPicture(kStickerCategory, n, 1));
        sticker->setScale(win_.sx, win_.sy);
        sticker->setVisible(false);
        container_->addChild(sticker, 1);
        decals_[size_t(n)] = sticker;

        auto* hint = engine::Sprite::create(kHint);
        hint->setScale(win_.sx, win_.sy);
        hint->setVisible(false);
        hint->setPosition(w.width / 2, kParkedY * win_.sy);
        container_->addChild(hint, 1);
        hints_[size_t(n)] = hint;
    }
    for (int n = 1; n <= kNails; ++n) {
        const engine::Vec2& place = kNailPlaces[n - 1];
        nails_[size_t(n)]->setPosition(place.x * win_.sx, place.y * win_.sy);
        decals_[size_t(n)]->setPosition(place.x * win_.sx, place.y * win_.sy);
    }
    paintedAt_ = nails_[1]->getPosition() + container_->getPosition();
}

void Girl_HandNail_Decoration::applyItem(engine::Node*, int category, int item) {
    paintItem_ = item;
    scheduleChange(kHintsDelay, {category, item});
}

void Girl_HandNail_Decoration::Change_Texture(float) {
    using namespace engine::act;
    int m = *tools().mainTool;
    if (m < 1 || m > table_.categories) {
        engine::EventLog::warn("Girl_HandNail_Decoration: no category " + std::to_string(m) +
                               " to show the nails for");
        return;
    }
    const auto& targets = m == kStickerCategory ? decals_ : nails_;
    for (int n = 1; n <= kNails; ++n) {
        engine::Sprite* hint = hints_[size_t(n)];
        hint->stopAllActions();
        hint->setPosition(targets[size_t(n)]->getPosition());
        hint->runAction(repeatForever(sequence(show(), scaleTo(kHintPulseSeconds, kHintSmall),
                                               scaleTo(kHintPulseSeconds, kHintFull))));
    }
}

void Girl_HandNail_Decoration::hideHints() {
    for (int n = 1; n <= kNails; ++n) {
        hints_[size_t(n)]->stopAllActions();
        hints_[size_t(n)]->setVisible(false);
    }
}

bool Girl_HandNail_Decoration::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!container_ || !touch) return true;
    engine::Vec2 p = CompensateViewScale(convertToNodeSpace(touch->getLocation()));
    // Into the container, which shows everything 70 points higher than it sits.
    engine::Vec2 inContainer = p - container_->getPosition();

    int m = *tools().mainTool;
    if (m < 1 || m > table_.categories) return true;
    bool sticker = m == kStickerCategory;
    // Stickers not yet on show are hit too: that is how the first one goes on.
    const auto& targets = sticker ? decals_ : nails_;
    int n = 0;
    for (int k = 1; k <= kNails && n == 0; ++k)
        if (targets[size_t(k)]->getBoundingBox().containsPoint(inContainer)) n = k;
    if (n == 0) return true;
    // Only an item chosen in this visit, and only while it is available in the category now
    // shown: a nail never gets a locked item, nor the "no item" of a fresh start.
    if (paintItem_ < 1 || isLocked(m, paintItem_)) return true;

    hideHints();
    selectedNail_ = n;
    engine::Sprite* painted = targets[size_t(n)];
    if (sticker) painted->setVisible(true);
    painted->setTexture(nailItemPicture(m, n, paintItem_));
    paintedAt_ = painted->getPosition() + container_->getPosition();
    Particle(0);
    return true;
}

void Girl_HandNail_Decoration::Particle(float) {
    if (engine::Node* burst = PlayCelebration(this, paintedAt_)) lastCelebration_ = burst;
}

engine::Sprite* Girl_HandNail_Decoration::nailPicture(int nail) const {
    return nail >= 1 && nail <= kNails ? nails_[size_t(nail)] : nullptr;
}

engine::Sprite* Girl_HandNail_Decoration::decalPicture(int nail) const {
    return nail >= 1 && nail <= kNails ? decals_[size_t(nail)] : nullptr;
}

engine::Sprite* Girl_HandNail_Decoration::nailHint(int nail) const {
    return nail >= 1 && nail <= kNails ? hints_[size_t(nail)] : nullptr;
}

void Girl_HandNail_Decoration::addPhotoInterface(std::vector<engine::Node*>& out) const {
    DressUpFrame::addPhotoInterface(out);
    out.push_back(bottomPanel_);
    for (engine::Sprite* hint : hints_) out.push_back(hint);
}
