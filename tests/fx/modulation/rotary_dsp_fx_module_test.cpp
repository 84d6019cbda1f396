#include "fx/modulation/rotary_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/tempo_sync.h"
#include "fx/dynamics/dynamics_test_support.h"
#include "fx/modulation/modulation_test_support.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/modulation/modulated_tap.h"
#include "modulation/media_synchronization.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using dynamics_test::samples;
using modulation_test::run_layout;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

struct rotary_args {
    float crossover = 800.0f;
    float delay = 0.0f;
    float spread = 100.0f;
    float mix = 100.0f;
    float low_rate = 0.32f;
    float high_rate = 0.32f;
    float low_tremolo = 100.0f;
    float high_tremolo = 50.0f;
    float gain = 0.0f;
    float depth = 2.2f;
    uint32_t options = 0;
    int32_t low_sync = 10;
    int32_t high_sync = 10;
};

std::unique_ptr<rotary_dsp_fx_module> make(const rotary_args& a, const media_synchronization* clock = nullptr) {
    return std::make_unique<rotary_dsp_fx_module>(" 1", 1, fx_open, a.low_sync, a.high_sync, a.crossover, a.delay,
                                                  a.spread, a.mix, a.low_rate, a.high_rate, a.low_tremolo,
                                                  a.high_tremolo, a.gain, a.depth, a.options, clock);
}

// The frame after the first few where |y| is largest: the Doppler echo of an impulse.
std::size_t echo_at(const samples& y) {
    std::size_t best = 8;
    for (std::size_t i = 8; i < y.size(); ++i)
        if (std::fabs(y[i]) > std::fabs(y[best])) best = i;
    return best;
}

} // namespace

TEST(rotary_parameters, control_values_step_and_read_back) {
    struct row {
        int32_t index;
        float control;
        float stored;  // the member's plain value after the set
        float readback;
    };
    const row rows[] = {
        {0, 0.5f, 3250.0f, 0.5f},  {0, -1.0f, 100.0f, 0.0f},   {0, 7.0f, 6400.0f, 1.0f},
        {1, 0.1234f, 12.3f, 0.123f}, {2, 0.5f, 5.0f, 0.5f},    {3, 0.0504f, 0.5f, 0.05f},
        {4, 1.0f, 100.0f, 1.0f},   {5, 0.25f, 25.0f, 0.25f},   {6, 0.5f, 0.0f, 0.5f},
        {6, 0.75f, 12.0f, 0.75f},  {7, 0.333f, 3.3f, 0.33f},   {9, 0.2f, 20.0f, 0.2f},
        {10, 0.5f, 125.0f, 0.5f},  {10, 0.00019f, 0.0f, 0.0f}, {10, 0.00021f, 0.1f, 0.0004f},
    };
    for (const row& r : rows) {
        auto m = make({});
        m->clear_changed();
        m->set_parameter(r.index, r.control);
        EXPECT_TRUE(m->is_changed());
        const float values[] = {m->crossover.get(),    m->dry_wet_mix.get(),  m->low_rate.get(),
                                m->high_rate.get(),    m->low_tremolo.get(),  m->high_tremolo.get(),
                                m->get_output_gain().get_db(), m->depth.get(), 0.0f,
                                m->spread.get(),       m->delay.get()};
        EXPECT_NEAR(values[r.index], r.stored, 1e-4f) << r.index << " " << r.control;
        EXPECT_NEAR(m->get_parameter(r.index), r.readback, 1e-5f) << r.index << " " << r.control;
    }
    auto m = make({});
    EXPECT_EQ(m->get_parameter_count(), 13);
    EXPECT_EQ(m->get_parameter(13), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(13), "");
    EXPECT_STREQ(m->get_parameter_name(11), "low rate");
    EXPECT_STREQ(m->get_parameter_short_name(0), "crossov.");
    EXPECT_STREQ(m->get_parameter_short_name(11), "low note");
    EXPECT_STREQ(m->get_parameter_short_name(13), "");
    EXPECT_FALSE(m->is_modulation_target(-1));
    EXPECT_EQ(m->get_parameter(6), 0.5f); // 0 dB
}

TEST(rotary_parameters, sync_is_set_only_by_exactly_one_and_other_flag_bits_stay) {
    auto m = make({.options = 0x100});
    for (float v : {1.0f, 0.999f, 1.0f, 1.001f, 1.0f, 0.0f}) {
        m->set_parameter(8, v);
        EXPECT_EQ(m->option_flags.load(), v == 1.0f ? 0x101u : 0x100u) << v;
        EXPECT_EQ(m->get_parameter(8), v == 1.0f ? 1.0f : 0.0f);
    }
}

