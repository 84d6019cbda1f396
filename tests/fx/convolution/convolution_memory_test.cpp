#include "fx/convolution/convolution_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <thread>
#include <vector>

#include "fx/convolution/fft_process_data.h"

using namespace dsp::sampler;

namespace {
struct counted : reclaimable {
    explicit counted(int* deaths) : deaths_(deaths) {}
    ~counted() override { ++*deaths_; }
    int* deaths_;
};
} // namespace

TEST(reclaimer, last_reference_is_handed_over_and_freed_by_collect) {
    int deaths = 0;
    reclaimer bin;
    auto* object = new counted(&deaths);
    object->add_reference();
    object->add_reference();
    release_reference(object, &bin);
    EXPECT_TRUE(bin.empty());
    release_reference(object, &bin);
    EXPECT_EQ(deaths, 0);
    EXPECT_EQ(bin.collect(), 1u);
    EXPECT_EQ(deaths, 1);
    release_reference(nullptr, &bin);

    auto* direct = new counted(&deaths);
    direct->add_reference();
    release_reference(direct, nullptr);
    EXPECT_EQ(deaths, 2);
}

TEST(reclaimer, hand_over_from_several_threads) {
    int deaths = 0;
    reclaimer bin;
    std::vector<counted*> objects;
    for (int i = 0; i < 400; ++i) objects.push_back(new counted(&deaths));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < 400; i += 4) bin.hand_over(objects[i]);
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(bin.collect(), 400u);
    EXPECT_EQ(deaths, 400);
}

// Sizes are 64-bit; a count whose float count would wrap is refused with bad_alloc, and the ring
// keeps what it had.
TEST(fft_process_data, sizes_do_not_wrap) {
    EXPECT_THROW(checked_size(uint64_t(1) << 40, uint64_t(1) << 30), std::bad_alloc);
    EXPECT_EQ(checked_size(uint64_t(90000), 8192), uint64_t(737280000));
    ir_small_process_data ring(3, 128, 0);
    EXPECT_THROW(ring.resize(uint64_t(1) << 60), std::bad_alloc);
    EXPECT_EQ(ring.slot_count(), 3u);
    EXPECT_EQ(ring.float_count(), 768u);
    ring.resize(1);  // memory only grows
    EXPECT_EQ(ring.float_count(), 256u);
    EXPECT_EQ(ring.slot(4), ring.slot(0));
}
