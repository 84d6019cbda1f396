#include "base/containers/bounded_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using Container::bounded_queue;

TEST(BoundedQueue, KeepsOrderRefusesWhenFullAndWhenEmpty) {
    bounded_queue<int> queue(3); // rounded up to 4
    EXPECT_EQ(queue.capacity(), 4u);
    int out = -1;
    EXPECT_FALSE(queue.try_pop(out));
    EXPECT_TRUE(queue.empty());
    // Several laps round the ring: each item leaves once, in the order it came.
    int next_in = 0;
    int next_out = 0;
    for (int round = 0; round < 5; ++round) {
        while (queue.try_push(next_in)) ++next_in;
        EXPECT_EQ(next_in - next_out, 4) << "full at its capacity";
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(queue.try_pop(out));
            EXPECT_EQ(out, next_out++);
        }
    }
    while (queue.try_pop(out)) EXPECT_EQ(out, next_out++);
    EXPECT_EQ(next_out, next_in);
    EXPECT_TRUE(queue.empty());
}

// Producers on threads of their own and one consumer: nothing lost, nothing twice, and each
// producer's items in the order it pushed them.
TEST(BoundedQueue, ManyProducersLoseNothingAndKeepTheirOwnOrder) {
    constexpr int producers = 4;
    constexpr int per_producer = 20000;
    bounded_queue<std::pair<int, int>> queue(64);
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p)
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < per_producer; ++i)
                while (!queue.try_push({p, i})) std::this_thread::yield();
        });
    std::vector<int> next(producers, 0);
    int taken = 0;
    std::pair<int, int> item;
    while (taken < producers * per_producer) {
        if (!queue.try_pop(item)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_EQ(item.second, next[std::size_t(item.first)]) << "producer " << item.first;
        ++next[std::size_t(item.first)];
        ++taken;
    }
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(queue.try_pop(item));
}

} // namespace
