#include "fx/filters/filter_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "filter_test_support.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/test_modifiers.h"

using namespace dsp::sampler;
namespace svf = dsp::oversampled_svf;
using dsp::modifier::line_modifier;
using fx_test::bytes;

namespace {
std::unique_ptr<filter_dsp_fx_module> x_filter(int32_t slope = 0, float hz = 1000, float res = 0, float character = 0) {
    return std::make_unique<filter_dsp_fx_module>(" 1", 3, fx_open, slope, hz, res, character);
}
} // namespace

TEST(filter_dsp_fx_module, parameters_convert_both_ways) {
    auto m = x_filter();
    struct row {
        int32_t index;
        float x;
        float got; // get_parameter afterwards
    };
    const row rows[] = {{0, 0.5f, 0.5f},   {1, 0.12345f, 0.123f}, {2, 0.25f, 0.25f},
                        {3, 0.74f, 0.5f},  {3, 0.76f, 1.0f},      {3, 7.0f, 1.0f}};
    for (const row& r : rows) {
        m->set_parameter(r.index, r.x);
        EXPECT_NEAR(m->get_parameter(r.index), r.got, 1e-6) << r.index << " " << r.x;
    }
    EXPECT_EQ(m->get_slope(), 2);
    EXPECT_EQ(m->get_parameter(4), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(4), "");
    EXPECT_STREQ(m->get_parameter_name(2), "character");
    EXPECT_STREQ(m->get_parameter_short_name(0), "freq.");
    const bytes before = fx_test::saved(*m);
    m->clear_changed();
    m->set_parameter(4, 0.3f);
    EXPECT_TRUE(m->is_changed());
    EXPECT_EQ(fx_test::saved(*m), before);
    EXPECT_TRUE(m->is_modulation_target(-1) && m->is_modulation_target(1) && !m->is_modulation_target(2));
    EXPECT_EQ(m->get_modulation_target(0), 39);
    EXPECT_EQ(m->get_modulation_target(1), 40);
}

TEST(filter_dsp_fx_module, character_splits_into_three_tap_gains) {
    const std::pair<float, svf::weights> rows[] = {{0, {1, 0, 0}},       {25, {0.5f, 0.5f, 0}}, {50, {0, 1, 0}},
                                                   {75, {0, 0.5f, 0.5f}}, {100, {0, 0, 1}}};
    for (auto [character, w] : rows) {
        const svf::weights got = character_gains::of(character);
        EXPECT_FLOAT_EQ(got.low, w.low) << character;
        EXPECT_FLOAT_EQ(got.band, w.band) << character;
        EXPECT_FLOAT_EQ(got.high, w.high) << character;
    }
}

TEST(filter_dsp_fx_module, a_new_frequency_glides_over_a_tenth_of_a_second) {
    auto m = x_filter(0, 100);
    m->set_sample_rate(44100);
    m->set_parameter(0, 1.0f);
    EXPECT_EQ(m->get_frequency(), 20000.0f);
    EXPECT_EQ(m->get_frequency_ramp().get_current(), 0.0f);
    render_buffers ctx(441);
    std::vector<std::vector<float>> x(2, std::vector<float>(4410, 0.1f));
    filter_test::run(*m, x, 441, ctx);
    EXPECT_EQ(m->get_frequency_ramp().get_current(), 1.0f);
    std::vector<std::vector<float>> short_run(2, std::vector<float>(4410 - 441, 0.1f));
    auto n = x_filter(0, 100);
    n->set_sample_rate(44100);
    n->set_parameter(0, 1.0f);
    filter_test::run(*n, short_run, 441, ctx);
    EXPECT_GT(n->get_frequency_ramp().get_current(), 0.85f);
    EXPECT_LT(n->get_frequency_ramp().get_current(), 1.0f);
}

