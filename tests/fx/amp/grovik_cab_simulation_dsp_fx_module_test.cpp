// The Cabinet Simulation: tables and designs, rate changes, the room and enclosure delays,
// the microphones' switches and mix, model changes, long blocks, the 'dfxm' chunk, clamped
// models, no allocation while processing and no subnormal states.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "amp_test_support.h"
#include "base/chunks/byte_order.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;

namespace {

using amp_test::block_rms;
using amp_test::index_of;
using cab = grovik_cab_simulation_dsp_fx_module;

std::unique_ptr<cab> make(float rate, int32_t channels, const cab::settings& s = {}) {
    return amp_test::make_prepared<cab>(rate, channels, s);
}

} // namespace

TEST(grovik_cab_simulation, insert_menu_defaults_and_parameter_table) {
    auto m = cab::create_default();
    EXPECT_EQ(m->get_type_id(), 72);
    EXPECT_STREQ(m->get_name(), "Cabinet Simulation");
    EXPECT_STREQ(m->get_short_name(), "Cabinet Simulation");
    EXPECT_EQ(m->get_flags(), uint32_t(fx_open));
    const char* names[] = {"cabinet_balance", "enclosure_damping", "speaker_model", "enclosure_model",
                           "speaker_distortion", "mic_model_1", "mic_model_2", "mic_1_level", "mic_2_level",
                           "mic_1_pan", "mic_2_pan", "mic_1_phase", "mic_2_phase", "mic_1_axis", "mic_2_axis",
                           "mic_1_distance", "mic_2_distance", "room_size", "room_damping", "mic_1_delay",
                           "mic_2_delay", "mic_1_on", "mic_2_on"};
    ASSERT_EQ(m->get_parameter_count(), 23);
    for (int32_t i = 0; i < 23; ++i) EXPECT_STREQ(m->get_parameter_name(i), names[i]);
    // The designs follow the parameters from the start.
    EXPECT_EQ(m->get_current_speaker(), 8);
    EXPECT_EQ(m->get_current_enclosure(), 2);
    EXPECT_EQ(m->get_mic(0).model(), 1);
    EXPECT_EQ(m->get_mic(1).model(), 0);
    EXPECT_FLOAT_EQ(m->get_direct_gain(), 0.5f * 0.37f);
    EXPECT_FLOAT_EQ(m->get_enclosure_gain(), 0.5f * 0.63f);
    // Control values: delays to the nearest 0.01 ms, models to the nearest of x * 11.
    m->set_parameter(index_of(*m, "mic_1_delay"), 0.5f);
    EXPECT_FLOAT_EQ(m->get_settings().mic_1_delay, 12.5f);
    m->set_parameter(index_of(*m, "speaker_model"), 0.5f);
    EXPECT_EQ(m->get_settings().speaker_model, 6);
}

TEST(grovik_cab_simulation, model_designs) {
    struct row {
        int32_t speaker, enclosure;
        double resonance_0, low_pass, tone_1, tone_2;
        float feedback_gain_check; // the enclosure's damping frequency
    };
    const row rows[] = {{0, 0, 130, 2900, 280, 180, 170}, {3, 3, 115, 2500, 370, 1600, 420}, {11, 6, 150, 2200, 220, 450, 400}};
    for (const row& r : rows) {
        cab::settings s;
        s.speaker_model = r.speaker;
        s.enclosure_model = r.enclosure;
        auto m = make(48000, 2, s);
        EXPECT_EQ(m->get_biquad(8).kind(), amp_biquad::band_pass);
        EXPECT_EQ(m->get_biquad(8).frequency(), r.resonance_0);
        EXPECT_EQ(m->get_biquad(15).kind(), amp_biquad::low_pass);
        EXPECT_EQ(m->get_biquad(15).frequency(), r.low_pass);
        EXPECT_EQ(m->get_biquad(15).rate(), 48000.0);
        // Enclosure tones are peaking sections from the start, enclosure model 0 included.
        for (int32_t i = 2; i <= 5; ++i) EXPECT_EQ(m->get_biquad(i).kind(), amp_biquad::peaking) << r.enclosure;
        EXPECT_EQ(m->get_biquad(2).frequency(), r.tone_1);
        EXPECT_EQ(m->get_biquad(5).frequency(), r.tone_2);
        EXPECT_EQ(m->get_enclosure().damper(0).frequency(), double(r.feedback_gain_check));
        EXPECT_EQ(m->get_enclosure().damper(0).rate(), 48000.0);
    }
}

