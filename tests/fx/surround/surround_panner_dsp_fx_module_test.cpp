#include "fx/surround/surround_panner_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"

using namespace dsp::sampler;
using panner = surround_panner_dsp_fx_module;

namespace {
constexpr int32_t k_stereo = 1;
constexpr int32_t k_quad = 14; // L R Ls Rs
constexpr int32_t k_51 = 17;   // L C R Ls Rs LFE

std::unique_ptr<panner> make(const surround_panner_settings& s = {}) {
    return std::make_unique<panner>("surround panner", 0, fx_open, s);
}

std::vector<std::vector<float>> constant(std::vector<float> values, uint32_t n) {
    std::vector<std::vector<float>> x;
    for (float v : values) x.emplace_back(n, v);
    return x;
}

void run(dsp_fx_module& m, std::vector<std::vector<float>>& x, render_buffers& ctx) {
    std::vector<float*> p;
    for (auto& c : x) p.push_back(c.data());
    m.process_replacing(p.data(), uint32_t(x[0].size()), ctx);
}

// The gain law written out in double precision.
double law(double a, double d, double s, double gmax, double gmid, double gmin, double w) {
    const double k = (1.015 - std::sqrt(w)) * 6;
    const double t = (360 - a) * std::numbers::pi / 180, sg = (360 - s) * std::numbers::pi / 180;
    const double dist = std::hypot(std::sin(t) * d - std::sin(sg), std::cos(t) * d - std::cos(sg));
    const double u = std::min(std::max(dist * k, 0.0), 2.0);
    return u <= 1 ? gmax + u * (gmid - gmax) : gmid + (u - 1) * (gmin - gmid);
}
} // namespace

TEST(surround_panner_dsp_fx_module, speaker_gain_against_its_formula) {
    struct row {
        float a, d, s, gmax, gmid, gmin, w;
        double want;
    };
    const double k60 = (1.015 - std::sqrt(0.6)) * 6;
    const std::vector<row> rows = {
        // Distance 0, center volume -12 dB, attenuance 60 %: 44 % of the way from the center gain to min.
        {0, 0, 45, 1, 0.25f, 0, 0.6f, 0.25 * (2 - k60)},
        {123, 0, 225, 1, 0.25f, 0.125f, 0.6f, 0.25 + (k60 - 1) * (0.125 - 0.25)},
        // Attenuance 100 %: never past 18 % of the way from max to the center gain.
        {45, 1, 45, 1, 0.25f, 0, 1, 1},
        {225, 1, 45, 1, 0.25f, 0, 1, 1 + 0.18 * (0.25 - 1)},
        // Attenuance 0: half a radius away is already at min.
        {0, 0.5f, 0, 1, 0.25f, 0.01f, 0, 0.01},
        {90, -1, 270, 0.5f, 0.25f, 0, 0.3f, 0.5},
        {10, 0.7f, 337.5f, 0.9f, 0.3f, 0.05f, 0.45f, -1},
    };
    for (const row& r : rows) {
        const double want = r.want >= 0 ? r.want : law(r.a, r.d, r.s, r.gmax, r.gmid, r.gmin, r.w);
        EXPECT_NEAR(panner::speaker_gain(r.a, r.d, r.s, r.gmax, r.gmid, r.gmin, r.w), want, 1e-5)
            << r.a << " " << r.d << " " << r.s;
        EXPECT_NEAR(want, law(r.a, r.d, r.s, r.gmax, r.gmid, r.gmin, r.w), 1e-5);
    }
}

// Mono mode on 5.1, the source on the center speaker: the gain sets reach the channels.
TEST(surround_panner_dsp_fx_module, gain_sets_and_center_amount) {
    render_buffers ctx(64);
    for (float amount : {100.0f, 0.0f, 25.0f}) {
        surround_panner_settings s;
        s.mode = panner::mode_mono;
        s.distance_l = 100;
        s.center_amount = amount;
        s.lfe_volume = -6;
        s.output_gain = -6;
        auto m = make(s);
        m->set_channel_info(audio_channel_info(k_51));
        auto x = constant({0, 1, 0, 0, 0, 0}, 64);
        run(*m, x, ctx);
        const double g = 0.5, w = 0.6;
        const double c = law(0, 1, 0, 1, 0.25, 0, w) * g, l = law(0, 1, 315, 1, 0.25, 0, w) * g;
        const double q = amount * 0.01;
        EXPECT_NEAR(x[1][10], c * q, 1e-5) << amount;
        EXPECT_NEAR(x[0][10], l + c * (1 - q), 1e-5) << amount;
        EXPECT_NEAR(x[2][10], l + c * (1 - q), 1e-5) << amount;
        EXPECT_NEAR(x[3][10], law(0, 1, 225, 1, 0.25, 0, w) * g, 1e-5);
        EXPECT_NEAR(x[5][10], 0.25, 1e-6); // LFE: lfe volume x output gain
    }
}

