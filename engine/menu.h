// Menus of image items: a touch that begins on an enabled, visible item is taken (and
// swallowed) by the menu; the item shows its selected picture while the touch stays on it,
// and its callback runs when the touch ends there.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/event.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace engine {

class MenuItem : public Node {
public:
    using Callback = std::function<void(Node* sender)>;
    bool init() override;
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }
    bool isSelected() const { return selected_; }
    virtual void selected() { selected_ = true; }
    virtual void unselected() { selected_ = false; }
    virtual void activate();
    // The item's content rectangle in its own space.
    Rect rect() const { return {0, 0, contentSize_.width, contentSize_.height}; }

protected:
    Callback callback_;
    bool enabled_ = true;
    bool selected_ = false;
};

class MenuItemImage : public MenuItem {
public:
    MenuItemImage(std::string normal, std::string selectedImage, Callback cb)
        : normalFile_(std::move(normal)), selectedFile_(std::move(selectedImage)) {
        callback_ = std::move(cb);
    }
    static MenuItemImage* create(const std::string& normal, const std::string& selectedImage,
                                 Callback cb) {
        return makeRef<MenuItemImage>(normal, selectedImage, std::move(cb));
    }
    bool init() override;
    const char* kind() const override { return "MenuItemImage"; }
    std::optional<std::string> picture() const override;
    void setNormalImage(const std::string& file);
    void setSelectedImage(const std::string& file);
    const std::string& normalImage() const { return normalFile_; }
    const std::string& selectedImage() const { return selectedFile_; }
    void draw(Renderer& r, const AffineTransform& world) override;

private:
    std::string normalFile_, selectedFile_;
    std::shared_ptr<Texture> normalTexture_, selectedTexture_;
};

class Menu : public Layer {
public:
    static Menu* create(std::initializer_list<MenuItem*> items);
    bool init() override;
    const char* kind() const override { return "Menu"; }
    void setEnabled(bool e) { enabled_ = e; }
    bool isEnabled() const { return enabled_; }

private:
    MenuItem* itemForTouch(Vec2 world) const;
    bool onTouchBegan(Touch* t);
    void onTouchMoved(Touch* t);
    void onTouchEnded(Touch* t);
    void onTouchCancelled(Touch* t);
    void onExit() override;

    bool enabled_ = true;
    bool tracking_ = false;
    MenuItem* selectedItem_ = nullptr;
};

}  // namespace engine
