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

TEST(RandomUnit, EachThreadDrawsTheStandardSequenceFromSeed5489) {
    std::mt19937 standard(5489u);
    std::vector<double> want;
    for (int i = 0; i < 1000; ++i) want.push_back(double(standard()) / 4294967296.0);
    // Two threads drawing at once each get the whole sequence: no state is shared.
    std::vector<double> a, b;
    std::thread one([&] { a = draws(1000); });
    std::thread two([&] { b = draws(1000); });
    one.join();
    two.join();
    EXPECT_EQ(a, want);
    EXPECT_EQ(b, want);
    // The 10000th output of the standard generator, as published.
    std::thread check([] {
        dsp::sampler::random_seed(5489u);
        double last = 0;
        for (int i = 0; i < 10000; ++i) last = dsp::sampler::random_unit();
        EXPECT_EQ(uint32_t(last * 4294967296.0), 4123659995u);
    });
    check.join();
    for (double d : a) {
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
}

} // namespace
