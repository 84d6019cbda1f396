#include "fx/eq/parametric_eq_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "fx/core/test_modifiers.h"
#include "fx/filters/filter_test_support.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

// The tests run one channel.
template <class Module>
Module& mono(Module& m) {
    m.set_channel_info(audio_channel_info(0));
    return m;
}

std::unique_ptr<eq_dsp_fx_module> make(int32_t type_id) {
    std::unique_ptr<eq_dsp_fx_module> m;
    if (type_id == six_band_parametric_eq_dsp_fx_module::type_id)
        m = std::make_unique<six_band_parametric_eq_dsp_fx_module>("six band parametric eq", 1, fx_open);
    else
        m = std::make_unique<four_band_parametric_eq_dsp_fx_module>("four band parametric eq", 1, fx_open);
    mono(*m);
    return m;
}

// Runs n frames of a constant 1 through the module's first channel and returns them.
std::vector<float> ones_through(eq_dsp_fx_module& m, uint32_t n, render_buffers& ctx) {
    std::vector<float> x(n, 1.0f);
    float* p = x.data();
    m.process_replacing(&p, n, ctx);
    return x;
}

} // namespace

TEST(parametric_eq, identity_and_tables) {
    struct row {
        int32_t type_id;
        const char* name;
        const char* short_name;
        int32_t count;
        int32_t low_shelf_bandwidth; // an index that takes no modulation
        std::vector<int32_t> destinations;
    };
    const row rows[] = {
        {5, "6 band parametric eq", "6 b. eq", 19, 14, {63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 0, 77, 78, 0, 0}},
        {34, "4 band parametric eq", "4 b. eq", 13, 8, {53, 54, 55, 56, 57, 58, 59, 60, 0, 61, 62, 0, 0}},
    };
    for (const row& r : rows) {
        auto m = make(r.type_id);
        EXPECT_EQ(m->get_type_id(), r.type_id);
        EXPECT_STREQ(m->get_name(), r.name);
        EXPECT_STREQ(m->get_short_name(), r.short_name);
        EXPECT_EQ(m->get_parameter_count(), r.count);
        for (int32_t i = 0; i < r.count; ++i) {
            EXPECT_EQ(m->get_modulation_target(i), r.destinations[std::size_t(i)]) << i;
            EXPECT_EQ(m->is_modulation_target(i), r.destinations[std::size_t(i)] != 0) << i;
            EXPECT_STRNE(m->get_parameter_name(i), "");
        }
        EXPECT_TRUE(m->is_modulation_target(-1));
        EXPECT_EQ(m->get_parameter(r.count), -1.0f);
        EXPECT_STREQ(m->get_parameter_name(r.count), "");
        EXPECT_STREQ(m->get_parameter_short_name(-1), "");
        EXPECT_EQ(m->get_modulation_target(r.count), 0);
        EXPECT_STREQ(m->get_parameter_name(r.count - 1), "output gain");

        // A modulator for a parameter that takes none is deleted at once.
        dsp::modifier::line_modifier::record log;
        m->add_modifier(r.low_shelf_bandwidth,
                        std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_constant, 1, 0, &log));
        EXPECT_EQ(log.destroyed, 1) << r.type_id;
        m->add_modifier(0, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_constant, 0, 0, &log));
        EXPECT_EQ(log.destroyed, 1);
        m->clear_modifiers();
        EXPECT_EQ(log.destroyed, 2);
    }
    const six_band_parametric_eq_dsp_fx_module six("", 0, 0);
    EXPECT_STREQ(six.get_parameter_short_name(12), "l. s. freq.");
    const four_band_parametric_eq_dsp_fx_module four("", 0, 0);
    EXPECT_STREQ(four.get_parameter_short_name(6), "low s. freq.");
    EXPECT_EQ(four.get_bands()[2].get_kind(), 0);
    EXPECT_EQ(four.get_bands()[3].get_kind(), 4);
}

