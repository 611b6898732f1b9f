// UI buttons: a picture that reports the whole life of a touch that began on it (began,
// moved, ended, cancelled). Ended comes only when the touch is released on the button;
// released elsewhere, or taken over by a scrolling list around it, the touch is cancelled.
// A button swallows the touches it takes. Inside a list view it also passes them to the
// list, so a drag over buttons still scrolls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/event.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace engine::ui {

class Button;

enum class TouchEventType { Began, Moved, Ended, Cancelled };

// A container (list or scroll view) that wants the touches its buttons take, to scroll with
// them, and that hides the parts of its children outside its view.
class TouchInterceptor {
public:
    virtual ~TouchInterceptor() = default;
    // Sees every phase of a touch a child button took; may cancel it on the button.
    virtual void interceptTouch(TouchEventType type, Button* sender, Touch* touch) = 0;
    // World rectangle outside of which nothing of the container can be touched.
    virtual Rect touchableWorldRect() const = 0;
};

class Button : public Node {
public:
    using TouchCallback = std::function<void(Node* sender, TouchEventType type)>;

    Button(std::string normal, std::string pressed, std::string disabled)
        : normalFile_(std::move(normal)),
          pressedFile_(std::move(pressed)),
          disabledFile_(std::move(disabled)) {}
    // Empty pressed or disabled names fall back to the normal picture.
    static Button* create(const std::string& normal, const std::string& pressed = "",
                          const std::string& disabled = "") {
        return makeRef<Button>(normal, pressed, disabled);
    }
    bool init() override;
    const char* kind() const override { return "Button"; }
    // The normal picture, whatever state the button shows.
    std::optional<std::string> picture() const override { return normalFile_; }

    // Re-dresses the button; the content size follows the normal picture.
    void loadTextures(const std::string& normal, const std::string& pressed,
                      const std::string& disabled = "");
    void loadTextureNormal(const std::string& file);
    void loadTexturePressed(const std::string& file);
    void loadTextureDisabled(const std::string& file);
    const std::string& normalImage() const { return normalFile_; }
    const std::string& pressedImage() const { return pressedFile_; }
    const std::string& disabledImage() const { return disabledFile_; }

    void addTouchEventListener(TouchCallback cb) { callback_ = std::move(cb); }
    // A disabled button shows its disabled picture and takes no touches.
    void setEnabled(bool e);
    bool isEnabled() const { return enabled_; }
    void setTouchEnabled(bool e) { touchEnabled_ = e; }
    bool isTouchEnabled() const { return touchEnabled_; }
    // True while a touch that began on the button lies on it.
    bool isHighlighted() const { return highlighted_; }
    // Ends the touch in progress as cancelled (a list took it over to scroll).
    void cancelTouch();

    void draw(Renderer& r, const AffineTransform& world) override;
    void onExit() override;

private:
    bool hitTest(Vec2 world) const;
    bool onTouchBegan(Touch* t);
    void onTouchMoved(Touch* t);
    void onTouchEnded(Touch* t);
    void onTouchCancelled(Touch* t);
    TouchInterceptor* interceptor() const;
    void emit(TouchEventType type);

    std::string normalFile_, pressedFile_, disabledFile_;
    std::shared_ptr<Texture> normal_, pressed_, disabled_;
    TouchCallback callback_;
    bool enabled_ = true;
    bool touchEnabled_ = true;
    bool claimed_ = false;   // this button's listener holds the touch in progress
    bool tracking_ = false;  // ... and it is still a press (not cancelled)
    bool highlighted_ = false;
};

}  // namespace engine::ui
