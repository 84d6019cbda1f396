// The voice render checked against reference arithmetic on generated samples: x(f, c) is frame f
// of channel c (voice_sample), so a voice at ratio 1 from frame 0 writes x(k) x gain at k.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/cache/direct_from_mem.h"
#include "audio/cache/paged_memory.h"
#include "audio/cache/stream_test_support.h"
#include "audio/tools/block_operations.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "fx/core/test_modifiers.h"
#include "modulation/ahdsr_mod.h"
#include "platform/pitchtime/allocation_probe.h"
#include "sys/scheduling.h"
#include "voice/voice_fixture.h"

namespace {

using dsp::sampler::voice;
using testing_support::render_record;
using testing_support::zone_fixture;

float x(uint64_t frame, uint32_t channel = 0) { return testing_support::voice_sample(frame, channel); }

// Linear interpolation as the kernels form it.
float at_position(double position, uint32_t channel = 0) {
    const auto i = uint64_t(position);
    const double f = position - double(i);
    return float(double(x(i, channel)) + f * (double(x(i + 1, channel)) - double(x(i, channel))));
}

// A voice sounds from the frame its note gives, wherever that falls in the block, and one
// whose note lies beyond the block waits for the blocks after it.
TEST(VoiceRender, StartsOnItsOwnFrame) {
    struct row {
        int64_t until_start;
        uint64_t left_after; // frames until start after the first block of 256
    };
    for (const row r : {row{0, 0}, row{5, 0}, row{8, 0}, row{255, 0}, row{300, 44}, row{301, 45}}) {
        zone_fixture z(4096, 1);
        auto s = zone_fixture::settings();
        s.time_offset = r.until_start;
        const auto v = z.make(s);
        render_record out(0, 256, 2);
        out.render(*v);
        EXPECT_EQ(v->get_frames_until_start(), r.left_after) << r.until_start;
        out.render(*v);
        const uint64_t first = uint64_t(r.until_start);
        for (uint64_t k = 0; k < 512; ++k) {
            const float want = k < first ? 0.0f : x(k - first);
            ASSERT_EQ(out(0, k), want) << r.until_start << " at " << k;
        }
    }
}

TEST(VoiceRender, PanLawOfAMonoSampleIntoStereo) {
    struct row {
        float pan;
        float left, right; // at gain 0.8
    };
    // A constant pan beyond +-1 is held to +-1: no negative gain on either side.
    for (const row r : {row{0.0f, 0.8f, 0.8f}, row{0.5f, 0.4f, 0.8f}, row{-0.25f, 0.8f, 0.6f}, row{1.0f, 0.0f, 0.8f},
                        row{1.5f, 0.0f, 0.8f}, row{-1.5f, 0.8f, 0.0f}}) {
        zone_fixture z(4096, 1);
        auto s = zone_fixture::settings();
        s.pan = r.pan;
        s.volume_gain = 0.8f;
        const auto v = z.make(s);
        render_record out(1, 256, 1);
        out.render(*v);
        for (uint64_t k = 0; k < 256; k += 17) {
            EXPECT_NEAR(out(0, k), x(k) * r.left, 1e-6) << r.pan;
            EXPECT_NEAR(out(1, k), x(k) * r.right, 1e-6) << r.pan;
        }
    }
}

TEST(VoiceRender, PanLawOfAStereoSampleIntoStereo) {
    zone_fixture z(4096, 2);
    auto s = zone_fixture::settings();
    s.pan = -0.5f;
    const auto v = z.make(s);
    render_record out(1, 256, 2);
    out.render_all(*v);
    for (uint64_t k = 0; k < 512; k += 3) {
        ASSERT_EQ(out(0, k), x(k, 0)) << k;
        ASSERT_NEAR(out(1, k), 0.5f * x(k, 1), 1e-6) << k;
    }
}

TEST(VoiceRender, PanAndVolumeCurves) {
    // The caller ramps the volume 1 -> 0.5 over the block; a constant pan of 0.5 halves the left.
    {
        zone_fixture z(4096, 1);
        auto s = zone_fixture::settings();
        s.pan = 0.5f;
        const auto v = z.make(s);
        render_record out(1, 256, 1);
        out.render(*v, {1.0f, 0.5f});
        for (uint64_t k = 0; k < 256; k += 15) {
            const float g = 1.0f - 0.5f * float(k) / 256.0f;
            EXPECT_NEAR(out(0, k), x(k) * g * 0.5f, 1e-5) << k;
            EXPECT_NEAR(out(1, k), x(k) * g, 1e-5) << k;
        }
    }
    // The caller ramps the pan 0 -> 3: a curve, whose left gain stops at 0 beyond pan 1.
    {
        zone_fixture z(4096, 1);
        const auto v = z.make(zone_fixture::settings());
        render_record out(1, 256, 1);
        out.render(*v, {1.0f, 1.0f}, {0.0f, 3.0f});
        for (uint64_t k = 0; k < 256; k += 5) {
            const float pan = 3.0f * float(k) / 256.0f;
            EXPECT_NEAR(out(0, k), x(k) * std::max(0.0f, 1.0f - pan), 1e-5) << k;
            EXPECT_NEAR(out(1, k), x(k), 1e-6) << k;
        }
    }
}

// A gain or pan that is not a number, from a modulator, a script or the caller, is treated as
// silence or the middle: nothing non-finite reaches the outputs. A NaN on the volume list used
// to write NaN into most of the block.
TEST(VoiceRender, NonFiniteGainsAndPansAreSilenceAndTheMiddle) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct row {
        const char* what;
        int status;         // of the volume list's modulator, 0 for none
        float list_value;   // its value
        float pan_value;    // of the pan list's modulator (status_dynamic), NaN-free when 0
        dsp::sampler::value_ramp::segment volume, pan;
        bool silent;        // else the middle: both sides at full gain
    };
    const row rows[] = {
        {"a constant NaN on the volume list", dsp::modifier::status_constant, nan, 0.0f, {1, 1}, {0, 0}, true},
        {"a moving NaN on the volume list", dsp::modifier::status_dynamic, nan, 0.0f, {1, 1}, {0, 0}, true},
        {"an infinite volume from the caller", 0, 0.0f, 0.0f, {inf, inf}, {0, 0}, true},
        {"a NaN volume ramp from the caller", 0, 0.0f, 0.0f, {1, nan}, {0, 0}, true},
        {"a NaN pan from the caller", 0, 0.0f, 0.0f, {1, 1}, {nan, nan}, false},
        {"a moving NaN on the pan list", 0, 0.0f, nan, {1, 1}, {0, 0}, false},
    };
    for (const row& r : rows) {
        zone_fixture z(4096, 1);
        const auto v = z.make(zone_fixture::settings(voice::mode_loop_forward));
        if (r.status != 0) v->get_volume_list().add(std::make_unique<dsp::modifier::line_modifier>(r.status, r.list_value));
        if (r.pan_value != 0.0f || std::isnan(r.pan_value))
            v->get_pan_list().add(std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_dynamic, r.pan_value));
        render_record out(1, 256, 8);
        for (int b = 0; b < 8; ++b) out.render(*v, r.volume, r.pan);
        for (std::size_t c = 0; c < 2; ++c)
            for (std::size_t k = 0; k < out.record[c].size(); ++k) {
                ASSERT_TRUE(std::isfinite(out(c, k))) << r.what << " channel " << c << " frame " << k;
                if (r.silent) {
                    ASSERT_EQ(out(c, k), 0.0f) << r.what << " channel " << c << " frame " << k;
                }
            }
        if (!r.silent) {
            EXPECT_NEAR(out(0, 100), x(100), 1e-6) << r.what;
            EXPECT_NEAR(out(1, 100), x(100), 1e-6) << r.what;
        }
    }
}

