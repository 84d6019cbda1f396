#include "fx/core/layout_mixing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/memory/buffers.h"

namespace {

using dsp::sampler::audio_channel_info;
using dsp::sampler::ramp_pair;

// A buffer set of one layout with 8 frames of room, channel c holding base(c) + k at frame k
// (source) or a fixed marker (destination).
struct buffer_set {
    buffer_set(int32_t layout, float base, bool ramp_values)
        : info(layout), data(8, uint64_t(std::max(1, info.get_channel_count()))) {
        for (uint64_t c = 0; c < data.count(); ++c)
            for (uint64_t k = 0; k < 8; ++k) data[c][k] = ramp_values ? base * float(c + 1) + float(k) : base;
    }
    float at(uint64_t c, uint64_t k) const { return data[c][k]; }
    float* const* channels() const { return data.channels(); }

    audio_channel_info info;
    memory::buffers<float> data;
};

buffer_set source(int32_t layout) { return buffer_set(layout, 10.0f, true); }
buffer_set destination(int32_t layout) { return buffer_set(layout, -1.0f, false); }

TEST(layout_mixing, mono_and_stereo_pairs_with_balance) {
    // Mono into stereo, balance 0.5: the left loses half, the right keeps the whole source.
    {
        const buffer_set s = source(0);
        buffer_set d = destination(1);
        dsp::sampler::mix_add(d.channels(), d.info, s.channels(), s.info, 4, 1.0f, 0.5f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(d.at(0, k), -1.0f + 0.5f * s.at(0, k));
            EXPECT_FLOAT_EQ(d.at(1, k), -1.0f + s.at(0, k));
        }
    }
    // Stereo into mono with a copy: L x source 0 + R x source 1, nothing of the old content.
    {
        const buffer_set s = source(1);
        buffer_set d = destination(0);
        dsp::sampler::mix_copy(d.channels(), d.info, s.channels(), s.info, 4, 2.0f, -0.25f);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.at(0, k), 2.0f * s.at(0, k) + 1.5f * s.at(1, k));
    }
    // Stereo into stereo, balance beyond -1: only the left side sounds.
    {
        const buffer_set s = source(1);
        buffer_set d = destination(1);
        dsp::sampler::mix_copy(d.channels(), d.info, s.channels(), s.info, 4, 0.5f, -2.0f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(d.at(0, k), 0.5f * s.at(0, k));
            EXPECT_FLOAT_EQ(d.at(1, k), 0.0f);
        }
    }
    // Mono into mono takes the plain gain, whatever the balance.
    {
        const buffer_set s = source(0);
        buffer_set d = destination(0);
        dsp::sampler::mix_add(d.channels(), d.info, s.channels(), s.info, 4, 0.5f, 0.9f);
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.at(0, k), -1.0f + 0.5f * s.at(0, k));
    }
}

// Copy and add between layouts routed by speaker: {destination channel, source channel or -1}.
TEST(layout_mixing, speaker_routing) {
    struct row {
        int32_t source, destination;
        std::vector<int32_t> from;
    };
    const row rows[] = {
        {17, 1, {0, 2}},                         // 5.1 into stereo: C, LFE and the surrounds dropped
        {17, 29, {-1}},                          // nothing matches one generic channel
        {16, 25, {0, -1, 1, -1, 2, 3, 4, -1}},   // 5.0 into 7.1 film
        {0, 17, {-1, 0, -1, -1, -1, -1}},        // mono reaches the centre only
        {1, 17, {0, -1, 1, -1, -1, -1}},
    };
    for (const row& r : rows) {
        for (bool copy : {false, true}) {
            const buffer_set s = source(r.source);
            buffer_set d = destination(r.destination);
            if (copy) dsp::sampler::mix_copy(d.channels(), d.info, s.channels(), s.info, 4, 0.5f, 1.0f);
            else dsp::sampler::mix_add(d.channels(), d.info, s.channels(), s.info, 4, 0.5f, 1.0f);
            for (std::size_t i = 0; i < r.from.size(); ++i)
                for (int k = 0; k < 4; ++k) {
                    const float base = copy ? 0.0f : -1.0f;
                    const float expected = r.from[i] < 0 ? (copy ? 0.0f : -1.0f) : base + 0.5f * s.at(r.from[i], k);
                    EXPECT_FLOAT_EQ(d.at(i, k), expected)
                        << r.source << " -> " << r.destination << (copy ? " copy" : " add") << " channel " << i;
                }
        }
    }
}