TEST(filter_dsp_fx_module, at_rest_it_is_the_filter_core_with_the_character_gains) {
    auto m = x_filter(1, 2000, 40, 25);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x = {filter_test::sine(256, 3000, 44100), filter_test::sine(256, 300, 44100)};
    const std::vector<std::vector<float>> input = x;
    filter_test::run(*m, x, 64, ctx);
    const float f = svf::frequency_coefficient(svf_dsp_fx_module::frequency_control(2000), 4 * 44100.0);
    const float q = svf::damping(0.4f);
    for (int ch = 0; ch < 2; ++ch) {
        svf::stage s[2] = {};
        for (std::size_t i = 0; i < input[ch].size(); ++i)
            EXPECT_NEAR(x[ch][i], svf::process_sample(input[ch][i], f, q, {0.5f, 0.5f, 0.0f}, s, 2), 1e-6);
    }
}

TEST(filter_dsp_fx_module, modulation_past_the_top_gives_the_top_coefficient) {
    auto m = x_filter(0, 20000);
    m->add_modifier(0, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.5f));
    render_buffers ctx(16);
    std::vector<std::vector<float>> x(2, std::vector<float>(16, 0.0f));
    filter_test::run(*m, x, 16, ctx);
    EXPECT_EQ(ctx[render_buffers::effect_curves].get(0)[0], svf::frequency_coefficient(1.0f, 4 * 44100.0));
}

TEST(filter_dsp_fx_module, modifiers_of_parameters_without_a_list_are_dropped) {
    auto m = x_filter();
    line_modifier::record kept, dropped;
    m->add_modifier(1, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.0f, 0.0f, &kept));
    m->add_modifier(2, std::make_unique<line_modifier>(dsp::modifier::status_constant, 0.0f, 0.0f, &dropped));
    EXPECT_EQ(dropped.destroyed, 1);
    EXPECT_EQ(kept.destroyed, 0);
    m->clear_modifiers();
    EXPECT_EQ(kept.destroyed, 1);
}

TEST(filter_dsp_fx_module, silence_decays_the_state_to_exact_zeros) {
    auto m = x_filter(2, 3000, 95, 50);
    render_buffers ctx(256);
    std::vector<std::vector<float>> x(2, filter_test::sine(256, 3000, 44100));
    filter_test::run(*m, x, 256, ctx);
    for (int block = 0; block < 3000; ++block) {
        std::vector<std::vector<float>> silence(2, std::vector<float>(256, 0.0f));
        filter_test::run(*m, silence, 256, ctx);
    }
    for (uint32_t ch = 0; ch < 2; ++ch)
        for (int s = 0; s < 3; ++s) {
            EXPECT_EQ(m->get_state(ch)[s].low, 0.0f);
            EXPECT_EQ(m->get_state(ch)[s].band, 0.0f);
        }
}

TEST(filter_dsp_fx_module, chunk_round_trip) {
    auto m = x_filter(2, 4321, 33.3f, 80);
    m->set_parameter(0, 0.3f);
    const bytes b = filter_test::expect_round_trip(*m, 176);
    EXPECT_EQ(fx_test::word_at(b, 12), 1u);
    EXPECT_EQ(fx_test::word_at(b, 16), 1001u);
    EXPECT_EQ(filter_test::float_word(b, 96), 6070.0f);
    EXPECT_EQ(fx_test::word_at(b, 100), 2u);
    EXPECT_EQ(filter_test::float_word(b, 104), 33.3f);
    EXPECT_EQ(filter_test::float_word(b, 108), 80.0f);
    EXPECT_EQ(bytes(b.begin() + 112, b.begin() + 160), bytes(48, 0));
    EXPECT_EQ(std::string(b.begin() + 160, b.begin() + 164), "strn");

    // load_chunk takes the settings and keeps the identity; a newer version changes nothing.
    auto other = std::make_unique<filter_dsp_fx_module>(" 9", 9, 0, 0, 100, 0, 0);
    other->load_chunk(fx_test::chunk_of(b));
    EXPECT_EQ(other->get_frequency(), 6070.0f);
    EXPECT_EQ(other->get_id(), 9);
    EXPECT_EQ(other->get_instance_name(), " 9");
    bytes newer = b;
    newer[19] = 0xEA; // state version 1002
    EXPECT_EQ(filter_dsp_fx_module::create_from_chunk(fx_test::chunk_of(newer)), nullptr);
    auto untouched = x_filter();
    const bytes before = fx_test::saved(*untouched);
    untouched->load_chunk(fx_test::chunk_of(newer));
    EXPECT_EQ(fx_test::saved(*untouched), before);
}