TEST(VoiceRender, StereoSampleIntoMono) {
    // Pan +0.5 at gain 1: out = 0.5 left + right.
    zone_fixture z(4096, 2);
    auto s = zone_fixture::settings();
    s.pan = 0.5f;
    {
        const auto v = z.make(s);
        render_record out(0, 256, 2);
        out.render_all(*v);
        for (uint64_t k = 0; k < 512; k += 7) EXPECT_NEAR(out(0, k), 0.5f * x(k, 0) + x(k, 1), 1e-6) << k;
    }
    // With the filter, the mono output gets the filtered sum at the left gain.
    s.filter_enabled = true;
    s.filter_kind = 1;
    s.filter_cutoff = 2000.0f;
    s.filter_resonance = 0.4f;
    const auto v = z.make(s);
    render_record out(0, 256, 2);
    out.render_all(*v);

    dsp::sampler::voice_filter reference(s.filter_kind, s.filter_cutoff, s.filter_resonance, s.filter_sample_rate);
    dsp::sampler::render_buffers ctx(256);
    std::vector<float> sum(256), want(256);
    bool differs = false;
    for (uint64_t block = 0; block < 2; ++block) {
        for (uint64_t k = 0; k < 256; ++k) {
            sum[k] = x(block * 256 + k, 0) + x(block * 256 + k, 1);
            want[k] = 0.0f;
        }
        float* dst[] = {want.data()};
        const float* src[] = {sum.data()};
        const float gain[] = {0.5f};
        reference.process_adding_constant_gain(dst, src, 256, 1, ctx, gain);
        for (uint64_t k = 0; k < 256; ++k) {
            ASSERT_NEAR(out(0, block * 256 + k), want[k], 1e-6) << block * 256 + k;
            differs = differs || std::fabs(want[k] - 0.5f * sum[k]) > 1e-3f;
        }
    }
    EXPECT_TRUE(differs) << "the filter shapes the sound";
}

