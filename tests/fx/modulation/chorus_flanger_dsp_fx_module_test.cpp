#include "fx/modulation/chorus_flanger_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/tempo_sync.h"
#include "fx/dynamics/dynamics_test_support.h"
#include "fx/modulation/modulation_test_support.h"
#include "fx/modulation/modulation_constants.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using dynamics_test::samples;
using modulation_test::peak_of;
using modulation_test::run_layout;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

std::unique_ptr<flanger_dsp_fx_module> flanger(float amount, float mix, float feedback, float hf_damp, float spread,
                                               uint32_t options = 0, float frequency = 0.28f) {
    return std::make_unique<flanger_dsp_fx_module>(" 1", 1, fx_open, 10, options, amount, frequency, mix, feedback,
                                                   hf_damp, spread, nullptr);
}

std::unique_ptr<chorus_dsp_fx_module> chorus(float spread, uint32_t options = 0) {
    return std::make_unique<chorus_dsp_fx_module>(" 1", 1, fx_open, 10, options, 60.0f, 1.5f, 14000.0f, spread, 100.0f,
                                                  nullptr);
}

} // namespace

TEST(chorus_flanger_parameters, tables_setters_and_ramp_targets) {
    auto c = chorus(100.0f);
    auto f = flanger(15.0f, 100.0f, 54.0f, 4400.0f, 2.0f);
    const char* chorus_names[] = {"amount", "frequency", "hf damp", "spread", "dry wet mix", "sync", "speed"};
    const char* flanger_names[] = {"amount", "frequency", "dry wet mix", "hf damp", "feedback", "spread", "sync", "speed"};
    ASSERT_EQ(c->get_parameter_count(), 7);
    ASSERT_EQ(f->get_parameter_count(), 8);
    for (int32_t i = 0; i < 7; ++i) EXPECT_STREQ(c->get_parameter_name(i), chorus_names[i]);
    for (int32_t i = 0; i < 8; ++i) EXPECT_STREQ(f->get_parameter_name(i), flanger_names[i]);

    using member = float (*)(const modulated_delay_dsp_fx_module&);
    struct row {
        int32_t chorus_index; // -1: the chorus has none
        int32_t flanger_index;
        float control;
        float stored;
        member get;
    };
    const row rows[] = {
        {0, 0, 0.1234f, 12.3f, [](const modulated_delay_dsp_fx_module& m) { return m.amount.get(); }},
        {1, 1, 0.125f, 1.25f, [](const modulated_delay_dsp_fx_module& m) { return m.frequency.get(); }},
        {2, 3, 0.5f, 10500.0f, [](const modulated_delay_dsp_fx_module& m) { return m.hf_damp.get(); }},
        {3, 5, 0.9999f, 100.0f, [](const modulated_delay_dsp_fx_module& m) { return m.spread.get(); }},
        {4, 2, 0.37f, 37.0f, [](const modulated_delay_dsp_fx_module& m) { return m.dry_wet_mix.get(); }},
        {-1, 4, 0.54f, 54.0f, [](const modulated_delay_dsp_fx_module& m) { return m.feedback.get(); }},
    };
    for (const row& r : rows) {
        for (modulated_delay_dsp_fx_module* m : {static_cast<modulated_delay_dsp_fx_module*>(c.get()),
                                                 static_cast<modulated_delay_dsp_fx_module*>(f.get())}) {
            const int32_t index = m == c.get() ? r.chorus_index : r.flanger_index;
            if (index < 0) continue;
            m->clear_changed();
            m->set_parameter(index, r.control);
            EXPECT_TRUE(m->is_changed());
            EXPECT_NEAR(r.get(*m), r.stored, 1e-3f) << m->get_name() << " " << index;
            EXPECT_NEAR(m->get_parameter(index), r.control, 1e-3f) << m->get_name() << " " << index;
        }
    }
    // The mix setter moves the ramp's target to mix x 0.005; amount has no ramp.
    c->set_dry_wet_mix_normalized(0.8f);
    EXPECT_FLOAT_EQ(c->get_mix_ramp().get_pending_target(), 0.4f);
    f->set_parameter(2, 0.25f);
    EXPECT_FLOAT_EQ(f->get_mix_ramp().get_pending_target(), 0.125f);

    // Sync only at exactly 1.0, other bits of the word kept; speed through the order tables.
    for (float v : {1.0f, 0.999f, 1.0f, 2.0f}) {
        c->set_parameter(5, v);
        f->set_parameter(6, v);
        EXPECT_EQ(c->option_word.load() & 1u, v == 1.0f ? 1u : 0u) << v;
        EXPECT_EQ(f->get_parameter(6), v == 1.0f ? 1.0f : 0.0f) << v;
    }
    c->set_parameter(6, 17.0f / 38.0f);
    f->set_parameter(7, 1.0f);
    EXPECT_EQ(c->speed.load(), 15);
    EXPECT_EQ(f->speed.load(), 0);
    EXPECT_FLOAT_EQ(f->get_parameter(7), 1.0f);
}

