// The desktop host's screens: a small node tree of their own, outside the game's scenes, laid
// out again each frame from the game time and drawn over the game's frame.
#include "host/desktop_screens.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/log.h"
#include "engine/node.h"
#include "engine/render_pixman.h"
#include "engine/renderer.h"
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
// The video: a glossy television over a soft glow on a deep violet that fills the whole
// window, the bars beside a 4:3 game included; under it a rounded bar fills over its length.
constexpr engine::Color4B kVideoGround{28, 18, 52, 255};
constexpr Vec2 kVideoSymbolAt{512, 470};
constexpr int kVideoSymbolSize = 320;
constexpr float kVideoBob = 6, kVideoBobSeconds = 1.6f;
// The glow is drawn small (it is soft) and laid wider than the design area, fading out in
// the bars of a wide window.
constexpr int kGlowPixels = 256;
constexpr float kGlowWidth = 1.5f * kWidth;
constexpr float kBarX = 232, kBarY = 232, kBarW = 560;
constexpr Vec2 kPanelAt{512, 400};
constexpr int kPanelSize = 640;
constexpr float kButtonY = 330, kButtonDx = 120;
constexpr int kButtonSize = 140, kRingSize = 166;
// Far past the design area every way, so a cover spans the window whatever its shape.
constexpr float kBeyond = 4096;

// Eases 0..1 to a pop that slows as it lands.
float easeOut(double t) {
    float u = float(std::clamp(t, 0.0, 1.0));
    return 1 - (1 - u) * (1 - u);
}

engine::LayerColor* colourLayer(engine::Node* parent, engine::Color4B colour, engine::Size size) {
    engine::LayerColor* layer = engine::makeRef<engine::LayerColor>(colour);
    layer->initWithColor(colour, size);
    parent->addChild(layer);
    return layer;
}

// A colour over the whole window, the bars beside the game area included (the screens are
// drawn over the finished frame, unclipped).
engine::LayerColor* windowCover(engine::Node* parent, engine::Color4B colour) {
    engine::LayerColor* layer =
        colourLayer(parent, colour, {kWidth + 2 * kBeyond, kHeight + 2 * kBeyond});
    layer->setPosition(-kBeyond, -kBeyond);
    return layer;
}

engine::Node* group(engine::Node* parent) {
    engine::Node* node = engine::makeRef<engine::Node>();
    parent->addChild(node);
    return node;
}

// A bar that fills from the left with rounded ends at every length: its groove, then as much
// of its fill as `progress` shows, the fill's own rounded end carried along to the tip.
class VideoBar : public engine::Node {
public:
    explicit VideoBar(float width) : width_(int(width)) {}
    void setProgress(float progress) { progress_ = std::clamp(progress, 0.0f, 1.0f); }
    void draw(engine::Renderer& r, const engine::AffineTransform& world) override {
        if (!track_) {  // drawn when first shown, as the screens' symbols are
            track_ = DrawHostSymbol(HostSymbol::VideoTrack, width_);
            fill_ = DrawHostSymbol(HostSymbol::VideoFill, width_);
        }
        float w = float(fill_->width()), h = float(fill_->height());
        r.drawTexture(*track_, world, {w, h}, {});
        if (progress_ <= 0) return;
        // The groove is inset from the picture's ends and rounded with a radius of a third of
        // its height (the VideoFill picture): the fill is cut one radius short of its tip,
        // and the picture's own rounded end is laid on from there.
        float inset = h * 0.18f, radius = h * 0.32f;
        float reach = std::max(inset + (w - 2 * inset) * progress_, inset + 2 * radius);
        float cut = reach - radius;
        engine::DrawStyle body;
        body.source = {0, 0, cut, h};
        r.drawTexture(*fill_, world, {cut, h}, body);
        engine::DrawStyle tip;
        tip.source = {w - inset - radius, 0, inset + radius, h};
        r.drawTexture(*fill_, world * engine::AffineTransform::translation(cut, 0),
                      {inset + radius, h}, tip);
    }

private:
    int width_;
    std::shared_ptr<engine::Texture> track_, fill_;
    float progress_ = 0;
};

}  // namespace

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
    later.clear();
}

DesktopScreens::DesktopScreens() {
    engine::Node* root = engine::makeRef<engine::Node>();
    root->setContentSize({kWidth, kHeight});
    root_ = root;

    video_ = group(root);
    windowCover(video_, kVideoGround);
    engine::Sprite* glow = symbolSprite(video_, HostSymbol::VideoGlow, kGlowPixels,
                                        {kWidth / 2, kHeight / 2}, videoSymbols_);
    glow->setScale(kGlowWidth / float(kGlowPixels));
    videoSymbol_ =
        symbolSprite(video_, HostSymbol::Video, kVideoSymbolSize, kVideoSymbolAt, videoSymbols_);
    auto* bar = engine::makeRef<VideoBar>(kBarW);
    bar->setAnchorPoint({0, 0});
    bar->setPosition(kBarX, kBarY);
    video_->addChild(bar);
    videoBar_ = bar;

    // The notice pops up over a soft dim of the game, which fades with it.
    noticeDim_ = windowCover(root, {20, 10, 40, 0});
    notice_ = engine::makeRef<engine::Sprite>();
    notice_->setPosition(kNoticeAt);
    root->addChild(notice_);

    dialog_ = group(root);
    windowCover(dialog_, {20, 10, 40, 150});
    panel_ = symbolSprite(dialog_, HostSymbol::ExitPanel, kPanelSize, kPanelAt, dialogSymbols_);
    ring_ = symbolSprite(dialog_, HostSymbol::FocusRing, kRingSize, {}, dialogSymbols_);
    buttons_[int(ExitButton::Stay)] = symbolSprite(dialog_, HostSymbol::Cross, kButtonSize,
                                                   buttonCentre(ExitButton::Stay), dialogSymbols_);
    buttons_[int(ExitButton::Quit)] = symbolSprite(dialog_, HostSymbol::Tick, kButtonSize,
                                                   buttonCentre(ExitButton::Quit), dialogSymbols_);
    layOut();
}

