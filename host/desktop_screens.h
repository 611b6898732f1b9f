// What the desktop host shows in a window where a phone would open a screen of its own, so
// that no tap is ever silent: a short notice over a soft dim that says with a symbol what would
// open (the store, the share sheet, an advert) and fades; the rewarded video as a full-window layer
// with a bar filling over its length, taking every touch until the reward is granted; and
// the exit dialog in the game's style, big tick and cross buttons for mouse and keyboard.
// Headless runs have none of this: there the host's calls are only logged.
//
// The window feeds it the game's time (through the host), touches and keys, and draws it
// over each frame. Everything runs on the game's thread.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "engine/event.h"
#include "engine/geometry.h"
#include "engine/ref.h"
#include "host/desktop_symbols.h"

namespace engine {
class LayerColor;
class Node;
class PixmanRenderer;
class Sprite;
}  // namespace engine

class DesktopScreens {
public:
    // How long the window's rewarded video plays: long enough to be seen as a video.
    static constexpr double kVideoSeconds = 3.0;
    // A notice pops up, stays, then fades out over its last part.
    static constexpr double kNoticeSeconds = 2.2;
    static constexpr double kNoticeFadeSeconds = 0.5;

    // The keys the screens answer; the window maps its keyboard onto them.
    enum class Key { Back, Activate, Previous, Next };
    enum class ExitButton { Stay, Quit };

    DesktopScreens();
    ~DesktopScreens();
    DesktopScreens(const DesktopScreens&) = delete;
    DesktopScreens& operator=(const DesktopScreens&) = delete;

    // [SECTION] from the host
    // An outgoing call reached the host: shows its notice, or the exit dialog.
    void hostCalled(std::string_view method);
    // The rewarded video starts now and ends (its reward granted) `seconds` later.
    void videoStarted(double seconds);
    void videoEnded();
    // Once a frame, with the game time in seconds.
    void update(double gameTime);

    // [SECTION] from the window
    // The video or the exit dialog covers the game: no touch may reach it.
    bool blocksInput() const { return videoShowing() || dialogShowing(); }
    // True when the screens take this touch: every touch that begins while they block, with
    // its moves and its end.
    bool touch(engine::EventDispatcher::Phase phase, engine::Vec2 point);
    // True when the screens take the key (always while they block).
    bool key(Key key);
    // The player chose to leave in the exit dialog.
    bool quitChosen() const { return quit_; }
    // Draws whatever is showing over the frame already in `renderer`.
    void draw(engine::PixmanRenderer& renderer);

    // [SECTION] what is showing
    std::optional<HostSymbol> notice() const;
    bool videoShowing() const { return videoEnds_.has_value(); }
    // 0..1 along the video's length.
    float videoProgress() const;
    bool dialogShowing() const { return dialogShowing_; }
    ExitButton focusedButton() const { return focus_; }
    // The centre of a dialog button, in design points.
    static engine::Vec2 buttonCentre(ExitButton button);

private:
    void showNotice(HostSymbol symbol, bool banner);
    void openDialog();
    void closeDialog(ExitButton chosen);
    std::optional<ExitButton> buttonAt(engine::Vec2 point) const;
    void layOut();

    // A screen's symbols are drawn the first time it shows, not at start: drawing them all
    // costs a browser's first frame tens of milliseconds.
    struct Undrawn {
        engine::Sprite* sprite;
        HostSymbol symbol;
        int size;
    };
    engine::Sprite* symbolSprite(engine::Node* parent, HostSymbol symbol, int size, engine::Vec2 at,
                                 std::vector<Undrawn>& later);
    static void drawSymbols(std::vector<Undrawn>& later);
    std::vector<Undrawn> videoSymbols_, dialogSymbols_;

    engine::RefPtr<engine::Node> root_;
    engine::Sprite* notice_ = nullptr;
    engine::LayerColor* noticeDim_ = nullptr;
    engine::LayerColor* video_ = nullptr;
    engine::LayerColor* videoBar_ = nullptr;
    engine::LayerColor* dialog_ = nullptr;
    engine::Sprite* panel_ = nullptr;
    engine::Sprite* ring_ = nullptr;
    engine::Sprite* buttons_[2] = {};

    double now_ = 0;
    std::optional<HostSymbol> noticeSymbol_;
    double noticeStart_ = 0;
    bool noticeIsBanner_ = false;
    std::optional<double> videoStart_, videoEnds_;
    bool dialogShowing_ = false;
    double dialogStart_ = 0;
    ExitButton focus_ = ExitButton::Stay;
    std::optional<ExitButton> pressed_;
    bool pressedInside_ = false;
    bool touchTaken_ = false;
    bool quit_ = false;
};
