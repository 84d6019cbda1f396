// The amplifier-model frame, through a model of its own with an identity core and through
// the five models: the oversampling factor by rate, the oversampled core, the start-up ramp,
// copying, channel records, rates out of range, hostile input and denormal values, and no
// allocation while processing.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "amp_test_support.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using amp_test::models;

namespace {

// The frame with nothing but its anti-alias groups around an identity core.
class identity_model : public amp_model_dsp_fx_module {
public:
    static constexpr int32_t type_id = 66;
    identity_model() : amp_model_dsp_fx_module("", 0, 0, {10000.0, 10000.0, 0.73000001907348633, {}}) {
        set_sample_rate(default_sample_rate);
    }
    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "identity"; }
    const char* get_short_name() const override { return "identity"; }
    void load_chunk(const chunks::chunk&) override {}
    void set_sample_rate(float rate) override {
        set_frame_rate(rate);
        reset();
    }
    void reset() override { clear_frame(); }
    void process_replacing(float* const* channels, uint32_t frames, render_buffers&) override {
        for (int32_t ch = 0; ch < active_channels(); ++ch)
            for (uint32_t i = 0; i < frames; ++i)
                channels[ch][i] = float(run_core(channels_[std::size_t(ch)], channels[ch][i],
                                                 [](channel_state&, double u) { return u; }));
    }
};

} // namespace

TEST(amp_model_frame, oversampling_factor_by_rate) {
    struct row {
        float rate;
        int32_t factor;
    };
    const row rows[] = {{44100, 4}, {48000, 4}, {88199, 4}, {88200, 2}, {96000, 2}, {176399, 2}, {176400, 1}, {192000, 1}};
    for (const row& r : rows) {
        EXPECT_EQ(amp_model_dsp_fx_module::factor_for(r.rate), r.factor) << r.rate;
        for (const auto& kind : models()) {
            auto m = kind.make();
            m->set_sample_rate(r.rate);
            EXPECT_EQ(m->get_factor(), r.factor) << kind.name << " " << r.rate;
            EXPECT_EQ(m->get_oversampled_rate(), double(r.rate) * r.factor) << kind.name;
            for (int32_t ch : {0, 8})
                for (int32_t i = 0; i < 4; ++i) {
                    const amp_biquad& b = m->get_anti_alias(ch, i);
                    EXPECT_EQ(b.kind(), amp_biquad::bilinear_low_pass);
                    EXPECT_EQ(b.rate(), std::min(double(r.rate) * r.factor, 384000.0)) << kind.name << " " << r.rate;
                }
        }
    }
}

TEST(amp_model_frame, construction_designs_at_44100_with_factor_4) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        EXPECT_EQ(m->get_sample_rate(), 44100.0f) << kind.name;
        EXPECT_EQ(m->get_factor(), 4) << kind.name;
        EXPECT_EQ(m->get_oversampled_rate(), 176400.0) << kind.name;
        EXPECT_EQ(m->get_ramp(), 0.0f) << kind.name;
    }
}

TEST(amp_model_frame, core_extra_steps_fed_zeros_give_one_nth_of_the_level) {
    // A constant input through the identity core: the kept outputs settle at 1/N of it.
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f}) {
        identity_model m;
        amp_test::prepare(m, rate, 1);
        std::vector<std::vector<float>> x = {std::vector<float>(4096, 1.0f)};
        render_buffers ctx(64);
        filter_test::run(m, x, 64, ctx);
        EXPECT_NEAR(x[0].back(), 1.0 / m.get_factor(), 0.01 / m.get_factor()) << rate;
    }
}

TEST(amp_model_frame, start_up_ramp_over_2000_samples_of_all_channels) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        amp_test::prepare(*m, 44100);
        render_buffers ctx(1000);
        std::vector<std::vector<float>> x(2, amp_test::noise(999, 0.5f));
        filter_test::run(*m, x, 999, ctx);
        EXPECT_EQ(x[0][0], 0.0f) << kind.name << ": the first sample after reset is silent";
        EXPECT_NE(x[1][0], 0.0f) << kind.name << ": the ramp is shared, channel 1 starts where channel 0 left it";
        EXPECT_LT(m->get_ramp(), 1.0f) << kind.name << ": 1998 samples processed";
        std::vector<std::vector<float>> one(2, std::vector<float>(1, 0.5f));
        filter_test::run(*m, one, 1, ctx);
        EXPECT_EQ(m->get_ramp(), 1.0f) << kind.name << ": 2000 samples, 1000 stereo frames";
        m->reset();
        EXPECT_EQ(m->get_ramp(), 0.0f) << kind.name;
    }
}

