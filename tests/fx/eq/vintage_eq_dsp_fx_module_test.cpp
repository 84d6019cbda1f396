#include "fx/eq/vintage_eq_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/test_modifiers.h"
#include "fx/filters/filter_test_support.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

TEST(vintage_eq, identity_and_tables) {
    vintage_eq_dsp_fx_module m("vintage eq", 1, fx_open);
    EXPECT_EQ(m.get_type_id(), 6);
    EXPECT_STREQ(m.get_name(), "vintage eq");
    EXPECT_STREQ(m.get_short_name(), "vin. eq");
    EXPECT_EQ(m.get_parameter_count(), 7);
    const char* names[] = {"band 1 gain", "band 1 frequency", "band 2 gain", "band 2 frequency",
                           "band 3 gain", "band 3 frequency", "output gain"};
    for (int32_t i = 0; i < 7; ++i) {
        EXPECT_STREQ(m.get_parameter_name(i), names[i]);
        EXPECT_EQ(m.get_modulation_target(i), i < 6 ? 47 + i : 0) << i;
        EXPECT_EQ(m.is_modulation_target(i), i < 6) << i;
    }
    EXPECT_STREQ(m.get_parameter_short_name(3), "b. 2 freq.");
    for (const dsp_eq_item& band : m.get_bands()) {
        EXPECT_EQ(band.get_kind(), 3);
        EXPECT_EQ(band.get_bandwidth(), 1.0f);
    }
    EXPECT_EQ(m.get_bands()[1].get_frequency(), 4500.0f);

    m.set_parameter(3, 1.0f);
    EXPECT_EQ(m.get_bands()[1].get_frequency(), 20000.0f);
    EXPECT_EQ(m.get_parameter(3), 1.0f);
    m.set_parameter(4, 0.75f);
    EXPECT_FLOAT_EQ(m.get_bands()[2].get_gain_db(), 12.0f);

    dsp::modifier::line_modifier::record log;
    m.add_modifier(6, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_constant, 1, 0, &log));
    EXPECT_EQ(log.destroyed, 1);
    EXPECT_EQ(m.get_modulation_target(6), 0);
}

TEST(vintage_eq, a_band_at_24_db_multiplies_its_centre_by_256) {
    struct row {
        float db;
        double factor;
    };
    for (const row& r : {row{24, 256}, row{-24, 1.0 / 256}}) {
        vintage_eq_dsp_fx_module m("", 1, 0, {{{r.db, 2000}, {0, 60}, {0, 12000}}});
        m.set_channel_info(audio_channel_info(0));
        render_buffers ctx(16384);
        std::vector<float> h = filter_test::impulse(16384);
        float* p = h.data();
        m.process_replacing(&p, 16384, ctx);
        const double centre = 44100 / std::numbers::pi * std::atan(std::numbers::pi * 2000 / 44100);
        EXPECT_NEAR(filter_test::measured_magnitude(h, centre, 44100) / r.factor, 1.0, 2e-3) << r.db;
    }
}

TEST(vintage_eq, chunk_keeps_stored_bandwidths) {
    vintage_eq_dsp_fx_module m("", 1, 0);
    m.set_parameter(0, 0.6f);
    m.set_parameter(6, 0.25f);
    bytes b = filter_test::expect_round_trip(m, 272);
    ASSERT_EQ(b.size(), 272u);
    EXPECT_FLOAT_EQ(filter_test::float_word(b, 192), -12.0f);

    // Bandwidth 2.5 in every record: Q 1.0 per section, saved back as 2.5; kinds become 3.
    for (uint32_t band = 0; band < 3; ++band) chunks::write_be32(b.data() + 96 + 32 * band + 12, std::bit_cast<uint32_t>(2.5f));
    bytes other_kinds = b;
    for (uint32_t band = 0; band < 3; ++band) chunks::write_be32(other_kinds.data() + 96 + 32 * band, 0);
    auto loaded = vintage_eq_dsp_fx_module::create_from_chunk(chunk_of(other_kinds));
    ASSERT_NE(loaded, nullptr);
    for (const dsp_eq_item& band : loaded->get_bands()) {
        EXPECT_EQ(band.get_kind(), 3);
        EXPECT_EQ(band.get_bandwidth(), 2.5f);
        EXPECT_DOUBLE_EQ(dsp_eq_item::q_of_position(band.get_bandwidth_ramp().get_current()), 1.0);
    }
    EXPECT_EQ(saved(*loaded), b);

    bytes cut(b.begin(), b.begin() + 200);
    chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
    EXPECT_EQ(vintage_eq_dsp_fx_module::create_from_chunk(chunk_of(cut)), nullptr);
    chunks::write_be32(b.data() + 16, 1002);
    EXPECT_EQ(vintage_eq_dsp_fx_module::create_from_chunk(chunk_of(b)), nullptr);
}
