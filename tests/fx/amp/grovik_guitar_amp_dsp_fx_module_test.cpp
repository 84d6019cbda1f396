// The Guitar Amp: mono inside, fades on voicing and power-type changes, oversampling by rate,
// the reverb stage, the push-pull supply, the reverb line delays, long blocks in pieces, the
// 'dfxm' chunk, clamped switches, no allocation while processing and no subnormal states.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "amp_test_support.h"
#include "base/chunks/byte_order.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/core/fx_chunk.h"
#include "fx/core/fx_factory.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;

namespace {

using amp_test::block_rms;
using amp_test::index_of;
using guitar = grovik_guitar_amp_dsp_fx_module;

std::unique_ptr<guitar> make(float rate, int32_t channels, const guitar::settings& s = {}) {
    return amp_test::make_prepared<guitar>(rate, channels, s);
}

} // namespace

TEST(grovik_guitar_amp, insert_menu_defaults_and_parameter_table) {
    auto m = guitar::create_default();
    EXPECT_EQ(m->get_type_id(), 71);
    EXPECT_STREQ(m->get_name(), "Guitar Amp");
    EXPECT_STREQ(m->get_short_name(), "Guitar Amp");
    EXPECT_EQ(m->get_instance_name(), "Guitar Amp");
    EXPECT_EQ(m->get_flags(), uint32_t(fx_open));
    const char* names[] = {"prechannel_type", "clean_pre",     "clean_post",   "crunch_pre",   "crunch_post",
                           "lead_pre",        "lead_post",     "voicing_freq", "voicing_curve", "tone_low",
                           "tone_mid",        "tone_high",     "reverb",       "master",       "preamp_type",
                           "poweramp_type",   "poweramp_sag", "poweramp_presence"};
    ASSERT_EQ(m->get_parameter_count(), 18);
    for (int32_t i = 0; i < 18; ++i) EXPECT_STREQ(m->get_parameter_name(i), names[i]);
    EXPECT_FALSE(m->is_modulation_target(-1));
    const guitar::settings s = m->get_settings();
    EXPECT_EQ(s.voicing_freq, 600.0f);
    EXPECT_EQ(s.poweramp_type, 1);
    EXPECT_EQ(m->get_current_power_type(), 1);
    EXPECT_EQ(m->get_fade(), 0.0f);

    // Control values: the three-way switches round x 2, the power type rounds x.
    struct row {
        const char* name;
        float control;
        float (*natural)(const guitar::settings&);
        float expect;
    };
    const row rows[] = {
        {"prechannel_type", 0.74f, [](const guitar::settings& t) { return float(t.prechannel_type); }, 1},
        {"prechannel_type", 0.76f, [](const guitar::settings& t) { return float(t.prechannel_type); }, 2},
        {"poweramp_type", 0.49f, [](const guitar::settings& t) { return float(t.poweramp_type); }, 0},
        {"voicing_freq", 0.5f, [](const guitar::settings& t) { return t.voicing_freq; }, 3550},
        {"voicing_curve", 0.0f, [](const guitar::settings& t) { return t.voicing_curve; }, -24},
        {"master", 0.1234f, [](const guitar::settings& t) { return t.master; }, 12.3f},
    };
    for (const row& r : rows) {
        m->set_parameter(index_of(*m, r.name), r.control);
        EXPECT_NEAR(r.natural(m->get_settings()), r.expect, 1e-3) << r.name << " " << r.control;
    }
}

TEST(grovik_guitar_amp, stereo_gives_identical_channels_from_the_mean_of_the_inputs) {
    for (int32_t channel : {0, 1, 2}) {
        guitar::settings s;
        s.prechannel_type = channel;
        s.preamp_type = channel;
        s.reverb = 40;
        auto stereo = make(48000, 2, s);
        auto mono = make(48000, 1, s);
        render_buffers ctx(256);
        std::vector<std::vector<float>> x = {amp_test::noise(4096, 0.4f, 1), amp_test::noise(4096, 0.4f, 2)};
        std::vector<std::vector<float>> y(1, std::vector<float>(4096));
        for (std::size_t i = 0; i < 4096; ++i) y[0][i] = (x[0][i] + x[1][i]) * 0.5f;
        filter_test::run(*stereo, x, 256, ctx);
        filter_test::run(*mono, y, 256, ctx);
        EXPECT_EQ(x[0], x[1]) << channel;
        EXPECT_EQ(x[0], y[0]) << channel;
        EXPECT_GT(filter_test::rms(x[0], 2048), 1e-3) << channel;
    }
}