TEST(grovik_cab_simulation, speaker_drive_and_post_gain) {
    struct row {
        float d, drive, post_over_gain;
    };
    const row rows[] = {{0.0f, 0.25f, 11.0f}, {0.5f, 1.125f, 11.0f / (2.0f / (0.5f * 0.6666666f + 0.5f) + 1.0f)},
                        {1.0f, 2.0f, 11.0f / 5.0f}};
    for (const row& r : rows) {
        const cab::speaker_drive sd = cab::drive_for(r.d, 1.3f);
        EXPECT_FLOAT_EQ(sd.drive, r.drive) << r.d;
        EXPECT_FLOAT_EQ(sd.post, r.post_over_gain * 1.3f) << r.d;
    }
}

TEST(grovik_cab_simulation, enclosure_line_delays_from_the_distances) {
    struct row {
        int32_t model;
        float rate;
        float delays[3]; // trunc((cm - 3.2) / 34300 cm/s x fs)
    };
    const row rows[] = {
        {0, 44100, {52, 75, 26}}, {2, 44100, {92, 73, 35}}, {3, 44100, {93, 102, 42}}, {4, 44100, {76, 88, 58}},
        {6, 44100, {70, 74, 26}}, {0, 48000, {57, 82, 29}}, {3, 48000, {101, 111, 45}}, {4, 48000, {83, 96, 64}},
    };
    for (const row& r : rows) {
        cab::settings s;
        s.enclosure_model = r.model;
        auto m = make(r.rate, 2, s);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(m->get_enclosure().line(i).tap_delay(0), r.delays[i]) << r.model << " " << r.rate << " " << i;
    }
}

TEST(grovik_cab_simulation, room_element_delays) {
    struct row {
        float rate, size;
        double e[8];
    };
    const row rows[] = {
        {44100, 25, {65.571, 268.071, 94.500, 226.286, 35.250, 104.250, 44.750, 78.250}},
        {44100, 36, {93.857, 385.457, 135.514, 325.286, 50.760, 150.120, 64.440, 112.680}},
        {44100, 100, {258.429, 1068.429, 374.143, 901.286, 141.000, 417.000, 179.000, 313.000}},
        {48000, 25, {71.370, 291.778, 102.857, 246.297, 38.367, 113.469, 48.707, 85.170}},
        {48000, 36, {102.157, 419.545, 147.499, 354.052, 55.249, 163.396, 70.139, 122.645}},
        {48000, 100, {281.283, 1162.915, 407.230, 980.991, 153.469, 453.878, 194.830, 340.680}},
    };
    for (const row& r : rows) {
        cab::settings s;
        s.room_size = r.size;
        auto m = make(r.rate, 2, s);
        for (int32_t e = 0; e < 8; ++e)
            EXPECT_NEAR(m->get_room().element(e).tap_delay(0), r.e[e], 2e-3) << r.rate << " " << r.size << " E" << e;
        EXPECT_EQ(m->get_room().rate(), r.rate);
        EXPECT_EQ(m->get_room().tank_gain(), 0.2f);
        EXPECT_EQ(m->get_room().allpass_gain(), 0.6f);
    }
}

TEST(grovik_cab_simulation, room_tap_weights_follow_the_distances) {
    cab::settings s;
    s.mic_1_distance = 0;
    s.mic_2_distance = 100;
    auto m = make(44100, 2, s);
    const auto& near = m->get_room().weights(2);
    EXPECT_EQ(near[0], 1.0f);
    EXPECT_FLOAT_EQ(near[3], float(std::pow(1.0 - 0.75 * 0.75, 8)));
    for (int32_t set = 0; set < 4; ++set)
        for (float w : m->get_room().weights(set)) {
            EXPECT_GE(w, 0.0f);
            EXPECT_LE(w, 1.0f);
        }
    const auto& far = m->get_room().weights(3);
    for (int32_t t = 0; t < 4; ++t) EXPECT_FLOAT_EQ(far[std::size_t(t)], float(std::pow(1.0 - std::pow(0.25 * t - 0.7, 2), 8)));
}

