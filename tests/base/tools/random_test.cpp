#include "base/tools/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace {

TEST(Random, SequenceIsThePublishedMt19937) {
    struct row {
        uint32_t seed;
    };
    const row rows[] = {{5489}, {0}, {1}, {0xffffffffu}, {20240101}};
    for (const row& r : rows) {
        tools::random_seed(r.seed);
        std::mt19937 reference(r.seed);
        // 1300 draws cross two regenerations of the 624-word block.
        for (int i = 0; i < 1300; ++i) ASSERT_EQ(tools::random_next(), reference()) << "seed " << r.seed << " draw " << i;
    }
    tools::random_seed(5489);
    EXPECT_EQ(tools::random_next(), 3499211612u) << "first word of the default seed";
}

TEST(Random, BuildingAnotherMemberReseedsTheWholeProcess) {
    tools::random_generator first;
    first.seed(5489);
    const uint32_t a = first.next();
    first.next();
    tools::random_generator second; // seeds 5489 again, for everybody
    EXPECT_EQ(first.next(), a);
    EXPECT_NE(second.next(), a);
}

TEST(Random, RegenerateSkipsTheRestOfTheBlock) {
    tools::random_seed(42);
    tools::random_next(); // twists the first block and reads its first word
    tools::random_regenerate();
    std::mt19937 expected(42);
    expected.discard(624);
    EXPECT_EQ(tools::random_next(), expected()) << "first word of the second block";
}

TEST(Random, UnitDrawsLieInZeroToOne) {
    tools::random_seed(7);
    for (int i = 0; i < 2000; ++i) {
        const double u = tools::random_unit();
        ASSERT_GE(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(Random, ConcurrentDrawsAreAllFromTheOneSequence) {
    // Every word drawn by four threads together is one of the sequence's first words, each
    // exactly once: no draw was torn or repeated.
    constexpr int threads = 4, per_thread = 5000;
    tools::random_seed(99);
    std::vector<std::vector<uint32_t>> drawn(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < per_thread; ++i) drawn[t].push_back(tools::random_next());
        });
    for (auto& w : workers) w.join();

    std::mt19937 reference(99);
    std::vector<uint32_t> expected(threads * per_thread);
    for (auto& e : expected) e = reference();
    std::vector<uint32_t> all;
    for (auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
    std::sort(all.begin(), all.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(all, expected);
}

} // namespace
