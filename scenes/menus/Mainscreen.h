// The first screen: the title in the player's language, two characters, the animated play
// button that leads to the level screen, the language and more-games buttons and the
// settings popup. The back key asks the host for its exit dialog.
#pragma once

#include <memory>
#include <vector>

#include "app/Screen.h"
#include "app/ViewScaling.h"
#include "engine/event.h"
#include "engine/menu.h"
#include "engine/sprite.h"
#include "engine/texture.h"

class Baby_setting_panel;

class Mainscreen : public engine::Layer, public ViewScalingChain<Mainscreen> {
    DUSKFELL_SCREEN(Mainscreen)
public:
    bool init() override;

    bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    void onTouchMoved(engine::Touch* touch, engine::Event* event);
    void onTouchEnded(engine::Touch* touch, engine::Event* event);
    void onKeyReleased(engine::KeyCode key, engine::Event* event);
    void MultiLang_clicked(engine::Node* sender);
    void MoreGame_clicked(engine::Node* sender);
    // Opens the photo album.
    void Album_clicked(engine::Node* sender);
    // Makes the title picture from the stored language number; the caller places it.
    void IS_LANG_CHANGED(float);
    void keyBackClicked1(float);

    engine::Sprite* playButton() const { return playButton_; }
    engine::Sprite* title() const { return title_; }

private:
    engine::Size winSize_;
    engine::Sprite* background_ = nullptr;
    engine::Sprite* title_ = nullptr;
    engine::Sprite* character1_ = nullptr;
    engine::Sprite* character2_ = nullptr;
    engine::Sprite* playButton_ = nullptr;
    engine::Menu* languageMenu_ = nullptr;
    engine::Menu* moreGamesMenu_ = nullptr;
    engine::Menu* albumMenu_ = nullptr;
    // The level screen's pictures, decoded ahead of the play button.
    std::vector<std::shared_ptr<engine::Texture>> levelPictures_;
};

// The title picture number for the stored language, else the device language.
int TitleLanguageNumber();
// "Language_title_<n>_Duskfell.png".
std::string TitlePicture(int n);