TEST(grovik_cab_simulation, a_rate_change_redesigns_and_sizes_every_line) {
    auto m = make(44100, 2);
    for (float rate : {96000.0f, 192000.0f, 44100.0f}) {
        m->set_sample_rate(rate);
        EXPECT_EQ(m->get_biquad(8).rate(), double(rate));
        EXPECT_EQ(m->get_biquad(2).rate(), double(rate));
        EXPECT_EQ(m->get_smoother(4).rate(), std::min(192000.0, double(rate)));
        EXPECT_EQ(m->get_mic(0).section(0).rate(), double(rate));
        EXPECT_GE(m->get_mic(0).line().length(), int32_t(0.025 * rate));
        for (int32_t e = 0; e < 8; ++e)
            EXPECT_GE(float(m->get_room().element(e).length()), cab::room_delay(e, 1.0, rate)) << rate << " E" << e;
        EXPECT_GE(float(m->get_enclosure().line(1).length()), cab::enclosure_delay(83, rate));
        EXPECT_NEAR(m->get_room().element(1).tap_delay(0), cab::room_delay(1, 0.36f, rate), 1e-3);
    }
}

TEST(grovik_cab_simulation, mono_output_is_the_average_of_the_two_sums) {
    auto stereo = make(44100, 2);
    auto mono = make(44100, 1);
    render_buffers ctx(256);
    const std::vector<float> x = amp_test::noise(4096, 0.5f);
    std::vector<std::vector<float>> two = {x, x}, one = {x};
    filter_test::run(*stereo, two, 256, ctx);
    filter_test::run(*mono, one, 256, ctx);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(one[0][i], 0.5f * (two[0][i] + two[1][i]), 1e-6f) << i;
    EXPECT_GT(filter_test::rms(one[0], 2048), 1e-3);
}

TEST(grovik_cab_simulation, microphone_switches_and_mix) {
    struct row {
        float on_1, on_2;
        bool silent;
    };
    const row rows[] = {{0, 0, true}, {49.9f, 0, true}, {50, 0, false}, {100, 0, false}};
    for (const row& r : rows) {
        cab::settings s;
        s.mic_1_on = r.on_1;
        s.mic_2_on = r.on_2;
        s.mic_1_pan = 0; // all left
        auto m = make(44100, 2, s);
        render_buffers ctx(256);
        std::vector<std::vector<float>> x(2, amp_test::noise(2048, 0.5f));
        filter_test::run(*m, x, 256, ctx);
        if (r.silent) {
            for (float v : x[0]) ASSERT_EQ(v, 0.0f) << r.on_1;
            for (float v : x[1]) ASSERT_EQ(v, 0.0f) << r.on_1;
            continue;
        }
        for (float v : x[1]) ASSERT_EQ(v, 0.0f) << "panned left";
        // The last block's scratch: 3 is microphone 1's input, 5 its output.
        const float* in = ctx[render_buffers::scratch_0].get(3);
        const float* out = ctx[render_buffers::scratch_0].get(5);
        const bool processed = r.on_1 > 50;
        bool same = true;
        for (std::size_t i = 0; i < 256; ++i) same = same && in[i] == out[i];
        EXPECT_EQ(same, !processed) << r.on_1 << ": processed above 50 only";
        // Mixed at its level from 50 on.
        for (std::size_t i = 0; i < 256; ++i) ASSERT_FLOAT_EQ(x[0][2048 - 256 + i], 0.5f * out[i]) << r.on_1;
    }
    // A microphone at level 0 passes its input unprocessed, and is mixed at gain 0.
    cab::settings s;
    s.mic_1_level = 0;
    s.mic_2_level = 0;
    auto m = make(44100, 2, s);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x(2, amp_test::noise(64, 0.5f));
    filter_test::run(*m, x, 64, ctx);
    for (float v : x[0]) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(std::memcmp(ctx[render_buffers::scratch_0].get(4), ctx[render_buffers::scratch_0].get(6), 64 * 4), 0);
}