TEST(surround_panner_dsp_fx_module, stereo_mode_feeds_the_lfe) {
    render_buffers ctx(64);
    for (float lfe_db : {-6.0f, -120.0f}) {
        surround_panner_settings s;
        s.lfe_volume = lfe_db;
        s.output_gain = -6;
        auto m = make(s);
        m->set_channel_info(audio_channel_info(k_51));
        auto x = constant({1, 0, 2, 0, 0, 7}, 64);
        run(*m, x, ctx);
        EXPECT_NEAR(x[5][0], lfe_db == -6 ? 0.75f : 0.0f, 1e-6);
        // L gets the left source's L gain from L and the right source's from R.
        const double l = law(0, 0, 315, 1, 0.25, 0, 0.6) * 0.5;
        EXPECT_NEAR(x[0][0], 3 * l, 1e-5);
        EXPECT_GT(m->get_meter(0).get_value(), 0.0f);
        EXPECT_TRUE(m->get_meter(5).is_updated());
    }
}

TEST(surround_panner_dsp_fx_module, unchanged_blocks) {
    render_buffers ctx(64);
    struct row {
        const char* what;
        int32_t mode;
        int32_t layout;
    };
    for (const row& r : {row{"mono without C", panner::mode_mono, k_quad}, row{"stereo layout", panner::mode_stereo, k_stereo},
                         row{"surround on stereo", panner::mode_surround, k_stereo}, row{"mode 7", 7, k_51}}) {
        surround_panner_settings s;
        s.mode = r.mode;
        auto m = make(s);
        m->set_channel_info(audio_channel_info(r.layout));
        const int32_t n = audio_channel_info(r.layout).get_channel_count();
        std::vector<float> values;
        for (int32_t c = 0; c < n; ++c) values.push_back(float(c) + 0.5f);
        auto x = constant(values, 64);
        m->set_parameter(6, 0.2f);
        run(*m, x, ctx);
        EXPECT_EQ(x, constant(values, 64)) << r.what;
    }
}

TEST(surround_panner_dsp_fx_module, link_types) {
    struct row {
        const char* what;
        int32_t type;
        float distance_l; // percent
        float angle_l;    // degrees
        float want_angle, want_distance;
    };
    const std::vector<row> rows = {
        {"x mirror", panner::link_x_mirror, 50, 30, 150, 50},
        {"y mirror", panner::link_y_mirror, 50, 90, 270, 50},
        {"xy mirror", panner::link_xy_mirror, 50, 30, 210, 50},
        {"sync", panner::link_sync, 50, 30, 30, 50},
        {"sync, negative distance", panner::link_sync, -50, 30, 210, 50},
        {"y mirror at the origin", panner::link_y_mirror, 0, 30, 180, 0},
    };
    for (const row& r : rows) {
        surround_panner_settings s;
        s.type = panner::link_free;
        auto m = make(s);
        m->set_parameter(1, (r.distance_l + 100) / 200);
        m->set_link_type(r.type);
        m->set_parameter(0, r.angle_l / 360);
        const surround_panner_settings got = m->get_settings();
        EXPECT_NEAR(got.angle_r, r.want_angle, 1e-3) << r.what;
        EXPECT_NEAR(got.distance_r, r.want_distance, 1e-3) << r.what;
    }
    // Free, or outside stereo mode: the partner stays.
    surround_panner_settings s;
    s.type = panner::link_free;
    auto m = make(s);
    m->set_parameter(2, 0.5f);
    m->set_parameter(0, 0.25f);
    EXPECT_EQ(m->get_settings().angle_r, 180.0f);
    m->set_link_type(panner::link_sync);
    m->set_mode(panner::mode_mono);
    m->set_parameter(0, 0.1f);
    EXPECT_EQ(m->get_settings().angle_r, 180.0f);
    EXPECT_EQ(panner::mirror_to_polar(0, 0).angle, 180.0f);
    EXPECT_EQ(panner::mirror_to_polar(0, -0.0f).distance, 0.0f);
}

