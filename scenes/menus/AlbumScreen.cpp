#include "scenes/menus/AlbumScreen.h"

#include <algorithm>
#include <cmath>

#include "app/Effects.h"
#include "app/ParentalGate.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "scenes/menus/Mainscreen.h"

namespace {

constexpr const char* kBackground = "Album_Bg_Duskfell.jpg";
constexpr const char* kFrame = "Album_Frame_Duskfell.png";
constexpr const char* kEmpty = "Album_Empty_Duskfell.png";
constexpr const char* kCord = "Album_String_Duskfell.png";
constexpr const char* kPeg = "Album_Peg_Duskfell.png";
constexpr const char* kLargeFrame = "Album_Large_Frame_Duskfell.png";
constexpr const char* kDelete = "Album_Delete_Duskfell.png";
constexpr const char* kHome = "Home_Button.png";
constexpr const char* kHomePressed = "Home_Button.png.png";
constexpr const char* kTapSound = "tap_sound_Duskfell.mp3";

// The grid: three columns of prints hung on cords, their photos 232 x 174 in the print's
// window, which lies 10 points above the print's middle.
constexpr float kCellW = 300, kCellH = 250;
constexpr float kGridLeft = 212, kGridTopY = 560;  // centre of the first photo
constexpr float kThumbW = 232, kThumbH = 174;
constexpr float kPrintBelow = 10;      // the print's middle under its photo's
constexpr float kCordAbove = 114;      // a row's cord over its photos' middles
constexpr float kLargeFrameBelow = 4;  // the large frame's middle under its photo's
// Each print hangs a little turned, as pinned-up photos do.
constexpr float kTilts[] = {-3, 2, -1.5f, 2.5f, -2, 1.5f, -2.5f, 1, 3};
constexpr float kViewBottom = 40;  // the lowest point a row may scroll up from
constexpr float kLargeW = 720, kLargeH = 540;
constexpr float kTapSlop = 12;  // a touch that moves further is a drag, not a tap

}  // namespace

bool AlbumScreen::init() {
    if (!Layer::init()) return false;
    win_ = WindowFactors::current();
    auto* background = engine::Sprite::create(kBackground);
    background->setScale(win_.sx, win_.sy);
    background->setPosition(512 * win_.sx, 384 * win_.sy);
    addChild(background, 0);

    buildGrid();

    AddButtonMenu(
        this, kHome, [this](engine::Node* s) { Home_clicked(s); }, {70 * win_.sx, 700 * win_.sy},
        100, kHomePressed);
    ListenToTouches(this);
    ListenToKeys(this);
    StartBackKeyPoller(this, &AlbumScreen::keyBackClicked1);
    return true;
}

// Shows `picture` on `sprite`, as large as fits `w` x `h` design points. Its size is known
// before its pixels, so the place is right while it still fills in.
void AlbumScreen::showPhoto(engine::Sprite* sprite, std::shared_ptr<engine::Texture> picture,
                            float w, float h) const {
    if (!picture) return;
    sprite->setTexture(std::move(picture));
    engine::Size s = sprite->getContentSize();
    float k = std::min(w / std::max(1.0f, s.width), h / std::max(1.0f, s.height));
    sprite->setScale(k * win_.sx, k * win_.sy);
}

// The grid's picture of a photo: its thumbnail, read on a worker; one asked for before (the
// grid built again after a delete) is taken again.
std::shared_ptr<engine::Texture> AlbumScreen::thumbnailOf(const Photo& photo) {
    auto& kept = thumbnailPictures_[photo.file];
    if (!kept) kept = Album::shared().thumbnail(photo);
    return kept;
}