TEST(VoiceRender, FilteredMonoSampleIntoStereoIsFilteredOnceAndPanned) {
    // Pan +0.5: left 0.5, right 1, each side the same filtered mono block.
    zone_fixture z(4096, 1);
    auto s = zone_fixture::settings();
    s.pan = 0.5f;
    s.filter_enabled = true;
    s.filter_kind = 7; // three stages
    s.filter_cutoff = 1500.0f;
    s.filter_resonance = 0.6f;
    const auto v = z.make(s);
    render_record out(1, 256, 2);
    out.render_all(*v);

    // The reference filters the two sides apart, from two copies of the block.
    dsp::sampler::voice_filter reference(s.filter_kind, s.filter_cutoff, s.filter_resonance, s.filter_sample_rate);
    dsp::sampler::render_buffers ctx(256);
    std::vector<float> left_in(256), right_in(256), left(256), right(256);
    for (uint64_t block = 0; block < 2; ++block) {
        for (uint64_t k = 0; k < 256; ++k) {
            left_in[k] = right_in[k] = x(block * 256 + k);
            left[k] = right[k] = 0.0f;
        }
        float* dst[] = {left.data(), right.data()};
        const float* src[] = {left_in.data(), right_in.data()};
        const float gains[] = {0.5f, 1.0f};
        reference.process_adding_constant_gain(dst, src, 256, 2, ctx, gains);
        for (uint64_t k = 0; k < 256; ++k) {
            ASSERT_NEAR(out(0, block * 256 + k), left[k], 1e-6) << block * 256 + k;
            ASSERT_NEAR(out(1, block * 256 + k), right[k], 1e-6) << block * 256 + k;
        }
    }

    // One source for both sides gives exactly what two copies give.
    dsp::sampler::voice_filter apart(s.filter_kind, s.filter_cutoff, s.filter_resonance, s.filter_sample_rate);
    dsp::sampler::voice_filter shared(s.filter_kind, s.filter_cutoff, s.filter_resonance, s.filter_sample_rate);
    std::vector<float> a0(256), a1(256), b0(256), b1(256);
    for (uint64_t block = 0; block < 3; ++block) {
        for (uint64_t k = 0; k < 256; ++k) left_in[k] = right_in[k] = x(block * 256 + k);
        float* apart_dst[] = {a0.data(), a1.data()};
        const float* apart_src[] = {left_in.data(), right_in.data()};
        float* shared_dst[] = {b0.data(), b1.data()};
        const float* shared_src[] = {left_in.data(), left_in.data()};
        const float gains[] = {0.25f, 0.75f};
        apart.process_adding_constant_gain(apart_dst, apart_src, 256, 2, ctx, gains);
        shared.process_adding_constant_gain(shared_dst, shared_src, 256, 2, ctx, gains);
        ASSERT_EQ(a0, b0) << block;
        ASSERT_EQ(a1, b1) << block;
    }
}