TEST(surround_panner_dsp_fx_module, parameters) {
    auto m = make();
    m->clear_changed();
    m->set_parameter(13, 0.5f);
    EXPECT_TRUE(m->is_changed());
    EXPECT_EQ(m->get_parameter(13), -1.0f);
    EXPECT_EQ(m->get_settings().attenuance, 60.0f);
    m->set_parameter(0, 0.50001f);
    EXPECT_EQ(m->get_settings().angle_l, 180.0f);
    m->set_parameter(6, 1.0f);
    EXPECT_EQ(m->get_settings().output_gain, 12.0f);
    m->set_parameter(12, NAN);
    EXPECT_EQ(m->get_settings().attenuance, 0.0f);
    EXPECT_FLOAT_EQ(m->get_parameter(1), 0.5f);
    EXPECT_STREQ(m->get_parameter_name(12), "attenuance");
    EXPECT_STREQ(m->get_parameter_short_name(0), "angle L");
    EXPECT_STREQ(m->get_parameter_short_name(13), "");
    EXPECT_FALSE(m->is_modulation_target(0));
}

// A distance change glides over the ramp length; an angle change lands within one block.
TEST(surround_panner_dsp_fx_module, angles_jump_and_distances_glide) {
    render_buffers ctx(64);
    surround_panner_settings s;
    s.mode = panner::mode_surround;
    s.distance_l = 100;
    auto m = make(s);
    m->set_sample_rate(1000); // 100-frame glides
    m->set_channel_info(audio_channel_info(k_51));
    m->set_parameter(0, 0.5f); // to the back
    auto x = constant({1, 1, 1, 1, 1, 1}, 10);
    run(*m, x, ctx);
    const double c_back = law(180, 1, 0, 1, 0.25, 0, 0.6);
    EXPECT_NEAR(x[1][9], law(0, 1, 0, 1, 0.25, 0, 0.6) + 0.9 * (c_back - law(0, 1, 0, 1, 0.25, 0, 0.6)), 1e-4);
    auto y = constant({1, 1, 1, 1, 1, 1}, 10);
    run(*m, y, ctx);
    EXPECT_NEAR(y[1][0], c_back, 1e-5);
}

TEST(surround_panner_dsp_fx_module, chunks) {
    surround_panner_settings s;
    s.mode = 2;
    s.type = 4;
    s.angle_l = 33.3f;
    s.reserved = -7;
    s.attenuance = 12.5f;
    s.lfe_volume = -30;
    auto m = make(s);
    m->set_preset_url("pan.qwp");
    const fx_test::bytes b = fx_test::saved(*m);
    ASSERT_EQ(b.size(), 252u + 7);
    EXPECT_EQ(fx_test::word_at(b, 16), 1002u);
    EXPECT_EQ(fx_test::word_at(b, 152), uint32_t(-7));
    auto copy = create_fx_module(fx_test::chunk_of(b), fx_load_context{});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(fx_test::saved(*copy), b);
    // Version 1000: attenuance 36 whatever the field holds; 1003 refused.
    fx_test::bytes old = b;
    chunks::write_be32(old.data() + 16, 1000);
    auto target = make();
    target->load_chunk(fx_test::chunk_of(old));
    EXPECT_EQ(target->get_settings().attenuance, 36.0f);
    EXPECT_EQ(target->get_settings().reserved, -7);
    EXPECT_EQ(target->get_preset_url(), "pan.qwp");
    fx_test::bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1003);
    EXPECT_EQ(panner::create_from_chunk(fx_test::chunk_of(newer)), nullptr);
    auto keep = make();
    keep->load_chunk(fx_test::chunk_of(newer));
    EXPECT_EQ(keep->get_mode(), 0);
    std::vector<uint8_t> small(200);
    EXPECT_FALSE(m->save_chunk(small.data(), 200));
}