TEST(chorus_flanger_chunk, start_values_and_own_chunks_save_back_identically) {
    std::vector<std::unique_ptr<modulated_delay_dsp_fx_module>> modules;
    modules.push_back(chorus_dsp_fx_module::create_default(nullptr));
    modules.push_back(flanger_dsp_fx_module::create_default(nullptr));
    // The insert menu's start values land in their members.
    EXPECT_EQ(modules[0]->hf_damp.get(), 14000.0f);
    EXPECT_EQ(modules[0]->dry_wet_mix.get(), 50.0f);
    EXPECT_EQ(modules[0]->speed.load(), 10);
    EXPECT_EQ(modules[1]->hf_damp.get(), 4400.0f);
    EXPECT_EQ(modules[1]->feedback.get(), 54.0f);
    EXPECT_EQ(modules[1]->spread.get(), 2.0f);
    EXPECT_FLOAT_EQ(modules[1]->frequency.get(), 0.28f);
    EXPECT_EQ(modules[1]->dry_wet_mix.get(), 100.0f);
    for (auto& m : modules) {
        m->set_preset_url("vfs://presets/Chorus/warm");
        const bytes b = saved(*m);
        ASSERT_EQ(b.size(), 176u + 25u);
        EXPECT_EQ(fx_test::word_at(b, 16), 1001u);
        std::unique_ptr<dsp_fx_module> back = m->get_type_id() == 17
                                                  ? std::unique_ptr<dsp_fx_module>(chorus_dsp_fx_module::create_from_chunk(chunk_of(b), nullptr))
                                                  : flanger_dsp_fx_module::create_from_chunk(chunk_of(b), nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(saved(*back), b);
        bytes newer = b;
        chunks::write_be32(newer.data() + 16, 1002);
        EXPECT_EQ(chorus_dsp_fx_module::create_from_chunk(chunk_of(newer), nullptr), nullptr);
        EXPECT_EQ(flanger_dsp_fx_module::create_from_chunk(chunk_of(newer), nullptr), nullptr);
    }
    // The chorus's words in order: amount, frequency, hf damp, spread, mix, option word, speed.
    const bytes b = saved(*modules[0]);
    EXPECT_EQ(fx_test::word_at(b, 104), std::bit_cast<uint32_t>(14000.0f));
    EXPECT_EQ(fx_test::word_at(b, 116), 1u);
    EXPECT_EQ(fx_test::word_at(b, 120), 10u);
}

TEST(chorus_flanger_chunk, foreign_values_are_held_to_their_ranges) {
    // A chunk this project did not write: every word out of range.
    const bytes wild = fx_test::dfxm_bytes(18, 1001, 4, " 2", 0,
                                           fx_test::words_of({-5.0f, 99.0f, std::nanf(""), 1e30f, -1e30f, 500.0f},
                                                             {0xFFFFFFFFu, 77u}));
    auto f = flanger_dsp_fx_module::create_from_chunk(chunk_of(wild), nullptr);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->amount.get(), 0.0f);
    EXPECT_EQ(f->frequency.get(), 10.0f);
    EXPECT_EQ(f->dry_wet_mix.get(), 0.0f);
    EXPECT_EQ(f->hf_damp.get(), 20000.0f);
    EXPECT_EQ(f->feedback.get(), 0.0f);
    EXPECT_EQ(f->spread.get(), 100.0f);
    EXPECT_EQ(f->option_word.load(), 0xFFFFFFFFu);
    EXPECT_EQ(f->speed.load(), 38);
    std::vector<samples> x(2, dynamics_test::noise(1000, 1.0));
    run_layout(*f, x, 1);
    for (const samples& c : x)
        for (float v : c) ASSERT_TRUE(std::isfinite(v));
}