TEST(rotary_parameters, sync_indices_walk_the_order_tables_and_stay_in_range) {
    struct row {
        float control;
        int32_t index;
    };
    const row rows[] = {{0.0f, 32}, {1.0f, 0}, {17.0f / 38.0f, 15}, {2.0f, 0}, {-3.0f, 32}, {std::nanf(""), 32}};
    for (const row& r : rows) {
        auto m = make({});
        m->set_parameter(11, r.control);
        m->set_parameter(12, r.control);
        EXPECT_EQ(m->low_rate_sync.load(), r.index) << r.control;
        EXPECT_EQ(m->high_rate_sync.load(), r.index) << r.control;
        EXPECT_FLOAT_EQ(m->get_parameter(11), tempo_control_of_index(r.index));
    }
    // Indices from a constructor or chunk outside 0..38 are held to it.
    auto m = make({.low_sync = -4, .high_sync = 99});
    EXPECT_EQ(m->low_rate_sync.load(), 0);
    EXPECT_EQ(m->high_rate_sync.load(), 38);
}

TEST(rotary_speeds, free_or_synced_to_the_clock_at_120_bpm_without_one) {
    auto m = make({.low_rate = 0.5f, .high_rate = 6.5f, .low_sync = 15, .high_sync = 21});
    EXPECT_FLOAT_EQ(m->drum_speed(), 0.5f);
    EXPECT_FLOAT_EQ(m->horn_speed(), 6.5f);
    m->set_parameter(8, 1.0f);
    EXPECT_FLOAT_EQ(m->drum_speed(), 2.0f); // one beat at 120 BPM
    EXPECT_FLOAT_EQ(m->horn_speed(), 8.0f); // a quarter beat
    EXPECT_FLOAT_EQ(m->low_rate.get(), 0.5f);
    EXPECT_FLOAT_EQ(m->high_rate.get(), 6.5f);

    media_synchronization clock;
    clock.set_tempo(90.0);
    auto synced = make({.options = 1, .low_sync = 15, .high_sync = 15}, &clock);
    EXPECT_FLOAT_EQ(synced->drum_speed(), 1.5f);
    clock.set_tempo(150.0);
    EXPECT_FLOAT_EQ(synced->horn_speed(), 2.5f);
}

TEST(rotary_gain, output_gain_glides_over_a_tenth_of_a_second) {
    auto m = make({});
    EXPECT_EQ(m->get_gain_ramp().get_length(), 1764u);
    m->set_sample_rate(44100.0f);
    m->set_parameter(6, 1.0f);
    EXPECT_FLOAT_EQ(m->get_output_gain().get_db(), 24.0f);
    std::vector<samples> x(1, samples(10, 0.0f));
    dynamics_test::run(*m, x, 10);
    EXPECT_EQ(m->get_gain_ramp().get_target(), 16.0f);
    EXPECT_EQ(m->get_gain_ramp().get_frames_left(), 4400u);
    // The same gain again leaves the glide running as it is.
    m->set_parameter(6, 1.0f);
    dynamics_test::run(*m, x, 10);
    EXPECT_EQ(m->get_gain_ramp().get_frames_left(), 4390u);
}

TEST(rotary_mix, dry_only_is_the_input_times_the_output_gain) {
    const samples in = dynamics_test::noise(700, 0.9);
    struct row {
        float gain_db;
        float factor;
    };
    for (const row& r : {row{0.0f, 1.0f}, row{-6.0f, 0.5f}, row{12.0f, 4.0f}}) {
        auto m = make({.mix = 0.0f, .gain = r.gain_db});
        std::vector<samples> x(2, in);
        run_layout(*m, x, 1);
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(x[0][i], in[i] * r.factor) << r.gain_db << " " << i;
            ASSERT_EQ(x[1][i], in[i] * r.factor) << r.gain_db << " " << i;
        }
    }
    // At a resting 0 dB the gain stage leaves even denormals as they are.
    auto m = make({.mix = 0.0f});
    samples odd = {1e-40f, -1e-40f, 3.0f, 1e-38f};
    const samples before = odd;
    std::vector<samples> x{odd};
    dynamics_test::run(*m, x, 4);
    EXPECT_EQ(std::memcmp(x[0].data(), before.data(), 4 * sizeof(float)), 0);
}

TEST(rotary_doppler, delay_and_depth_zero_read_the_frame_written_before) {
    auto m = make({.delay = 0.0f, .depth = 0.0f});
    std::vector<samples> x{dynamics_test::noise(1000, 0.8)};
    dynamics_test::run(*m, x, 333);
    const rotary_dsp_fx_module::channel_state& st = m->get_state(0);
    const float before_last = m->get_line(0)[uint16_t(st.write_position - 2)];
    ASSERT_GT(std::fabs(before_last), 1e-9f);
    EXPECT_EQ(st.previous_tap, before_last);
    EXPECT_EQ(st.write_position, 1000u);
}