// The setters the view and the parameter interface share: whole hertz and tenths of a percent,
// the cutoff's ramp target the fourth root of its position, no changed flag of their own.
TEST(filter_dsp_fx_module, normalized_setters) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct row {
        float x;
        float hz;
        float target;
    };
    const row rows[] = {{0.5f, 10050, 0.84090f},   {0.0625f, 1344, 0.50003f}, {1.2f, 20000, 1.0f},
                        {-0.1f, 100, 0.0f},         {nan, 100, 0.0f},          {150.0f / 19900.0f, 250, 0.29465f},
                        {0.005025126f, 200, 0.26625f}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.x);
        auto m = x_filter();
        m->clear_changed();
        const float target = m->set_frequency_normalized(r.x);
        EXPECT_EQ(m->get_frequency(), r.hz);
        EXPECT_NEAR(target, r.target, 1e-4);
        EXPECT_EQ(m->get_frequency_target(), target);
        EXPECT_FALSE(m->is_changed());
        // The parameter interface arrives at the very same floats.
        auto n = x_filter();
        n->set_parameter(0, r.x);
        EXPECT_EQ(n->get_frequency(), m->get_frequency());
        EXPECT_EQ(n->get_frequency_target(), m->get_frequency_target());
    }
    const std::pair<float, float> percent[] = {{0.12345f, 12.3f}, {1.0f, 100.0f}, {-3.0f, 0.0f}, {nan, 0.0f},
                                               {0.00049f, 0.0f},  {0.0005f, 0.1f}};
    for (auto [x, expected] : percent) {
        SCOPED_TRACE(x);
        auto m = x_filter();
        m->clear_changed();
        m->set_resonance_normalized(x);
        m->set_character_normalized(x);
        EXPECT_EQ(m->get_resonance(), expected);
        EXPECT_EQ(m->get_character(), expected);
        EXPECT_FALSE(m->is_changed());
        auto n = x_filter();
        n->set_parameter(1, x);
        n->set_parameter(2, x);
        EXPECT_EQ(n->get_resonance(), m->get_resonance());
        EXPECT_EQ(n->get_character(), m->get_character());
    }
    // The character's taps glide towards the new mix.
    auto m = x_filter();
    m->set_character_normalized(0.75f);
    EXPECT_FLOAT_EQ(m->get_gains().low().get_pending_target(), 0.0f);
    EXPECT_FLOAT_EQ(m->get_gains().band().get_pending_target(), 0.5f);
    EXPECT_FLOAT_EQ(m->get_gains().high().get_pending_target(), 0.5f);
}

// A preset through the chain takes the settings and keeps who the module is.
TEST(filter_dsp_fx_module, a_preset_through_the_chain) {
    dsp_fx_chain chain;
    chain.set_sample_rate(48000.0f);
    const int32_t id = chain.add_module(x_filter(0, 200, 0, 0));
    filter_dsp_fx_module preset(" 7", 7, 0, 2, 3456.0f, 25.0f, 75.0f);
    preset.set_preset_url("com.files.main/presets/x filter/bright.qwp");
    const bytes b = fx_test::saved(preset);
    ASSERT_TRUE(chain.load_module_chunk(id, fx_test::chunk_of(b), fx_load_context()));
    chain.find_by_id(id, [&](dsp_fx_module& m) {
        auto& f = static_cast<filter_dsp_fx_module&>(m);
        EXPECT_EQ(f.get_frequency(), 3456.0f);
        EXPECT_EQ(f.get_slope(), 2);
        EXPECT_EQ(f.get_resonance(), 25.0f);
        EXPECT_EQ(f.get_character(), 75.0f);
        EXPECT_EQ(f.get_id(), id);
        EXPECT_EQ(f.get_instance_name(), " 1");
        EXPECT_EQ(f.get_preset_url(), "com.files.main/presets/x filter/bright.qwp");
        EXPECT_EQ(f.get_frequency_ramp().get_length(), svf_dsp_fx_module::ramp_length(48000.0f));
        EXPECT_EQ(f.get_gains().high().get_length(), svf_dsp_fx_module::ramp_length(48000.0f));
        EXPECT_FLOAT_EQ(f.get_gains().high().get_current(), 0.5f);
    });
}
