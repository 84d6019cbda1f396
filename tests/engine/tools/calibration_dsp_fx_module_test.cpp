#include "engine/tools/calibration_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "platform/pitchtime/allocation_probe.h"
#include "fx/utility/special_package.h"
#include "fx/utility/utility_test_support.h"

using namespace dsp::sampler;
using fx_test::chunk_of;
using fx_test::saved;
using utility_test::channels;

namespace {
constexpr int32_t k_mono = 0;
constexpr int32_t k_stereo = 1;
constexpr int32_t k_51 = 17; // L C R Ls Rs LFE

// Test signals that tell themselves apart: the sine a 1 kHz sine, white noise a stereo pair of
// levels (left 0.25, right -0.5), pink noise a mono level of 0.125.
class calibration_test : public ::testing::Test {
protected:
    calibration_test() {
        content.add("QW-SP-Sine 1KHz", 1, 44100, 4410, [](uint32_t, uint64_t f) {
            return 0.5f * float(std::sin(2.0 * std::numbers::pi * 1000.0 * double(f) / 44100.0));
        });
        content.add("QW-SP-White Noise", 2, 44100, 1000, [](uint32_t c, uint64_t) { return c == 0 ? 0.25f : -0.5f; });
        content.add("QW-SP-Pink Noise", 1, 44100, 1000, [](uint32_t, uint64_t) { return 0.125f; });
        pools = &content.pools();
    }

    std::unique_ptr<calibration_dsp_fx_module> make(int32_t source, float db = 0.0f, int32_t channel = -1,
                                                    int32_t layout = k_stereo) {
        auto m = std::make_unique<calibration_dsp_fx_module>("calibration", 0, fx_open, channel, source, db, pools,
                                                             nullptr);
        m->set_channel_info(audio_channel_info(layout));
        return m;
    }

    utility_test::special_package content;
    quendel::filez::audio_pools* pools = nullptr;
};
} // namespace

TEST_F(calibration_test, signal_reaches_the_outputs_by_layout_and_channel) {
    struct row {
        const char* what;
        int32_t source;
        int32_t layout;
        int32_t channel;
        std::vector<float> expected; // per output, on a silent input
    };
    const std::vector<row> rows = {
        {"mono file, all channels of stereo", calibration_dsp_fx_module::source_pink_noise, k_stereo, -1,
         {0.125f, 0.125f}},
        {"stereo file on 5.1: even outputs left, odd right", calibration_dsp_fx_module::source_white_noise, k_51, -1,
         {0.25f, -0.5f, 0.25f, -0.5f, 0.25f, -0.5f}},
        {"one speaker position: R of 5.1", calibration_dsp_fx_module::source_pink_noise, k_51, 1,
         {0, 0, 0.125f, 0, 0, 0}},
        {"LFE of 5.1", calibration_dsp_fx_module::source_white_noise, k_51, 3, {0, 0, 0, 0, 0, -0.5f}},
        {"a mono chain hears any position", calibration_dsp_fx_module::source_pink_noise, k_mono, 1, {0.125f}},
        {"LFE on stereo reads as all channels", calibration_dsp_fx_module::source_pink_noise, k_stereo, 3,
         {0.125f, 0.125f}},
        {"position 43 reads as all channels", calibration_dsp_fx_module::source_pink_noise, k_stereo, 43,
         {0.125f, 0.125f}},
    };
    for (const row& r : rows) {
        auto m = make(r.source, 0.0f, r.channel, r.layout);
        ASSERT_TRUE(m->has_reader()) << r.what;
        channels x = utility_test::constant(uint32_t(r.expected.size()), 2048, 0.0f);
        utility_test::run(*m, x, 512);
        for (std::size_t c = 0; c < r.expected.size(); ++c) {
            EXPECT_FLOAT_EQ(x[c][5], r.expected[c]) << r.what << ", output " << c;
            EXPECT_FLOAT_EQ(x[c][2047], r.expected[c]) << r.what << ", output " << c;
        }
    }
}

TEST_F(calibration_test, channel_without_a_speaker_becomes_all_channels) {
    struct row {
        int32_t channel;
        int32_t layout;
        int32_t after;
    };
    for (const row& r : std::vector<row>{{3, k_stereo, -1}, {3, k_51, 3}, {0, k_stereo, 0}, {4, k_51, 4}, {43, k_51, -1}}) {
        auto m = make(calibration_dsp_fx_module::source_pink_noise, 0.0f, r.channel, k_51);
        m->set_channel_info(audio_channel_info(r.layout));
        EXPECT_EQ(m->get_channel(), r.after) << r.channel << " on layout " << r.layout;
    }
}