TEST(grovik_guitar_amp, voicing_and_power_type_changes_fade_in_a_channel_change_does_not) {
    struct row {
        const char* name;
        float control;
        bool fades;
    };
    const row rows[] = {{"preamp_type", 0.5f, true}, {"poweramp_type", 0.0f, true}, {"prechannel_type", 1.0f, false}};
    for (const row& r : rows) {
        auto m = make(44100, 1);
        render_buffers ctx(64);
        std::vector<std::vector<float>> x(1, amp_test::noise(44100, 0.3f));
        filter_test::run(*m, x, 64, ctx);
        ASSERT_EQ(m->get_fade(), 1.0f) << r.name;
        const double before = block_rms(x[0], 44100 - 64, 64);

        m->set_parameter(index_of(*m, r.name), r.control);
        std::vector<std::vector<float>> after(1, amp_test::noise(4096, 0.3f, 3));
        filter_test::run(*m, after, 64, ctx);
        if (r.fades) {
            EXPECT_LT(block_rms(after[0], 0, 64), 0.01 * before) << r.name << ": silenced at once";
            EXPECT_LT(block_rms(after[0], 1024, 64), block_rms(after[0], 3000, 64)) << r.name << ": still rising";
        } else {
            EXPECT_GT(block_rms(after[0], 0, 64), 0.1 * before) << r.name;
        }
        EXPECT_EQ(m->get_fade(), 1.0f) << r.name << ": 2000 samples later it is back at full level";
    }
    // The fade rises by 0.0005 a sample: 2000 samples to full level.
    auto m = make(44100, 1);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x(1, std::vector<float>(1999, 0.1f));
    filter_test::run(*m, x, 64, ctx);
    EXPECT_LT(m->get_fade(), 1.0f);
    std::vector<std::vector<float>> one(1, std::vector<float>(1, 0.1f));
    filter_test::run(*m, one, 64, ctx);
    EXPECT_EQ(m->get_fade(), 1.0f);
}

TEST(grovik_guitar_amp, oversampling_by_rate) {
    struct row {
        float rate;
        int32_t factor;
    };
    const row rows[] = {{44100, 4}, {48000, 4}, {96000, 2}, {192000, 1}};
    for (const row& r : rows) {
        auto m = make(r.rate, 1);
        EXPECT_EQ(m->get_factor(), r.factor) << r.rate;
        EXPECT_EQ(m->get_oversampled_rate(), double(r.rate) * r.factor);
        EXPECT_EQ(m->get_stage(0).rate(), double(r.rate) * r.factor);
        EXPECT_EQ(m->get_stage(4).rate(), double(r.rate));
        EXPECT_EQ(m->get_biquad(2).rate(), double(r.rate) * r.factor);
        EXPECT_EQ(m->get_biquad(3).kind(), amp_biquad::bilinear_low_pass);
        EXPECT_EQ(m->get_biquad(10).frequency(), std::min(15000.0, 0.499999 * r.rate * r.factor));
        EXPECT_EQ(m->get_smoother(2).rate(), std::min(192000.0, double(r.rate) * r.factor));
        EXPECT_EQ(m->get_smoother(0).rate(), double(r.rate));
    }
}

TEST(grovik_guitar_amp, reverb_stage_below_half_a_percent_and_at_full) {
    const std::vector<float> x = amp_test::noise(1024, 0.5f);
    for (float reverb : {0.0f, 0.4f}) {
        guitar::settings s;
        s.reverb = reverb;
        auto m = make(44100, 1, s);
        m->update();
        std::vector<float> y = x;
        m->process_reverb(y.data(), uint32_t(y.size()));
        EXPECT_EQ(y, x) << reverb;
    }
    guitar::settings s;
    s.reverb = 100;
    auto m = make(44100, 1, s);
    m->update();
    std::vector<float> y = x;
    m->process_reverb(y.data(), uint32_t(y.size()));
    // The shortest line (1499 samples) has not answered yet: only the dry part, at 0.75.
    for (std::size_t i = 0; i < y.size(); ++i) ASSERT_FLOAT_EQ(y[i], 0.75f * x[i]) << i;
}

