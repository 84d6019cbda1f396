#include "fx/core/render_buffers.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "voice/smoothed_value.h"

namespace {

TEST(Buffers, ChannelsAreAlignedAndStrideApart) {
    memory::buffers set(5, 3);
    EXPECT_EQ(set.get_stride(), 32u);
    EXPECT_EQ(set.get_allocated_size(), 152u);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(set[c]) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<char*>(set[1]) - reinterpret_cast<char*>(set[0]), 32);

    // Shorter keeps the block; longer replaces it.
    set.resize(3);
    EXPECT_EQ(set.get_allocated_size(), 152u);
    EXPECT_EQ(set.get_stride(), 16u);
    set.resize(100);
    EXPECT_EQ(set.get_stride(), 400u);
    EXPECT_EQ(set.get_allocated_size(), (400u + 8u) * 3u + 32u);
    set[2][99] = 1.0f; // the last frame of the last channel is there
}

TEST(RenderBuffers, GrowsEverySetAndNeverShrinks) {
    dsp::sampler::render_buffers scratch(512);
    EXPECT_EQ(scratch.get_frame_count(), 512u);
    for (std::size_t i = 0; i < dsp::sampler::render_buffers::set_count; ++i)
        EXPECT_EQ(scratch.get_set(i).get_channel_count(), dsp::sampler::render_buffers::set_channels[i]);
    scratch.resize(4096);
    for (std::size_t i = 0; i < dsp::sampler::render_buffers::set_count; ++i)
        EXPECT_EQ(scratch.get_set(i).get_frame_count(), 4096u);
    scratch.get_single(37)[4095] = 1.0f;
    scratch.resize(1024);
    EXPECT_EQ(scratch.get_frame_count(), 4096u);
}

TEST(GainRamp, RestsAtItsGainAndGlidesLinearlyToANewTarget) {
    auto ramp = dsp::sampler::gain_ramp_init(-6.0f, 40.0f, 44100.0f);
    EXPECT_EQ(ramp.get_ramp_length(), 1764u);
    EXPECT_FLOAT_EQ(ramp.get_current(), 0.5f);
    EXPECT_FLOAT_EQ(ramp.advance(512), 0.5f) << "at rest nothing moves";

    ramp.set_target(1.0f);
    EXPECT_FLOAT_EQ(ramp.advance(882), 0.75f);
    EXPECT_EQ(ramp.get_frames_left(), 882u);
    EXPECT_FLOAT_EQ(ramp.advance(4096), 1.0f);
    EXPECT_EQ(ramp.get_frames_left(), 0u);

    EXPECT_FLOAT_EQ(dsp::sampler::gain_ramp_init(-120.0f, 40.0f, 44100.0f).get_current(), 0.0f);
    EXPECT_FLOAT_EQ(dsp::sampler::gain_ramp_init(12.0f, 40.0f, 44100.0f).get_current(), 4.0f);
}

} // namespace
