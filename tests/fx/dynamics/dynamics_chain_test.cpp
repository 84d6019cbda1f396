// The dynamics effects together: their chunks through the factory and inside an insert chain,
// presets taken into a running chain, blocks that allocate nothing, channels past the state
// they keep, and states that flush to exactly 0.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dynamics_test_support.h"
#include "fx/core/chunk_bytes.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_factory.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using namespace dynamics_test;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

// One module of each type, with settings away from the defaults.
std::vector<std::unique_ptr<dsp_fx_module>> one_of_each(const std::string& name = "") {
    std::vector<std::unique_ptr<dsp_fx_module>> m;
    compressor_settings cs;
    cs.threshold_db = -31.5f;
    cs.look_ahead_ms = 1.2f;
    m.push_back(std::make_unique<compressor_dsp_fx_module>(name, 0, 2, cs));
    m.push_back(std::make_unique<auto_compressor_dsp_fx_module>(name, 0, 2, 55, -2.5f, 700));
    m.push_back(std::make_unique<limiter_dsp_fx_module>(name, 0, 2, limiter_settings{1.5f, -12, 7, 300, -2}));
    m.push_back(std::make_unique<auto_gain_limiter_dsp_fx_module>(name, 0, 2,
                                                                  auto_gain_limiter_settings{2, -9, 250, 40}));
    m.push_back(std::make_unique<gate_dsp_fx_module>(name, 0, 2, gate_settings{-40, -60, 2, 30, 400}));
    m.push_back(std::make_unique<sc_gate_dsp_fx_module>(
        name, 0, 2, std::array<float, 10>{-3, 4, 20, -1, -2, -3, -4, -5, -6, -7}));
    return m;
}

const std::vector<int32_t> k_types = {4, 11, 12, 13, 14, 15};

} // namespace

TEST(dynamics_chunks, sizes_names_versions_and_round_trips) {
    for (auto& m : one_of_each(std::string(70, 'x'))) {
        const int32_t type = m->get_type_id();
        m->set_preset_url("vfs://dyn");
        const bytes b = saved(*m);
        EXPECT_EQ(b.size(), 176u + 9) << type;
        EXPECT_EQ(fx_test::word_at(b, 24), type == 4 ? 31u : 63u) << type;
        EXPECT_EQ(fx_test::word_at(b, 16), 1001u);

        auto back = create_fx_module(chunk_of(b), fx_load_context{});
        ASSERT_NE(back, nullptr) << type;
        EXPECT_EQ(back->get_type_id(), type);
        EXPECT_EQ(std::string(back->get_name()), m->get_name());
        EXPECT_EQ(saved(*back), b) << type;

        // A newer state version is refused by the factory and by load_chunk.
        bytes newer = b;
        chunks::write_be32(newer.data() + 16, 1002);
        EXPECT_EQ(create_fx_module(chunk_of(newer), fx_load_context{}), nullptr) << type;
        std::unique_ptr<dsp_fx_module> plain = std::move(back);
        const bytes before = saved(*plain);
        plain->load_chunk(chunk_of(newer));
        EXPECT_EQ(saved(*plain), before) << type;
        // A chunk cut inside its record is refused.
        bytes cut(b.begin(), b.begin() + 150);
        chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
        EXPECT_EQ(create_fx_module(chunk_of(cut), fx_load_context{}), nullptr) << type;
    }
}

TEST(dynamics_chunks, a_chain_of_one_of_each_loads_the_real_classes_and_saves_back_identically) {
    dsp_fx_chain source;
    source.set_name("Bus");
    for (auto& m : one_of_each()) source.add_module(std::move(m));
    const bytes stored = saved(source);
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), fx_load_context{});
    std::vector<int32_t> types;
    std::vector<bool> real;
    chain.for_each_module([&](dsp_fx_module& m) {
        types.push_back(m.get_type_id());
        real.push_back(dynamic_cast<compressor_dsp_fx_module*>(&m) || dynamic_cast<auto_compressor_dsp_fx_module*>(&m) ||
                       dynamic_cast<limiter_dsp_fx_module*>(&m) || dynamic_cast<auto_gain_limiter_dsp_fx_module*>(&m) ||
                       dynamic_cast<gate_dsp_fx_module*>(&m) || dynamic_cast<sc_gate_dsp_fx_module*>(&m));
    });
    EXPECT_EQ(types, k_types);
    EXPECT_EQ(real, std::vector<bool>(6, true));
    EXPECT_EQ(saved(chain), stored);
}

