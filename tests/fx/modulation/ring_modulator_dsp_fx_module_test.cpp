#include "fx/modulation/ring_modulator_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/core/test_modifiers.h"
#include "fx/core/wave_tables.h"
#include "fx/dynamics/dynamics_test_support.h"

using namespace dsp::sampler;
using dsp::modifier::line_modifier;
using dynamics_test::samples;

namespace {

const float* table_of(int32_t shape) {
    const dsp::wave_tables& t = dsp::get_wave_tables();
    return shape == 0 ? t.sine : shape == 1 ? t.saturated_sine : t.falling_ramp;
}

// The carrier's phase step at a frequency, as the test reads the rule: hz 2^32 / rate in
// single precision, truncated, low 32 bits.
uint32_t step_of(float hz, float rate) { return uint32_t(uint64_t(hz * 4294967296.0f / rate)); }

// The carrier at a phase, interpolated in double precision from the table.
double carrier(int32_t shape, uint32_t phase) {
    const float* t = table_of(shape);
    const uint32_t k = phase >> 21;
    return double(t[k]) + (double(t[k + 1]) - double(t[k])) * double(phase & 0x1FFFFF) / 2097152.0;
}

TEST(ring_modulator_effect, every_channel_is_multiplied_by_one_shared_carrier_across_blocks) {
    struct row {
        int32_t shape;
        float hz;
        float rate;
        uint32_t channels;
        uint32_t block;
    };
    const row rows[] = {
        {0, 1000.0f, 44100.0f, 2, 128}, {1, 440.0f, 48000.0f, 3, 100}, {2, 10.0f, 44100.0f, 1, 441},
        {2, 20000.0f, 96000.0f, 2, 64}, {0, 7919.0f, 22050.0f, 5, 37},
    };
    for (const row& r : rows) {
        ring_modulator_dsp_fx_module m("", 0, 0, r.shape, r.hz);
        m.set_sample_rate(r.rate);
        std::vector<samples> x(r.channels, dynamics_test::noise(1500, 0.9, 5));
        for (uint32_t c = 0; c < r.channels; ++c) x[c][c] = 0.25f * float(c + 1);
        const std::vector<samples> in = x;
        dynamics_test::run(m, x, r.block);

        // The frequency goes through its place on the cubic scale and back.
        // The place is held to 0..1 as (|p| + 1 - |p - 1|) / 2, which rounds on the way.
        const float stored = std::cbrt((r.hz - 10.0f) / 19990.0f);
        const float place = (std::fabs(stored) + 1.0f - std::fabs(stored - 1.0f)) * 0.5f;
        const uint32_t step = step_of(place * place * place * 19990.0f + 10.0f, r.rate);
        uint32_t phase = 0;
        for (std::size_t at = 0; at < 1500; at += r.block) {
            const std::size_t end = std::min<std::size_t>(at + r.block, 1500);
            for (uint32_t c = 0; c < r.channels; ++c) {
                uint32_t p = phase; // every channel starts the block at the stored phase
                for (std::size_t i = at; i < end; ++i, p += step)
                    ASSERT_NEAR(x[c][i], in[c][i] * carrier(r.shape, p), 3e-7) << r.shape << " " << c << " " << i;
            }
            phase += uint32_t(end - at) * step;
        }
        EXPECT_EQ(m.get_phase(), phase) << r.shape;
    }
}

TEST(ring_modulator_effect, at_10_hz_the_carrier_wraps_about_every_4410_frames) {
    ring_modulator_dsp_fx_module m("", 0, 0, 0, 10.0f);
    m.set_sample_rate(44100.0f);
    samples x(4409, 1.0f);
    x = dynamics_test::run_mono(m, x, 4409);
    EXPECT_GT(m.get_phase(), 0xFFF00000u); // just short of a cycle
    x = dynamics_test::run_mono(m, samples(2, 1.0f), 2);
    EXPECT_LT(m.get_phase(), 0x00100000u); // wrapped
}

TEST(ring_modulator_effect, modulation_adds_to_the_position_and_is_held_at_the_ends) {
    struct row {
        float knob; // control value of parameter 0
        float modulation;
        float hz;
    };
    const row rows[] = {
        {0.2f, 1.0f, 20000.0f}, {0.9f, 3.5f, 20000.0f}, {0.7f, -1.0f, 10.0f}, {0.0f, 0.0f, 10.0f},
    };
    for (const row& r : rows) {
        ring_modulator_dsp_fx_module m("", 0, 0, 0, 10.0f);
        m.set_frequency_normalized(r.knob);
        m.set_sample_rate(44100.0f);
        // Let the glide to the knob's position finish first.
        dynamics_test::run_mono(m, samples(4410, 0.0f), 441);
        m.add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, r.modulation));
        const uint32_t before = m.get_phase();
        dynamics_test::run_mono(m, samples(256, 1.0f), 256);
        EXPECT_EQ(m.get_phase() - before, 256u * step_of(r.hz, 44100.0f)) << r.knob << " " << r.modulation;
    }
    // A moving modulation is followed frame by frame, clamped past the ends.
    ring_modulator_dsp_fx_module m("", 0, 0, 1, 10.0f);
    m.set_sample_rate(44100.0f);
    m.add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_dynamic, 0.5f, 0.01f));
    dynamics_test::run_mono(m, samples(100, 1.0f), 100);
    uint32_t expected = 0;
    for (int i = 0; i < 100; ++i) {
        const float p = std::min(0.5f + 0.01f * float(i), 1.0f);
        expected += step_of(p * p * p * 19990.0f + 10.0f, 44100.0f);
    }
    EXPECT_NEAR(double(m.get_phase()), double(expected), 100.0 * 64.0);
}