DesktopScreens::~DesktopScreens() = default;

Vec2 DesktopScreens::buttonCentre(ExitButton button) {
    return {kPanelAt.x + (button == ExitButton::Quit ? kButtonDx : -kButtonDx), kButtonY};
}

// [SECTION] from the host
void DesktopScreens::hostCalled(std::string_view method) {
    if (method == "extiDialog") return openDialog();
    for (const NoticeFor& n : kNotices)
        if (n.method == method) return showNotice(n.symbol, n.banner);
    for (std::string_view hide : kBannerHides) {
        // A hidden banner's notice goes now, as the banner itself would.
        if (hide == method && noticeSymbol_ && noticeIsBanner_)
            noticeStart_ = std::min(noticeStart_, now_ - (kNoticeSeconds - kNoticeFadeSeconds));
    }
}

void DesktopScreens::showNotice(HostSymbol symbol, bool banner) {
    if (noticeSymbol_ != symbol) notice_->setTexture(DrawHostSymbol(symbol, kNoticeSize));
    noticeSymbol_ = symbol;
    noticeStart_ = now_;
    noticeIsBanner_ = banner;
    engine::EventLog::write("window", std::string("notice ") + symbolName(symbol));
    layOut();
}

void DesktopScreens::videoStarted(double seconds) {
    videoStart_ = now_;
    videoEnds_ = now_ + seconds;
    char text[32];
    std::snprintf(text, sizeof text, "video %.1f", seconds);
    engine::EventLog::write("window", text);
    layOut();
}

void DesktopScreens::videoEnded() {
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
    pressed_.reset();
    quit_ = chosen == ExitButton::Quit;
    engine::EventLog::write("window", quit_ ? "exit-dialog quit" : "exit-dialog stay");
    layOut();
}

void DesktopScreens::update(double gameTime) {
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
    if (!touchTaken_) return false;
    std::optional<ExitButton> under = buttonAt(point);
    if (phase == Phase::Moved) {
        pressedInside_ = pressed_ && under == pressed_;
    } else {
        touchTaken_ = false;
        std::optional<ExitButton> chosen = pressed_;
        pressed_.reset();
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
                focus_ = focus_ == ExitButton::Stay ? ExitButton::Quit : ExitButton::Stay;
                layOut();
                break;
        }
        return true;
    }
    return videoShowing();
}

// [SECTION] drawing
std::optional<HostSymbol> DesktopScreens::notice() const {
    return noticeSymbol_;
}

float DesktopScreens::videoProgress() const {
    if (!videoStart_ || !videoEnds_ || *videoEnds_ <= *videoStart_) return videoShowing() ? 1 : 0;
    return float(std::clamp((now_ - *videoStart_) / (*videoEnds_ - *videoStart_), 0.0, 1.0));
}

void DesktopScreens::layOut() {
    notice_->setVisible(noticeSymbol_.has_value());
    noticeDim_->setVisible(noticeSymbol_.has_value());
    if (noticeSymbol_) {
        double age = now_ - noticeStart_;
        double fadeFrom = kNoticeSeconds - kNoticeFadeSeconds;
        double fade = std::clamp((age - fadeFrom) / kNoticeFadeSeconds, 0.0, 1.0);
        float in = easeOut(age / kPopSeconds);
        notice_->setOpacity(int(std::lround(255 * (1 - fade))));
        notice_->setScale(0.6f + 0.4f * in);
        noticeDim_->setOpacity(int(std::lround(kNoticeDimOpacity * in * (1 - fade))));
    }

    video_->setVisible(videoShowing());
    if (videoShowing()) {
        drawSymbols(videoSymbols_);
        static_cast<VideoBar*>(videoBar_)->setProgress(videoProgress());
        double t = now_ - videoStart_.value_or(now_);
        float bob = kVideoBob * float(std::sin(t * 2 * M_PI / kVideoBobSeconds));
        videoSymbol_->setPosition(kVideoSymbolAt.x, kVideoSymbolAt.y + bob);
    }

    dialog_->setVisible(dialogShowing_);
    if (dialogShowing_) drawSymbols(dialogSymbols_);
    if (dialogShowing_) {
        float pop = 0.85f + 0.15f * easeOut((now_ - dialogStart_) / kPopSeconds);
        panel_->setScale(pop);
        for (ExitButton b : {ExitButton::Stay, ExitButton::Quit}) {
            bool down = pressed_ == b && pressedInside_;
            buttons_[int(b)]->setScale(pop * (down ? 0.9f : 1.0f));
        }
        ring_->setPosition(buttonCentre(focus_));
        ring_->setScale(pop);
    }
}

void DesktopScreens::draw(engine::PixmanRenderer& renderer) {
    if (!noticeSymbol_ && !videoShowing() && !dialogShowing_) return;
    renderer.visitOverFrame(root_.get(), engine::AffineTransform::identity());
}
