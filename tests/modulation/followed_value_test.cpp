#include "modulation/followed_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace dsp::sampler;
namespace values = dsp::values;

namespace {
using gain = values::volume<-120, 12, 10>;
using percent = values::straight_float<-100, 100, 10>;
using semitones = values::pitch<-60, 60, 100>;

// A voice builds its records with 40 ms at 44100 Hz whatever its engine's rate.
constexpr float voice_ms = followed_volume::voice_time_ms;
constexpr float voice_rate = followed_volume::voice_reference_rate;
} // namespace

TEST(followed_value, a_voice_following_nothing_plays_plain_and_never_glides) {
    followed_volume volume(voice_ms, voice_rate);
    followed_pitch pitch(voice_ms, voice_rate);
    followed_pan pan(voice_ms, voice_rate);
    volume.update();
    pitch.update();
    pan.update();
    EXPECT_EQ(volume.current, 1.0f);
    EXPECT_EQ(pitch.current, 1.0f);
    EXPECT_EQ(pan.current, 0.0f);
    EXPECT_EQ(volume.frames_left + pitch.frames_left + pan.frames_left, 0u);
}

TEST(followed_value, the_list_combines_by_kind) {
    gain half_a(-6.0f), half_b(-6.0f);
    followed_volume volume(voice_ms, voice_rate);
    volume.follow(half_a);
    volume.follow(half_b);
    EXPECT_FLOAT_EQ(volume.combined(), 0.25f);

    semitones up(12.0f), down(-7.0f);
    followed_pitch pitch(voice_ms, voice_rate);
    pitch.follow(up);
    pitch.follow(down);
    EXPECT_FLOAT_EQ(pitch.combined(), 2.0f * std::pow(2.0f, -7.0f / 12.0f));

    percent left(30.0f), more(20.0f);
    followed_pan pan(voice_ms, voice_rate);
    pan.follow(left);
    pan.follow(more);
    EXPECT_FLOAT_EQ(pan.combined(), 0.5f);
}

TEST(followed_value, a_change_glides_over_1764_frames_from_where_the_value_stands) {
    gain a(-6.0f), b(-6.0f);
    followed_volume volume(voice_ms, voice_rate);
    volume.follow(a);
    volume.follow(b);
    volume.update();
    volume.advance(volume.get_ramp_length());
    EXPECT_EQ(volume.current, 0.25f);

    b.set(0.0f); // gain 1
    volume.update();
    EXPECT_EQ(volume.target, 0.5f);
    EXPECT_EQ(volume.frames_left, 1764u);
    volume.advance(882);
    EXPECT_FLOAT_EQ(volume.current, 0.375f);
    volume.update(); // the same combined value: the glide runs on
    EXPECT_EQ(volume.frames_left, 882u);
}

TEST(followed_value, the_glide_lasts_1764_frames_at_44_1_and_96_khz) {
    // The engine's rate does not enter the record: at either rate, in the blocks of that rate
    // (10 ms, 64 frames, or single frames), the target is reached after exactly 1764 frames.
    struct rate_case {
        float engine_rate;
        uint64_t block;
    } cases[] = {{44100.0f, 441}, {44100.0f, 64}, {44100.0f, 1}, {96000.0f, 960}, {96000.0f, 64}, {96000.0f, 1}};
    for (const rate_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.engine_rate << " Hz, blocks of " << c.block);
        percent p(0.0f);
        followed_pan pan(voice_ms, voice_rate);
        pan.follow(p);
        p.set(100.0f);
        pan.update();
        ASSERT_EQ(pan.get_ramp_length(), 1764u);
        // Frames are counted one by one inside the blocks: where the value first stands at
        // its target.
        uint64_t done = 0;
        std::optional<uint64_t> reached;
        while (!reached && done < 4000) {
            pan.advance(c.block);
            done += c.block;
            if (pan.current == 1.0f) reached = done;
        }
        ASSERT_TRUE(reached);
        EXPECT_EQ(*reached, (1764 + c.block - 1) / c.block * c.block);
        EXPECT_EQ(pan.frames_left, 0u);
    }
    EXPECT_EQ(followed_pitch(voice_ms, voice_rate).get_ramp_length(), 1764u);
}

TEST(followed_value, destruction_gives_the_nodes_back_and_leaves_the_parameters_alone) {
    gain a(-6.0f), b(-12.0f), c(3.0f);
    const int64_t before = followed_volume::node_pool().get_bytes_in_use();
    {
        followed_volume volume(voice_ms, voice_rate);
        volume.follow(a);
        volume.follow(b);
        volume.follow(c);
        EXPECT_EQ(volume.get_list().size(), 3u);
        EXPECT_GT(followed_volume::node_pool().get_bytes_in_use(), before);
    }
    EXPECT_EQ(followed_volume::node_pool().get_bytes_in_use(), before);
    EXPECT_EQ(a.get_db(), -6.0f);
    EXPECT_EQ(b.get_db(), -12.0f);
    EXPECT_EQ(c.get_db(), 3.0f);
}