TEST(ring_modulator_effect, a_new_frequency_glides_on_the_cubic_scale) {
    ring_modulator_dsp_fx_module m("", 0, 0, 0, 1000.0f);
    EXPECT_NEAR(m.get_parameter(0), 990.0f / 19990.0f, 1e-7f);
    m.set_sample_rate(44100.0f);
    m.clear_changed();
    m.set_parameter(0, 0.5f);
    EXPECT_TRUE(m.is_changed());
    EXPECT_EQ(m.get_frequency(), 10005.0f);
    EXPECT_EQ(m.get_parameter(0), 0.5f);
    EXPECT_NEAR(ring_modulator_dsp_fx_module::position_of_frequency(10005.0f), 0.7937f, 1e-4f);
    const float start = ring_modulator_dsp_fx_module::position_of_frequency(1000.0f);
    EXPECT_EQ(m.get_ramp().get_current(), start);
    dynamics_test::run_mono(m, samples(2205, 0.0f), 441);
    EXPECT_NEAR(m.get_ramp().get_current(), (start + 0.7937f) / 2.0f, 1e-4f);
    dynamics_test::run_mono(m, samples(2205, 0.0f), 441);
    EXPECT_EQ(m.get_ramp().get_current(), ring_modulator_dsp_fx_module::position_of_frequency(10005.0f));
    EXPECT_EQ(m.get_ramp().get_frames_left(), 0u);
}

TEST(ring_modulator_effect, modulators_attach_to_the_frequency_only) {
    ring_modulator_dsp_fx_module m("", 0, 0, 0, 1000.0f);
    line_modifier::record kept, dropped;
    m.add_modifier(1, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.1f, 0.0f, &dropped));
    EXPECT_EQ(dropped.destroyed, 1);
    EXPECT_EQ(m.get_modifier_count(), 0u);
    m.add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.1f, 0.0f, &kept));
    EXPECT_EQ(m.get_modifier_count(), 1u);
    EXPECT_EQ(kept.destroyed, 0);
    m.clear_modifiers();
    EXPECT_EQ(kept.destroyed, 1);

    struct row {
        int32_t index;
        bool target;
        int32_t destination;
        const char* name;
        const char* short_name;
    };
    const row rows[] = {{0, true, 87, "frequency", "freq."}, {-1, true, 0, "", ""}, {1, false, 0, "shape", "shape"},
                        {2, false, 0, "", ""}};
    for (const row& r : rows) {
        EXPECT_EQ(m.is_modulation_target(r.index), r.target) << r.index;
        EXPECT_EQ(m.get_modulation_target(r.index), r.destination) << r.index;
        EXPECT_STREQ(m.get_parameter_name(r.index), r.name) << r.index;
        EXPECT_STREQ(m.get_parameter_short_name(r.index), r.short_name) << r.index;
    }
}

TEST(ring_modulator_effect, shapes_outside_the_tables_and_configurations_without_channels) {
    struct row {
        int32_t shape;
        float read;
    };
    for (const row& r : {row{0, 0.0f}, row{1, 0.5f}, row{2, 1.0f}, row{3, 1.0f}, row{-4, 0.0f}}) {
        ring_modulator_dsp_fx_module m("", 0, 0, r.shape, 500.0f);
        EXPECT_EQ(m.get_parameter(1), r.read) << r.shape;
        samples x = dynamics_test::noise(300, 0.8);
        const samples y = dynamics_test::run_mono(m, x, 100);
        if (r.shape < 0 || r.shape > 2) {
            EXPECT_EQ(y, x) << r.shape;
            EXPECT_EQ(m.get_phase(), 0u);
        } else {
            EXPECT_NE(y, x) << r.shape;
        }
    }
    struct set_row {
        float value;
        int32_t shape;
    };
    for (const set_row& r : {set_row{0.6f, 1}, set_row{0.24f, 0}, set_row{0.75f, 2}, set_row{9.0f, 2}, set_row{-1.0f, 0}}) {
        ring_modulator_dsp_fx_module m("", 0, 0, 0, 500.0f);
        m.set_parameter(1, r.value);
        EXPECT_EQ(m.get_shape(), r.shape) << r.value;
    }

    ring_modulator_dsp_fx_module m("", 0, 0, 0, 500.0f);
    dynamics_test::run_mono(m, samples(100, 1.0f), 100);
    EXPECT_NE(m.get_phase(), 0u);
    m.set_channel_info(audio_channel_info(0, 0));
    render_buffers ctx(16);
    float none[16] = {};
    float* p[1] = {none};
    m.process_replacing(p, 16, ctx);
    EXPECT_EQ(m.get_phase(), 0u);
    // reset restarts the carrier too.
    dynamics_test::run_mono(m, samples(100, 1.0f), 100);
    m.reset();
    EXPECT_EQ(m.get_phase(), 0u);
}

} // namespace
