// The photo album: the photos a child took, newest first, as a grid of thumbnails that a
// drag scrolls; a tap shows one large, with a button that deletes it behind the parents'
// gate. Home, or the back key, goes back to the main screen (from a large photo, back to the
// grid first).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Album.h"
#include "app/GameState.h"
#include "app/Screen.h"
#include "app/ViewScaling.h"
#include "engine/event.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/texture.h"

class AlbumScreen : public engine::Layer, public ViewScalingChain<AlbumScreen> {
    DUSKFELL_SCREEN(AlbumScreen)
public:
    static constexpr int kColumns = 3;

    ~AlbumScreen() override;
    bool init() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onKeyReleased(engine::KeyCode, engine::Event*) {}
    void keyBackClicked1(float);
    void Home_clicked(engine::Node* sender);

    // Shows photo `index` (0 is the newest) large; closes it again.
    void showLarge(size_t index);
    void closeLarge();
    // Deletes the photo shown large, once the parents' gate is passed.
    void Delete_clicked(engine::Node* sender);

    const std::vector<Photo>& photos() const { return photos_; }
    engine::Sprite* thumbnail(size_t index) const {
        return index < thumbs_.size() ? thumbs_[index] : nullptr;
    }
    bool largeShown() const { return large_ != nullptr; }
    engine::Node* grid() const { return grid_; }

private:
    void buildGrid();
    std::shared_ptr<engine::Texture> thumbnailOf(const Photo& photo);
    void showPhoto(engine::Sprite* sprite, std::shared_ptr<engine::Texture> picture, float w,
                   float h) const;
    // The grid's photo under a point of the screen, or thumbs_.size() for none.
    size_t thumbnailAt(engine::Vec2 p) const;
    // Shows the large photo's own picture once its worker is done.
    void fillLarge();

    WindowFactors win_;
    std::vector<Photo> photos_;  // newest first
    engine::Node* grid_ = nullptr;
    std::vector<engine::Sprite*> thumbs_;
    std::map<std::string, std::shared_ptr<engine::Texture>> thumbnailPictures_;
    // The full picture asked for when a finger went down on a photo, and the one the large
    // view waits for.
    std::shared_ptr<engine::Texture> largeAhead_, largePending_;
    size_t largeAheadIndex_ = 0;
    engine::Sprite* largePhoto_ = nullptr;
    engine::Node* large_ = nullptr;
    size_t largeIndex_ = 0;
    float gridTop_ = 0, gridBottom_ = 0;  // how far the grid may scroll
    engine::Vec2 touchStart_{};
    float gridStartY_ = 0;
    bool dragged_ = false;
};
