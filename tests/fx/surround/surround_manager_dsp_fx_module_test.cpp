#include "fx/surround/surround_manager_dsp_fx_module.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "fx/core/render_buffers.h"
#include "modulation/media_synchronization.h"

using namespace dsp::sampler;
using item = surround_manager_item;

namespace {
constexpr int32_t k_stereo = 1;
constexpr int32_t k_51 = 17; // L C R Ls Rs LFE
constexpr int32_t k_mono = 0; // C only

std::unique_ptr<surround_manager_dsp_fx_module> manager(media_synchronization* clock = nullptr) {
    return std::make_unique<surround_manager_dsp_fx_module>("Channel manager", 0, fx_open, 0, clock,
                                                            surround_manager_dsp_fx_module::default_items());
}

// Channel c holds the constant c + 1, so every output shows which inputs it sums.
std::vector<std::vector<float>> marked(int32_t channels, uint32_t n) {
    std::vector<std::vector<float>> x;
    for (int32_t c = 0; c < channels; ++c) x.emplace_back(n, float(c + 1));
    return x;
}

std::vector<float> run(surround_manager_dsp_fx_module& m, std::vector<std::vector<float>>& x, render_buffers& ctx) {
    std::vector<float*> p;
    for (auto& c : x) p.push_back(c.data());
    m.process_replacing(p.data(), uint32_t(x[0].size()), ctx);
    std::vector<float> last;
    for (auto& c : x) last.push_back(c.back());
    return last;
}

float out_param(int32_t output) { return float(output + 1) / 44.0f; }
} // namespace

// Solo, mute and routing: the last frame of each channel after one block, channel c carrying c + 1.
TEST(surround_manager_dsp_fx_module, routing_table) {
    struct row {
        const char* what;
        int32_t layout;
        std::function<void(surround_manager_dsp_fx_module&)> setup;
        std::vector<float> want;
    };
    const float two_out = out_param(1), zero_out = out_param(0), lr = out_param(43);
    const std::vector<row> rows = {
        {"new module", k_51, [](auto&) {}, {1, 2, 3, 4, 5, 6}},
        {"swap L and R", k_stereo,
         [&](auto& m) {
             m.set_parameter(34, two_out);
             m.set_parameter(35, zero_out);
         },
         {2, 1}},
        {"both to R", k_stereo, [&](auto& m) { m.set_parameter(34, two_out); }, {0, 3}},
        // 5.1: L=1 C=2 R=3 Ls=4 Rs=5 LFE=6. C to L + R.
        {"C to L + R", k_51, [&](auto& m) { m.set_parameter(36, lr); }, {3, 0, 5, 4, 5, 6}},
        {"C to L + R without L and R", k_mono, [&](auto& m) { m.set_parameter(36, lr); }, {0}},
        {"nowhere", k_stereo, [&](auto& m) { m.set_parameter(34, 0.0f); }, {0, 2}},
        {"solo C", k_51, [](auto& m) { m.set_item_switch(2, item::flag_solo, 1.0f); }, {0, 2, 0, 0, 0, 0}},
        {"solo and mute C", k_51,
         [](auto& m) {
             m.set_item_switch(2, item::flag_solo, 1.0f);
             m.set_item_switch(2, item::flag_mute, 1.0f);
         },
         {0, 0, 0, 0, 0, 0}},
        {"solo C, muted L", k_51,
         [](auto& m) {
             m.set_item_switch(2, item::flag_solo, 1.0f);
             m.set_item_switch(0, item::flag_mute, 1.0f);
         },
         {0, 2, 0, 0, 0, 0}},
        {"mute R, switch at 0.99 leaves L", k_stereo,
         [](auto& m) {
             m.set_item_switch(1, item::flag_mute, 1.0f);
             m.set_item_switch(0, item::flag_mute, 0.99f);
         },
         {1, 0}},
        {"invert and gain", k_stereo,
         [](auto& m) {
             m.set_sample_rate(1000); // 100-frame gain ramps
             m.set_item_switch(0, item::flag_invert, 1.0f);
             m.set_parameter(3, 30.0f / 48.0f); // R +6 dB
         },
         {-1, 4}},
        {"linked output", k_51,
         [&](auto& m) {
             m.set_linked(1.0f);
             m.set_parameter(38, out_param(0)); // "output rear left" moves every item to L
         },
         {21, 0, 0, 0, 0, 0}},
        {"output outside -1..43", k_stereo,
         [](auto& m) {
             fx_test::bytes b = fx_test::saved(m);
             chunks::write_be32(b.data() + 100, 77); // L's output
             m.load_chunk(fx_test::chunk_of(b));
         },
         {0, 2}},
        {"generic channels pass", 31, [&](auto& m) { m.set_linked(1.0f); m.set_parameter(34, 0.0f); }, {1, 2, 3}},
    };
    for (const row& r : rows) {
        auto m = manager();
        m->set_channel_info(audio_channel_info(r.layout));
        r.setup(*m);
        render_buffers ctx(64);
        auto x = marked(audio_channel_info(r.layout).get_channel_count(), 600); // mixed in pieces
        std::vector<float> got = run(*m, x, ctx);
        if (r.what == std::string("invert and gain")) {
            // The gain glides over the first block and stands at its target in the next.
            x = marked(2, 600);
            got = run(*m, x, ctx);
        }
        EXPECT_EQ(got, r.want) << r.what;
        for (std::size_t c = 0; c < x.size(); ++c) EXPECT_EQ(x[c][0], r.want[c]) << r.what << " channel " << c;
    }
}