TEST(amp_model_frame, copying_takes_the_values_and_restarts_the_ramp) {
    for (const auto& kind : models()) {
        auto a = kind.make(), b = kind.make();
        for (int32_t i = 0; i < a->get_parameter_count(); ++i) a->set_parameter(i, 0.25f + 0.1f * float(i));
        amp_test::prepare(*a, 96000);
        amp_test::prepare(*b, 48000);
        render_buffers ctx(512);
        std::vector<std::vector<float>> x(2, amp_test::noise(2048, 0.5f));
        filter_test::run(*b, x, 512, ctx);
        ASSERT_EQ(b->get_ramp(), 1.0f);
        // The copy goes through each type's own assignment.
        b->load_chunk(fx_test::chunk_of(fx_test::saved(*a)));
        EXPECT_EQ(b->get_ramp(), 0.0f) << kind.name;
        EXPECT_EQ(b->get_sample_rate(), 48000.0f) << kind.name << ": loading keeps the module's rate";
        EXPECT_EQ(b->get_factor(), 4) << kind.name;
        for (int32_t i = 0; i < a->get_parameter_count(); ++i)
            EXPECT_EQ(b->get_parameter(i), a->get_parameter(i)) << kind.name << " " << i;
        // Silence again: every state was cleared.
        std::vector<std::vector<float>> y(2, std::vector<float>(1, 0.0f));
        filter_test::run(*b, y, 1, ctx);
        EXPECT_EQ(y[0][0], 0.0f) << kind.name;
    }
}

TEST(amp_model_frame, channels_past_the_ninth_pass_unchanged) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        m->set_channel_info(audio_channel_info(-1, 12));
        m->set_sample_rate(44100);
        render_buffers ctx(256);
        std::vector<std::vector<float>> x(12, amp_test::noise(2048, 0.5f));
        const auto in = x;
        filter_test::run(*m, x, 256, ctx);
        EXPECT_NE(x[8], in[8]) << kind.name << ": the ninth channel is processed";
        for (std::size_t ch = 9; ch < 12; ++ch) EXPECT_EQ(x[ch], in[ch]) << kind.name << " channel " << ch;
    }
}

TEST(amp_model_frame, rates_out_of_range_process_finite_output) {
    for (float rate : {0.0f, -44100.0f, std::nanf(""), INFINITY, 1e9f, 5000.0f}) {
        for (const auto& kind : models()) {
            auto m = kind.make();
            amp_test::prepare(*m, rate);
            render_buffers ctx(256);
            std::vector<std::vector<float>> x(2, amp_test::noise(4096, 0.9f));
            filter_test::run(*m, x, 256, ctx);
            for (const auto& ch : x)
                for (float v : ch) ASSERT_TRUE(std::isfinite(v)) << kind.name << " at " << rate;
        }
    }
}

TEST(amp_model_frame, non_finite_input_does_not_poison_the_state) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        amp_test::prepare(*m, 48000);
        render_buffers ctx(64);
        std::vector<std::vector<float>> x(2, amp_test::noise(256, 0.5f));
        x[0][10] = std::nanf("");
        x[1][20] = INFINITY;
        x[0][30] = -INFINITY;
        filter_test::run(*m, x, 64, ctx);
        std::vector<std::vector<float>> y(2, amp_test::noise(4096, 0.5f));
        filter_test::run(*m, y, 64, ctx);
        for (const auto& ch : y)
            for (float v : ch) ASSERT_TRUE(std::isfinite(v)) << kind.name;
        EXPECT_GT(filter_test::rms(y[0], 2048), 0.0) << kind.name;
    }
}

