// The delay family together: chunks through the factory and in an insert chain, chunks this
// project did not write, and blocks that allocate nothing even while a memory grows.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "delay_test_support.h"
#include "fx/core/chunk_bytes.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_factory.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

// One module of each type, away from the start values.
std::vector<std::unique_ptr<dsp_fx_module>> one_of_each(const media_synchronization* clock,
                                                         const std::string& name = "") {
    std::vector<std::unique_ptr<dsp_fx_module>> m;
    saro_delay_dsp_fx_module::settings s;
    s.note_left = 20;
    s.delay_right = 333.3f;
    s.size = 12;
    s.mode = 3;
    m.push_back(std::make_unique<saro_delay_dsp_fx_module>(name, 0, 2, s, clock));
    m.push_back(std::make_unique<doubler_dsp_fx_module>(name, 0, 2, 2, 9, 42.5f, -30, 65, clock));
    auto d = delay_dsp_fx_module::create_default(true, clock);
    d->set_parameter(30, 0.4f);
    d->set_parameter(50, 0.2f);
    m.push_back(std::move(d));
    auto f = filter_delay_dsp_fx_module::create_default(false, clock);
    f->set_low_cut(0.1f);
    f->set_parameter(2, 0.7f);
    m.push_back(std::move(f));
    m.push_back(std::make_unique<echo_dsp_fx_module>(name, 0, 2, 7, 0, 1, 1234.5f, 5, 40, 60, 8000, clock));
    std::array<int32_t, 10> ints{1, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::array<float, 9> ms{1, 2, 3, 4, 5, 6, 7, 8, 4999.9f};
    m.push_back(std::make_unique<sample_delay_dsp_fx_module>(name, 0, 2, ints, ms, clock));
    for (auto& x : m) x->set_instance_name(name);
    return m;
}

const std::vector<int32_t> k_types = {42, 40, 23, 24, 25, 26};

bool is_real(dsp_fx_module& m) {
    return dynamic_cast<saro_delay_dsp_fx_module*>(&m) || dynamic_cast<doubler_dsp_fx_module*>(&m) ||
           dynamic_cast<delay_dsp_fx_module*>(&m) || dynamic_cast<echo_dsp_fx_module*>(&m) ||
           dynamic_cast<sample_delay_dsp_fx_module*>(&m);
}

} // namespace

TEST(delay_chunks, sizes_versions_round_trips_and_newer_versions_refused) {
    struct row {
        int32_t type;
        uint32_t size; // without the URL
        uint32_t version;
    };
    const row rows[] = {{42, 180, 1001}, {40, 176, 1001}, {23, 304, 1101},
                        {24, 312, 1101}, {25, 176, 1001}, {26, 192, 1002}};
    media_synchronization clock;
    auto modules = one_of_each(&clock, std::string(70, 'n'));
    for (std::size_t i = 0; i < modules.size(); ++i) {
        dsp_fx_module& m = *modules[i];
        ASSERT_EQ(m.get_type_id(), rows[i].type);
        m.set_preset_url("vfs://delays");
        const bytes b = saved(m);
        EXPECT_EQ(b.size(), rows[i].size + 12) << rows[i].type;
        EXPECT_EQ(fx_test::word_at(b, 16), rows[i].version) << rows[i].type;
        EXPECT_EQ(fx_test::word_at(b, 24), 63u) << rows[i].type;

        fx_load_context context;
        context.host_time = &clock;
        auto back = create_fx_module(chunk_of(b), context);
        ASSERT_NE(back, nullptr) << rows[i].type;
        EXPECT_TRUE(is_real(*back)) << rows[i].type;
        EXPECT_EQ(back->get_type_id(), rows[i].type);
        EXPECT_EQ(saved(*back), b) << rows[i].type;

        bytes newer = b;
        chunks::write_be32(newer.data() + 16, rows[i].version + 1);
        EXPECT_EQ(create_fx_module(chunk_of(newer), context), nullptr) << rows[i].type;
        const bytes before = saved(*back);
        back->load_chunk(chunk_of(newer));
        EXPECT_EQ(saved(*back), before) << rows[i].type;
        // load_chunk of its own bytes changes nothing either.
        back->load_chunk(chunk_of(b));
        EXPECT_EQ(saved(*back), b) << rows[i].type;
    }
}

TEST(delay_chunks, a_chain_of_one_of_each_loads_the_real_classes_and_saves_back_identically) {
    media_synchronization clock;
    dsp_fx_chain source;
    source.set_name("Echoes");
    for (auto& m : one_of_each(&clock)) source.add_module(std::move(m));
    const bytes stored = saved(source);
    fx_load_context context;
    context.host_time = &clock;
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), context);
    std::vector<int32_t> types;
    std::vector<bool> real;
    chain.for_each_module([&](dsp_fx_module& m) {
        types.push_back(m.get_type_id());
        real.push_back(is_real(m));
    });
    EXPECT_EQ(types, k_types);
    EXPECT_EQ(real, std::vector<bool>(6, true));
    EXPECT_EQ(saved(chain), stored);
}

