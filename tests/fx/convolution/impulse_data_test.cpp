#include "fx/convolution/impulse_data.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dsp::sampler;

TEST(impulse_data, read_position_trails_by_the_delay_and_wraps) {
    impulse_data engines(256, 128, 128);
    EXPECT_EQ(engines.size(), 32768u);
    EXPECT_EQ(engines.read_position(), 32640u);

    impulse_data ring(4, 4, 6);  // 16 samples, reader 6 behind position 0
    EXPECT_EQ(ring.read_position(), 10u);
    std::vector<float> block{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(ring.add_block(block.data(), 12, 4), 0u);  // second half wraps to 0
    EXPECT_EQ(ring.add_block(block.data(), 16 + 12, 4), 0u);  // w taken modulo the size
    std::vector<float> out(8, -1.0f);
    ring.read(out.data(), 8);
    EXPECT_EQ(out, (std::vector<float>{0, 0, 2, 4, 6, 8, 10, 12}));
    EXPECT_EQ(ring.read_position(), 2u);
    ring.read_add(out.data(), 2);  // adds ring cells 2 and 3
    EXPECT_EQ(out[0], 14.0f);
    EXPECT_EQ(out[1], 16.0f);
    std::vector<float> ramp(4);
    ring.read_ramped(ramp.data(), 4, 1.0f, 0.0f);
    EXPECT_EQ(ramp, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));

    impulse_data ramped(1, 8, 0);
    const std::vector<float> ones(16, 1.0f);
    ramped.add_block(ones.data(), 0, 4);
    ramped.read_ramped(ramp.data(), 4, 0.0f, 1.0f);
    EXPECT_EQ(ramp, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f}));

    ring.clear();
    EXPECT_EQ(ring.read_position(), 10u);
    impulse_data other(2, 4, 1);
    ring.swap(other);
    EXPECT_EQ(ring.size(), 8u);
    EXPECT_EQ(ring.read_position(), 7u);
    EXPECT_EQ(other.size(), 16u);
}