// Layouts above stereo route by speaker, at the volume, never panned.
TEST(VoiceRender, SpeakerRouting) {
    struct row {
        uint32_t sample_channels;
        int32_t output_layout;
        std::vector<int32_t> from; // source channel of each output channel, -1 for silence
    };
    const row rows[] = {
        {1, 17, {-1, 0, -1, -1, -1, -1}}, // mono: the centre of L C R Ls Rs LFE
        {2, 17, {0, -1, 1, -1, -1, -1}},  // stereo: L and R only
        {6, 17, {0, 1, 2, 3, 4, 5}},      // as many channels as the output: its own layout
        {6, 1, {0, 2}},                   // six channels are L C R Ls Cs Rs
        {3, 0, {1}},                      // L C R into mono: the centre
    };
    for (const row& r : rows) {
        zone_fixture z(4096, r.sample_channels);
        auto s = zone_fixture::settings();
        s.pan = 0.7f; // ignored when routed
        s.volume_gain = 0.5f;
        const auto v = z.make(s);
        render_record out(r.output_layout, 256, 2);
        out.render_all(*v);
        for (std::size_t c = 0; c < r.from.size(); ++c)
            for (uint64_t k = 0; k < 512; k += 11) {
                const float want = r.from[c] < 0 ? 0.0f : 0.5f * x(k, uint32_t(r.from[c]));
                ASSERT_NEAR(out(c, k), want, 1e-6) << r.sample_channels << " -> " << r.output_layout << " ch " << c;
            }
    }
}

TEST(VoiceRender, PitchRatioAndPitchFollower) {
    {
        zone_fixture z(4096, 1);
        auto s = zone_fixture::settings();
        s.pitch_ratio = 0.5f;
        const auto v = z.make(s);
        render_record out(0, 256, 2);
        out.render_all(*v);
        for (uint64_t k = 0; k < 512; ++k) ASSERT_NEAR(out(0, k), at_position(0.5 * double(k)), 1e-6) << k;
    }
    // A pitch follower ramping 1 -> 2 over 1764 frames reaches 1 + 512/1764 after a 512-frame
    // block, and sample k's step is (1 + 512/1764)^(k/512).
    zone_fixture z(8192, 1);
    const auto v = z.make(zone_fixture::settings());
    dsp::values::pitch<-60, 60, 100> octave(12.0f);
    ASSERT_TRUE(v->follow_pitch(octave));
    render_record out(0, 512, 1);
    out.render(*v);
    const float reached = v->get_pitch_follower().get_current();
    EXPECT_NEAR(reached, 1.0f + 512.0f / 1764.0f, 1e-6);
    std::vector<float> steps(512);
    Audio::tools::fill_exp_ramp(steps.data(), 512, 1.0f, reached);
    double position = 0.0;
    for (uint64_t k = 0; k < 512; ++k) {
        ASSERT_NEAR(steps[k], std::pow(double(reached), double(k) / 512.0), 1e-5) << k;
        ASSERT_NEAR(out(0, k), at_position(position), 1e-6) << k;
        position += double(steps[k]);
    }
}

TEST(VoiceRender, VolumeFollowerRampsOver1764Frames) {
    // The ramp is counted in frames, never in time: the same 1764 frames at any rate.
    zone_fixture z(8192, 1);
    auto s = zone_fixture::settings();
    s.filter_sample_rate = 96000.0f;
    const auto v = z.make(s);
    dsp::values::volume<-120, 12, 10> a(-6.0f), b(-6.0f);
    ASSERT_TRUE(v->follow_volume(a));
    ASSERT_TRUE(v->follow_volume(b));
    render_record out(0, 441, 6);
    out.render_all(*v);
    EXPECT_FLOAT_EQ(v->get_volume_follower().get_current(), 0.25f);
    for (uint64_t k = 0; k < 441 * 6; k += 9) {
        const float g = k < 1764 ? 1.0f - 0.75f * float(k) / 1764.0f : 0.25f;
        ASSERT_NEAR(out(0, k), x(k) * g, 1e-5) << k;
    }
}

