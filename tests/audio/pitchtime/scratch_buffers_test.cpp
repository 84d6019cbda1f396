#include "audio/pitchtime/scratch_buffers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Hands out heap blocks and logs every request and return with its size.
class logged_memory : public memory::dynamic_memory {
public:
    void* allocate(std::size_t bytes) override {
        allocations.push_back(bytes);
        return std::malloc(bytes);
    }
    void free(void* block, std::size_t bytes) override {
        frees.push_back(bytes);
        std::free(block);
    }
    uint64_t get_max_size() const noexcept override { return ~uint64_t(0); }
    void release_unused() noexcept override {}
    int64_t get_bytes_in_use() const noexcept override { return 0; }
    int64_t get_bytes_reserved() const noexcept override { return 0; }

    std::vector<std::size_t> allocations, frees;
};

TEST(ScratchBuffers, RowsFollowTheTableOnSixteenByteBoundariesOneStrideApart) {
    const struct {
        uint64_t frames, channels, stride, block;
    } rows[] = {{512, 2, 2048, (2048 + 8) * 2 + 32}, {10, 3, 48, (48 + 8) * 3 + 32}, {1, 1, 16, 56}};
    for (const auto& row : rows) {
        logged_memory heap;
        {
            elastique::scratch_buffers s(heap, row.frames, row.channels);
            EXPECT_EQ(s.stride(), row.stride);
            EXPECT_EQ(s.block_bytes(), row.block);
            EXPECT_EQ(heap.allocations, std::vector<std::size_t>{row.block});
            const auto table = reinterpret_cast<uintptr_t>(s.channels());
            const auto first = reinterpret_cast<uintptr_t>(s.channels()[0]);
            EXPECT_EQ(first % 16, 0u);
            EXPECT_GE(first, table + 8 * row.channels);
            EXPECT_LT(first, table + 8 * row.channels + 16);
            for (uint64_t c = 1; c < row.channels; ++c)
                EXPECT_EQ(reinterpret_cast<uintptr_t>(s.channels()[c]), first + c * row.stride);
            // Every row can be written to its stride's end.
            for (uint64_t c = 0; c < row.channels; ++c)
                for (uint64_t k = 0; k < row.stride / 4; ++k) s.channels()[c][k] = 1.0f;
        }
        EXPECT_EQ(heap.frees, heap.allocations);
    }
}

TEST(ScratchBuffers, GrowingTakesALargerBlockAndGivesTheOldOneBack) {
    logged_memory heap;
    elastique::scratch_buffers s(heap, 512, 2);
    s.grow(100); // rows only grow
    EXPECT_EQ(s.size(), 512u);
    EXPECT_EQ(heap.allocations.size(), 1u);
    s.grow(2000);
    EXPECT_EQ(s.size(), 2000u);
    EXPECT_EQ(s.stride(), 8000u);
    EXPECT_EQ(heap.allocations, (std::vector<std::size_t>{4144, (8000 + 8) * 2 + 32}));
    EXPECT_EQ(heap.frees, std::vector<std::size_t>{4144}) << "the old block goes back with its size";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.channels()[1]) - reinterpret_cast<uintptr_t>(s.channels()[0]), 8000u);
}

} // namespace
