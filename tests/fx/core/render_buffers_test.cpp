#include "fx/core/render_buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

using dsp::sampler::render_buffers;

TEST(render_buffers, sets_have_their_channel_counts_and_frames) {
    render_buffers r(100);
    const uint64_t expected[] = {9, 9, 9, 18, 1, 1, 9, 9, 2};
    for (uint32_t i = 0; i < render_buffers::first_single; ++i) EXPECT_EQ(r[i].count(), expected[i]) << "set " << i;
    for (uint32_t i = render_buffers::first_single; i < render_buffers::level_curves; ++i) EXPECT_EQ(r[i].count(), 1u);
    // The levels: their curves, a voice at a level of its own, and its part for the next write.
    EXPECT_EQ(r[render_buffers::level_curves].count(), 24u);
    EXPECT_EQ(r[render_buffers::level_voice].count(), 9u);
    EXPECT_EQ(r[render_buffers::level_mix].count(), 9u);
    EXPECT_EQ(render_buffers::set_count, 50u);
    for (uint32_t i = 0; i < render_buffers::set_count; ++i) EXPECT_EQ(r[i].size(), 100u);
    EXPECT_EQ(r.single(37), r[46][0]);
    // Room for four level changes at every frame of the block.
    EXPECT_GE(r.level_changes().capacity(), 4u * 101u);
    // Every buffer is usable over its whole stride.
    for (uint32_t i = 0; i < render_buffers::set_count; ++i)
        for (uint64_t c = 0; c < r[i].count(); ++c) std::memset(r[i][c], 0, r[i].stride());
}

TEST(render_buffers, resize_grows_and_never_shrinks) {
    render_buffers r(256);
    float* before = r[render_buffers::voice_samples][0];
    r.resize(64);
    EXPECT_EQ(r.get_frames(), 256u);
    EXPECT_EQ(r[render_buffers::voice_samples][0], before);
    r.resize(256);
    EXPECT_EQ(r.get_frames(), 256u);
    r.resize(4096);
    for (uint32_t i = 0; i < render_buffers::set_count; ++i) EXPECT_EQ(r[i].size(), 4096u) << "set " << i;
    std::memset(r[render_buffers::voice_samples][17], 0, 4096 * sizeof(float));
    std::memset(r.single(0), 0, 4096 * sizeof(float));
}
