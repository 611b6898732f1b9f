/*
 * Turns the touches the event dispatcher delivers into callback events, and passes the same
 * touches to the nearest enclosing TouchInterceptor. Two flags carry a touch through its phases:
 * claimed_ means the listener still holds it, tracking_ that it is still a press. Both are set
 * when it begins. cancelTouch clears tracking_ alone, so after a list takes a drag over, the game
 * has heard Cancelled and hears no more, while the list still gets the remaining phases.
 * highlighted_ follows whether the finger is on the button and, with enabled_, picks the picture
 * drawn.
 */
#include "engine/ui_button.h"

#include "engine/director.h"
#include "engine/renderer.h"

namespace engine::ui {

bool Button::init() {
    anchor_ = {0.5f, 0.5f};
    loadTextures(normalFile_, pressedFile_, disabledFile_);
    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
    addEventListener(listener);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed,
                          const std::string& disabled) {
    loadTextureNormal(normal);
    loadTexturePressed(pressed);
    loadTextureDisabled(disabled);
}

void Button::loadTextureNormal(const std::string& file) {
    normalFile_ = file;
    normal_ = TextureCache::instance().get(file);
    // This size is both the area hitTest accepts and the size draw passes for whichever picture
    // shows.
    setContentSize({float(normal_->width()), float(normal_->height())});
}

void Button::loadTexturePressed(const std::string& file) {
    pressedFile_ = file;
    pressed_ = file.empty() ? nullptr : TextureCache::instance().get(file);
}

void Button::loadTextureDisabled(const std::string& file) {
    disabledFile_ = file;
    disabled_ = file.empty() ? nullptr : TextureCache::instance().get(file);
}

void Button::setEnabled(bool e) {
    enabled_ = e;
    // enabled_ is already false here, so the callback that hears Cancelled sees a disabled button.
    if (!e && tracking_) cancelTouch();
}

// With nested containers the point must lie inside the touchable rectangle of every one, whereas
// interceptor() stops at the nearest.
bool Button::hitTest(Vec2 world) const {
    Vec2 local = convertToNodeSpace(world);
    if (!Rect(0, 0, contentSize_.width, contentSize_.height).containsPoint(local)) return false;
    // Parts of the button scrolled out of its list cannot be touched.
    for (const Node* p = getParent(); p; p = p->getParent())
        if (auto* owner = dynamic_cast<const TouchInterceptor*>(p))
            if (!owner->touchableWorldRect().containsPoint(world)) return false;
    return true;
}

TouchInterceptor* Button::interceptor() const {
    for (Node* p = getParent(); p; p = p->getParent())
        if (auto* owner = dynamic_cast<TouchInterceptor*>(p)) return owner;
    return nullptr;
}

void Button::emit(TouchEventType type) {
    if (!callback_) return;
    // The callback may remove this button; keep it alive until it returns.
    RefPtr<Node> keep(this);
    // Called through a copy, because the callback may set a new listener and so replace callback_
    // while it runs.
    TouchCallback cb = callback_;
    cb(this, type);
}

bool Button::onTouchBegan(Touch* t) {
    // A claimed button refuses a second finger until the first touch ends.
    if (claimed_ || !enabled_ || !touchEnabled_ || !visible_) return false;
    for (const Node* p = getParent(); p; p = p->getParent())
        if (!p->isVisible()) return false;
    if (!hitTest(t->getLocation())) return false;
    claimed_ = tracking_ = true;
    highlighted_ = true;
    if (auto* owner = interceptor()) owner->interceptTouch(TouchEventType::Began, this, t);
    emit(TouchEventType::Began);
    return true;
}

void Button::onTouchMoved(Touch* t) {
    if (!claimed_) return;
    // Sliding off drops the highlight but keeps the press; sliding back on restores it.
    if (tracking_) highlighted_ = hitTest(t->getLocation());
    if (auto* owner = interceptor()) owner->interceptTouch(TouchEventType::Moved, this, t);
    // The list may have taken the touch over while it moved.
    if (tracking_) emit(TouchEventType::Moved);
}

void Button::onTouchEnded(Touch* t) {
    if (!claimed_) return;
    claimed_ = false;
    if (!tracking_) {
        if (auto* owner = interceptor()) owner->interceptTouch(TouchEventType::Ended, this, t);
        return;
    }
    // Cleared before the list is told, so a cancelTouch from there returns at once and the
    // callback gets one final event.
    tracking_ = false;
    bool onButton = hitTest(t->getLocation());
    highlighted_ = false;
    if (auto* owner = interceptor()) owner->interceptTouch(TouchEventType::Ended, this, t);
    emit(onButton ? TouchEventType::Ended : TouchEventType::Cancelled);
}

void Button::onTouchCancelled(Touch* t) {
    if (!claimed_) return;
    claimed_ = false;
    // The list may call cancelTouch here; that emits Cancelled and clears tracking_, and the next
    // check prevents a second one.
    if (auto* owner = interceptor()) owner->interceptTouch(TouchEventType::Cancelled, this, t);
    if (!tracking_) return;
    tracking_ = false;
    highlighted_ = false;
    emit(TouchEventType::Cancelled);
}

void Button::cancelTouch() {
    if (!tracking_) return;
    tracking_ = false;
    highlighted_ = false;
    emit(TouchEventType::Cancelled);
}

// Drops the touch without a callback; its later phases find claimed_ false and are ignored.
void Button::onExit() {
    claimed_ = tracking_ = false;
    highlighted_ = false;
    Node::onExit();
}

void Button::draw(Renderer& r, const AffineTransform& world) {
    const std::shared_ptr<Texture>* tex = &normal_;
    // Without a disabled picture, a disabled button falls through to the other two.
    if (!enabled_ && disabled_)
        tex = &disabled_;
    else if (highlighted_ && pressed_)
        tex = &pressed_;
    if (!*tex || opacity_ == 0) return;
    r.drawTexture(**tex, world, contentSize_,
                  {opacity_, color_, BlendFunc::normal(), false, false});
}

}  // namespace engine::ui
