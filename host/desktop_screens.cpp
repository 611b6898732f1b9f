// The desktop host's screens: a small node tree of their own, outside the game's scenes, laid
// out again each frame from the game time and drawn over the game's frame.
#include "host/desktop_screens.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/render_pixman.h"
#include "engine/sprite.h"

namespace {

using engine::Vec2;
using Phase = engine::EventDispatcher::Phase;

constexpr float kWidth = 1024, kHeight = 768;

// The calls a phone answers with a screen of its own, and what the notice shows. Banners are
// the adverts a phone keeps on screen until they are hidden again.
struct NoticeFor {
    std::string_view method;
    HostSymbol symbol;
    bool banner;
};
// hostCalled compares these names exactly and stops at the first match, so a call missing from the
// table shows no notice.
constexpr NoticeFor kNotices[] = {
    {"showRatingBarDialog", HostSymbol::StoreRating, false},  // rate button, completion view
    {"moreGames", HostSymbol::StoreGames, false},             // more-games buttons
    {"Game_1_clicked", HostSymbol::StoreGame, false},         // main screen's game link
    {"Game_2_clicked", HostSymbol::StoreGame, false},         // level screen's game link
    {"shareApp", HostSymbol::ShareSheet, false},              // share buttons
    {"showFullAd", HostSymbol::Advert, false},                // after leaving an activity
    {"show_RectAngle_BannerAd", HostSymbol::Advert, true},    // loading screens
    {"showBannerAd", HostSymbol::Advert, true},               // language selection
};
// Either name hides whichever banner notice is up; the two are not paired with the show calls
// above.
constexpr std::string_view kBannerHides[] = {"hide_RectAngle_BannerAd", "hideBannerAd"};

// The names the window's log gives the symbols.
const char* symbolName(HostSymbol symbol) {
    switch (symbol) {
        case HostSymbol::StoreRating:
            return "store-rating";
        case HostSymbol::StoreGames:
            return "store-games";
        case HostSymbol::StoreGame:
            return "store-game";
        case HostSymbol::ShareSheet:
            return "share-sheet";
        case HostSymbol::Advert:
            return "advert";
        default:
            return "other";
    }
}

// [SECTION] layout, in design points
constexpr Vec2 kNoticeAt{512, 560};
constexpr int kNoticeSize = 200;
constexpr float kNoticeDimOpacity = 110;
constexpr double kPopSeconds = 0.18;
constexpr Vec2 kVideoSymbolAt{512, 450};
constexpr int kVideoSymbolSize = 300;
// The bar is centred on the video symbol: 252 + 520 / 2 = 512.
constexpr float kBarX = 252, kBarY = 250, kBarW = 520, kBarH = 26;
constexpr Vec2 kPanelAt{512, 400};
constexpr int kPanelSize = 600;
constexpr float kButtonY = 330, kButtonDx = 120;
// The ring's band starts 42 units out of 100, about 75 points from its centre, while a button's
// face ends at 44 units of 150, or 66 points, so the ring stays visible around it.
constexpr int kButtonSize = 150, kRingSize = 178;

// Eases 0..1 to a pop that slows as it lands.
float easeOut(double t) {
    // The clamp lets callers pass an age that keeps growing: halfway gives 1 - 0.5 * 0.5 = 0.75,
    // and anything past 1 stays at 1.
    float u = float(std::clamp(t, 0.0, 1.0));
    return 1 - (1 - u) * (1 - u);
}

engine::LayerColor* colourLayer(engine::Node* parent, engine::Color4B colour, engine::Size size) {
    engine::LayerColor* layer = engine::makeRef<engine::LayerColor>(colour);
    layer->initWithColor(colour, size);
    parent->addChild(layer);
    return layer;
}

}  // namespace

