#include "voice/random_unit.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

std::vector<double> draws(int n) {
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(dsp::sampler::random_unit());
    return out;
}

// Each thread starts a sequence of its own: a fixed first seed made random alternates and
// start delays repeat on every load and on every worker.
TEST(RandomUnit, EveryThreadAndEveryConstructionStartsAFreshSequence) {
    std::vector<double> a, b, touched_first, touched_again;
    std::thread one([&] { a = draws(4); });
    std::thread two([&] { b = draws(4); });
    one.join();
    two.join();
    EXPECT_NE(a, b) << "two rendering threads";
    std::thread constructing([&] {
        dsp::sampler::random_touch_on_construction();
        touched_first = draws(4);
        dsp::sampler::random_touch_on_construction();
        touched_again = draws(4);
    });
    constructing.join();
    EXPECT_NE(touched_first, touched_again) << "two constructions, however close in time";
    EXPECT_NE(touched_first, (std::vector<double>{0.814724, 0.135477, 0.905792, 0.835009}));
    for (const auto& row : {a, b, touched_first})
        for (double d : row) {
            EXPECT_GE(d, 0.0);
            EXPECT_LT(d, 1.0);
        }
}

// A test that asks for a fixed seed gets the standard sequence, and its thread alone.
TEST(RandomUnit, AFixedSeedGivesTheStandardSequenceToItsThreadOnly) {
    std::mt19937 standard(5489u);
    std::vector<double> want;
    for (int i = 0; i < 1000; ++i) want.push_back(double(standard()) / 4294967296.0);
    std::vector<double> seeded, other;
    std::thread one([&] {
        dsp::sampler::random_seed(5489u);
        seeded = draws(1000);
    });
    std::thread two([&] { other = draws(1000); });
    one.join();
    two.join();
    EXPECT_EQ(seeded, want);
    EXPECT_NE(other, want);
    // The 10000th output of the standard generator, as published.
    std::thread check([] {
        dsp::sampler::random_seed(5489u);
        double last = 0;
        for (int i = 0; i < 10000; ++i) last = dsp::sampler::random_unit();
        EXPECT_EQ(uint32_t(last * 4294967296.0), 4123659995u);
    });
    check.join();
}

} // namespace