void AlbumScreen::buildGrid() {
    if (grid_) grid_->removeFromParent();
    thumbs_.clear();
    photos_ = Album::shared().photos();
    std::reverse(photos_.begin(), photos_.end());
    std::erase_if(thumbnailPictures_, [this](const auto& entry) {
        return std::none_of(photos_.begin(), photos_.end(),
                            [&](const Photo& p) { return p.file == entry.first; });
    });
    grid_ = engine::makeRef<engine::Node>();
    addChild(grid_, 10);
    // After the last photo an empty print waits for the next one (in the middle of the first
    // row when there is none yet).
    size_t emptySlot = photos_.empty() ? 1 : photos_.size();
    auto place = [](size_t slot) {
        return engine::Vec2{kGridLeft + kCellW * float(slot % kColumns),
                            kGridTopY - kCellH * float(slot / kColumns)};
    };
    for (size_t row = 0; row <= emptySlot / kColumns; ++row) {
        auto* cord = engine::Sprite::create(kCord);
        cord->setScale(win_.sx, win_.sy);
        cord->setPosition(512 * win_.sx, (place(row * kColumns).y + kCordAbove) * win_.sy);
        grid_->addChild(cord, 0);
    }
    auto hang = [&](engine::Sprite* print, size_t slot) {
        engine::Vec2 at = place(slot);
        print->setScale(win_.sx, win_.sy);
        print->setRotation(kTilts[slot % std::size(kTilts)]);
        print->setPosition(at.x * win_.sx, (at.y - kPrintBelow) * win_.sy);
        grid_->addChild(print, 1);
        auto* peg = engine::Sprite::create(kPeg);
        peg->setScale(win_.sx, win_.sy);
        peg->setPosition(at.x * win_.sx, (at.y + kCordAbove - 6) * win_.sy);
        grid_->addChild(peg, 3);
    };
    hang(engine::Sprite::create(kEmpty), emptySlot);
    for (size_t i = 0; i < photos_.size(); ++i) {
        float x = place(i).x, y = place(i).y;
        auto* frame = engine::Sprite::create(kFrame);
        hang(frame, i);
        auto* thumb = engine::Sprite::create(kFrame);
        showPhoto(thumb, thumbnailOf(photos_[i]), kThumbW, kThumbH);
        thumb->setPosition(x * win_.sx, y * win_.sy);
        thumb->setRotation(frame->getRotation());
        grid_->addChild(thumb, 2);
        thumbs_.push_back(thumb);
    }
    size_t rows = emptySlot / kColumns + 1;
    gridTop_ = 0;
    float lowest = kGridTopY - kCellH * float(rows > 0 ? rows - 1 : 0) - kCellH / 2;
    gridBottom_ = std::max(0.0f, kViewBottom - lowest) * win_.sy;
}

bool AlbumScreen::onTouchBegan(engine::Touch* touch, engine::Event*) {
    touchStart_ = CompensateViewScale(touch->getLocation());
    gridStartY_ = grid_ ? grid_->getPositionY() : 0;
    dragged_ = false;
    // A finger down on a photo: its full picture is asked for now, so that by the time the
    // finger lifts the worker has decoded it for the large view.
    if (!large_) {
        size_t index = thumbnailAt(touchStart_);
        if (index < photos_.size() && (!largeAhead_ || largeAheadIndex_ != index)) {
            largeAhead_ = Album::shared().picture(photos_[index]);
            largeAheadIndex_ = index;
        }
    }
    return true;
}

size_t AlbumScreen::thumbnailAt(engine::Vec2 p) const {
    if (!grid_) return thumbs_.size();
    engine::Vec2 local = grid_->convertToNodeSpace(p);
    for (size_t i = 0; i < thumbs_.size(); ++i)
        if (thumbs_[i]->getBoundingBox().containsPoint(local)) return i;
    return thumbs_.size();
}

void AlbumScreen::onTouchMoved(engine::Touch* touch, engine::Event*) {
    if (large_ || !grid_) return;
    engine::Vec2 p = CompensateViewScale(touch->getLocation());
    // Stays set until the next touch begins, so a finger that wanders off and comes back still
    // counts as a drag.
    if (std::fabs(p.y - touchStart_.y) > kTapSlop) dragged_ = true;
    if (dragged_)
        grid_->setPosition(0, std::clamp(gridStartY_ + p.y - touchStart_.y, gridTop_, gridBottom_));
}

void AlbumScreen::onTouchEnded(engine::Touch* touch, engine::Event*) {
    if (large_ || dragged_ || !grid_) return;
    size_t index = thumbnailAt(CompensateViewScale(touch->getLocation()));
    if (index < thumbs_.size()) showLarge(index);
}