// Adds the sprite without a texture and queues it in `later`; layOut has drawSymbols fill it in
// when its screen first shows. The queue holds a plain pointer, so the sprite must stay in the
// tree until then.
engine::Sprite* DesktopScreens::symbolSprite(engine::Node* parent, HostSymbol symbol, int size,
                                             Vec2 at, std::vector<Undrawn>& later) {
    engine::Sprite* sprite = engine::makeRef<engine::Sprite>();
    sprite->setPosition(at);
    parent->addChild(sprite);
    later.push_back({sprite, symbol, size});
    return sprite;
}

void DesktopScreens::drawSymbols(std::vector<Undrawn>& later) {
    for (const Undrawn& u : later) u.sprite->setTexture(DrawHostSymbol(u.symbol, u.size));
    // Emptying the queue makes the later calls, one per layout while the screen shows, cost
    // nothing.
    later.clear();
}

// Builds the whole tree once; afterwards layOut only changes visibility, scale, opacity and
// position. Children added later lie over earlier ones, so the dialog covers the notice and the
// video. root_ is the one counted reference kept here; the other members are plain pointers into
// its tree.
DesktopScreens::DesktopScreens() {
    engine::Node* root = engine::makeRef<engine::Node>();
    root->setContentSize({kWidth, kHeight});
    root_ = root;

    video_ = colourLayer(root, {34, 24, 60, 255}, {kWidth, kHeight});
    symbolSprite(video_, HostSymbol::Video, kVideoSymbolSize, kVideoSymbolAt, videoSymbols_);
    colourLayer(video_, {255, 255, 255, 60}, {kBarW, kBarH})->setPosition(kBarX, kBarY);
    videoBar_ = colourLayer(video_, {255, 120, 170, 255}, {kBarW, kBarH});
    videoBar_->setPosition(kBarX, kBarY);
    videoBar_->setAnchorPoint({0, 0});  // it fills from the left

    // The notice pops up over a soft dim of the game, which fades with it.
    noticeDim_ = colourLayer(root, {20, 10, 40, 0}, {kWidth, kHeight});
    notice_ = engine::makeRef<engine::Sprite>();
    notice_->setPosition(kNoticeAt);
    root->addChild(notice_);

    dialog_ = colourLayer(root, {20, 10, 40, 150}, {kWidth, kHeight});
    panel_ = symbolSprite(dialog_, HostSymbol::ExitPanel, kPanelSize, kPanelAt, dialogSymbols_);
    // No position is given because layOut moves the ring to the focused button. It is added before
    // the buttons so that it lies beneath them.
    ring_ = symbolSprite(dialog_, HostSymbol::FocusRing, kRingSize, {}, dialogSymbols_);
    // The slots follow the enum's values, Stay 0 and Quit 1; a third button would need a larger
    // buttons_ array.
    buttons_[int(ExitButton::Stay)] = symbolSprite(dialog_, HostSymbol::Cross, kButtonSize,
                                                   buttonCentre(ExitButton::Stay), dialogSymbols_);
    buttons_[int(ExitButton::Quit)] = symbolSprite(dialog_, HostSymbol::Tick, kButtonSize,
                                                   buttonCentre(ExitButton::Quit), dialogSymbols_);
    layOut();
}

// Defined here because the header only forward-declares Node, which root_ may need in full to
// release it.
DesktopScreens::~DesktopScreens() = default;

Vec2 DesktopScreens::buttonCentre(ExitButton button) {
    // Stay lands at x = 512 - 120 = 392 and Quit at 632. Drawing and hit testing both use this, so
    // they cannot drift apart.
    return {kPanelAt.x + (button == ExitButton::Quit ? kButtonDx : -kButtonDx), kButtonY};
}