// Play mode 5 over a 1000-frame range of ones at ratio 1: forward, then back once, fading out
// over the first 60 % of the way back: 0.5 at 300 frames after the turn, silent from 600.
TEST(VoiceRender, ForwardThenBackwardFadesOnTheWayBack) {
    std::vector<float> ones(1000, 1.0f);
    float* channels[] = {ones.data()};
    audio::static_buffer_sample_source inner(channels, 1000, 1, 0, 44100.0f);
    dsp::sampler::zone_sample part(&inner, nullptr, "");
    auto s = zone_fixture::settings(voice::mode_fg);
    voice v(s, part);
    render_record out(0, 256, 9);
    while (out.at < 256 * 9 && v.is_alive()) out.render(v);
    EXPECT_FALSE(v.is_alive()) << "ends when the way back reaches the start";
    const uint64_t turn = 999; // the first frame of the way back
    for (uint64_t k = 0; k < turn; k += 13) ASSERT_EQ(out(0, k), 1.0f) << k;
    EXPECT_NEAR(out(0, turn), 1.0f, 1e-6);
    EXPECT_NEAR(out(0, turn + 150), 0.75f, 1e-5);
    EXPECT_NEAR(out(0, turn + 300), 0.5f, 1e-5);
    EXPECT_NEAR(out(0, turn + 599), 1.0f / 600.0f, 1e-5);
    for (uint64_t k = turn + 600; k < 256 * 9; ++k) ASSERT_EQ(out(0, k), 0.0f) << k;
}

// The default volume envelope of a voice: nothing but a release of trunc(0.005 x rate) frames.
TEST(VoiceRender, DefaultReleaseFadesAndEndsTheVoice) {
    const double rate = 48000.0;
    const auto release = uint64_t(std::trunc(0.005 * rate));
    ASSERT_EQ(release, 240u);
    zone_fixture z(8192, 1);
    const auto v = z.make(zone_fixture::settings(voice::mode_sample));
    dsp::modifier::envelope_shape shape;
    shape.release = release;
    shape.start_level = 0.0f;
    v->get_volume_list().add(std::make_unique<dsp::modifier::ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0));
    render_record out(0, 256, 3);
    out.render(*v);
    v->note_off(0, 16);
    out.render(*v);
    out.render(*v);
    EXPECT_FALSE(v->is_alive()) << "the release ended at 16 + 240 frames";
    for (uint64_t k = 0; k < 256 + 16; k += 7) ASSERT_NEAR(out(0, k), x(k), 1e-6) << k;
    for (uint64_t j = 0; j < release; j += 6)
        ASSERT_NEAR(out(0, 256 + 16 + j), x(256 + 16 + j) * (1.0f - float(j) / float(release)), 1e-5) << j;
    for (uint64_t k = 512; k < 768; ++k) ASSERT_EQ(out(0, k), 0.0f) << k;
}

// A voice whose modulators end it with a step (a release of 0, a limit's fade of 0, a sustain
// level of 0.6 cut at once) fades from the last gain that sounded down to 0 over 5 ms, then
// ends: frame cut + j gets gain x (N - 1 - j) / N.
TEST(VoiceRender, AVoiceCutAtOnceFadesOverFiveMilliseconds) {
    constexpr uint64_t fade = 240; // 5 ms at 48 kHz
    struct row {
        const char* name;
        float sustain;
        int64_t note_off;   // offset in the second block; -1: a voice-limit fade of 0 frames
        uint64_t cut;       // the first frame the modulators silence
    };
    const row rows[] = {
        {"a release of 0 inside a block", 1.0f, 16, 256 + 16},
        {"a release of 0 on a block's first frame", 0.6f, 0, 256},
        {"a release of 0 near a block's end: the fade runs on", 1.0f, 250, 256 + 250},
        {"a voice stolen without a fade", 1.0f, -1, 256},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        zone_fixture z(8192, 1);
        auto s = zone_fixture::settings(voice::mode_sample);
        s.filter_sample_rate = 48000.0f;
        const auto v = z.make(s);
        dsp::modifier::envelope_shape shape;
        shape.sustain_level = r.sustain;
        v->get_volume_list().add(std::make_unique<dsp::modifier::ahdsr_mod>(shape, 0.0f, 1.0f, 0, 0));
        render_record out(0, 256, 4);
        out.render(*v);
        if (r.note_off >= 0) v->note_off(0, r.note_off);
        else v->fade_out_for_voice_limit(0, 0);
        out.render(*v);
        out.render(*v);
        EXPECT_TRUE(r.cut + fade > 512 || !v->is_alive());
        out.render(*v);
        EXPECT_FALSE(v->is_alive());
        for (uint64_t k = 0; k < 1024; ++k) {
            const float gain = k < r.cut          ? r.sustain
                               : k < r.cut + fade ? r.sustain * float(fade - 1 - (k - r.cut)) / float(fade)
                                                  : 0.0f;
            ASSERT_NEAR(out(0, k), x(k) * gain, 1e-5) << k;
        }
    }
}

