// The gate is a layer over the running scene at the top of its z-order: a dimming cover that
// takes every tap, a panel with the sum in pictures and a row of digit buttons, and a close
// button. Its numbers come from a stream of their own, so showing it never changes what the
// game's seeded randomness draws next; that stream starts from the system's randomness, so
// no two starts ask the same sums (a child who watched a parent answer once learns nothing
// for the next start), unless a headless run seeds it for repeatable scripts.
#include "app/ParentalGate.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <string>

#include "app/AdmobHelper.h"
#include "app/Effects.h"
#include "app/Host.h"
#include "app/Pictures.h"
#include "app/Screen.h"
#include "engine/audio.h"
#include "engine/director.h"
#include "engine/log.h"
#include "engine/menu.h"
#include "engine/sprite.h"

namespace {

constexpr int kGateZ = 20000;  // above the settings panels (1000) and every cover
constexpr const char* kPanel = "popup_Duskfell.png";
constexpr const char* kClose = "PopUp_Close_Duskfell.png";
constexpr const char* kApple = "Gate_Apple_Duskfell.png";
constexpr const char* kPlus = "Gate_Plus_Duskfell.png";
constexpr const char* kDigit = "Gate_Digit_%d_Duskfell.png";
constexpr float kAppleStep = 58;
constexpr float kDigitStep = 84;  // 68-point keys, 16 apart

std::atomic<bool> gRequired{false};
ParentalGate* gCurrent = nullptr;

// 1..4: a sum of at most eight apples.
int Operand(engine::RandomStream& numbers) {
    return int(numbers.next() % 4) + 1;
}

uint64_t systemSeed() {
    try {
        std::random_device device;
        return (uint64_t(device()) << 32) ^ device();
    } catch (...) {
        // No source of randomness at all: the clock, mixed with where the system laid this
        // program out in memory (different at every start where addresses are randomised).
        static const int anchor = 0;
        return uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               uint64_t(reinterpret_cast<uintptr_t>(&anchor));
    }
}

engine::RandomStream& numbers() {
    static engine::RandomStream n{systemSeed()};
    return n;
}

}  // namespace

bool ParentalGate::required() {
    return gRequired.load();
}

void ParentalGate::setRequired(bool required) {
    gRequired = required;
}

void ParentalGate::seedNumbers(uint32_t seed) {
    numbers().seed(seed);
}

void ParentalGate::seedNumbersFromSystem() {
    numbers().seed(systemSeed());
}

void ParentalGate::readFromHost() {
    bool asked = false;
    if (Host* host = Host::current()) {
        if (auto method = host->findStaticMethod(AdmobHelper::kHostActivityClass,
                                                 "isParentalGateRequired", "()Z"))
            asked = method->callBool();
    }
    setRequired(asked);
    if (asked) engine::EventLog::write("gate", "required by the host");
}

void ParentalGate::Guard(std::function<void()> action, bool always) {
    if (!action) return;
    if (!always && !required()) {
        action();
        return;
    }
    engine::Scene* scene = engine::Director::instance().getRunningScene();
    if (!scene || gCurrent) return;  // one gate at a time; a second ask is the same tap again
    int a = Operand(numbers());
    int b = Operand(numbers());
    auto* gate = engine::makeRef<ParentalGate>(a, b, std::move(action));
    if (gate) scene->addChild(gate, kGateZ);
}

ParentalGate* ParentalGate::current() {
    return gCurrent;
}

ParentalGate::ParentalGate(int a, int b, std::function<void()> action)
    : a_(a), b_(b), action_(std::move(action)) {}

ParentalGate::~ParentalGate() {
    if (gCurrent == this) gCurrent = nullptr;
}

bool ParentalGate::init() {
    if (!engine::Layer::init()) return false;
    gCurrent = this;
    WindowFactors win = WindowFactors::current();
    const float cx = win.size.width / 2, cy = win.size.height / 2;

    AddCover(this, 0, 170, [](engine::Node*) {});

    auto* panel = engine::Sprite::create(kPanel);
    panel->setScale(0.8f * win.mean());
    panel->setPosition(cx, cy);
    addChild(panel, 1);

    // "a apples + b apples": the apples in two groups with a plus between them.
    const float row = cy + 150;
    float groupA = kAppleStep * float(a_ - 1), groupB = kAppleStep * float(b_ - 1);
    float width = groupA + groupB + 2 * kAppleStep + 60;
    float x = cx - width / 2 + kAppleStep / 2;
    for (int i = 0; i < a_; ++i, x += kAppleStep) {
        auto* apple = engine::Sprite::create(kApple);
        apple->setPosition(x, row);
        addChild(apple, 2);
    }
    auto* plus = engine::Sprite::create(kPlus);
    plus->setPosition(x - kAppleStep / 2 + 30, row);
    addChild(plus, 2);
    x += 60;
    for (int i = 0; i < b_; ++i, x += kAppleStep) {
        auto* apple = engine::Sprite::create(kApple);
        apple->setPosition(x, row);
        addChild(apple, 2);
    }

    // The digits 1..9 below, as on a phone's keypad.
    for (int d = 1; d <= 9; ++d) {
        std::string picture = PictureName(kDigit, d);
        auto* item =
            engine::MenuItemImage::create(picture, picture, [this, d](engine::Node*) { digit(d); });
        item->setTag(d);
        auto* menu = engine::Menu::create({item});
        menu->setPosition(cx + kDigitStep * float((d - 1) % 3 - 1),
                          cy - 20 - kDigitStep * float((d - 1) / 3));
        addChild(menu, 2);
    }

    auto* closeItem =
        engine::MenuItemImage::create(kClose, kClose, [this](engine::Node*) { close("closed"); });
    auto* closeMenu = engine::Menu::create({closeItem});
    closeMenu->setPosition(cx + 250 * win.mean(), cy + 240 * win.mean());
    addChild(closeMenu, 3);

    engine::EventLog::write("gate", "shown " + std::to_string(a_) + "+" + std::to_string(b_));
    return true;
}

void ParentalGate::answer(bool right) {
    digit(right ? a_ + b_ : (a_ + b_) % 9 + 1);
}

void ParentalGate::digit(int value) {
    engine::AudioEngine::shared().playEffect("tap_sound_Duskfell.mp3");
    if (value != a_ + b_) return close("failed");
    std::function<void()> action = std::move(action_);
    close("passed");
    if (action) action();
}

void ParentalGate::close(const char* how) {
    engine::EventLog::write("gate", how);
    if (gCurrent == this) gCurrent = nullptr;
    action_ = nullptr;
    removeFromParent();
}