TEST(grovik_cab_simulation, phase_inverts_from_50) {
    std::vector<float> base;
    for (float phase : {0.0f, 49.9f, 50.0f}) {
        cab::settings s;
        s.mic_1_phase = phase;
        s.mic_2_phase = phase;
        auto m = make(44100, 1, s);
        render_buffers ctx(256);
        std::vector<std::vector<float>> x(1, amp_test::noise(1024, 0.5f));
        filter_test::run(*m, x, 256, ctx);
        if (base.empty()) base = x[0];
        const float sign = phase >= 50 ? -1.0f : 1.0f;
        for (std::size_t i = 0; i < 1024; ++i) ASSERT_EQ(x[0][i], sign * base[i]) << phase;
    }
}

TEST(grovik_cab_simulation, a_speaker_model_change_fades_in_a_microphone_model_change_does_not) {
    struct row {
        const char* name;
        float control;
        bool fades;
    };
    const row rows[] = {{"speaker_model", 0.0f, true}, {"enclosure_model", 1.0f, true}, {"mic_model_1", 0.0f, false}};
    for (const row& r : rows) {
        auto m = make(44100, 1);
        render_buffers ctx(64);
        std::vector<std::vector<float>> x(1, amp_test::noise(8192, 0.5f));
        filter_test::run(*m, x, 64, ctx);
        ASSERT_EQ(m->get_fade(), 1.0f);
        const double before = block_rms(x[0], 8192 - 512, 512);
        m->set_parameter(index_of(*m, r.name), r.control);
        std::vector<std::vector<float>> after(1, amp_test::noise(4096, 0.5f, 5));
        filter_test::run(*m, after, 64, ctx);
        if (r.fades)
            EXPECT_LT(block_rms(after[0], 0, 64), 0.01 * before) << r.name;
        else
            EXPECT_GT(block_rms(after[0], 0, 256), 0.1 * before) << r.name;
        EXPECT_EQ(m->get_fade(), 1.0f) << r.name;
    }
}

TEST(grovik_cab_simulation, long_blocks_run_in_pieces) {
    for (int32_t channels : {1, 2}) {
        auto whole = make(48000, channels);
        auto pieces = make(48000, channels);
        render_buffers big(8192), small(64);
        // Past the fade-in, whose gain the output mix takes per block.
        std::vector<std::vector<float>> warm(std::size_t(channels), amp_test::noise(4096, 0.5f, 3));
        auto warm_too = warm;
        filter_test::run(*whole, warm, 64, small);
        filter_test::run(*pieces, warm_too, 64, small);
        std::vector<std::vector<float>> x(std::size_t(channels), amp_test::noise(8192, 0.5f));
        auto y = x;
        filter_test::run(*whole, x, 8192, big);
        filter_test::run(*pieces, y, 64, small);
        for (std::size_t i = 0; i < 8192; ++i) ASSERT_NEAR(x[0][i], y[0][i], 1e-6) << channels << " " << i;
    }
    // Scratch channels shorter than the block: it runs in their pieces.
    for (int32_t channels : {1, 2}) {
        auto m = make(48000, channels);
        render_buffers tiny(100);
        std::vector<std::vector<float>> x(std::size_t(channels), amp_test::noise(5000, 0.5f));
        filter_test::run(*m, x, 5000, tiny);
        for (float v : x[0]) ASSERT_TRUE(std::isfinite(v));
        EXPECT_GT(filter_test::rms(x[0], 4000), 1e-4) << channels;
    }
}

TEST(grovik_cab_simulation, more_than_two_channels_are_left_alone) {
    EXPECT_TRUE(amp_test::leaves_three_channels_alone(*make(44100, 3)));
}

// ---- the chunk ----

namespace {

uint32_t word(const std::vector<uint8_t>& b, uint32_t offset) { return chunks::read_be32(b.data() + offset); }
uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

cab::settings odd_settings() {
    cab::settings s;
    s.cabinet_balance = 63.7f, s.enclosure_damping = 12.5f, s.speaker_model = 11, s.enclosure_model = 5;
    s.speaker_distortion = 33.3f, s.mic_model_1 = 2, s.mic_model_2 = 1;
    s.mic_1_level = 1.5f, s.mic_2_level = 2.5f, s.mic_1_pan = 3.5f, s.mic_2_pan = 4.5f;
    s.mic_1_phase = 5.5f, s.mic_2_phase = 6.5f, s.mic_1_axis = 7.5f, s.mic_2_axis = 80.5f;
    s.mic_1_distance = 9.9f, s.mic_2_distance = 10.5f, s.room_size = 55.5f, s.room_damping = 11.5f;
    s.mic_1_delay = 12.25f, s.mic_2_delay = 24.75f, s.mic_1_on = 60.5f, s.mic_2_on = 70.5f;
    return s;
}

} // namespace