TEST(VoiceRender, EndConditions) {
    // The reader reaches the end of an unlooped range.
    {
        zone_fixture z(1000, 1);
        const auto v = z.make(zone_fixture::settings());
        render_record out(0, 256, 4);
        for (int b = 0; b < 3; ++b) out.render(*v);
        EXPECT_TRUE(v->is_alive());
        out.render(*v);
        EXPECT_FALSE(v->is_alive());
    }
    // A looped voice goes on until its volume list falls silent (a voice-limit fade).
    {
        zone_fixture z(1000, 1);
        auto s = zone_fixture::settings(voice::mode_loop_forward);
        s.loop = audio::loop_region(1, 200, 800, 0, 0);
        const auto v = z.make(s);
        render_record out(0, 256, 8);
        for (int b = 0; b < 6; ++b) out.render(*v);
        EXPECT_TRUE(v->is_alive());
        v->fade_out_for_voice_limit(0, 100);
        out.render(*v);
        EXPECT_FALSE(v->is_alive());
        EXPECT_EQ(out(0, 6 * 256 + 100), 0.0f);
    }
    // A page that cannot be read ends the voice at once, counted for the log. Frame 767's
    // partner lies on the failing page; what the block rendered before it stays.
    {
        voice::log_failed_voices();
        zone_fixture z(4096, 1);
        z.source.fail_first = 768;
        z.source.fail_end = 1024;
        const auto v = z.make(zone_fixture::settings());
        render_record out(0, 256, 4);
        for (int b = 0; b < 2; ++b) out.render(*v);
        EXPECT_TRUE(v->is_alive());
        out.render(*v);
        EXPECT_FALSE(v->is_alive());
        EXPECT_EQ(voice::get_failed_voice_count(), 1u);
        EXPECT_EQ(voice::log_failed_voices(), 1u);
        EXPECT_EQ(voice::log_failed_voices(), 0u);
        out.render(*v);
        for (uint64_t k = 512; k < 767; ++k) ASSERT_EQ(out(0, k), x(k)) << k;
        for (uint64_t k = 768; k < 1024; ++k) ASSERT_EQ(out(0, k), 0.0f) << k;
    }
}

// The same zone's sample streamed from disk in pages and decoded whole into memory: once the
// pages are resident the voice renders the same bits on the audio thread, through loops,
// crossfades, reversed loops past a start offset, pitch curves and page bounds alike, whatever
// the page size. Reversed with an offset, the loop's frames past the offset used to play as
// silence on small pages, and crossing the range's end extrapolated past the sample.
TEST(VoiceRender, StreamedAndInMemorySourcesRenderTheSameBits) {
    struct stream_case {
        const char* what;
        uint64_t frames;
        audio::loop_region loop;
        bool reverse;
        int32_t skip;
        float pitch;
    };
    const stream_case cases[] = {
        {"forward loop with a crossfade", 60000, audio::loop_region(1, 10000, 30000, 2000, 0), false, 0, 1.37f},
        {"reversed, offset, loop past the offset", 1000, audio::loop_region(1, 500, 1000, 0, 0), true, 100, 0.73f},
        {"reversed, offset, forward/backward loop past it", 1000, audio::loop_region(2, 500, 1000, 0, 0), true, 100,
         1.21f},
    };
    for (const stream_case& c : cases) {
        for (uint64_t page_frames : {256u, 4096u, 65536u}) {
            synchronization::async_task task(1024);
            task.run();
            audiofiles::cache::direct_from_disk_async_ex streamed(
                task, testing_support::memory_stream_wav(c.frames, 2), memory::heap_memory::instance(), page_frames, 0);
            audiofiles::cache::direct_from_mem whole(testing_support::memory_stream_wav(c.frames, 2),
                                                     memory::heap_memory::instance(), 0);
            // Every page read in, every crossfade page built: then the audio thread has all it needs.
            streamed.pre_read(0, int64_t(c.frames), true);
            while (streamed.get_resident_pages() < streamed.get_page_count()) platform::yield_thread();
            std::vector<std::vector<float>> results;
            for (audio::audio_sample_source* source : {static_cast<audio::audio_sample_source*>(&streamed),
                                                       static_cast<audio::audio_sample_source*>(&whole)}) {
                dsp::sampler::zone_sample part(source, nullptr, "x");
                part.set_loop(c.loop);
                for (uint64_t f = part.get_source().get_crossfade_begin(); f < part.get_source().get_crossfade_end(); f += 256)
                    part.get_source().get(int64_t(f));
                auto s = zone_fixture::settings(voice::mode_loop_forward);
                s.loop = part.get_loop();
                s.pitch_ratio = c.pitch;
                s.pan = -0.3f;
                s.time_offset = 3;
                s.reverse = c.reverse;
                s.skip = c.skip;
                voice v(s, part);
                dsp::values::pitch<-60, 60, 100> bend(-3.0f);
                v.follow_pitch(bend);
                render_record out(1, 256, 120);
                {
                    const audio::audio_thread_scope audio_thread;
                    for (int b = 0; b < 120; ++b) out.render(v, {1.0f, 0.9f}, {0.0f, 0.1f});
                }
                EXPECT_TRUE(v.is_alive()) << c.what;
                results.push_back(out.record[0]);
                results.push_back(out.record[1]);
            }
            EXPECT_EQ(results[0], results[2]) << c.what << ", pages of " << page_frames;
            EXPECT_EQ(results[1], results[3]) << c.what << ", pages of " << page_frames;
            // A looping voice never falls silent, and interpolation never leaves the sample's range.
            std::size_t silent = 0;
            float peak = 0.0f;
            for (std::size_t k = 4; k < results[0].size(); ++k) {
                silent += results[0][k] == 0.0f && results[1][k] == 0.0f ? 1 : 0;
                peak = std::max({peak, std::fabs(results[0][k]), std::fabs(results[1][k])});
            }
            EXPECT_LT(silent, 8u) << c.what << ", pages of " << page_frames;
            EXPECT_GT(peak, 0.1f) << c.what;
            EXPECT_LE(peak, 1.0f) << c.what << ", pages of " << page_frames;
            while (streamed.get_reference_count() != 0) platform::yield_thread();
        }
    }
}

