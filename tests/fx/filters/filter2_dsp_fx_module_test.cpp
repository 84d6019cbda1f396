#include "fx/filters/filter2_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filter_test_support.h"

using namespace dsp::sampler;
namespace svf = dsp::oversampled_svf;
using fx_test::bytes;

namespace {
std::unique_ptr<filter2_dsp_fx_module> layer_filter(int32_t slope = 0, const std::string& url = "", float hz = 200,
                                                    float res = 0) {
    return std::make_unique<filter2_dsp_fx_module>(" 1", 2, fx_open, slope, url, hz, res);
}

// A filter chunk written word by word: version, slope, the inline URL (with its stored length)
// and the URL of the 'strn'.
bytes filter_chunk(int32_t version, int32_t slope, const std::string& inline_url, uint32_t stored_length,
                   const std::string& strn_url) {
    fx_test::writer w;
    const uint32_t size = uint32_t(160 + inline_url.size() + 16 + strn_url.size());
    w.tag("dfxm").word(size - 8).word(1000).word(39).word(uint32_t(version)).word(4).word(2).text(" 4").zeros(62);
    w.word(0).word(std::bit_cast<uint32_t>(1000.0f)).word(uint32_t(slope)).word(std::bit_cast<uint32_t>(10.0f));
    w.word(stored_length).zeros(48).text(inline_url).strn(strn_url);
    return w.out;
}
} // namespace

TEST(filter2_dsp_fx_module, slope_positions_skip_the_four_stage_slopes) {
    auto m = layer_filter();
    m->set_parameter(2, 9.0f / 14.0f);
    EXPECT_EQ(m->get_slope(), 12);
    EXPECT_FLOAT_EQ(m->get_parameter(2), 9.0f / 14.0f);
    const std::pair<int32_t, int32_t> positions[] = {{0, 0}, {8, 8}, {9, 12}, {14, 17}};
    for (auto [position, slope] : positions) {
        EXPECT_EQ(filter2_dsp_fx_module::slope_at_position(position), slope);
        EXPECT_EQ(filter2_dsp_fx_module::position_of_slope(slope), position);
    }
    for (int32_t slope : {9, 10, 11, -1, 18}) EXPECT_EQ(filter2_dsp_fx_module::position_of_slope(slope), 0) << slope;
}

TEST(filter2_dsp_fx_module, parameters_and_bypass) {
    auto m = layer_filter();
    m->set_parameter(0, 0.5f);
    EXPECT_EQ(m->get_frequency(), 10050.0f);
    EXPECT_EQ(m->get_parameter(0), 0.5f);
    EXPECT_NEAR(m->get_frequency_ramp().get_pending_target(), 0.8409f, 1e-4);
    m->set_parameter(1, 0.12345f);
    EXPECT_FLOAT_EQ(m->get_resonance(), 12.3f);
    EXPECT_EQ(m->get_parameter(-1), 0.0f);
    m->set_parameter(-1, 0.7f);
    EXPECT_TRUE(m->is_bypassed());
    EXPECT_EQ(m->get_parameter(-1), 1.0f);
    EXPECT_EQ(m->get_parameter(3), -1.0f);
    EXPECT_EQ(m->get_modulation_target(0), 41);
    EXPECT_EQ(m->get_modulation_target(1), 42);
    EXPECT_STREQ(m->get_parameter_short_name(1), "res.");
}

// Every slope runs its mode and stage count: the module equals the filter core.
TEST(filter2_dsp_fx_module, slopes_pick_mode_and_up_to_six_stages) {
    const float f = svf::frequency_coefficient(svf_dsp_fx_module::frequency_control(1500), 4 * 44100.0);
    const float q = svf::damping(0.2f);
    const std::vector<float> input = filter_test::sine(200, 2500, 44100);
    for (int32_t slope : {0, 1, 2, 4, 8, 10, 14, 17, 20}) {
        auto m = layer_filter(slope, "", 1500, 20);
        render_buffers ctx(50);
        std::vector<std::vector<float>> x = {input};
        m->set_channel_info(audio_channel_info(0));
        filter_test::run(*m, x, 50, ctx);
        svf::stage s[6] = {};
        const svf::weights w = svf::weights_of_mode(slope % 3);
        const int stages = std::min(slope / 3 + 1, 6);
        for (std::size_t i = 0; i < input.size(); ++i)
            ASSERT_NEAR(x[0][i], svf::process_sample(input[i], f, q, w, s, stages), 1e-6) << slope << " " << i;
    }
    // A stored slope of 10 (four high-pass stages) reads back as position 0.
    auto four = layer_filter(10);
    EXPECT_EQ(four->get_parameter(2), 0.0f);
}