TEST(grovik_cab_simulation_chunk, layout_and_round_trip) {
    cab m(" 3", 9, fx_open, odd_settings());
    m.set_preset_url("vfs://cab/4x12");
    const std::vector<uint8_t> b = fx_test::saved(m);
    ASSERT_EQ(b.size(), 208u + 14u);
    EXPECT_EQ(word(b, 12), 72u);
    EXPECT_EQ(word(b, 16), 1001u);
    EXPECT_EQ(word(b, 96), 63u) << "cabinet_balance truncated";
    EXPECT_EQ(word(b, 100), bits(12.5f));
    EXPECT_EQ(word(b, 104), bits(11.0f));
    EXPECT_EQ(word(b, 108), bits(5.0f));
    EXPECT_EQ(word(b, 112), bits(33.3f));
    EXPECT_EQ(word(b, 116), bits(2.0f));
    EXPECT_EQ(word(b, 120), bits(1.0f));
    const float mid[7] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 7.5f};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(word(b, 124 + 4 * i), bits(mid[i])) << i;
    EXPECT_EQ(word(b, 152), 80u) << "mic_2_axis truncated";
    EXPECT_EQ(word(b, 156), 9u) << "mic_1_distance truncated";
    const float tail[7] = {10.5f, 55.5f, 11.5f, 12.25f, 24.75f, 60.5f, 70.5f};
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(word(b, 160 + 4 * i), bits(tail[i])) << i;
    EXPECT_EQ(word(b, 188), 0u);
    EXPECT_EQ(std::string(b.begin() + 192, b.begin() + 196), "strn");

    auto loaded = cab::create_from_chunk(fx_test::chunk_of(b));
    ASSERT_TRUE(loaded);
    cab::settings e = odd_settings();
    e.cabinet_balance = 63, e.mic_2_axis = 80, e.mic_1_distance = 9;
    const cab::settings a = loaded->get_settings();
    EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0);
    EXPECT_EQ(loaded->get_preset_url(), "vfs://cab/4x12");
    EXPECT_EQ(loaded->get_instance_name(), " 3");

    EXPECT_TRUE(create_fx_module(fx_test::chunk_of(b), {}));
    auto target = cab::create_default();
    target->load_chunk(fx_test::chunk_of(b));
    const cab::settings t = target->get_settings();
    EXPECT_EQ(std::memcmp(&t, &e, sizeof t), 0);
    EXPECT_EQ(target->get_instance_name(), "Cabinet Simulation");
    EXPECT_EQ(target->get_current_speaker(), 11);
}

TEST(grovik_cab_simulation_chunk, refused_and_clamped) {
    const cab source(" 1", 1, 0, odd_settings());
    const std::vector<uint8_t> good = fx_test::saved(source);
    std::vector<uint8_t> newer = good;
    chunks::write_be32(newer.data() + 16, 1002);
    EXPECT_FALSE(cab::create_from_chunk(fx_test::chunk_of(newer)));
    auto m = cab::create_default();
    m->load_chunk(fx_test::chunk_of(newer));
    EXPECT_EQ(m->get_settings().speaker_model, 8);

    struct row {
        uint32_t offset, value;
        int32_t speaker, enclosure, mic_1;
    };
    const row rows[] = {
        {104, bits(NAN), 0, 5, 2},      {104, bits(99.0f), 11, 5, 2}, {104, bits(-3.0f), 0, 5, 2},
        {108, bits(1e30f), 11, 6, 2},   {116, bits(-INFINITY), 11, 5, 0}, {116, bits(2.9f), 11, 5, 2},
        {104, 0xffffffffu, 0, 5, 2},
    };
    for (const row& r : rows) {
        std::vector<uint8_t> wild = good;
        chunks::write_be32(wild.data() + r.offset, r.value);
        chunks::write_be32(wild.data() + 96, uint32_t(-2000)); // balance far below its range
        auto w = cab::create_from_chunk(fx_test::chunk_of(wild));
        ASSERT_TRUE(w);
        const cab::settings s = w->get_settings();
        EXPECT_EQ(s.speaker_model, r.speaker) << r.offset << " " << r.value;
        EXPECT_EQ(s.enclosure_model, r.enclosure) << r.offset;
        EXPECT_EQ(s.mic_model_1, r.mic_1) << r.offset;
        EXPECT_EQ(s.cabinet_balance, 10.0f);
        EXPECT_EQ(w->get_current_speaker(), r.speaker);
    }
}

