/*
 * Turns touches into selected pictures and callbacks for a menu's items. Menu registers one touch
 * listener: began picks an item, moved changes which one is selected, and ended or cancelled drops
 * the selection, with ended also activating the item. selectedItem_ and tracking_ carry the state
 * between those calls, and tracking_ limits a menu to one touch at a time. MenuItemImage picks its
 * texture at draw time from the selected flag.
 */
#include "engine/menu.h"

#include "engine/director.h"
#include "engine/renderer.h"

namespace engine {

bool MenuItem::init() {
    anchor_ = {0.5f, 0.5f};
    return true;
}

void MenuItem::activate() {
    if (enabled_ && callback_) {
        // The callback may remove this item; keep it alive until it returns.
        RefPtr<Node> keep(this);
        callback_(this);
    }
}

bool MenuItemImage::init() {
    MenuItem::init();
    setNormalImage(normalFile_);
    // Without a selected picture the normal one takes its place, so selectedFile_ is filled from
    // here on.
    setSelectedImage(selectedFile_.empty() ? normalFile_ : selectedFile_);
    return true;
}

std::optional<std::string> MenuItemImage::picture() const {
    return isSelected() && !selectedFile_.empty() ? selectedFile_ : normalFile_;
}

void MenuItemImage::setNormalImage(const std::string& file) {
    normalFile_ = file;
    normalTexture_ = TextureCache::instance().get(file);
    setContentSize({float(normalTexture_->width()), float(normalTexture_->height())});
}

void MenuItemImage::setSelectedImage(const std::string& file) {
    selectedFile_ = file;
    selectedTexture_ = TextureCache::instance().get(file);
}

void MenuItemImage::draw(Renderer& r, const AffineTransform& world) {
    const auto& tex = (isSelected() && selectedTexture_) ? selectedTexture_ : normalTexture_;
    if (!tex || opacity_ == 0) return;
    r.drawTexture(*tex, world, contentSize_, {opacity_, color_, BlendFunc::normal(), false, false});
}

Menu* Menu::create(std::initializer_list<MenuItem*> items) {
    Menu* menu = makeRef<Menu>();
    if (!menu) return nullptr;
    for (MenuItem* item : items)
        if (item) menu->addChild(item);
    return menu;
}

bool Menu::init() {
    Layer::init();
    // Items sit around the menu's position, which starts at the middle of the window.
    Size win = Director::instance().getWinSize();
    position_ = {win.width / 2, win.height / 2};
    auto listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [this](Touch* t, Event*) { return onTouchBegan(t); };
    listener->onTouchMoved = [this](Touch* t, Event*) { onTouchMoved(t); };
    listener->onTouchEnded = [this](Touch* t, Event*) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](Touch* t, Event*) { onTouchCancelled(t); };
    addEventListener(listener);
    return true;
}

MenuItem* Menu::itemForTouch(Vec2 world) const {
    const auto& kids = getChildren();
    // Later children are tried first, so the item added last wins where two overlap. Disabled and
    // hidden items are passed over and do not block those beneath.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(*it);
        if (!item || !item->isVisible() || !item->isEnabled()) continue;
        // Testing in the item's own space makes scale and rotation, its own and its ancestors',
        // count in the hit.
        if (item->rect().containsPoint(item->convertToNodeSpace(world))) return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* t) {
    if (tracking_ || !visible_ || !enabled_) return false;
    for (const Node* p = getParent(); p; p = p->getParent())
        if (!p->isVisible()) return false;
    selectedItem_ = itemForTouch(t->getLocation());
    if (!selectedItem_) return false;
    selectedItem_->selected();
    tracking_ = true;
    return true;
}

// selectedItem_ becomes null while the touch is off the items; tracking_ stays set, so sliding
// back, or onto another item, selects again.
void Menu::onTouchMoved(Touch* t) {
    MenuItem* current = itemForTouch(t->getLocation());
    if (current == selectedItem_) return;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = current;
    if (selectedItem_) selectedItem_->selected();
}

// The state is cleared and the item unselected before activate, because the callback may do
// anything, even remove this menu; nothing here touches the menu afterwards.
void Menu::onTouchEnded(Touch*) {
    tracking_ = false;
    MenuItem* item = selectedItem_;
    selectedItem_ = nullptr;
    if (!item) return;
    item->unselected();
    item->activate();
}

void Menu::onTouchCancelled(Touch*) {
    tracking_ = false;
    if (selectedItem_) selectedItem_->unselected();
    selectedItem_ = nullptr;
}

// Leaving the scene in mid-touch counts as a cancel; otherwise tracking_ would stay true and the
// menu would refuse new touches after re-entering.
void Menu::onExit() {
    onTouchCancelled(nullptr);
    Layer::onExit();
}

}  // namespace engine