TEST(delay_chunks, chunks_we_did_not_write_come_in_clamped) {
    const uint32_t nan = 0x7fc00000u, huge = 0x7f000000u, minus = 0xc7000000u; // NaN, 1.7e38, -32768
    // Delay and filter delay: option word, eleven wild notes, wild times, feedbacks and mixes.
    for (int32_t type : {23, 24}) {
        std::vector<uint32_t> words{3};
        for (int s = 0; s < 11; ++s) words.push_back(s % 2 ? 0xffffff00u : 400u);
        for (int s = 0; s < 11; ++s) {
            words.push_back(s % 2 ? nan : huge);
            words.push_back(minus);
            words.push_back(huge);
        }
        words.push_back(huge);  // panorama left
        words.push_back(minus); // panorama right
        if (type == 24) {
            words.push_back(huge);  // low cut
            words.push_back(minus); // hi cut
        }
        const uint32_t record = type == 23 ? 288 : 296;
        auto m = create_fx_module(chunk_of(fx_test::dfxm_bytes(type, 1101, 1, "x", 2, words, "", record)), {});
        ASSERT_NE(m, nullptr) << type;
        auto& d = dynamic_cast<delay_dsp_fx_module&>(*m);
        for (int32_t s = 0; s < 11; ++s) {
            EXPECT_GE(d.get_note(s), 0);
            EXPECT_LE(d.get_note(s), 38);
            EXPECT_GE(d.get_time(s), 1.0f);
            EXPECT_LE(d.get_time(s), 1500.0f);
            EXPECT_EQ(d.get_feedback(s), 0.0f);
            EXPECT_EQ(d.get_mix(s), 100.0f);
        }
        EXPECT_EQ(d.get_panorama(0), 100.0f);
        EXPECT_EQ(d.get_panorama(1), -100.0f);
        if (type == 24) {
            auto& f = dynamic_cast<filter_delay_dsp_fx_module&>(d);
            EXPECT_LE(f.get_low_cut(), f.get_hi_cut());
            EXPECT_GE(f.get_low_cut(), 10.0f);
        }
        delay_test::prepare(*m, 44100, 1);
        std::vector<delay_test::samples> x(2, dynamics_test::noise(2048, 0.5));
        delay_test::run(*m, x, 512);
        for (float v : x[0]) ASSERT_TRUE(std::isfinite(v));
    }
    {
        auto m = create_fx_module(
            chunk_of(fx_test::dfxm_bytes(25, 1001, 1, "x", 2, {nan, 99, huge, minus, huge, 1, 1000, 3})), {});
        ASSERT_NE(m, nullptr);
        auto& e = dynamic_cast<echo_dsp_fx_module&>(*m);
        EXPECT_FLOAT_EQ(e.get_delay_ms(), 1.0f);
        EXPECT_EQ(e.get_echos(), 6);
        EXPECT_FLOAT_EQ(e.get_de_pan(), 100.0f);
        EXPECT_FLOAT_EQ(e.get_hf_damp(), 1000.0f);
        EXPECT_FLOAT_EQ(e.get_mix(), 100.0f);
        EXPECT_EQ(e.get_note_index(), 38);
        EXPECT_EQ(e.get_type(), 7);
    }
    {
        std::vector<uint32_t> words{2};
        for (int k = 0; k < 9; ++k) words.push_back(k % 2 ? 0x80000000u : 1000u);
        for (int k = 0; k < 9; ++k) words.push_back(k % 2 ? nan : huge);
        auto m = create_fx_module(chunk_of(fx_test::dfxm_bytes(26, 1002, 1, "x", 2, words, "", 176)), {});
        ASSERT_NE(m, nullptr);
        auto& s = dynamic_cast<sample_delay_dsp_fx_module&>(*m);
        for (int32_t k = 0; k < 9; ++k) {
            EXPECT_EQ(s.get_note(k), k % 2 ? 0 : 39);
            EXPECT_FLOAT_EQ(s.get_time(k), k % 2 ? 0.0f : 5000.0f);
        }
    }
}

TEST(delay_chunks, blocks_allocate_nothing_while_memories_grow_and_presets_load_into_a_running_chain) {
    media_synchronization clock;
    dsp_fx_chain chain;
    for (auto& m : one_of_each(&clock)) chain.add_module(std::move(m));
    chain.set_sample_rate(48000);
    chain.set_channel_info(audio_channel_info(1));
    render_buffers ctx(512);
    std::vector<delay_test::samples> x(2, dynamics_test::noise(512, 0.5));
    float* p[2] = {x[0].data(), x[1].data()};
    {
        pitchtime_fixture::allocation_probe probe;
        for (int block = 0; block < 4; ++block) {
            chain.process(p, 512, ctx);
            clock.advance();
        }
        clock.set_tempo(25); // every synced time now needs more memory
        for (int block = 0; block < 4; ++block) {
            chain.process(p, 512, ctx);
            clock.advance();
        }
        EXPECT_EQ(probe.count(), 0u);
    }
    ASSERT_TRUE(delay_test::worker_done());
    {
        pitchtime_fixture::allocation_probe probe;
        for (int block = 0; block < 4; ++block) chain.process(p, 512, ctx);
        EXPECT_EQ(probe.count(), 0u);
    }
    for (float v : x[0]) ASSERT_TRUE(std::isfinite(v));

    // A preset of each type taken into the running chain under its lock.
    auto presets = one_of_each(&clock);
    for (std::size_t i = 0; i < presets.size(); ++i) {
        presets[i]->set_preset_url("vfs://presets/" + std::to_string(i));
        const bytes b = saved(*presets[i]);
        const auto id = int32_t(i + 1);
        fx_load_context context;
        context.host_time = &clock;
        EXPECT_TRUE(chain.load_module_chunk(id, chunk_of(b), context)) << id;
        chain.find_by_id(id, [&](dsp_fx_module& m) {
            const bytes got = saved(m);
            EXPECT_EQ(bytes(got.begin() + 96, got.end()), bytes(b.begin() + 96, b.end())) << id;
        });
    }
}
