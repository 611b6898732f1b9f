// Every screen has the same short life: a scene factory (a new scene holding the layer), a
// layer factory (allocate without throwing, build, hand to the release pool; null when the
// build fails), its build in init(), and its handlers. DUSKFELL_SCREEN gives a layer class
// its two factories and its name in dumps and the event log.
#pragma once

#include <string>

#include "engine/director.h"
#include "engine/event.h"
#include "engine/list_view.h"
#include "engine/menu.h"
#include "engine/node.h"
#include "engine/ui_button.h"

template <class Layer>
engine::Scene* MakeSceneWith() {
    engine::Scene* scene = engine::makeRef<engine::Scene>();
    if (!scene) return nullptr;
    if (Layer* layer = Layer::create()) scene->addChild(layer);
    return scene;
}

#define DUSKFELL_SCREEN(Class)               \
public:                                      \
    static Class* create() {                 \
        return engine::makeRef<Class>();     \
    }                                        \
    static engine::Scene* createScene() {    \
        return MakeSceneWith<Class>();       \
    }                                        \
    std::string className() const override { \
        return #Class;                       \
    }                                        \
                                             \
private:

// The window size and the design-grid factors every screen keeps a copy of.
struct WindowFactors {
    engine::Size size;
    float sx = 1, sy = 1;
    static WindowFactors current() {
        engine::Size s = engine::Director::instance().getWinSize();
        return {s, s.width / 1024.0f, s.height / 768.0f};
    }
    float mean() const { return (sx + sy) / 2; }
};

// Registers the screen's one-touch listener (never swallowing) for its three touch handlers.
template <class Screen>
void ListenToTouches(Screen* screen) {
    auto touch = engine::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(false);
    touch->onTouchBegan = [screen](engine::Touch* t, engine::Event* e) {
        return screen->onTouchBegan(t, e);
    };
    touch->onTouchMoved = [screen](engine::Touch* t, engine::Event* e) {
        screen->onTouchMoved(t, e);
    };
    touch->onTouchEnded = [screen](engine::Touch* t, engine::Event* e) {
        screen->onTouchEnded(t, e);
    };
    // A touch the system takes away ends there too: a tool's sound stops, a piece goes home.
    touch->onTouchCancelled = touch->onTouchEnded;
    screen->addEventListener(touch);
}

// Enables the screen's keyboard input: its key-released handler hears the back key.
template <class Screen>
void ListenToKeys(Screen* screen) {
    auto keys = engine::EventListenerKeyboard::create();
    keys->onKeyReleased = [screen](engine::KeyCode k, engine::Event* e) {
        screen->onKeyReleased(k, e);
    };
    screen->addEventListener(keys);
}

// An image item (the same picture normal and selected unless told) alone in its own menu,
// the menu placed at `position` and added to `parent` at `z`. Returns the menu.
inline engine::Menu* AddButtonMenu(engine::Node* parent, const std::string& normal,
                                   engine::MenuItem::Callback callback, engine::Vec2 position,
                                   int z, const std::string& selected = {}) {
    auto* item = engine::MenuItemImage::create(normal, selected.empty() ? normal : selected,
                                               std::move(callback));
    engine::Menu* menu = engine::Menu::create({item});
    menu->setPosition(position);
    parent->addChild(menu, z);
    return menu;
}

// The arrows that say a list scrolls (see engine::ui::ScrollCues), added to the list's parent
// at the list's z-order: on a panel's lip, 15 points past the list's edges, by default.
inline constexpr const char* kScrollCuePicture = "List_Scroll_Cue_Duskfell.png";
inline engine::ui::ScrollCues* AddScrollCues(engine::ui::ListView* list, float gap = 15) {
    auto* cues = engine::ui::ScrollCues::create(list, kScrollCuePicture, gap);
    if (cues && list->getParent()) list->getParent()->addChild(cues, list->getLocalZOrder());
    return cues;
}

// A button showing `picture` (normal and pressed), tagged with its number, its touch events
// going to `handler`, appended to `list`. Returns the button.
inline engine::ui::Button* AddListButton(engine::ui::ListView* list, const std::string& picture,
                                         int tag, engine::ui::Button::TouchCallback handler) {
    auto* button = engine::ui::Button::create(picture, picture);
    button->setTag(tag);
    button->addTouchEventListener(std::move(handler));
    list->pushBackCustomItem(button);
    return button;
}