// [SECTION] from the host
void DesktopScreens::hostCalled(std::string_view method) {
    // The spelling is the name the host passes, so it must stay as it is.
    if (method == "extiDialog") return openDialog();
    for (const NoticeFor& n : kNotices)
        if (n.method == method) return showNotice(n.symbol, n.banner);
    // Moving the start back makes the notice's age 1.7 s, where its fade begins. Shown at 10.0 and
    // hidden at 10.5, it gets start 8.8 and is gone at 11.0. The min keeps a notice that is
    // already fading from starting its fade again.
    for (std::string_view hide : kBannerHides) {
        // A hidden banner's notice goes now, as the banner itself would.
        if (hide == method && noticeSymbol_ && noticeIsBanner_)
            noticeStart_ = std::min(noticeStart_, now_ - (kNoticeSeconds - kNoticeFadeSeconds));
    }
}

void DesktopScreens::showNotice(HostSymbol symbol, bool banner) {
    // The picture is redrawn only when the symbol changes. An expired notice has no symbol, so its
    // next showing draws again; a repeat while it is up just restarts its time.
    if (noticeSymbol_ != symbol) notice_->setTexture(DrawHostSymbol(symbol, kNoticeSize));
    noticeSymbol_ = symbol;
    noticeStart_ = now_;
    noticeIsBanner_ = banner;
    engine::EventLog::write("window", std::string("notice ") + symbolName(symbol));
    layOut();
}

void DesktopScreens::videoStarted(double seconds) {
    videoStart_ = now_;
    // This end time only drives the bar. The video keeps showing and blocking input past it until
    // videoEnded is called.
    videoEnds_ = now_ + seconds;
    char text[32];
    std::snprintf(text, sizeof text, "video %.1f", seconds);
    engine::EventLog::write("window", text);
    layOut();
}

void DesktopScreens::videoEnded() {
    // Without a video this does nothing, so no stray "video done" reaches the log.
    if (!videoEnds_) return;
    videoStart_.reset();
    videoEnds_.reset();
    engine::EventLog::write("window", "video done");
    layOut();
}

void DesktopScreens::openDialog() {
    // One dialog, however often it is asked for.
    if (dialogShowing_) return;
    dialogShowing_ = true;
    dialogStart_ = now_;
    focus_ = ExitButton::Stay;  // a stray key press keeps the child in the game
    pressed_.reset();
    engine::EventLog::write("window", "exit-dialog");
    layOut();
}

void DesktopScreens::closeDialog(ExitButton chosen) {
    dialogShowing_ = false;
    // A key can close the dialog while a button is held; forgetting the press keeps that touch's
    // release from choosing too. touchTaken_ stays set, so the rest of the touch is still kept
    // from the game.
    pressed_.reset();
    quit_ = chosen == ExitButton::Quit;
    engine::EventLog::write("window", quit_ ? "exit-dialog quit" : "exit-dialog stay");
    layOut();
}

void DesktopScreens::update(double gameTime) {
    // Calls arriving between frames are stamped with this time, so it is set before any age is
    // worked out.
    now_ = gameTime;
    // Frame times are sums of 1/60 s steps: allow for their rounding.
    if (noticeSymbol_ && now_ - noticeStart_ + 1e-6 >= kNoticeSeconds) noticeSymbol_.reset();
    layOut();
}

// [SECTION] from the window
std::optional<DesktopScreens::ExitButton> DesktopScreens::buttonAt(Vec2 point) const {
    if (!dialogShowing_) return std::nullopt;
    for (ExitButton b : {ExitButton::Stay, ExitButton::Quit}) {
        Vec2 d = point - buttonCentre(b);
        // The hit area is a circle of radius 75 at the button's full size, whatever the pop or
        // press scale. The centres are 240 apart, so the two circles cannot overlap.
        if (d.length() <= kButtonSize / 2.0f) return b;
    }
    return std::nullopt;
}