TEST(amp_model_frame, no_denormal_values_after_a_burst_and_ten_seconds_of_silence) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        for (int32_t i = 0; i < m->get_parameter_count(); ++i) m->set_parameter(i, 1.0f);
        amp_test::prepare(*m, 44100);
        render_buffers ctx(64);
        std::vector<std::vector<float>> burst(2, amp_test::noise(4410, 1.0f));
        filter_test::run(*m, burst, 64, ctx);
        std::vector<std::vector<float>> silence(2, std::vector<float>(441000, 0.0f));
        filter_test::run(*m, silence, 64, ctx);
        for (const auto& ch : silence)
            for (float v : ch) ASSERT_FALSE(amp_test::is_subnormal(v)) << kind.name;
        for (int32_t ch = 0; ch < amp_model_dsp_fx_module::channel_limit; ++ch) {
            for (int32_t i = 0; i < 4; ++i) {
                EXPECT_FALSE(amp_test::is_subnormal(m->get_anti_alias(ch, i).s1())) << kind.name;
                EXPECT_FALSE(amp_test::is_subnormal(m->get_anti_alias(ch, i).s2())) << kind.name;
            }
            for (int32_t j = 0; j < amp_model_dsp_fx_module::pole_limit; ++j)
                EXPECT_FALSE(amp_test::is_subnormal(m->get_pole(ch, j).state())) << kind.name;
        }
    }
}

TEST(amp_model_frame, processing_does_not_allocate) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        amp_test::prepare(*m, 48000);
        render_buffers ctx(512);
        std::vector<std::vector<float>> x(2, amp_test::noise(512, 0.5f));
        float* p[2] = {x[0].data(), x[1].data()};
        pitchtime_fixture::allocation_probe probe;
        for (int block = 0; block < 8; ++block) {
            m->set_parameter(0, 0.1f * float(block));
            m->process_replacing(p, 512, ctx);
        }
        EXPECT_EQ(probe.count(), 0u) << kind.name;
    }
}

TEST(amp_model_frame, bypassed_processing_changes_nothing) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        render_buffers ctx(64);
        m->process_bypassed(64, ctx);
        EXPECT_EQ(m->get_ramp(), 0.0f) << kind.name;
    }
}

// ---- parameters and the 'dfxm' chunk ----

namespace {

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

} // namespace

TEST(amp_model_chunk, insert_menu_defaults_and_parameter_table) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        EXPECT_EQ(m->get_type_id(), kind.type_id);
        EXPECT_STREQ(m->get_name(), kind.name);
        EXPECT_EQ(m->get_instance_name(), kind.name);
        EXPECT_EQ(m->get_id(), 0);
        EXPECT_EQ(m->get_flags(), uint32_t(fx_open));
        ASSERT_EQ(m->get_parameter_count(), int32_t(kind.parameters.size())) << kind.name;
        for (std::size_t i = 0; i < kind.parameters.size(); ++i) {
            EXPECT_STREQ(m->get_parameter_name(int32_t(i)), kind.parameters[i]);
            EXPECT_EQ(amp_test::natural(*m, i), kind.defaults[i])
                << kind.name << " " << kind.parameters[i];
        }
        EXPECT_EQ(m->get_parameter(-1), -1.0f);
        EXPECT_EQ(m->get_parameter(m->get_parameter_count()), -1.0f);
        EXPECT_STREQ(m->get_parameter_name(m->get_parameter_count()), "");
        m->clear_changed();
        m->set_parameter(99, 0.5f);
        EXPECT_TRUE(m->is_changed()) << "every set_parameter marks the module changed";
        // Not a number lands on the minimum; the control value is stepped by 0.1 of the unit.
        m->set_parameter(0, std::nanf(""));
        EXPECT_EQ(m->get_parameter(0), 0.0f) << kind.name;
        EXPECT_EQ(amp_test::natural(*m, 0), kind.minimums[0]);
    }
}

TEST(amp_model_chunk, saves_the_exact_bytes_and_round_trips) {
    const std::string url = "com.files.main/presets/amp/crunch.qwp";
    for (const auto& kind : models()) {
        auto m = kind.make();
        std::vector<uint32_t> words;
        for (int32_t i = 0; i < m->get_parameter_count(); ++i) m->set_parameter(i, 0.3f + 0.1f * float(i));
        for (std::size_t i = 0; i < std::size_t(m->get_parameter_count()); ++i)
            words.push_back(bits(amp_test::natural(*m, i)));
        m->set_instance_name(" 2");
        m->set_id(7);
        m->set_flags(fx_open | fx_selected);
        m->set_preset_url(url);
        const fx_test::bytes b = filter_test::expect_round_trip(*m, uint32_t(176 + url.size()));
        EXPECT_EQ(b, fx_test::dfxm_bytes(kind.type_id, 1001, 7, " 2", 6, words, url)) << kind.name;
        EXPECT_EQ(std::string(b.begin() + 160, b.begin() + 164), "strn") << kind.name;
        fx_test::bytes small(b.size() - 1);
        EXPECT_FALSE(m->save_chunk(small.data(), uint32_t(small.size()))) << kind.name;
    }
}