TEST_F(calibration_test, adds_to_the_input_and_nothing_at_the_bottom_of_the_range) {
    const channels input = utility_test::noise(2, 1024);
    {
        auto m = make(calibration_dsp_fx_module::source_pink_noise, -120.0f);
        channels x = input;
        utility_test::run(*m, x, 256);
        EXPECT_EQ(x, input);
    }
    {
        auto m = make(calibration_dsp_fx_module::source_pink_noise, 0.0f);
        channels x = input;
        utility_test::run(*m, x, 256);
        for (std::size_t i : {0u, 700u}) EXPECT_FLOAT_EQ(x[1][i], input[1][i] + 0.125f);
    }
}

TEST_F(calibration_test, without_a_source_the_input_passes_and_meters_only_decay) {
    auto m = make(calibration_dsp_fx_module::source_pink_noise);
    channels x = utility_test::constant(2, 512, 0.5f);
    utility_test::run(*m, x, 512);
    const float risen = m->get_meter(0).get_peak();
    EXPECT_GT(risen, 0.0f);
    EXPECT_GT(m->get_meter(0).get_maximum(), 0.0f);

    m->load_source(calibration_dsp_fx_module::source_none, nullptr);
    EXPECT_FALSE(m->has_reader());
    const channels input = utility_test::constant(2, 4096, 0.9f);
    channels y = input;
    utility_test::run(*m, y, 512);
    EXPECT_EQ(y, input);
    EXPECT_LT(m->get_meter(0).get_peak(), risen);
    m->reset_meters();
    EXPECT_EQ(m->get_meter(0).get_maximum(), 0.0f);
    EXPECT_EQ(m->get_meter(0).get_minimum(), 1.0f);
}

TEST_F(calibration_test, nine_meters_and_every_channel_processed) {
    auto m = make(calibration_dsp_fx_module::source_pink_noise, 0.0f, -1, audio_channel_info::first_generic_layout + 9);
    ASSERT_EQ(m->get_channel_info().get_channel_count(), 10);
    channels x = utility_test::constant(10, 512, 0.0f);
    utility_test::run(*m, x, 512);
    for (std::size_t c = 0; c < 10; ++c) EXPECT_FLOAT_EQ(x[c][100], 0.125f) << c;
    for (std::size_t i = 0; i < calibration_dsp_fx_module::meter_count; ++i) EXPECT_GT(m->get_meter(i).get_peak(), 0.0f);
}

TEST_F(calibration_test, blocks_longer_than_the_render_scratch_are_mixed_whole) {
    auto m = make(calibration_dsp_fx_module::source_white_noise);
    channels x = utility_test::constant(2, 3000, 0.0f);
    render_buffers ctx(256);
    float* p[2] = {x[0].data(), x[1].data()};
    m->process_replacing(p, 3000, ctx);
    for (std::size_t i : {0u, 255u, 256u, 2999u}) {
        EXPECT_FLOAT_EQ(x[0][i], 0.25f) << i;
        EXPECT_FLOAT_EQ(x[1][i], -0.5f) << i;
    }
}

TEST_F(calibration_test, the_sine_keeps_its_pitch_at_another_rate) {
    for (float rate : {44100.0f, 48000.0f, 96000.0f}) {
        auto m = make(calibration_dsp_fx_module::source_sine, 0.0f, -1, k_mono);
        m->set_sample_rate(rate);
        channels x = utility_test::constant(1, std::size_t(rate / 10), 0.0f);
        utility_test::run(*m, x, 512);
        int crossings = 0;
        for (std::size_t i = 1; i < x[0].size(); ++i) crossings += (x[0][i - 1] < 0.0f) != (x[0][i] < 0.0f);
        // 100 periods in a tenth of a second.
        EXPECT_NEAR(crossings, 200, 2) << rate;
    }
}

TEST_F(calibration_test, selecting_the_loaded_source_again_does_not_reload) {
    auto m = make(calibration_dsp_fx_module::source_sine);
    EXPECT_EQ(m->get_load_count(), 1u);
    m->load_source(calibration_dsp_fx_module::source_sine, nullptr);
    m->set_parameter(2, 0.0f); // position 0: the sine
    ASSERT_TRUE(testing_support::eventually([&] { return !m->is_load_pending(); }));
    EXPECT_EQ(m->get_load_count(), 1u);

    // Released data comes back with the same source.
    m->release_data();
    EXPECT_FALSE(m->has_reader());
    EXPECT_EQ(m->get_source_index(), calibration_dsp_fx_module::source_sine);
    m->reload_data(nullptr);
    EXPECT_TRUE(m->has_reader());
    EXPECT_EQ(m->get_load_count(), 2u);
}