TEST(chorus_flanger_stereo, spread_moves_the_right_lfo_only_on_the_stereo_layout) {
    struct row {
        int32_t layout;
        float spread;
        bool apart;
    };
    for (const row& r : {row{1, 100.0f, true}, row{1, 0.0f, false}, row{30, 100.0f, false}}) {
        auto m = chorus(r.spread);
        std::vector<samples> x(2, dynamics_test::noise(4000, 0.7));
        run_layout(*m, x, r.layout);
        EXPECT_EQ(x[0] != x[1], r.apart) << r.layout << " " << r.spread;
    }
}

TEST(flanger_response, the_first_echo_comes_at_the_base_delay) {
    // 1 ms at 48 kHz is 48 frames; amount 0 holds the delay there.
    auto f = flanger(0.0f, 100.0f, 0.0f, 20000.0f, 0.0f);
    f->set_sample_rate(48000.0f);
    ASSERT_EQ(f->base_delay_frames(), 48.0f);
    samples x(200, 0.0f);
    x[0] = 1.0f;
    x = dynamics_test::run_mono(*f, x);
    EXPECT_FLOAT_EQ(x[0], 0.5f); // an even blend at 100 %
    for (std::size_t i = 1; i < 48; ++i) ASSERT_EQ(x[i], 0.0f) << i;
    EXPECT_GT(x[48], 0.2f);
}

TEST(flanger_response, full_feedback_stays_bounded_over_a_minute_of_noise) {
    for (float damp : {20000.0f, 1000.0f}) {
        auto f = flanger(100.0f, 100.0f, 100.0f, damp, 100.0f, 0, 10.0f);
        f->set_sample_rate(44100.0f);
        std::vector<samples> x(2, dynamics_test::noise(44100 * 60, 1.0));
        run_layout(*f, x, 1, 512);
        EXPECT_LT(peak_of(x), 1.0f / (1.0f - modulation_constants::flanger_feedback_limit)) << damp;
    }
}

TEST(chorus_flanger_lfo, a_synced_lfo_turns_once_per_note_length_at_120_bpm) {
    // Speed 15 is one beat: 0.5 s at 120 BPM, the tempo without a clock.
    auto c = std::make_unique<chorus_dsp_fx_module>(" 1", 1, 0, 15, 1u, 50.0f, 9.0f, 14000.0f, 0.0f, 50.0f, nullptr);
    c->set_sample_rate(48000.0f);
    EXPECT_FLOAT_EQ(c->lfo_speed_hz(), 2.0f);
    const uint32_t start = c->get_lfo_phase();
    std::vector<samples> x(1, samples(24000, 0.1f));
    dynamics_test::run(*c, x);
    EXPECT_NEAR(double(int32_t(c->get_lfo_phase() - start)), 0.0, 24000.0);
}

TEST(chorus_flanger_memory, lines_are_sized_with_the_rate_and_blocks_allocate_nothing) {
    auto c = chorus(50.0f);
    c->set_sample_rate(192000.0f);
    // 30 ms at 192 kHz is 5760 frames.
    EXPECT_EQ(c->get_line_frames(), 8192u);
    c->set_sample_rate(44100.0f);
    EXPECT_GE(c->get_line_frames(), 1324u);
    c->set_parameter(0, 1.0f);
    std::vector<samples> x(2, dynamics_test::noise(4096, 0.5));
    c->set_channel_info(audio_channel_info(1));
    render_buffers ctx(512);
    pitchtime_fixture::allocation_probe probe;
    float* p[2] = {x[0].data(), x[1].data()};
    for (int i = 0; i < 8; ++i) c->process_replacing(p, 512, ctx);
    EXPECT_EQ(probe.count(), 0u);
}