// ---- real-time behaviour ----

TEST(grovik_cab_simulation, processing_does_not_allocate_across_sweeps) {
    const char* swept[] = {"room_size", "room_damping", "mic_1_delay", "mic_2_delay", "speaker_model",
                           "enclosure_model", "mic_model_1", "mic_model_2", "mic_1_distance", "mic_2_axis"};
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        for (int32_t channels : {1, 2}) {
            auto m = make(rate, channels);
            render_buffers ctx(512);
            std::vector<std::vector<float>> x(std::size_t(channels), amp_test::noise(512, 0.5f));
            std::vector<float*> p;
            for (auto& c : x) p.push_back(c.data());
            std::vector<int32_t> index;
            for (const char* name : swept) index.push_back(index_of(*m, name));
            pitchtime_fixture::allocation_probe probe;
            for (int block = 0; block <= 20; ++block) {
                const float v = float(block) / 20.0f;
                for (std::size_t k = 0; k < std::size(swept); ++k)
                    m->set_parameter(index[k], k % 2 ? v : 1.0f - v);
                m->process_replacing(p.data(), 512, ctx);
            }
            EXPECT_EQ(probe.count(), 0u) << rate << " " << channels;
        }
    }
}

TEST(grovik_cab_simulation, no_subnormal_state_after_a_burst_and_silence) {
    cab::settings s;
    s.room_size = 100;
    s.enclosure_damping = 10;
    s.speaker_distortion = 100;
    auto m = make(44100, 2, s);
    render_buffers ctx(512);
    std::vector<std::vector<float>> burst(2, amp_test::noise(4410, 1.0f));
    filter_test::run(*m, burst, 512, ctx);
    std::vector<std::vector<float>> silence(2, std::vector<float>(441000, 0.0f));
    filter_test::run(*m, silence, 512, ctx);
    for (const auto& c : silence)
        for (float v : c) ASSERT_FALSE(amp_test::is_subnormal(v));
    for (int32_t i = 0; i < cab::smoother_count; ++i) EXPECT_FALSE(amp_test::is_subnormal(m->get_smoother(i).state())) << i;
    for (int32_t i = 0; i < cab::biquad_count; ++i) {
        EXPECT_FALSE(amp_test::is_subnormal(m->get_biquad(i).s1())) << i;
        EXPECT_FALSE(amp_test::is_subnormal(m->get_biquad(i).s2())) << i;
    }
    EXPECT_FALSE(amp_test::is_subnormal(m->get_speaker_feedback()));
    auto line_clean = [](const tap_delay_line& l) {
        for (int32_t j = 0; j <= l.length(); ++j)
            if (amp_test::is_subnormal(l.data()[j])) return false;
        return true;
    };
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(line_clean(m->get_enclosure().line(i))) << i;
        EXPECT_FALSE(amp_test::is_subnormal(m->get_enclosure().damper(i).state()));
    }
    for (int32_t e = 0; e < 8; ++e) EXPECT_TRUE(line_clean(m->get_room().element(e))) << e;
    for (int32_t side = 0; side < 2; ++side) {
        EXPECT_FALSE(amp_test::is_subnormal(m->get_room().damping(side).state()));
        EXPECT_FALSE(amp_test::is_subnormal(m->get_room().high_pass(side).state()));
    }
    EXPECT_FALSE(amp_test::is_subnormal(m->get_room().feedback_p()));
    for (int32_t k = 0; k < 2; ++k) {
        EXPECT_TRUE(line_clean(m->get_mic(k).line())) << k;
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_FALSE(amp_test::is_subnormal(m->get_mic(k).section(i).s1()));
            EXPECT_FALSE(amp_test::is_subnormal(m->get_mic(k).section(i).s2()));
        }
    }
}