TEST(layout_mixing, ramps) {
    // Gain 0 -> 1 with balance 0 -> 0.5, mono into stereo over 4 frames: the left ramps from 0
    // to the left balance gain 0.5, the right from 0 to 1.
    {
        const buffer_set s = source(0);
        buffer_set d = destination(1);
        dsp::sampler::mix_copy_ramp(d.channels(), d.info, s.channels(), s.info, 4, {0.0f, 1.0f}, {0.0f, 0.5f});
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(d.at(0, k), s.at(0, k) * 0.5f * float(k) / 4.0f) << k;
            EXPECT_FLOAT_EQ(d.at(1, k), s.at(0, k) * float(k) / 4.0f) << k;
        }
    }
    // Left and right ramped apart, stereo into stereo, added.
    {
        const buffer_set s = source(1);
        buffer_set d = destination(1);
        dsp::sampler::mix_add_lr_ramp(d.channels(), d.info, s.channels(), s.info, 4, 1.0f, 0.0f, 0.0f, 2.0f);
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(d.at(0, k), -1.0f + s.at(0, k) * (1.0f - float(k) / 4.0f)) << k;
            EXPECT_FLOAT_EQ(d.at(1, k), -1.0f + s.at(1, k) * (2.0f * float(k) / 4.0f)) << k;
        }
    }
    // Beyond stereo the lr variants take the left ramp and the ramp variants the plain gain.
    {
        const buffer_set s = source(17);
        buffer_set d = destination(21);
        dsp::sampler::mix_copy_lr_ramp(d.channels(), d.info, s.channels(), s.info, 4, 0.0f, 4.0f, 9.0f, 9.0f);
        buffer_set e = destination(21);
        dsp::sampler::mix_add_ramp(e.channels(), e.info, s.channels(), s.info, 4, {0.0f, 4.0f}, {1.0f, 1.0f});
        for (int k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(d.at(1, k), s.at(2, k) * float(k)) << k;
            EXPECT_FLOAT_EQ(e.at(1, k), -1.0f + s.at(2, k) * float(k)) << k;
        }
    }
}

// The gain-and-balance variants run four at a time: n = 5 writes 8 samples of each buffer, as
// far as the buffer's room goes; the lr variants stop at 5.
TEST(layout_mixing, lengths) {
    const buffer_set s = source(1);
    buffer_set four = destination(1);
    dsp::sampler::mix_copy(four.channels(), four.info, s.channels(), s.info, 5, 1.0f, 0.0f);
    buffer_set exact = destination(1);
    dsp::sampler::mix_copy_lr_ramp(exact.channels(), exact.info, s.channels(), s.info, 5, 1.0f, 1.0f, 1.0f, 1.0f);
    for (int c = 0; c < 2; ++c)
        for (int k = 0; k < 8; ++k) {
            EXPECT_FLOAT_EQ(four.at(c, k), s.at(c, k)) << c << " " << k;
            EXPECT_FLOAT_EQ(exact.at(c, k), k < 5 ? s.at(c, k) : -1.0f) << c << " " << k;
        }
}

TEST(layout_mixing, missing_buffers_and_layouts) {
    const buffer_set s = source(1);
    buffer_set d = destination(1);
    float* only_right[2] = {nullptr, d.channels()[1]};
    dsp::sampler::mix_copy(only_right, d.info, s.channels(), s.info, 4, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(d.at(0, 0), -1.0f);
    EXPECT_FLOAT_EQ(d.at(1, 0), s.at(1, 0));

    buffer_set untouched = destination(1);
    dsp::sampler::mix_copy(untouched.channels(), audio_channel_info(-1, 0), s.channels(), s.info, 4, 1.0f, 0.0f);
    dsp::sampler::mix_copy(untouched.channels(), untouched.info, s.channels(), audio_channel_info(-1, 0), 4, 1.0f, 0.0f);
    dsp::sampler::apply_gain_ramp(untouched.channels(), audio_channel_info(-1, 0), 4, {0.0f, 0.0f}, {0.0f, 0.0f});
    for (int c = 0; c < 2; ++c) EXPECT_FLOAT_EQ(untouched.at(c, 0), -1.0f);
}

TEST(layout_mixing, apply_gain_ramp) {
    // Stereo: each side by its balance-gain ramp; here the right stays at 1.
    buffer_set stereo = source(1);
    const buffer_set original = source(1);
    dsp::sampler::apply_gain_ramp(stereo.channels(), stereo.info, 4, {1.0f, 1.0f}, {0.0f, 1.0f});
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(stereo.at(0, k), original.at(0, k) * (1.0f - float(k) / 4.0f)) << k;
        EXPECT_FLOAT_EQ(stereo.at(1, k), original.at(1, k)) << k;
    }
    // Layouts beyond stereo ignore the balance; mono takes the plain gain.
    for (int32_t layout : {0, 17}) {
        buffer_set b = source(layout);
        const buffer_set before = source(layout);
        dsp::sampler::apply_gain_ramp(b.channels(), b.info, 4, {2.0f, 0.0f}, {-1.0f, -1.0f});
        for (int32_t c = 0; c < b.info.get_channel_count(); ++c)
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(b.at(c, k), before.at(c, k) * (2.0f - 0.5f * float(k))) << layout;
    }
}

} // namespace