TEST(filter2_dsp_fx_module, chunk_keeps_the_preset_url_inline_and_in_its_strn) {
    auto empty = layer_filter(4, "", 880, 25);
    const bytes e = filter_test::expect_round_trip(*empty, 176);
    EXPECT_EQ(fx_test::word_at(e, 16), 1011u);
    EXPECT_EQ(fx_test::word_at(e, 108), 0u);
    EXPECT_EQ(std::string(e.begin() + 160, e.begin() + 164), "strn");

    auto one = layer_filter(4, "a", 880, 25);
    const bytes b = filter_test::expect_round_trip(*one, 178);
    EXPECT_EQ(fx_test::word_at(b, 108), 1u);
    EXPECT_EQ(b[160], 'a');
    EXPECT_EQ(std::string(b.begin() + 161, b.begin() + 165), "strn");

    const std::string url = "vfs://presets/Filters/Dark.ofx";
    auto long_url = layer_filter(16, url, 12000, 80);
    const bytes l = filter_test::expect_round_trip(*long_url, uint32_t(176 + 2 * url.size()));
    auto copy = filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(l));
    EXPECT_EQ(copy->get_preset_url(), url);
    EXPECT_EQ(copy->get_slope(), 16);
    EXPECT_EQ(copy->get_frequency(), 12000.0f);
}

TEST(filter2_dsp_fx_module, reading_older_newer_and_broken_chunks) {
    // Inline URL and 'strn' both read; the 'strn' wins when it is not empty.
    auto both = filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(filter_chunk(1011, 7, "in", 2, "out")));
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(both->get_preset_url(), "out");
    EXPECT_EQ(both->get_slope(), 7);
    EXPECT_EQ(both->get_id(), 4);
    auto inline_only = filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(filter_chunk(1011, 0, "in", 2, "")));
    EXPECT_EQ(inline_only->get_preset_url(), "in");
    // Up to version 1009 only the 'strn' counts.
    auto old = filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(filter_chunk(1009, 0, "in", 2, "")));
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->get_preset_url(), "");
    // Newer versions and inline URLs running past the end give no module.
    EXPECT_EQ(filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(filter_chunk(1012, 0, "", 0, ""))), nullptr);
    EXPECT_EQ(filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(filter_chunk(1011, 0, "in", 0xFFFFFFF0u, ""))),
              nullptr);
    // An old chunk whose stored length points past the end still loads, without a URL.
    auto odd = filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(filter_chunk(1001, 0, "", 5000, "x")));
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->get_preset_url(), "");
    // load_chunk leaves the module alone for a refused chunk.
    auto m = layer_filter(3, "keep");
    const bytes before = fx_test::saved(*m);
    m->load_chunk(fx_test::chunk_of(filter_chunk(1012, 0, "", 0, "")));
    EXPECT_EQ(fx_test::saved(*m), before);
}

TEST(filter2_dsp_fx_module, assignment_copies_settings_and_clears_the_state) {
    auto a = layer_filter(5, "a", 5000, 40);
    a->set_parameter(0, 0.1f);
    auto b = layer_filter();
    render_buffers ctx(32);
    std::vector<std::vector<float>> x(2, filter_test::sine(32, 1000, 44100));
    filter_test::run(*b, x, 32, ctx);
    *b = *a;
    EXPECT_EQ(b->get_slope(), 5);
    EXPECT_EQ(b->get_preset_url(), "a");
    EXPECT_EQ(b->get_frequency_ramp().get_pending_target(), a->get_frequency_ramp().get_pending_target());
    EXPECT_EQ(b->get_state(0)[0].low, 0.0f);
    EXPECT_EQ(fx_test::saved(*b), fx_test::saved(*a));
}

TEST(filter2_dsp_fx_module, cut_or_scrambled_chunks_load_whole_or_not_at_all) {
    const bytes whole = fx_test::saved(*layer_filter(7, "vfs://p", 3000, 50));
    for (std::size_t size = 8; size < whole.size(); ++size) {
        bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(size));
        chunks::write_be32(cut.data() + 4, uint32_t(size - 8));
        auto m = filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(cut));
        // Without its record, or without the inline URL it announces, there is no module.
        EXPECT_EQ(m != nullptr, size >= 167) << size;
    }
    // Every possible URL length word on the intact chunk: a module only when the text is there.
    for (uint32_t n : {0u, 6u, 7u, 8u, 30u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        bytes b = whole;
        chunks::write_be32(b.data() + 108, n);
        auto m = filter2_dsp_fx_module::create_from_chunk(fx_test::chunk_of(b));
        EXPECT_EQ(m != nullptr, 160 + uint64_t(n) <= whole.size()) << n;
    }
}
