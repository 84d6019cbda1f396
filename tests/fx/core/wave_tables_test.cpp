#include "fx/core/wave_tables.h"

#include <gtest/gtest.h>

#include <cmath>

using dsp::get_wave_tables;
using dsp::wave_tables;

TEST(wave_tables, sine_peaks_at_0_999_and_closes_its_cycle) {
    dsp::build_wave_tables();
    const wave_tables& t = get_wave_tables();
    EXPECT_EQ(t.sine[512], 0.999f);
    EXPECT_EQ(t.sine[1536], -0.999f);
    for (uint32_t i : {0u, 1024u, 2048u}) EXPECT_NEAR(t.sine[i], 0.0f, 1e-12f) << i;
    EXPECT_EQ(t.sine[2048], t.sine[0]);
    EXPECT_EQ(t.sine[100], float(0.999 * std::sin(100 * 0.0030679615757712823)));
}

TEST(wave_tables, saturated_sine_is_odd_around_the_middle) {
    const wave_tables& t = get_wave_tables();
    EXPECT_NEAR(t.saturated_sine[0], 0.0f, 1e-12f);
    EXPECT_NEAR(t.saturated_sine[1024], 0.0f, 1e-12f);
    EXPECT_NEAR(t.saturated_sine[512], 0.99999969f, 1e-7f);
    for (uint32_t i = 1; i < 1024; i += 37)
        EXPECT_NEAR(t.saturated_sine[1024 + i], -t.saturated_sine[1024 - i], 1e-6f) << i;
    EXPECT_EQ(t.saturated_sine[2048], t.saturated_sine[0]);
}

TEST(wave_tables, falling_ramp_steps_in_whole_32768ths) {
    const wave_tables& t = get_wave_tables();
    struct row {
        uint32_t i;
        float value;
    } rows[] = {
        {0, 32767.0f / 32768}, {1, 32735.0f / 32768},  {2, 32703.0f / 32768},   {1023, 31.0f / 32768},
        {1024, 0.0f},          {1025, -31.0f / 32768}, {2047, -32735.0f / 32768}, {2048, 32767.0f / 32768},
    };
    for (const row& r : rows) EXPECT_EQ(t.falling_ramp[r.i], r.value) << r.i;
}

TEST(wave_tables, fine_sine_follows_the_phase_record) {
    const wave_tables& t = get_wave_tables();
    for (uint32_t k : {0u, 1u, 2048u, 4096u, 6144u, 8191u})
        EXPECT_NEAR(t.fine_sine[k], std::sin(2 * M_PI * k / 8192.0), 1e-6) << k;
    EXPECT_EQ(t.fine_sine[8192], t.fine_sine[0]);
}

TEST(wave_tables, a_32_bit_phase_reads_the_top_11_bits_and_interpolates_the_rest) {
    const wave_tables& t = get_wave_tables();
    struct row {
        uint32_t phase;
        uint32_t k;
        double frac;
    };
    const row rows[] = {
        {0u, 0, 0.0},
        {512u << 21, 512, 0.0},
        {(1023u << 21) | (1u << 20), 1023, 0.5},   // half way to entry 1024
        {(1024u << 21) | (3u << 19), 1024, 0.75},
        {0xFFFFFFFFu, 2047, double(0x1FFFFF) / 2097152.0}, // reads entry 2048, the repeat of 0
    };
    for (const float* table : {t.sine, t.saturated_sine, t.falling_ramp}) {
        for (const row& r : rows) {
            const double want = double(table[r.k]) + (double(table[r.k + 1]) - double(table[r.k])) * r.frac;
            EXPECT_NEAR(dsp::read_wave_table(table, r.phase), want, 1e-6) << r.phase;
        }
    }
    EXPECT_EQ(dsp::read_wave_table(t.sine, 512u << 21), 0.999f);
    EXPECT_EQ(dsp::read_wave_table(t.falling_ramp, (1023u << 21) | (1u << 20)), 0.0f + 31.0f / 65536.0f);
}