TEST(amp_model_chunk, refuses_newer_versions_short_records_and_other_types) {
    for (const auto& kind : models()) {
        auto m = kind.make();
        m->set_parameter(0, 0.9f);
        const fx_test::bytes before = fx_test::saved(*m);
        const std::vector<uint32_t> words(5, bits(1.0f));

        const fx_test::bytes newer = fx_test::dfxm_bytes(kind.type_id, 1002, 0, "x", 0, words);
        EXPECT_EQ(create_fx_module(fx_test::chunk_of(newer), fx_load_context{}), nullptr) << kind.name;
        m->load_chunk(fx_test::chunk_of(newer));
        EXPECT_EQ(fx_test::saved(*m), before) << kind.name << ": a refused chunk changes nothing";

        fx_test::bytes cut = fx_test::dfxm_bytes(kind.type_id, 1001, 0, "x", 0, words);
        cut.resize(150);
        chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
        EXPECT_EQ(create_fx_module(fx_test::chunk_of(cut), fx_load_context{}), nullptr) << kind.name;
        m->load_chunk(fx_test::chunk_of(cut));
        EXPECT_EQ(fx_test::saved(*m), before) << kind.name;

        const int32_t other = kind.type_id == 66 ? 67 : 66;
        m->load_chunk(fx_test::chunk_of(fx_test::dfxm_bytes(other, 1001, 0, "x", 0, words)));
        EXPECT_EQ(fx_test::saved(*m), before) << kind.name << ": another type is ignored";
    }
    // A factory handed another type's chunk refuses it.
    const fx_test::bytes dunmar = fx_test::saved(*grovik_dunmar_dsp_fx_module::create_default());
    EXPECT_EQ(grovik_fuzz_dsp_fx_module::create_from_chunk(fx_test::chunk_of(dunmar)), nullptr);
}

TEST(amp_model_chunk, stored_values_out_of_range_are_clamped_on_reading) {
    struct row {
        int32_t type;
        std::vector<float> stored;
        std::vector<float> read;
    };
    const float nan = std::nanf("");
    const row rows[] = {
        {66, {250, 43, 35}, {100, 43, 35}},
        {66, {nan, -5, INFINITY}, {0, 0, 100}},
        {67, {1, 200, nan}, {4, 100, 0}},
        {67, {1e9f, 50, 50}, {156, 50, 50}},
        {68, {700, 25}, {600, 25}},
        {68, {nan, -INFINITY}, {3, 0}},
        {69, {101, nan, -1, 100.5f, 0}, {100, 0, 0, 100, 0}},
        {70, {-0.1f, 1000, nan, 100, 100}, {0, 100, 0, 100, 100}},
    };
    for (const row& r : rows) {
        std::vector<uint32_t> words;
        for (float v : r.stored) words.push_back(bits(v));
        auto m = create_fx_module(fx_test::chunk_of(fx_test::dfxm_bytes(r.type, 1001, 0, "", 2, words)),
                                  fx_load_context{});
        ASSERT_NE(m, nullptr) << r.type;
        ASSERT_EQ(m->get_type_id(), r.type);
        const fx_test::bytes b = fx_test::saved(*m);
        for (std::size_t i = 0; i < r.read.size(); ++i)
            EXPECT_EQ(filter_test::float_word(b, 96 + 4 * i), r.read[i]) << r.type << " value " << i;
        // The module runs on what it read.
        amp_test::prepare(*m, 44100);
        render_buffers ctx(64);
        std::vector<std::vector<float>> x(2, amp_test::noise(256, 0.5f));
        filter_test::run(*m, x, 64, ctx);
        for (const auto& ch : x)
            for (float v : ch) ASSERT_TRUE(std::isfinite(v)) << r.type;
    }
}