TEST(parametric_eq, parameters_drive_their_band) {
    six_band_parametric_eq_dsp_fx_module m("", 1, 0);
    m.clear_changed();
    m.set_parameter(9, 0.5f); // band 4 frequency
    EXPECT_EQ(m.get_bands()[3].get_frequency(), 10010.0f);
    EXPECT_TRUE(m.is_changed());
    m.set_parameter(13, 1.0f); // low shelf gain
    EXPECT_EQ(m.get_bands()[4].get_gain_db(), 24.0f);
    EXPECT_EQ(m.get_parameter(13), 1.0f);
    m.set_parameter(17, 0.5f); // high shelf bandwidth: stored, unused
    EXPECT_FLOAT_EQ(m.get_bands()[5].get_bandwidth(), 2.5f);
    m.clear_changed();
    m.set_parameter(40, 0.3f);
    EXPECT_TRUE(m.is_changed());
}

TEST(parametric_eq, neutral_settings_pass_the_signal) {
    render_buffers ctx(256);
    for (int32_t type : {5, 34}) {
        auto m = make(type);
        std::vector<std::vector<float>> x(1, filter_test::sine(1024, 440, 44100));
        const std::vector<float> before = x[0];
        filter_test::run(*m, x, 256, ctx);
        for (std::size_t i = 0; i < before.size(); ++i) ASSERT_NEAR(x[0][i], before[i], 1e-5f) << type << " " << i;
    }
}

TEST(parametric_eq, output_gain_glides_a_tenth_of_a_second) {
    struct row {
        float rate; // 0: never set
        uint32_t frames;
    };
    for (const row& r : {row{0, 1764}, row{44100, 4410}, row{96000, 9600}}) {
        six_band_parametric_eq_dsp_fx_module m("", 1, 0, six_band_parametric_eq_dsp_fx_module::default_settings, 6);
        mono(m);
        if (r.rate > 0) m.set_sample_rate(r.rate);
        render_buffers ctx(r.frames + 64);
        EXPECT_EQ(ones_through(m, 16, ctx)[0], 2.0f);
        m.set_parameter(18, 0.5f);
        const std::vector<float> y = ones_through(m, r.frames, ctx);
        EXPECT_NEAR(y[0], 2.0f, 1e-5f);
        EXPECT_NEAR(y[r.frames / 2], 1.5f, 1e-3f);
        EXPECT_GT(y[r.frames - 1], 1.0f);
        EXPECT_EQ(m.get_output_ramp().get_frames_left(), 0u) << r.frames;
        EXPECT_NEAR(ones_through(m, 16, ctx)[5], 1.0f, 1e-5f);
    }
}

TEST(parametric_eq, chunk_round_trips) {
    struct row {
        int32_t type_id;
        std::string url;
        uint32_t size;
    };
    for (const row& r : {row{5, "", 400}, row{34, "", 272}, row{5, "vfs://presets/eq", 416}, row{34, "abc", 275}}) {
        auto m = make(r.type_id);
        m->set_preset_url(r.url);
        m->set_parameter(1, 0.7f);
        m->set_parameter(5, 0.2f);
        m->set_parameter(m->get_parameter_count() - 1, 0.6f);
        const bytes b = filter_test::expect_round_trip(*m, r.size);
        ASSERT_EQ(b.size(), r.size);
        EXPECT_EQ(fx_test::word_at(b, 16), 1001u);
        EXPECT_FLOAT_EQ(filter_test::float_word(b, r.type_id == 5 ? 288 : 224), m->get_output_gain_db());
    }
}

TEST(parametric_eq, names_are_kept_up_to_63_characters) {
    for (const std::size_t length : {40u, 70u}) {
        six_band_parametric_eq_dsp_fx_module m(std::string(length, 'n'), 3, 0);
        const bytes b = saved(m);
        auto loaded = six_band_parametric_eq_dsp_fx_module::create_from_chunk(chunk_of(b));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->get_instance_name(), std::string(std::min<std::size_t>(length, 63), 'n'));
    }
}

