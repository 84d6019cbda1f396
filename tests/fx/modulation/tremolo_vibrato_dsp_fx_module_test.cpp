#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include <memory>

#include "fx/core/chunk_bytes.h"

using namespace dsp::sampler;

namespace {

template <class Module>
void check_parameters() {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto fresh = Module::create_default();
    // The insert menu passes 1000 Hz, held to 10.
    EXPECT_EQ(fresh->settings().frequency.get(), 10.0f);
    EXPECT_EQ(fresh->get_parameter(1), 1.0f);
    EXPECT_EQ(fresh->get_parameter(0), 0.0f);
    EXPECT_EQ(fresh->get_parameter(2), 1.0f);
    EXPECT_EQ(fresh->get_parameter(4), 16.0f / 38.0f);
    const char* names[] = {"intensity", "frequency", "spread", "sync", "speed"};
    for (int32_t i = 0; i < 5; ++i) EXPECT_STREQ(fresh->get_parameter_name(i), names[i]);

    struct row {
        int32_t index;
        float value;
        float read;
        float stored; // the member the index sets
    };
    const row rows[] = {
        {0, 0.12345f, 0.123f, 12.3f},  {0, nan, 0.0f, 0.0f},        {1, 0.125f, 0.125f, 1.25f},
        {1, 2.0f, 1.0f, 10.0f},        {2, 0.5f, 0.5f, 50.0f},      {3, 1.0f, 1.0f, 1.0f},
        {3, 0.999f, 0.0f, 0.0f},       {4, 0.0f, 0.0f, 32.0f},      {4, 1.0f, 1.0f, 0.0f},
        {4, 0.5f, 0.5f, 13.0f},        {4, 16.0f / 38.0f, 16.0f / 38.0f, 16.0f},
        {4, 1.5f, 1.0f, 0.0f},         {4, -0.5f, 0.0f, 32.0f},     {4, nan, 0.0f, 32.0f},
    };
    for (const row& r : rows) {
        auto m = Module::create_default();
        m->settings().sync_flags = 1; // so that clearing shows
        m->clear_changed();
        m->set_parameter(r.index, r.value);
        EXPECT_TRUE(m->is_changed());
        EXPECT_NEAR(m->get_parameter(r.index), r.read, 1e-6f) << r.index << " " << r.value;
        const tremolo_vibrato_settings& s = m->settings();
        const float stored = r.index == 0   ? s.intensity.get()
                             : r.index == 1 ? s.frequency.get()
                             : r.index == 2 ? s.spread.get()
                             : r.index == 3 ? float(s.sync_flags.load())
                                            : float(s.speed.load());
        EXPECT_FLOAT_EQ(stored, r.stored) << r.index << " " << r.value;
    }

    // Speeds from a chunk: 33 sits at place 25; one outside the table reads as the nearest end.
    struct speed_row {
        int32_t speed;
        float read;
    };
    for (const speed_row& r : {speed_row{33, 25.0f / 38.0f}, speed_row{16, 16.0f / 38.0f}, speed_row{99, 34.0f / 38.0f},
                               speed_row{-5, 1.0f}}) {
        Module m("", 0, 0, tremolo_vibrato_settings{r.speed, 0, 0.0f, 1.0f, 0.0f, 0});
        EXPECT_EQ(m.get_parameter(4), r.read) << r.speed;
        EXPECT_EQ(m.settings().speed.load(), r.speed); // kept as stored
    }
}

TEST(tremolo_effect, parameters_set_and_read_back) { check_parameters<tremolo_dsp_fx_module>(); }
TEST(vibrato_effect, parameters_set_and_read_back) { check_parameters<vibrato_dsp_fx_module>(); }

TEST(tremolo_vibrato_effects, the_chunk_layout_and_the_reserved_word) {
    tremolo_dsp_fx_module m("tremolo", 2, fx_open, tremolo_vibrato_settings{20, 7, 55.5f, 4.5f, 60.0f, 1});
    const fx_test::bytes b = fx_test::saved(m);
    EXPECT_EQ(fx_test::word_at(b, 96), std::bit_cast<uint32_t>(55.5f));
    EXPECT_EQ(fx_test::word_at(b, 100), std::bit_cast<uint32_t>(4.5f));
    EXPECT_EQ(fx_test::word_at(b, 104), 20u);
    EXPECT_EQ(fx_test::word_at(b, 108), 7u);
    EXPECT_EQ(fx_test::word_at(b, 112), std::bit_cast<uint32_t>(60.0f));
    EXPECT_EQ(fx_test::word_at(b, 116), 1u);
    // The vibrato reads the same layout under its own type id only.
    auto v = vibrato_dsp_fx_module::create_default();
    const fx_test::bytes before = fx_test::saved(*v);
    v->load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(fx_test::saved(*v), before);
}

TEST(vibrato_effect, the_lfo_phase_follows_the_frequency_and_is_copied_with_the_settings) {
    vibrato_dsp_fx_module source("", 0, 0, tremolo_vibrato_settings{16, 0, 0.0f, 4.5f, 0.0f, 0});
    EXPECT_EQ(source.get_lfo().frequency, double(4.5f));
    EXPECT_EQ(source.get_lfo().sample_rate, 44100.0);
    EXPECT_EQ(source.get_lfo().phase, 0.0);
    auto target = vibrato_dsp_fx_module::create_default();
    EXPECT_EQ(target->get_lfo().frequency, 10.0);
    ASSERT_TRUE(target->take_settings(source));
    EXPECT_EQ(target->get_lfo().frequency, double(4.5f));
    EXPECT_EQ(target->get_lfo().increment, source.get_lfo().increment);
    EXPECT_EQ(target->get_lfo().random_value, source.get_lfo().random_value);
    // Setting the frequency later does not touch it: nothing reads it.
    target->set_parameter(1, 0.2f);
    EXPECT_EQ(target->get_lfo().frequency, double(4.5f));
}

} // namespace