TEST_F(calibration_test, source_parameter_loads_on_the_worker_and_sounds_in_a_later_block) {
    struct row {
        float value;
        int32_t source;
        float level; // at frame 0 of a silent left channel
    };
    auto m = make(calibration_dsp_fx_module::source_sine);
    for (const row& r : std::vector<row>{{0.5f, calibration_dsp_fx_module::source_white_noise, 0.25f},
                                         {1.0f, calibration_dsp_fx_module::source_pink_noise, 0.125f}}) {
        m->set_parameter(2, r.value);
        EXPECT_EQ(m->get_source_index(), r.source);
        EXPECT_FLOAT_EQ(m->get_parameter(2), r.value);
        // The audio thread keeps rendering while the worker loads.
        render_buffers ctx(64);
        std::vector<float> l(64), right(64);
        float* p[2] = {l.data(), right.data()};
        ASSERT_TRUE(testing_support::eventually([&] {
            std::fill(l.begin(), l.end(), 0.0f);
            m->process_replacing(p, 64, ctx);
            return m->get_loaded_index() == r.source && !m->is_load_pending();
        }));
        std::fill(l.begin(), l.end(), 0.0f);
        m->process_replacing(p, 64, ctx);
        EXPECT_FLOAT_EQ(l[0], r.level);
    }
}

TEST_F(calibration_test, a_source_that_cannot_be_had_leaves_the_signal_as_it_was) {
    utility_test::special_package bare;
    bare.add("QW-SP-Pink Noise", 1, 44100, 100, [](uint32_t, uint64_t) { return 0.125f; });
    quendel::filez::audio_pools& only_pink = bare.pools();
    calibration_dsp_fx_module m("calibration", 0, fx_open, -1, calibration_dsp_fx_module::source_pink_noise, 0.0f,
                                &only_pink, nullptr);
    m.load_source(calibration_dsp_fx_module::source_sine, nullptr);
    EXPECT_EQ(m.get_loaded_index(), calibration_dsp_fx_module::source_pink_noise);
    EXPECT_TRUE(m.has_reader());
    // Without pools there is nothing to load, and nothing breaks.
    calibration_dsp_fx_module none("calibration", 0, fx_open, -1, calibration_dsp_fx_module::source_sine, 0.0f,
                                   nullptr, nullptr);
    EXPECT_FALSE(none.has_reader());
    channels x = utility_test::constant(2, 64, 0.5f);
    utility_test::run(none, x, 64);
    EXPECT_EQ(x, utility_test::constant(2, 64, 0.5f));
}

TEST_F(calibration_test, parameters) {
    auto m = make(calibration_dsp_fx_module::source_sine, -24.0f, 4, k_51);
    EXPECT_EQ(m->get_parameter_count(), 3);
    EXPECT_FLOAT_EQ(m->get_parameter(0), 96.0f / 120.0f);
    EXPECT_FLOAT_EQ(m->get_parameter(1), 5.0f / 44.0f);
    EXPECT_FLOAT_EQ(m->get_parameter(2), 0.0f);
    EXPECT_EQ(m->get_parameter(3), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(2), "source type");
    m->set_parameter(0, 0.5f);
    EXPECT_FLOAT_EQ(m->get_volume_db(), -60.0f);
    EXPECT_FLOAT_EQ(m->get_gain_ramp().get_pending_target(), std::exp2(-10.0f));
    m->set_parameter(1, 0.0f);
    EXPECT_EQ(m->get_channel(), -1);
    m->set_parameter(1, 1.0f);
    EXPECT_EQ(m->get_channel(), -1); // 43 has no speaker
    m->clear_changed();
    m->set_parameter(7, 0.5f);
    EXPECT_TRUE(m->is_changed());
}