TEST(dynamics_chunks, presets_load_into_a_running_chain_without_allocating) {
    dsp_fx_chain target;
    std::vector<bytes> presets;
    for (auto& m : one_of_each()) {
        m->set_preset_url("vfs://presets/" + std::to_string(m->get_type_id()));
        presets.push_back(saved(*m));
    }
    // The defaults of each type, then each takes its preset.
    target.add_module(std::make_unique<compressor_dsp_fx_module>("", 0, 0));
    target.add_module(std::make_unique<auto_compressor_dsp_fx_module>("", 0, 0));
    target.add_module(std::make_unique<limiter_dsp_fx_module>("", 0, 0));
    target.add_module(std::make_unique<auto_gain_limiter_dsp_fx_module>("", 0, 0, auto_gain_limiter_settings{0, 0, 100, 0}));
    target.add_module(std::make_unique<gate_dsp_fx_module>("", 0, 0));
    target.add_module(std::make_unique<sc_gate_dsp_fx_module>("", 0, 0));
    target.set_sample_rate(48000);
    target.set_channel_info(audio_channel_info::from_channel_count(2));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto id = int32_t(i + 1);
        EXPECT_TRUE(target.load_module_chunk(id, chunk_of(presets[i]), fx_load_context{})) << id;
        EXPECT_FALSE(target.load_module_chunk(id % 6 + 1, chunk_of(presets[i]), fx_load_context{})) << id;
        target.find_by_id(id, [&](dsp_fx_module& m) {
            EXPECT_EQ(m.get_sample_rate(), 48000.0f);
            EXPECT_EQ(m.get_instance_name(), " 1");
            bytes got = saved(m);
            bytes want = presets[i];
            // Identity stays: compare the settings and the URL only.
            EXPECT_EQ(bytes(got.begin() + 96, got.end()), bytes(want.begin() + 96, want.end())) << id;
        });
    }

    // Blocks, and settings taken under the lock, allocate nothing.
    render_buffers ctx(512);
    std::vector<samples> x(2, noise(512, 1.5));
    float* p[2] = {x[0].data(), x[1].data()};
    compressor_dsp_fx_module into("", 0, 0);
    auto from = compressor_dsp_fx_module::create_from_chunk(chunk_of(presets[0]));
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 8; ++block) target.process(p, 512, ctx);
    EXPECT_TRUE(into.take_settings(*from));
    EXPECT_EQ(probe.count(), 0u);
}

TEST(dynamics, channels_past_the_kept_state_pass_unchanged) {
    for (auto& m : one_of_each()) {
        const std::size_t kept = m->get_type_id() == 11 ? 10 : 9;
        std::vector<samples> x(12, noise(1000, 1.2, 7));
        std::vector<samples> y = x;
        run(*m, y, 250);
        for (std::size_t c = kept; c < x.size(); ++c) EXPECT_EQ(y[c], x[c]) << m->get_type_id() << " " << c;
        if (m->get_type_id() != 15) {
            EXPECT_NE(y[kept - 1], x[kept - 1]) << m->get_type_id();
        }
    }
}

TEST(dynamics, states_flush_to_zero_after_an_impulse) {
    struct {
        const char* name;
        std::unique_ptr<dsp_fx_module> m;
        std::function<bool(const dsp_fx_module&)> flushed;
    } cases[] = {
        {"compressor", std::make_unique<compressor_dsp_fx_module>("", 0, 0),
         [](const dsp_fx_module& m) {
             auto& c = dynamic_cast<const compressor_dsp_fx_module&>(m);
             return c.get_mean_square(0) == 0.0f && c.get_reduction(0) == 0.0f;
         }},
        {"auto compressor", std::make_unique<auto_compressor_dsp_fx_module>("", 0, 0, 200, 0, 2000),
         [](const dsp_fx_module& m) {
             for (float e : dynamic_cast<const auto_compressor_dsp_fx_module&>(m).get_envelopes(0))
                 if (e != 0.0f) return false;
             return true;
         }},
        {"auto gain limiter",
         std::make_unique<auto_gain_limiter_dsp_fx_module>("", 0, 0, auto_gain_limiter_settings{0, -18, 100, 50}),
         [](const dsp_fx_module& m) {
             auto& a = dynamic_cast<const auto_gain_limiter_dsp_fx_module&>(m);
             return a.get_envelope(0) == 0.0f;
         }},
        {"gate", std::make_unique<gate_dsp_fx_module>("", 0, 0, gate_settings{-78, 0, 0.1f, 0, 10}),
         [](const dsp_fx_module& m) { return dynamic_cast<const gate_dsp_fx_module&>(m).get_gain(0) == 1e-9f; }},
    };
    for (auto& c : cases) {
        samples x(256, 0.0f);
        x[0] = 1.0f;
        run_mono(*c.m, x);
        EXPECT_FALSE(c.flushed(*c.m)) << c.name;
        bool flushed = false;
        for (int block = 0; block < 2000 && !flushed; ++block) {
            run_mono(*c.m, samples(256, 0.0f));
            flushed = c.flushed(*c.m);
        }
        EXPECT_TRUE(flushed) << c.name;
    }
}