TEST(rotary_doppler, the_right_channel_is_lengthened_by_the_spread_on_stereo_only) {
    struct row {
        int32_t layout;
        float spread;
        std::size_t left;
        std::size_t right;
    };
    // 10 ms at 44100 Hz is 441 frames; the echo lands a frame behind the read point.
    const row rows[] = {{1, 100.0f, 442, 883}, {1, 50.0f, 442, 663}, {1, 0.0f, 442, 442}, {30, 100.0f, 442, 442}};
    for (const row& r : rows) {
        // The horns stand still and no tremolo moves the level; nearly all of the impulse is high band.
        auto m = make({.crossover = 100.0f, .delay = 10.0f, .spread = r.spread, .low_rate = 0.0f, .high_rate = 0.0f,
                       .low_tremolo = 0.0f, .high_tremolo = 0.0f, .depth = 0.0f});
        m->set_sample_rate(44100.0f);
        std::vector<samples> x(2, samples(2048, 0.0f));
        x[0][0] = x[1][0] = 1.0f;
        run_layout(*m, x, r.layout);
        EXPECT_NEAR(double(echo_at(x[0])), double(r.left), 2.0) << r.layout << " " << r.spread;
        EXPECT_NEAR(double(echo_at(x[1])), double(r.right), 2.0) << r.layout << " " << r.spread;
    }
}

TEST(rotary_rotors, the_horns_stay_a_quarter_turn_apart) {
    auto m = make({.high_rate = 7.77f});
    EXPECT_EQ(m->get_state(0).horn_phase, 1u << 30);
    EXPECT_EQ(m->get_state(1).horn_phase, 0u);
    std::vector<samples> x(2, dynamics_test::noise(5000, 0.5));
    run_layout(*m, x, 1, 100);
    EXPECT_NE(m->get_state(1).horn_phase, 0u);
    EXPECT_EQ(uint32_t(m->get_state(0).horn_phase - m->get_state(1).horn_phase), 1u << 30);
    EXPECT_EQ(m->get_state(0).drum_phase, m->get_state(1).drum_phase);
    // Reset, as a layout change does, brings them back.
    m->reset();
    EXPECT_EQ(m->get_state(0).horn_phase, 1u << 30);
    EXPECT_EQ(m->get_state(1).horn_phase, 0u);
}

TEST(rotary_filters, crossover_and_doppler_coefficients_match_the_arc_tangent_forms) {
    for (double fs : {22050.0, 44100.0, 96000.0, 192000.0}) {
        for (double fc : {100.0, 800.0, 2500.0, 6400.0}) {
            const double e = 2 * fs * std::atan(std::numbers::pi * fc / fs);
            const auto low = cut_filter_dsp_fx_module::coefficients_at(fc, fs, false);
            const auto high = cut_filter_dsp_fx_module::coefficients_at(fc, fs, true);
            EXPECT_NEAR(low.a, (e - 2 * fs) / (e + 2 * fs), 1e-6) << fs << " " << fc;
            EXPECT_NEAR(low.b, e / (e + 2 * fs), 1e-6) << fs << " " << fc;
            EXPECT_NEAR(high.a, low.a, 0.0);
            EXPECT_NEAR(high.b, 2 * fs / (e + 2 * fs), 1e-6) << fs << " " << fc;
        }
    }
}

TEST(modulated_tap, catmull_rom_matches_direct_evaluation_and_wraps) {
    std::vector<float> line(16);
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = float(std::sin(double(i) * 1.3) + 0.1 * double(i));
    struct row {
        uint32_t p;
        float r;
    };
    for (const row& c : {row{9, 0.0f}, row{9, 0.25f}, row{9, 2.5f}, row{2, 1.75f}, row{0, 12.0f}, row{5, 3.999f}}) {
        const auto n = uint32_t(c.r);
        const double t = double(c.r) - double(n);
        auto y = [&](uint32_t k) { return double(line[(c.p - n - k) & 15u]); };
        const double y0 = y(0), y1 = y(1), y2 = y(2), y3 = y(3);
        const double direct = y1 + 0.5 * t * (y2 - y0) + t * t * (y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3) +
                              0.5 * t * t * t * (3 * (y1 - y2) + y3 - y0);
        EXPECT_NEAR(modulated_tap(line.data(), 15, c.p, c.r), direct, 1e-5) << c.p << " " << c.r;
    }
    // Whole positions read the sample r + 1 frames behind the write position.
    EXPECT_EQ(modulated_tap(line.data(), 15, 3, 4.0f), line[14]);
}