TEST(grovik_guitar_amp, reverb_line_delays_by_rate) {
    struct row {
        float rate;
        float a[4], b[4];
    };
    const row rows[] = {
        {44100, {1499, 1516, 1586, 1898}, {1808, 1828, 1912, 2289}},
        {48000, {1632, 1650, 1726, 2066}, {1968, 1990, 2081, 2491}},
    };
    for (const row& r : rows) {
        auto m = make(r.rate, 1);
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(m->get_reverb_network(0).line(i).tap_delay(0), r.a[i]) << r.rate << " A " << i;
            EXPECT_EQ(m->get_reverb_network(1).line(i).tap_delay(0), r.b[i]) << r.rate << " B " << i;
        }
        // Damping stays designed at the networks' own 44.1 kHz.
        EXPECT_EQ(m->get_reverb_network(0).damper(0).rate(), 44100.0);
        EXPECT_EQ(m->get_reverb_network(0).damper(0).frequency(), 6000.0);
        EXPECT_EQ(m->get_reverb_network(1).damper(3).frequency(), 4000.0);
        EXPECT_FLOAT_EQ(m->get_reverb_network(0).matrix_term(), -0.46f);
        EXPECT_EQ(m->get_reverb_network(1).damping_mix(), 0.3f);
    }
}

TEST(grovik_guitar_amp, push_pull_supply_and_sag) {
    for (float sag : {0.0f, 100.0f}) {
        guitar::settings s;
        s.poweramp_sag = sag;
        s.master = 100;
        s.lead_pre = 100;
        s.prechannel_type = 2;
        auto m = make(44100, 1, s);
        render_buffers ctx(512);
        std::vector<std::vector<float>> x(1, amp_test::noise(8192, 1.0f));
        filter_test::run(*m, x, 512, ctx);
        if (sag == 0.0f)
            EXPECT_EQ(m->get_stage(4).supply(), 300.0);
        else
            EXPECT_LT(m->get_stage(4).supply(), 299.0) << "a loud preceding block lowers the supply";
        EXPECT_EQ(m->get_stage(5).supply(), m->get_stage(4).supply());
    }
}

TEST(grovik_guitar_amp, long_blocks_run_in_pieces_and_match_short_blocks) {
    for (int32_t channels : {1, 2}) {
        guitar::settings s;
        s.poweramp_type = 0; // single-ended: no sag from the previous block's positions
        s.prechannel_type = 1;
        s.reverb = 30;
        auto whole = make(48000, channels, s);
        auto pieces = make(48000, channels, s);
        render_buffers big(8192), small(64);
        std::vector<std::vector<float>> x(std::size_t(channels), amp_test::noise(8192, 0.5f));
        // Past the fade-in, whose gain is taken per block.
        std::vector<std::vector<float>> warm(std::size_t(channels), amp_test::noise(4096, 0.5f, 9));
        auto warm_too = warm;
        filter_test::run(*whole, warm, 64, small);
        filter_test::run(*pieces, warm_too, 64, small);
        auto y = x;
        filter_test::run(*whole, x, 8192, big);
        filter_test::run(*pieces, y, 64, small);
        for (std::size_t i = 0; i < 8192; ++i) ASSERT_NEAR(x[0][i], y[0][i], 1e-6) << channels << " " << i;
    }
    // A render-buffer set shorter than the block: the stereo block runs in its pieces.
    auto m = make(48000, 2);
    render_buffers tiny(100);
    std::vector<std::vector<float>> x(2, amp_test::noise(5000, 0.5f));
    filter_test::run(*m, x, 5000, tiny);
    EXPECT_EQ(x[0], x[1]);
}

TEST(grovik_guitar_amp, more_than_two_channels_are_left_alone) {
    EXPECT_TRUE(amp_test::leaves_three_channels_alone(*make(44100, 3)));
}

// ---- the chunk ----