TEST_F(calibration_test, chunk_round_trip_and_factory) {
    auto m = make(calibration_dsp_fx_module::source_white_noise, -12.5f, 2, k_51);
    m->set_instance_name(" with a name much longer than thirty-one characters");
    m->set_preset_url("presets/cal");
    const std::vector<uint8_t> bytes = saved(*m);
    ASSERT_EQ(bytes.size(), 176u + std::string("presets/cal").size());
    EXPECT_EQ(int32_t(chunks::read_be32(bytes.data() + 100)), 2);
    EXPECT_EQ(int32_t(chunks::read_be32(bytes.data() + 104)), calibration_dsp_fx_module::source_white_noise);

    fx_load_context context;
    context.engine = pools;
    std::unique_ptr<dsp_fx_module> loaded = create_fx_module(chunk_of(bytes), context);
    auto* real = dynamic_cast<calibration_dsp_fx_module*>(loaded.get());
    ASSERT_NE(real, nullptr);
    EXPECT_EQ(real->get_instance_name().size(), 31u);
    EXPECT_TRUE(real->has_reader());
    EXPECT_EQ(saved(*real), bytes);

    // Into an existing module: its identity stays, the loaded signal comes over.
    auto other = make(calibration_dsp_fx_module::source_none);
    other->set_id(9);
    other->load_chunk(chunk_of(bytes));
    EXPECT_EQ(other->get_id(), 9);
    EXPECT_FLOAT_EQ(other->get_volume_db(), -12.5f);
    EXPECT_EQ(other->get_loaded_index(), calibration_dsp_fx_module::source_white_noise);

    // Stored values out of range.
    std::vector<uint8_t> odd = bytes;
    chunks::write_be32(odd.data() + 100, uint32_t(77));
    chunks::write_be32(odd.data() + 104, uint32_t(-5));
    auto clamped = calibration_dsp_fx_module::create_from_chunk(chunk_of(odd), pools, nullptr);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->get_channel(), -1);
    EXPECT_EQ(clamped->get_source_index(), calibration_dsp_fx_module::source_none);
    EXPECT_FALSE(clamped->has_reader());
}

TEST_F(calibration_test, copy_loads_the_same_source) {
    auto a = make(calibration_dsp_fx_module::source_white_noise, -6.0f, 1, k_51);
    auto b = make(calibration_dsp_fx_module::source_pink_noise);
    *b = *a;
    EXPECT_EQ(b->get_loaded_index(), calibration_dsp_fx_module::source_white_noise);
    EXPECT_FLOAT_EQ(b->get_volume_db(), -6.0f);
    EXPECT_EQ(b->get_channel(), 1);
}

TEST_F(calibration_test, steady_processing_allocates_nothing) {
    auto m = make(calibration_dsp_fx_module::source_white_noise, -6.0f, -1, k_51);
    channels x = utility_test::constant(6, 512, 0.0f);
    render_buffers ctx(512);
    std::vector<float*> p;
    for (auto& c : x) p.push_back(c.data());
    m->process_replacing(p.data(), 512, ctx);
    pitchtime_fixture::allocation_probe probe;
    m->set_parameter(0, 0.3f);
    for (int i = 0; i < 8; ++i) m->process_replacing(p.data(), 512, ctx);
    EXPECT_EQ(probe.count(), 0u);
}

// The test signal is read whole into memory by its load: from the first block on, playing it
// asks the sample cache for nothing (a page loaded in the first second allocated there), and a
// source change from the audio thread only raises a flag for the worker.
TEST_F(calibration_test, the_first_second_allocates_nothing_and_a_source_change_only_raises_a_flag) {
    for (const int32_t source : {calibration_dsp_fx_module::source_sine, calibration_dsp_fx_module::source_white_noise}) {
        SCOPED_TRACE(source);
        auto m = make(source, -6.0f, -1, k_stereo);
        channels x = utility_test::constant(2, 64, 0.0f);
        render_buffers ctx(64);
        float* p[2] = {x[0].data(), x[1].data()};
        {
            pitchtime_fixture::allocation_probe probe;
            for (int i = 0; i < 44100 / 64; ++i) m->process_replacing(p, 64, ctx);
            m->set_parameter(2, 1.0f); // pink noise, from the audio thread
            EXPECT_EQ(probe.count(), 0u);
            EXPECT_EQ(probe.frees(), 0u);
        }
        EXPECT_NE(x[0][10], 0.0f);
        ASSERT_TRUE(testing_support::eventually([&] {
            m->process_replacing(p, 64, ctx);
            return m->get_loaded_index() == calibration_dsp_fx_module::source_pink_noise && !m->is_load_pending();
        }));
    }
}

// The view's level setter: the value and the smoothed gain's target, no changed flag.
TEST_F(calibration_test, the_views_level_setter) {
    auto m = make(calibration_dsp_fx_module::source_sine, -24.0f);
    m->clear_changed();
    struct row {
        float x, db;
    };
    for (const row& r : {row{1.0f, 0.0f}, row{0.5f, -60.0f}, row{0.0f, -120.0f}, row{2.0f, 0.0f},
                         row{std::nanf(""), -120.0f}}) {
        m->set_volume_normalized(r.x);
        EXPECT_FLOAT_EQ(m->get_volume_db(), r.db) << r.x;
        EXPECT_FLOAT_EQ(m->get_gain_ramp().get_pending_target(), r.db <= -120.0f ? 0.0f : std::exp2(r.db / 6.0f)) << r.x;
    }
    EXPECT_FALSE(m->is_changed());
}
