// A face's looks shown and hidden frame by frame from its own clock: blinks at random times of
// the faces' own stream, the happy look of a celebration, the uneasy look while its scene says
// so, and at its happiest a laugh with a hop now and then; the breath and the hops pose the
// body as it is drawn.
#include "app/Faces.h"

#include <algorithm>
#include <cmath>

#include "engine/director.h"

namespace {

constexpr float kBreathSeconds = 3.4f;                // one slow breath
constexpr engine::Vec2 kBreathDepth{0.004f, 0.012f};  // wider by 0.4 %, taller by 1.2 %
constexpr float kJoySeconds = 1.2f;                   // eyes shut in joy from the first hop on
constexpr float kHopSeconds = 0.5f, kHopHeight = 14;  // a small hop, in the body's points
constexpr float kHopJoy = 0.8f;                       // eyes shut in joy at each later hop
constexpr float kHopEveryMin = 3.5f, kHopEveryMax = 5.5f;

bool gEnabled = true;
engine::RandomStream gTiming{1};

engine::Sprite* AddLook(engine::Node* face, const engine::Sprite* picture, const FaceLooks& looks,
                        const char* name) {
    if (!name) return nullptr;
    engine::Sprite* look = engine::Sprite::create(name);
    if (!look) return nullptr;
    // Laid exactly where it was cut from the picture: the part's corner, counted from the
    // picture's top, is that far under the picture's top edge in its y-up space.
    look->setAnchorPoint({0, 1});
    look->setPosition(looks.corner.x, picture->getContentSize().height - looks.corner.y);
    look->setVisible(false);
    face->addChild(look);
    return look;
}

bool IsAncestor(const engine::Node* maybe, const engine::Node* of) {
    for (const engine::Node* n = of->getParent(); n; n = n->getParent())
        if (n == maybe) return true;
    return false;
}

}  // namespace

void Face::setEnabled(bool on) {
    gEnabled = on;
}

bool Face::enabled() {
    return gEnabled;
}

void Face::seedTiming(uint32_t seed) {
    gTiming.seed(seed);
}

Face* Face::attach(engine::Sprite* picture, const FaceLooks& looks) {
    if (!gEnabled || !picture) return nullptr;
    Face* face = engine::makeRef<Face>();
    if (!face || !face->build(picture, looks)) return nullptr;
    return face;
}

bool Face::build(engine::Sprite* picture, const FaceLooks& looks) {
    // Children in the order they lie: a blink under whatever look is over the eyes.
    blink_ = AddLook(this, picture, looks, looks.blink);
    ew_ = AddLook(this, picture, looks, looks.ew);
    laugh_ = AddLook(this, picture, looks, looks.laugh);
    happy_ = AddLook(this, picture, looks, looks.happy);
    if (!blink_ && !ew_ && !laugh_ && !happy_) return false;
    // The face covers its picture; its own place is the picture's lower-left corner.
    setContentSize(picture->getContentSize());
    picture->addChild(this);
    nextBlink_ = gTiming.between(kBlinkEveryMin, kBlinkEveryMax);
    scheduleUpdate();
    return true;
}

void Face::breathe(engine::Node* body, engine::Vec2 feet) {
    if (!body || !IsAncestor(body, this)) return;
    breathing_ = body;
    breathFeet_ = feet;
    // Each at a moment of a breath of its own, so two characters side by side do not breathe
    // as one.
    breathFrom_ = gTiming.between(0, kBreathSeconds);
}

void Face::cheer() {
    cheerEnd_ = now_ + kCheerSeconds;
    show();
}

void Face::setUneasyWhile(std::function<bool()> uneasy) {
    uneasy_ = std::move(uneasy);
}

void Face::beHappiest(float hopAfter, engine::Node* body, engine::Vec2 feet) {
    if (!body) {
        body = getParent();
        if (body) feet = {body->getContentSize().width / 2, 0};
    }
    if (body && !IsAncestor(body, this)) body = nullptr;
    hopping_ = body;
    hopFeet_ = feet;
    happiest_ = true;
    hopAfter = std::max(0.0f, hopAfter);
    joyEnd_ = now_ + hopAfter + kJoySeconds;
    hopStart_ = now_ + hopAfter;
    nextHop_ = hopStart_ + gTiming.between(kHopEveryMin, kHopEveryMax);
    show();
    pose();
}

bool Face::cheering() const {
    return now_ < cheerEnd_ || (happiest_ && now_ < joyEnd_);
}

bool Face::blinking() const {
    // Eyes shut in joy need no blink; a face without a happy look still blinks.
    return !noBlink_ && now_ < blinkEnd_ && !(happy_ && cheering());
}

bool Face::uneasy() const {
    return !happiest_ && !cheering() && uneasy_ && uneasy_();
}

engine::Sprite* Face::look(const char* picture) const {
    for (engine::Sprite* s : {blink_, happy_, laugh_, ew_})
        if (s && picture && s->getTextureName() == picture) return s;
    return nullptr;
}

void Face::holdEyesOpen(bool hold) {
    noBlink_ = hold;
    show();
}

void Face::update(float dt) {
    now_ += dt;
    if (now_ >= nextBlink_) {
        blinkEnd_ = now_ + kBlinkSeconds;
        nextBlink_ = now_ + gTiming.between(kBlinkEveryMin, kBlinkEveryMax);
    }
    if (happiest_ && now_ >= nextHop_) {
        hopStart_ = now_;
        joyEnd_ = std::max(joyEnd_, now_ + kHopJoy);
        nextHop_ = now_ + gTiming.between(kHopEveryMin, kHopEveryMax);
    }
    show();
    pose();
}

void Face::show() {
    bool happy = happy_ && cheering();
    if (happy_) happy_->setVisible(happy);
    if (laugh_) laugh_->setVisible(happiest_ && !happy);
    if (ew_) ew_->setVisible(uneasy());
    if (blink_) blink_->setVisible(blinking());
}

float Face::hopHeight() const {
    if (hopStart_ < 0) return 0;
    double u = (now_ - hopStart_) / kHopSeconds;
    if (u < 0 || u >= 1) return 0;
    return float(kHopHeight * 4 * u * (1 - u));
}

void Face::pose() {
    float hop = hopping_ ? hopHeight() : 0;
    if (breathing_) {
        float b = float((1 - std::cos((now_ + breathFrom_) * 2 * M_PI / kBreathSeconds)) / 2);
        Pose p{breathFeet_, {1 + kBreathDepth.x * b, 1 + kBreathDepth.y * b}, {}};
        if (hopping_ == breathing_) p.offset = {0, hop};
        breathing_->setPose(p);
    }
    if (hopping_ && hopping_ != breathing_) hopping_->setPose({hopFeet_, {1, 1}, {0, hop}});
}