namespace {

std::vector<uint8_t> saved(const dsp_fx_module& m) {
    std::vector<uint8_t> b(m.get_chunk_size());
    EXPECT_TRUE(m.save_chunk(b.data(), uint32_t(b.size())));
    return b;
}

chunks::chunk as_chunk(const std::vector<uint8_t>& b) { return fx_test::chunk_of(b); }

uint32_t word(const std::vector<uint8_t>& b, uint32_t offset) { return chunks::read_be32(b.data() + offset); }

guitar::settings odd_settings() {
    guitar::settings s;
    s.prechannel_type = 2;
    s.clean_pre = 1.5f, s.clean_post = 2.5f, s.crunch_pre = 3.5f, s.crunch_post = 4.5f;
    s.lead_pre = 5.5f, s.lead_post = 6.5f, s.voicing_freq = 1234.5f, s.voicing_curve = -7.5f;
    s.tone_low = 8.5f, s.tone_mid = 9.5f, s.tone_high = 10.5f, s.reverb = 11.5f, s.master = 12.5f;
    s.preamp_type = 1, s.poweramp_type = 0;
    s.poweramp_sag = 13.5f, s.poweramp_presence = 14.5f;
    return s;
}

} // namespace

TEST(grovik_guitar_amp_chunk, layout_and_round_trip) {
    guitar m(" 2", 7, fx_open | fx_selected, odd_settings());
    m.set_preset_url("vfs://amp/clean");
    const std::vector<uint8_t> b = saved(m);
    ASSERT_EQ(b.size(), 208u + 15u);
    EXPECT_EQ(word(b, 4), b.size() - 8);
    EXPECT_EQ(word(b, 12), 71u);
    EXPECT_EQ(word(b, 16), 1001u);
    EXPECT_EQ(word(b, 96), 2u);
    const float floats[13] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f, 1234.5f, -7.5f, 8.5f, 9.5f, 10.5f, 11.5f, 12.5f};
    for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(word(b, 100 + 4 * i), std::bit_cast<uint32_t>(floats[i])) << i;
    EXPECT_EQ(word(b, 152), 1u);
    EXPECT_EQ(word(b, 156), 0u);
    EXPECT_EQ(word(b, 160), std::bit_cast<uint32_t>(13.5f));
    EXPECT_EQ(word(b, 164), std::bit_cast<uint32_t>(14.5f));
    for (uint32_t o = 168; o < 192; o += 4) EXPECT_EQ(word(b, o), 0u) << o;
    EXPECT_EQ(std::string(b.begin() + 192, b.begin() + 196), "strn");
    EXPECT_EQ(word(b, 196), 15u + 8u);
    EXPECT_EQ(word(b, 200), 0u);
    EXPECT_EQ(word(b, 204), 15u);

    std::vector<uint8_t> small(b.size() - 1);
    EXPECT_FALSE(m.save_chunk(small.data(), uint32_t(small.size())));

    auto loaded = guitar::create_from_chunk(as_chunk(b));
    ASSERT_TRUE(loaded);
    const guitar::settings a = loaded->get_settings(), e = odd_settings();
    EXPECT_EQ(std::memcmp(&a, &e, sizeof a), 0) << "all 18 values restored exactly";
    EXPECT_EQ(loaded->get_preset_url(), "vfs://amp/clean");
    EXPECT_EQ(loaded->get_instance_name(), " 2");
    EXPECT_EQ(loaded->get_id(), 7);

    // Through the factory and load_chunk, which keeps the identity.
    EXPECT_TRUE(create_fx_module(as_chunk(b), {}));
    auto target = guitar::create_default();
    target->load_chunk(as_chunk(b));
    const guitar::settings t = target->get_settings();
    EXPECT_EQ(std::memcmp(&t, &e, sizeof t), 0);
    EXPECT_EQ(target->get_instance_name(), "Guitar Amp");
    EXPECT_EQ(target->get_current_voicing(), 1);
    EXPECT_EQ(target->get_current_power_type(), 0);
}

