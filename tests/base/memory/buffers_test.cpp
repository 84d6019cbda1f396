#include "base/memory/buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

TEST(Buffers, GeometryOfStrideBlockAndChannels) {
    struct row {
        uint64_t frames, channels, stride, block;
    };
    for (const row& r : {row{5, 3, 32, 152}, row{10, 3, 48, 200}, row{4, 1, 16, 56}, row{1, 9, 16, 248},
                         row{32768, 4, 131072, 4 * 131072 + 64}}) {
        memory::buffers<float> b(r.frames, r.channels);
        EXPECT_EQ(b.stride(), r.stride) << r.frames << " x " << r.channels;
        EXPECT_EQ(b.block_bytes(), r.block) << r.frames << " x " << r.channels;
        for (uint64_t c = 0; c < r.channels; ++c) {
            EXPECT_EQ(address(b[c]) % 16, 0u);
            EXPECT_EQ(address(b[c]) - address(b[0]), c * r.stride);
        }
        // The last channel's whole stride lies inside the block.
        EXPECT_LE(address(b[r.channels - 1]) + r.stride, address(b.channels()) + r.block);
        std::memset(b[r.channels - 1], 0x7f, r.stride);
    }
}

TEST(Buffers, ResizeKeepsTheBlockUntilItIsTooSmall) {
    memory::buffers<float> b(100, 2);
    const uint64_t block = b.block_bytes();
    b.resize(10);
    EXPECT_EQ(b.size(), 10u);
    EXPECT_EQ(b.stride(), 48u);
    EXPECT_EQ(b.block_bytes(), block);
    EXPECT_EQ(address(b[1]) - address(b[0]), 48u);
    b.resize(1000);
    EXPECT_EQ(b.stride(), 4000u);
    EXPECT_EQ(b.block_bytes(), (4000u + 8) * 2 + 32);
    EXPECT_EQ(b.count(), 2u);
    std::memset(b[1], 0, 4000);
}

TEST(Buffers, OtherElementTypes) {
    struct point {
        int32_t x, y;
    };
    memory::buffers<point> b(3, 2);
    EXPECT_EQ(b.stride(), 32u);
    b[1][2] = {4, 5};
    EXPECT_EQ(b[1][2].y, 5);
}

TEST(BuffersDeathTest, EmptySetsAndOutOfRangeChannelsAreProgrammingErrors) {
    EXPECT_DEATH(memory::buffers<float>(0, 2), "_size != 0 && _count != 0");
    memory::buffers<float> b(4, 2);
    EXPECT_DEATH((void)b.get(2), "_index < count\\(\\)");
}

} // namespace