TEST(VoiceRender, RenderingAllocatesNothing) {
    zone_fixture z(100000, 2);
    auto s = zone_fixture::settings(voice::mode_loop_forward);
    s.loop = audio::loop_region(1, 1000, 9000, 0, 0);
    s.filter_enabled = true;
    for (int32_t layout : {0, 1, 17}) {
        voice v(s, z.part);
        dsp::values::pitch<-60, 60, 100> bend(2.0f);
        v.follow_pitch(bend);
        render_record out(layout, 256, 20);
        out.render(v);
        pitchtime_fixture::allocation_probe probe;
        for (int b = 1; b < 20; ++b) out.render(v, {1.0f, 0.5f}, {0.2f, -0.2f});
        EXPECT_EQ(probe.count(), 0u) << layout;
    }
}

} // namespace

namespace {

// A zone in the pitch-and-time mode renders through the synthesis in chunks of 32 frames, with
// or without the filter, and ends when the synthesis has played the unlooped sample.
TEST(VoiceRender, SynthesisVoicesRenderAndEnd) {
    std::vector<float> tone(6000);
    for (std::size_t f = 0; f < tone.size(); ++f) tone[f] = 0.5f * float(std::sin(2.0 * M_PI * 220.0 * double(f) / 44100.0));
    float* channels[] = {tone.data()};
    audio::static_buffer_sample_source inner(channels, 6000, 1, 0, 44100.0f);
    dsp::sampler::zone_sample part(&inner, nullptr, "");
    part.set_elastique_mode(1);
    for (bool filtered : {false, true}) {
        auto s = zone_fixture::settings();
        s.filter_enabled = filtered;
        s.filter_cutoff = 5000.0f;
        voice v(s, part);
        ASSERT_TRUE(v.has_synthesis());
        render_record out(1, 256, 60);
        while (out.at < 256 * 60 && v.is_alive()) out.render(v, {1.0f, 1.0f}, {0.0f, 0.0f});
        EXPECT_FALSE(v.is_alive()) << filtered;
        float peak = 0.0f;
        for (std::size_t k = 0; k < out.at; ++k) peak = std::max(peak, std::fabs(out(0, k)));
        EXPECT_GT(peak, 0.1f) << filtered;
        for (std::size_t k = 0; k < out.at; k += 3) ASSERT_EQ(out(0, k), out(1, k)) << "centred: " << k;
    }
}

} // namespace