TEST(rotary_doppler, the_longest_delay_at_192_khz_reads_inside_its_lines) {
    // Right channel: 250 ms x 2 + 2 x 10 ms at 192 kHz is 99840 frames, past the line.
    auto m = make({.delay = 250.0f, .spread = 100.0f, .high_rate = 10.0f, .depth = 10.0f});
    m->set_sample_rate(192000.0f);
    std::vector<samples> x(2, dynamics_test::noise(70000, 1.0));
    run_layout(*m, x, 1, 4096);
    for (const samples& c : x)
        for (float v : c) ASSERT_TRUE(std::isfinite(v));
}

TEST(rotary_channels, layouts_allocate_nothing_and_channels_past_ten_pass) {
    auto m = make({});
    {
        pitchtime_fixture::allocation_probe probe;
        m->set_channel_info(audio_channel_info(60, 32));
        m->set_channel_info(audio_channel_info(1));
        EXPECT_EQ(probe.count(), 0u);
    }
    std::vector<samples> x(12, dynamics_test::noise(300, 0.5));
    const samples in = x[0];
    dynamics_test::run(*m, x, 128);
    EXPECT_NE(x[9], in);
    EXPECT_EQ(x[10], in);
    EXPECT_EQ(x[11], in);
}

TEST(rotary_chunk, layout_sizes_and_versions) {
    auto m = make({.crossover = 1234.0f, .delay = 12.5f, .spread = 33.3f, .options = 0x81});
    EXPECT_EQ(m->get_chunk_size(), 176u);
    m->set_preset_url("vfs://r");
    const bytes b = saved(*m);
    ASSERT_EQ(b.size(), 183u);
    EXPECT_EQ(fx_test::word_at(b, 16), 1011u);
    EXPECT_EQ(fx_test::word_at(b, 96), std::bit_cast<uint32_t>(1234.0f));
    EXPECT_EQ(fx_test::word_at(b, 100), std::bit_cast<uint32_t>(12.5f));
    EXPECT_EQ(fx_test::word_at(b, 116), 10u);
    EXPECT_EQ(fx_test::word_at(b, 144), 0x81u);
    EXPECT_EQ(fx_test::word_at(b, 148), 0u);
    EXPECT_EQ(std::string(b.begin() + 160, b.begin() + 164), "strn");

    auto back = rotary_dsp_fx_module::create_from_chunk(chunk_of(b), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(saved(*back), b);

    // Up to 1010 the delay and spread words are not there yet: they read as 0.
    bytes old = b;
    chunks::write_be32(old.data() + 16, 1010);
    auto older = rotary_dsp_fx_module::create_from_chunk(chunk_of(old), nullptr);
    ASSERT_NE(older, nullptr);
    EXPECT_EQ(older->delay.get(), 0.0f);
    EXPECT_EQ(older->spread.get(), 0.0f);
    EXPECT_EQ(older->crossover.get(), 1234.0f);

    bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1012);
    EXPECT_EQ(rotary_dsp_fx_module::create_from_chunk(chunk_of(newer), nullptr), nullptr);
    auto target = make({});
    const bytes before = saved(*target);
    target->load_chunk(chunk_of(newer));
    EXPECT_EQ(saved(*target), before);

    // Stored values past the ranges, and sync indices outside the table, are held to them.
    bytes wild = b;
    chunks::write_be32(wild.data() + 96, std::bit_cast<uint32_t>(1e9f));
    chunks::write_be32(wild.data() + 108, std::bit_cast<uint32_t>(std::nanf("")));
    chunks::write_be32(wild.data() + 116, uint32_t(-7));
    auto held = rotary_dsp_fx_module::create_from_chunk(chunk_of(wild), nullptr);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->crossover.get(), 6400.0f);
    EXPECT_EQ(held->dry_wet_mix.get(), 0.0f);
    EXPECT_EQ(held->low_rate_sync.load(), 0);
}

TEST(rotary_chunk, loading_keeps_the_lines_glide_length_and_restarts_the_rotors) {
    auto m = make({});
    m->set_sample_rate(48000.0f);
    std::vector<samples> x(2, dynamics_test::noise(2000, 0.5));
    run_layout(*m, x, 1);
    auto source = make({.crossover = 2000.0f, .gain = 6.0f});
    m->load_chunk(chunk_of(saved(*source)));
    EXPECT_EQ(m->crossover.get(), 2000.0f);
    EXPECT_EQ(m->get_gain_ramp().get_length(), 4800u);
    EXPECT_EQ(m->get_gain_ramp().get_current(), 2.0f);
    EXPECT_EQ(m->get_state(0).horn_phase, 1u << 30);
    EXPECT_EQ(m->get_state(0).write_position, 0u);
    EXPECT_EQ(m->get_line(0)[1500], 0.0f);
}