TEST(surround_manager_dsp_fx_module, delays_and_sync) {
    media_synchronization clock;
    clock.set_tempo(120);
    auto m = manager(&clock);
    m->set_sample_rate(48000);
    m->set_channel_info(audio_channel_info(k_stereo));
    // Sync with no note: no delay; sync note 15 (one beat) at 120 BPM: 24000 frames.
    m->set_parameter(22, 1.0f);
    render_buffers ctx(64);
    auto x = marked(2, 64);
    run(*m, x, ctx);
    EXPECT_EQ(m->get_item(0).get_delay_frames(), 0u);
    m->set_parameter(23, 18.0f / 39.0f);
    EXPECT_EQ(m->get_item(0).get_sync_note(), 15);
    EXPECT_FLOAT_EQ(m->get_parameter(23), 18.0f / 39.0f);
    run(*m, x, ctx);
    EXPECT_EQ(m->get_item(0).get_delay_frames(), 24000u);
    EXPECT_EQ(x[0][63], 0.0f); // the delay starts empty
    // 0.999 switches sync off, only exactly 1 switches it on.
    m->set_parameter(22, 0.999f);
    EXPECT_EQ(m->get_parameter(22), 0.0f);
    EXPECT_FALSE(m->get_item(1).has(item::flag_sync));
    // A long note at a slow tempo stops at 5 s.
    clock.set_tempo(20);
    m->set_parameter(22, 1.0f);
    m->set_parameter(23, 1.0f); // 32 beats: 96 s
    run(*m, x, ctx);
    EXPECT_EQ(m->get_item(0).get_delay_frames(), 240000u);
    // A plain delay of 1 ms at 48 kHz: 48 frames, the signal after them.
    m->set_parameter(22, 0.0f);
    m->set_parameter(2, 1.0f / 5000.0f);
    std::vector<std::vector<float>> imp(2, std::vector<float>(100, 0.0f));
    imp[1][0] = 1.0f;
    run(*m, imp, ctx);
    EXPECT_EQ(m->get_item(1).get_delay_frames(), 48u);
    EXPECT_EQ(imp[1][48], 1.0f);
    EXPECT_EQ(imp[1][0], 0.0f);
    EXPECT_EQ(m->get_parameter(45), -1.0f);
    EXPECT_STREQ(m->get_parameter_name(44), "output right center");
    EXPECT_STREQ(m->get_parameter_short_name(3), "gain R");
    EXPECT_STREQ(m->get_parameter_short_name(44), "out RC");
    EXPECT_STREQ(m->get_parameter_short_name(45), "");
}

// A stereo chain processes L and R only; 5.1 makes C from the next block.
TEST(surround_manager_dsp_fx_module, layout_change_takes_effect_next_block) {
    auto m = manager();
    m->set_parameter(5, 30.0f / 48.0f); // C +6 dB
    render_buffers ctx(64);
    m->set_channel_info(audio_channel_info(k_stereo));
    auto x = marked(2, 4000);
    run(*m, x, ctx);
    EXPECT_EQ(m->get_item(2).get_gain_smoother().get_current(), 1.0f); // untouched while absent
    m->set_channel_info(audio_channel_info(k_51));
    auto y = marked(6, 4000);
    run(*m, y, ctx);
    y = marked(6, 64);
    run(*m, y, ctx);
    EXPECT_EQ(y[1].back(), 4.0f);
}

TEST(surround_manager_dsp_fx_module, chunk_round_trip) {
    auto m = manager();
    m->set_linked(1.0f);
    m->set_linked(0.0f);
    m->set_parameter(40, out_param(43));
    m->set_parameter(8, 0.25f);
    m->set_parameter(9, 0.1f);
    m->set_parameter(30, 0.5f);
    m->set_item_switch(3, item::flag_mute, 1.0f);
    m->set_linked(1.0f);
    m->set_preset_url("p.qwp");
    const fx_test::bytes b = fx_test::saved(*m);
    ASSERT_EQ(b.size(), 500u + 5);
    EXPECT_EQ(fx_test::word_at(b, 96), 1u);
    EXPECT_EQ(fx_test::word_at(b, 100 + 32 * 6), 43u);
    auto copy = create_fx_module(fx_test::chunk_of(b), fx_load_context{});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(fx_test::saved(*copy), b);
    for (int32_t i = 0; i < 45; ++i) EXPECT_EQ(copy->get_parameter(i), m->get_parameter(i)) << i;

    // Sync notes outside -1..38 act as none and save back as stored.
    fx_test::bytes odd = b;
    chunks::write_be32(odd.data() + 100 + 12, 99);
    chunks::write_be32(odd.data() + 100 + 16, item::flag_sync);
    auto target = manager();
    target->load_chunk(fx_test::chunk_of(odd));
    EXPECT_EQ(fx_test::saved(*target), odd);
    EXPECT_EQ(target->get_item(0).get_delay_frames(), 0u);
    EXPECT_EQ(target->get_parameter(23), 0.0f);

    // Version 1002 is refused and changes nothing.
    fx_test::bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1002);
    EXPECT_EQ(surround_manager_dsp_fx_module::create_from_chunk(fx_test::chunk_of(newer), nullptr), nullptr);
    auto keep = manager();
    keep->load_chunk(fx_test::chunk_of(newer));
    EXPECT_EQ(keep->get_link(), 0u);
    std::vector<uint8_t> small(400);
    EXPECT_FALSE(m->save_chunk(small.data(), 400));
}
