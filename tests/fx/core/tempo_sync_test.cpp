#include "fx/core/tempo_sync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dsp::sampler;

namespace {

TEST(tempo_sync, rates_and_frames_of_an_index_at_a_tempo) {
    struct row {
        int32_t index;
        double tempo;
        double hz;
        double frames_at_44100;
    };
    const row rows[] = {
        {15, 120.0, 2.0, 22050.0},          // one beat
        {0, 120.0, 2.0 / 32.0, 705600.0},   // 32 beats
        {32, 120.0, 128.0, 344.53125},      // 1/64 beat
        {21, 90.0, 6.0, 7350.0},            // a quarter beat
        {-4, 120.0, 2.0 / 32.0, 705600.0},  // clamped to index 0
        {99, 60.0, 1.0 / 18.0, 793800.0},   // clamped to index 38, 18 beats
    };
    for (const row& r : rows) {
        EXPECT_DOUBLE_EQ(tempo_sync_rate(r.index, r.tempo), r.hz) << r.index;
        EXPECT_DOUBLE_EQ(tempo_sync_frames(r.index, r.tempo, 44100.0), r.frames_at_44100) << r.index;
    }
}

TEST(tempo_sync, control_values_walk_the_lengths_in_ascending_order) {
    struct row {
        float control;
        int32_t index;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const row rows[] = {{0.0f, 32}, {17.0f / 38.0f, 15}, {1.0f, 0}, {-3.0f, 32}, {7.0f, 0}, {nan, 32}};
    for (const row& r : rows) EXPECT_EQ(tempo_index_of_control(r.control), r.index) << r.control;
    for (int32_t i = 0; i < tempo_index_count; ++i)
        EXPECT_EQ(tempo_index_of_control(tempo_control_of_index(i)), i) << i;
    EXPECT_EQ(tempo_control_of_index(32), 0.0f);
    EXPECT_EQ(tempo_control_of_index(0), 1.0f);
    EXPECT_EQ(tempo_control_of_index(-1), tempo_control_of_index(0)) << "an index outside the table is clamped";
}

} // namespace
