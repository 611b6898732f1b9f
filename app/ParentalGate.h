// The parents' gate: before a tap leaves the game or starts an advert (rate, share, more
// games, the game links, the rewarded video) a small sum is shown with pictures, "three
// apples and two apples", and nine digit buttons. A parent answers it at a glance without
// reading; a child of three to seven rarely can, and a wrong digit or the close button
// closes the gate and changes nothing. A three-second hold was the other choice, but small
// children keep a finger down for seconds all the time, while adding they cannot yet do.
//
// The gate shows only when the host asks for it (the phone's host class answers
// isParentalGateRequired, the desktop host takes --parental-gate); without it every call goes
// through at once, exactly as before. Deleting a photo always asks.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/node.h"

class ParentalGate : public engine::Layer {
public:
    // Whether the host asked for the gate; read from the host once at start-up.
    static bool required();
    static void setRequired(bool required);
    static void readFromHost();
    // The sums' own stream: from the system's randomness unless seeded (headless runs take
    // --seed, so a script meets the same sums every run).
    static void seedNumbers(uint32_t seed);
    static void seedNumbersFromSystem();

    // Runs `action` now when no gate is needed, else shows the gate over the running scene
    // and runs it only once the right answer is given. `always` asks even without the host.
    static void Guard(std::function<void()> action, bool always = false);

    // The gate on screen, or null.
    static ParentalGate* current();
    // Answers as a tap on the right digit (or on a wrong one) would: for the QA port.
    void answer(bool right);
    int left() const { return a_; }
    int right() const { return b_; }

    ParentalGate(int a, int b, std::function<void()> action);
    ~ParentalGate() override;
    bool init() override;
    const char* kind() const override { return "Layer"; }
    std::string className() const override { return "ParentalGate"; }

private:
    void digit(int value);
    void close(const char* how);

    int a_, b_;
    std::function<void()> action_;
};