bool DesktopScreens::touch(Phase phase, Vec2 point) {
    if (phase == Phase::Began) {
        if (!blocksInput()) return false;
        touchTaken_ = true;
        pressed_ = buttonAt(point);
        pressedInside_ = pressed_.has_value();
        layOut();
        return true;
    }
    // A touch that began before the screens blocked still belongs to the game, even if a dialog
    // opens under it.
    if (!touchTaken_) return false;
    std::optional<ExitButton> under = buttonAt(point);
    if (phase == Phase::Moved) {
        // Testing pressed_ first matters: off both buttons with nothing pressed, two empty
        // optionals would compare equal.
        pressedInside_ = pressed_ && under == pressed_;
    } else {
        touchTaken_ = false;
        std::optional<ExitButton> chosen = pressed_;
        pressed_.reset();
        // The button is chosen only if the touch ends on the one where it began; sliding off, or a
        // phase other than Ended, lets it go.
        if (phase == Phase::Ended && chosen && under == chosen) closeDialog(*chosen);
    }
    layOut();
    return true;
}

bool DesktopScreens::key(Key key) {
    if (dialogShowing_) {
        switch (key) {
            case Key::Back:
                closeDialog(ExitButton::Stay);
                break;
            case Key::Activate:
                closeDialog(focus_);
                break;
            case Key::Previous:
            case Key::Next:
                // With two buttons, Previous and Next are the same swap.
                focus_ = focus_ == ExitButton::Stay ? ExitButton::Quit : ExitButton::Stay;
                layOut();
                break;
        }
        return true;
    }
    // A video swallows keys without acting on them, so Back cannot skip it.
    return videoShowing();
}

// [SECTION] drawing
std::optional<HostSymbol> DesktopScreens::notice() const {
    return noticeSymbol_;
}

float DesktopScreens::videoProgress() const {
    // A video of no length counts as full, which also avoids dividing by zero; with no video the
    // answer is 0.
    if (!videoStart_ || !videoEnds_ || *videoEnds_ <= *videoStart_) return videoShowing() ? 1 : 0;
    return float(std::clamp((now_ - *videoStart_) / (*videoEnds_ - *videoStart_), 0.0, 1.0));
}

// Derives the whole picture from the state and now_, so it can run any number of times in a frame.
// Code that changes what is showing calls it at once rather than waiting for the next update.
void DesktopScreens::layOut() {
    notice_->setVisible(noticeSymbol_.has_value());
    noticeDim_->setVisible(noticeSymbol_.has_value());
    if (noticeSymbol_) {
        double age = now_ - noticeStart_;
        double fadeFrom = kNoticeSeconds - kNoticeFadeSeconds;
        double fade = std::clamp((age - fadeFrom) / kNoticeFadeSeconds, 0.0, 1.0);
        // At age 0.09 the pop is half through its time: `in` is 0.75 and the scale 0.6 + 0.4 *
        // 0.75 = 0.9.
        float in = easeOut(age / kPopSeconds);
        notice_->setOpacity(int(std::lround(255 * (1 - fade))));
        notice_->setScale(0.6f + 0.4f * in);
        noticeDim_->setOpacity(int(std::lround(kNoticeDimOpacity * in * (1 - fade))));
    }

    video_->setVisible(videoShowing());
    videoBar_->setScaleX(videoProgress());
    if (videoShowing()) drawSymbols(videoSymbols_);

    dialog_->setVisible(dialogShowing_);
    if (dialogShowing_) drawSymbols(dialogSymbols_);
    if (dialogShowing_) {
        float pop = 0.85f + 0.15f * easeOut((now_ - dialogStart_) / kPopSeconds);
        panel_->setScale(pop);
        for (ExitButton b : {ExitButton::Stay, ExitButton::Quit}) {
            // Only a press still over its button shrinks it, matching what a release there would
            // choose.
            bool down = pressed_ == b && pressedInside_;
            buttons_[int(b)]->setScale(pop * (down ? 0.9f : 1.0f));
        }
        ring_->setPosition(buttonCentre(focus_));
        ring_->setScale(pop);
    }
}

void DesktopScreens::draw(engine::PixmanRenderer& renderer) {
    if (!noticeSymbol_ && !videoShowing() && !dialogShowing_) return;
    renderer.visit(root_.get(), engine::AffineTransform::identity());
}
