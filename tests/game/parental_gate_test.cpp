// The parents' gate: absent, passed, failed, always for a delete; its sums from a stream of
// their own; the completion view's rating request with and without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "app/Effects.h"
#include "app/ParentalGate.h"
#include "app/PersistedKeys.h"
#include "game/harness.h"

namespace {

TEST(ParentalGate, AbsentPassedFailedAndAlwaysForADelete) {
    GameHarness g;
    int done = 0;
    ParentalGate::setRequired(false);
    ParentalGate::Guard([&] { ++done; });
    EXPECT_EQ(done, 1) << "without the host's gate the call goes through at once";
    EXPECT_EQ(ParentalGate::current(), nullptr);

    ParentalGate::setRequired(true);
    ParentalGate::Guard([&] { ++done; });
    ASSERT_NE(ParentalGate::current(), nullptr);
    int sum = ParentalGate::current()->left() + ParentalGate::current()->right();
    EXPECT_GE(sum, 2);
    EXPECT_LE(sum, 8);
    ParentalGate::current()->answer(false);
    EXPECT_EQ(ParentalGate::current(), nullptr);
    EXPECT_EQ(done, 1) << "a wrong digit changes nothing";

    ParentalGate::Guard([&] { ++done; });
    ParentalGate::Guard([&] { done += 100; });  // the same tap again while it is shown
    ParentalGate::current()->answer(true);
    EXPECT_EQ(done, 2);
    g.wait(0.1);

    ParentalGate::setRequired(false);
    ParentalGate::Guard([&] { ++done; }, true);
    ASSERT_NE(ParentalGate::current(), nullptr) << "a delete asks even without the host";
    ParentalGate::current()->answer(true);
    EXPECT_EQ(done, 3);
}

}  // namespace

namespace {

// The sums of `n` gates in a row, each answered wrongly (which changes nothing).
std::vector<std::pair<int, int>> sums(int n) {
    std::vector<std::pair<int, int>> out;
    for (int i = 0; i < n; ++i) {
        ParentalGate::Guard([] {});
        ParentalGate* gate = ParentalGate::current();
        if (!gate) break;
        out.emplace_back(gate->left(), gate->right());
        gate->answer(false);
    }
    return out;
}

TEST(ParentalGate, SumsComeFromAStreamOfTheirOwnThatDiffersFromStartToStart) {
    GameHarness g;
    ParentalGate::setRequired(true);

    ParentalGate::seedNumbers(7);
    auto seven = sums(200);
    ParentalGate::seedNumbers(7);
    EXPECT_EQ(sums(200), seven) << "a headless seed repeats its sums";
    std::set<std::pair<int, int>> pairs(seven.begin(), seven.end());
    EXPECT_EQ(pairs.size(), 16u) << "every operand 1..4 on either side, nothing else";
    for (auto [a, b] : pairs) {
        EXPECT_TRUE(a >= 1 && a <= 4 && b >= 1 && b <= 4) << a << "+" << b;
    }

    // Neighbouring seeds, as a script's --seed 1, 2, 3 give, start on unrelated sums.
    std::set<std::vector<std::pair<int, int>>> firsts;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        ParentalGate::seedNumbers(seed);
        firsts.insert(sums(3));
    }
    EXPECT_GE(firsts.size(), 6u);

    // The system's randomness: two starts ask different sums (equal by chance once in 2^48).
    ParentalGate::seedNumbersFromSystem();
    auto one = sums(12);
    ParentalGate::seedNumbersFromSystem();
    EXPECT_NE(sums(12), one);

    // Showing gates draws nothing from the game's own seeded randomness.
    engine::Random::seed(5);
    uint32_t expected = engine::Random::next();
    engine::Random::seed(5);
    sums(3);
    EXPECT_EQ(engine::Random::next(), expected);
    ParentalGate::setRequired(false);
}

// With the gate asked for, the completion view leaves the rating alone: no dialog, and no
// gate either, since no grown-up asked for anything. Without it, it asks while unrated.
TEST(ParentalGate, TheCompletionViewAsksForTheRatingOnlyWithoutAGate) {
    GameHarness g;
    WriteKey(PersistedKeys::Rate_Once, false);
    for (bool gate : {true, false}) {
        SCOPED_TRACE(gate ? "gate asked for" : "no gate");
        ParentalGate::setRequired(gate);
        g.host().clearCalls();
        ShowCompletionView(g.director().getRunningScene());
        auto calls = g.host().methodNames();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "showRatingBarDialog"), gate ? 0 : 1);
        EXPECT_EQ(ParentalGate::current(), nullptr);
    }
}

}  // namespace