void AlbumScreen::showLarge(size_t index) {
    if (index >= photos_.size()) return;
    closeLarge();
    engine::AudioEngine::shared().playEffect(kTapSound);
    largeIndex_ = index;
    engine::EventLog::write("album", "shows " + photos_[index].file);
    large_ = engine::makeRef<engine::Node>();
    addChild(large_, 200);
    // A tap anywhere around the photo closes it; the cover takes every tap under the photo.
    AddCover(large_, 0, 170, [this](engine::Node*) { closeLarge(); });
    auto* frame = engine::Sprite::create(kLargeFrame);
    frame->setScale(win_.sx, win_.sy);
    frame->setPosition(512 * win_.sx, (400 - kLargeFrameBelow) * win_.sy);
    large_->addChild(frame, 1);
    auto* photo = engine::Sprite::create(kFrame);
    auto picture = largeAhead_ && largeAheadIndex_ == index
                       ? std::move(largeAhead_)
                       : Album::shared().picture(photos_[index]);
    largeAhead_ = nullptr;
    if (picture && picture->fillsIn() && !picture->isReady() && thumbs_[index]) {
        // Until the worker is done, the thumbnail stands in for it, scaled up.
        showPhoto(photo, thumbs_[index]->getTexture(), kLargeW, kLargeH);
        largePending_ = std::move(picture);
        largePhoto_ = photo;
        scheduleKeyed([this](float) { fillLarge(); }, "fillLarge", 0, engine::kRepeatForever, 0);
    } else {
        showPhoto(photo, std::move(picture), kLargeW, kLargeH);
    }
    photo->setPosition(512 * win_.sx, 400 * win_.sy);
    large_->addChild(photo, 1);
    AddButtonMenu(
        large_, kDelete, [this](engine::Node* s) { Delete_clicked(s); },
        {512 * win_.sx, 70 * win_.sy}, 2);
}

void AlbumScreen::fillLarge() {
    if (largePending_ && !largePending_->isReady()) return;
    if (largePending_ && large_) showPhoto(largePhoto_, std::move(largePending_), kLargeW, kLargeH);
    largePending_ = nullptr;
    unscheduleKeyed("fillLarge");
}

void AlbumScreen::closeLarge() {
    if (!large_) return;
    large_->removeFromParent();
    large_ = nullptr;
    largePending_ = nullptr;
    unscheduleKeyed("fillLarge");
}

void AlbumScreen::Delete_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect(kTapSound);
    // The name is copied out now because the gate's answer may come later; the lambda then needs
    // neither largeIndex_ nor photos_ to know what to delete.
    std::string file = largeIndex_ < photos_.size() ? photos_[largeIndex_].file : std::string();
    // Deleting always asks a grown-up, whatever the host says about the gate.
    ParentalGate::Guard(
        [this, file] {
            // If the album doesn't remove the file, the photo stays open and the grid is left as
            // it was.
            if (!Album::shared().remove(file)) return;
            engine::EventLog::write("photo", "deleted " + file);
            closeLarge();
            buildGrid();
        },
        true);
}

AlbumScreen::~AlbumScreen() {
    // The thumbnails and their filtered copies are many blocks of a few hundred KiB.
    engine::TextureCache::giveBackMemoryAfterThisScene();
}

void AlbumScreen::Home_clicked(engine::Node*) {
    engine::AudioEngine::shared().playEffect(kTapSound);
    engine::Director::instance().replaceScene(Mainscreen::createScene(),
                                              engine::TransitionKind::Fade, 0.3f);
}

void AlbumScreen::keyBackClicked1(float) {
    if (!Is_keyBackClicked) return;
    // Cleared before the other checks, so one press acts once, and a press made while the gate is
    // up is used up and not kept for later.
    Is_keyBackClicked = false;
    if (ParentalGate::current()) return;  // the gate takes the taps; back waits for it
    if (large_) {
        closeLarge();
        return;
    }
    Home_clicked(nullptr);
}