TEST(parametric_eq, stored_kinds_are_overruled_and_bad_chunks_refused) {
    six_band_parametric_eq_dsp_fx_module m("", 1, 0);
    bytes b = saved(m);
    chunks::write_be32(b.data() + 224, 2); // the low shelf's record says peak
    chunks::write_be32(b.data() + 96, 4);  // band 1's says high shelf
    auto loaded = six_band_parametric_eq_dsp_fx_module::create_from_chunk(chunk_of(b));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_bands()[4].get_kind(), 0);
    EXPECT_EQ(loaded->get_bands()[0].get_kind(), 2);

    bytes newer = saved(m);
    chunks::write_be32(newer.data() + 16, 1002);
    EXPECT_EQ(six_band_parametric_eq_dsp_fx_module::create_from_chunk(chunk_of(newer)), nullptr);
    bytes older = saved(m);
    chunks::write_be32(older.data() + 16, 1000);
    EXPECT_NE(six_band_parametric_eq_dsp_fx_module::create_from_chunk(chunk_of(older)), nullptr);

    // Cut inside the fixed record: the header's size is made to agree, so only the length fails.
    bytes cut(b.begin(), b.begin() + 300);
    chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
    EXPECT_EQ(six_band_parametric_eq_dsp_fx_module::create_from_chunk(chunk_of(cut)), nullptr);
    EXPECT_EQ(create_fx_module(chunk_of(cut), fx_load_context{}), nullptr);

    // load_chunk takes only its own type and leaves the module alone otherwise.
    four_band_parametric_eq_dsp_fx_module four("", 9, 0);
    four.set_parameter(0, 0.25f);
    const bytes before = saved(four);
    four.load_chunk(chunk_of(b));
    four.load_chunk(chunk_of(newer));
    EXPECT_EQ(saved(four), before);
}

TEST(parametric_eq, load_chunk_keeps_identity_rate_and_takes_1764_frame_ramps) {
    six_band_parametric_eq_dsp_fx_module source("", 1, 0);
    source.set_preset_url("vfs://p");
    source.set_parameter(0, (1000.0f - 20.0f) / 19980.0f);
    source.set_parameter(1, 1.0f); // +24 dB
    const bytes b = saved(source);

    six_band_parametric_eq_dsp_fx_module m(" 2", 7, fx_open | fx_selected);
    mono(m);
    m.set_sample_rate(96000);
    m.load_chunk(chunk_of(b));
    EXPECT_EQ(m.get_id(), 7);
    EXPECT_EQ(m.get_instance_name(), " 2");
    EXPECT_EQ(m.get_flags(), uint32_t(fx_open | fx_selected));
    EXPECT_EQ(m.get_channel_info().get_channel_count(), 1);
    EXPECT_EQ(m.get_preset_url(), "vfs://p");
    const dsp_eq_item& band = m.get_bands()[0];
    EXPECT_EQ(band.get_frequency(), 1000.0f);
    EXPECT_EQ(band.get_sample_rate(), 96000.0f);

    // The band filters at 1000 Hz: its peak (+24 dB) at the warped 1000 Hz of 96000 Hz.
    for (std::size_t i = 1; i < m.get_bands().size(); ++i) m.get_bands()[i].set_flags(0);
    render_buffers ctx(16384);
    std::vector<float> h = filter_test::impulse(16384);
    float* p = h.data();
    m.process_replacing(&p, 16384, ctx);
    const double centre = 96000 / std::numbers::pi * std::atan(std::numbers::pi * 1000 / 96000);
    EXPECT_NEAR(filter_test::measured_magnitude(h, centre, 96000), 16.0, 16.0 * 1e-3);

    // Ramps take 1764 frames until the next set_sample_rate.
    m.set_parameter(1, 0.5f);
    std::vector<float> x(64, 0.0f);
    float* q = x.data();
    m.process_replacing(&q, 64, ctx);
    EXPECT_EQ(m.get_bands()[0].get_gain_ramp().get_frames_left(), 1764u - 64u);
}
