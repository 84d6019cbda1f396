#include "modulation/tempo_sync_modifier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fx/core/render_buffers.h"
#include "modulation/media_synchronization.h"

using namespace dsp::modifier;
using dsp::sampler::render_buffers;

TEST(tempo_sync_modifier, follows_the_clock_with_a_128_frame_glide) {
    media_synchronization clock;
    clock.set_tempo(120.0);
    tempo_sync_modifier m(clock, 120.0);
    EXPECT_EQ(m.get_value(), 1.0f);
    EXPECT_EQ(m.get_value_status(256), status_constant);

    clock.set_tempo(60.0);
    ASSERT_EQ(m.get_value_status(256), status_dynamic);
    render_buffers ctx(256);
    std::vector<float> buf(256, 0.0f);
    m.process_replacing_adding(buf.data(), 256, ctx, 0.0f);
    for (int j = 0; j < 128; ++j) ASSERT_NEAR(buf[j], 1.0f + float(j) / 128.0f, 1e-6) << j;
    for (int j = 128; j < 256; ++j) ASSERT_EQ(buf[j], 2.0f) << j;
    EXPECT_EQ(m.get_value(), 2.0f);
    EXPECT_EQ(m.get_value_status(256), status_constant);
}

TEST(tempo_sync_modifier, blocks_of_32_move_the_glide_32_frames_each) {
    media_synchronization clock;
    clock.set_tempo(100.0);
    tempo_sync_modifier m(clock, 100.0);
    clock.set_tempo(50.0);
    render_buffers ctx(32);
    std::vector<float> buf(32);
    const float after[] = {1.25f, 1.5f, 1.75f, 2.0f};
    for (float expected : after) {
        ASSERT_EQ(m.get_value_status(32), status_dynamic);
        m.process_replacing_multiply(buf.data(), 32, ctx, 1.0f);
        EXPECT_FLOAT_EQ(m.get_value(), expected);
    }
    EXPECT_EQ(m.get_value_status(32), status_constant);
}

TEST(tempo_sync_modifier, a_change_during_a_glide_restarts_it_from_where_it_stands) {
    media_synchronization clock;
    clock.set_tempo(120.0);
    tempo_sync_modifier m(clock, 120.0);
    render_buffers ctx(64);
    clock.set_tempo(60.0);
    m.skip(64, ctx); // halfway to 2
    EXPECT_FLOAT_EQ(m.get_value(), 1.5f);
    clock.set_tempo(240.0); // towards 0.5, 128 frames from 1.5
    m.skip(64, ctx);
    EXPECT_FLOAT_EQ(m.get_value(), 1.0f);
    m.skip(64, ctx);
    EXPECT_FLOAT_EQ(m.get_value(), 0.5f);
}

TEST(tempo_sync_modifier, the_exp_forms_are_geometric_inside_each_64_frame_chunk) {
    media_synchronization clock;
    clock.set_tempo(120.0);
    tempo_sync_modifier m(clock, 120.0);
    clock.set_tempo(60.0);
    render_buffers ctx(128);
    std::vector<float> buf(128, 1.0f);
    m.process_multiply_exp(buf.data(), 128, ctx);
    EXPECT_FLOAT_EQ(buf[0], std::exp(1.0f));
    EXPECT_NEAR(buf[64], std::exp(1.5f), 1e-4);
    EXPECT_NEAR(buf[2] / buf[1], buf[1] / buf[0], 1e-6);
}
