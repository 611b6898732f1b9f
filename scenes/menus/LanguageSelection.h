// The language popup over the main screen: eleven pulsing language buttons on a dark
// backdrop and a close button. Choosing one stores its number under "set_language" and
// rebuilds the main screen, whose title (and the loading screens' title) follow it.
#pragma once

#include <array>

#include "app/Screen.h"
#include "engine/menu.h"
#include "engine/sprite.h"

class LanguageSelection : public engine::Layer {
public:
    static constexpr int kLanguageCount = 11;
    static constexpr int kBackdropTag = 1000;
    static constexpr int kCloseTag = 1001;

    static LanguageSelection* create() { return engine::makeRef<LanguageSelection>(); }
    std::string className() const override { return "LanguageSelection"; }
    bool init() override;

    // The one callback of every item in the popup; dispatches on the sender's tag.
    void Button_TouchMethod(engine::Node* sender);

    engine::MenuItemImage* languageButton(int number) const {
        return number >= 1 && number <= kLanguageCount ? languageButtons_[number - 1] : nullptr;
    }
    engine::MenuItemImage* closeButton() const { return closeButton_; }
    engine::MenuItemImage* backdrop() const { return backdrop_; }

private:
    void chooseLanguage(int tag);

    engine::Size winSize_;
    float scaleX_ = 1, scaleY_ = 1;
    engine::MenuItemImage* backdrop_ = nullptr;
    engine::Menu* backdropMenu_ = nullptr;
    engine::MenuItemImage* closeButton_ = nullptr;
    engine::Menu* closeMenu_ = nullptr;
    std::array<engine::MenuItemImage*, 20> languageButtons_{};
    std::array<engine::Menu*, 20> languageMenus_{};
};