TEST(grovik_guitar_amp_chunk, refused_and_clamped) {
    const std::vector<uint8_t> good = saved(guitar(" 1", 1, 0, odd_settings()));
    // A newer version is refused; load_chunk leaves the module as it was.
    std::vector<uint8_t> newer = good;
    chunks::write_be32(newer.data() + 16, 1002);
    EXPECT_FALSE(guitar::create_from_chunk(as_chunk(newer)));
    auto m = guitar::create_default();
    m->load_chunk(as_chunk(newer));
    EXPECT_EQ(m->get_settings().voicing_freq, 600.0f);
    // Another type's chunk is ignored.
    std::vector<uint8_t> other = good;
    chunks::write_be32(other.data() + 12, 70);
    m->load_chunk(as_chunk(other));
    EXPECT_EQ(m->get_settings().voicing_freq, 600.0f);
    // A record cut short is refused.
    std::vector<uint8_t> cut(good.begin(), good.begin() + 180);
    chunks::write_be32(cut.data() + 4, 172);
    EXPECT_FALSE(guitar::create_from_chunk(as_chunk(cut)));

    // Switches out of range and not-a-number floats are clamped before anything indexes a table.
    std::vector<uint8_t> wild = good;
    chunks::write_be32(wild.data() + 96, uint32_t(-5));
    chunks::write_be32(wild.data() + 152, 7);
    chunks::write_be32(wild.data() + 156, 0x80000000u);
    chunks::write_be32(wild.data() + 100, 0x7fc00000u); // NaN
    chunks::write_be32(wild.data() + 124, std::bit_cast<uint32_t>(1e30f)); // voicing_freq
    auto w = guitar::create_from_chunk(as_chunk(wild));
    ASSERT_TRUE(w);
    const guitar::settings s = w->get_settings();
    EXPECT_EQ(s.prechannel_type, 0);
    EXPECT_EQ(s.preamp_type, 2);
    EXPECT_EQ(s.poweramp_type, 0);
    EXPECT_EQ(s.clean_pre, 0.0f);
    EXPECT_EQ(s.voicing_freq, 7000.0f);
    amp_test::prepare(*w, 44100, 1);
    render_buffers ctx(64);
    std::vector<std::vector<float>> x(1, amp_test::noise(640, 1.0f));
    filter_test::run(*w, x, 64, ctx);
    for (float v : x[0]) ASSERT_TRUE(std::isfinite(v));
}

// ---- real-time behaviour ----

TEST(grovik_guitar_amp, processing_does_not_allocate) {
    for (float rate : {44100.0f, 96000.0f, 192000.0f}) {
        auto m = make(rate, 2);
        render_buffers ctx(512);
        std::vector<std::vector<float>> x(2, amp_test::noise(512, 0.5f));
        float* p[2] = {x[0].data(), x[1].data()};
        pitchtime_fixture::allocation_probe probe;
        for (int block = 0; block < 24; ++block) {
            const float v = float(block % 8) / 7.0f;
            for (int32_t i = 0; i < 18; ++i) m->set_parameter(i, i % 2 ? v : 1.0f - v);
            m->process_replacing(p, 512, ctx);
        }
        EXPECT_EQ(probe.count(), 0u) << rate;
    }
}

TEST(grovik_guitar_amp, no_subnormal_state_after_a_burst_and_silence) {
    for (int32_t power : {0, 1}) {
        guitar::settings s;
        s.reverb = 100;
        s.poweramp_type = power;
        s.prechannel_type = 2;
        auto m = make(44100, 1, s);
        render_buffers ctx(512);
        std::vector<std::vector<float>> burst(1, amp_test::noise(4410, 1.0f));
        filter_test::run(*m, burst, 512, ctx);
        std::vector<std::vector<float>> silence(1, std::vector<float>(441000, 0.0f));
        filter_test::run(*m, silence, 512, ctx);
        for (float v : silence[0]) ASSERT_FALSE(amp_test::is_subnormal(v));
        for (int32_t i = 0; i < guitar::smoother_count; ++i)
            EXPECT_FALSE(amp_test::is_subnormal(m->get_smoother(i).state())) << i;
        for (int32_t i = 0; i < guitar::biquad_count; ++i) {
            EXPECT_FALSE(amp_test::is_subnormal(m->get_biquad(i).s1())) << i;
            EXPECT_FALSE(amp_test::is_subnormal(m->get_biquad(i).s2())) << i;
        }
        for (int32_t i = 0; i < guitar::stage_count; ++i) {
            const tube_stage& t = m->get_stage(i);
            for (const amp_one_pole* p : {&t.input_smoother(), &t.second_smoother(), &t.output_smoother()})
                EXPECT_FALSE(amp_test::is_subnormal(p->state())) << i;
        }
        for (int32_t k = 0; k < 2; ++k) {
            const feedback_delay_network& n = m->get_reverb_network(k);
            for (int32_t i = 0; i < n.line_count(); ++i) {
                EXPECT_FALSE(amp_test::is_subnormal(n.damper(i).state()));
                const tap_delay_line& l = n.line(i);
                for (int32_t j = 0; j <= l.length(); ++j) ASSERT_FALSE(amp_test::is_subnormal(l.data()[j])) << k << i << j;
            }
        }
    }
}
