#include "fx/core/value_ramp.h"

#include <gtest/gtest.h>

using dsp::sampler::value_ramp;

TEST(value_ramp, a_new_target_glides_over_the_whole_length) {
    value_ramp r(0.0f, 100);
    r.set_target(1.0f);
    EXPECT_EQ(r.get_current(), 0.0f); // taken up only at the next block
    struct step {
        uint32_t frames;
        float start, end;
        uint64_t left;
    };
    const step steps[] = {{25, 0.0f, 0.25f, 75}, {25, 0.25f, 0.5f, 50}, {40, 0.5f, 0.9f, 10},
                          {40, 0.9f, 1.0f, 0},   {40, 1.0f, 1.0f, 0}};
    for (const step& s : steps) {
        const value_ramp::segment seg = r.next_block(s.frames);
        EXPECT_FLOAT_EQ(seg.start, s.start);
        EXPECT_FLOAT_EQ(seg.end, s.end);
        EXPECT_EQ(r.get_frames_left(), s.left);
    }
}

TEST(value_ramp, a_target_set_mid_glide_restarts_over_the_full_length) {
    value_ramp r(0.0f, 100);
    r.set_target(1.0f);
    r.next_block(50);
    r.set_target(0.0f);
    const value_ramp::segment seg = r.next_block(50);
    EXPECT_FLOAT_EQ(seg.start, 0.5f);
    EXPECT_FLOAT_EQ(seg.end, 0.25f); // half of the new 100 frames
    EXPECT_EQ(r.get_frames_left(), 50u);
    EXPECT_EQ(r.get_target(), 0.0f);
}

TEST(value_ramp, segments_interpolate_across_the_block_and_jumps_stand_still) {
    const value_ramp::segment seg{1.0f, 2.0f};
    EXPECT_FLOAT_EQ(seg.at(0, 4), 1.0f);
    EXPECT_FLOAT_EQ(seg.at(2, 4), 1.5f);
    EXPECT_FLOAT_EQ(seg.step(4), 0.25f);
    value_ramp r(0.3f);
    EXPECT_EQ(r.get_length(), value_ramp::default_length);
    r.jump_to(0.8f);
    const value_ramp::segment still = r.next_block(64);
    EXPECT_EQ(still.start, 0.8f);
    EXPECT_EQ(still.end, 0.8f);
    EXPECT_EQ(r.get_pending_target(), 0.8f);
}
