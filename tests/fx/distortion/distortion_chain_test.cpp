// The distortion effects together: their chunks through the factory and inside an insert
// chain, presets taken into a running chain, blocks that allocate nothing, and channels past
// the kept state.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "distortion_test_support.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using namespace distortion_test;

namespace {

// One module of each type, with settings away from the start values.
std::vector<std::unique_ptr<dsp_fx_module>> one_of_each(const std::string& name = "") {
    std::vector<std::unique_ptr<dsp_fx_module>> m;
    lofi_dsp_fx_module::settings s;
    s.model = 4;
    s.clicks = 30;
    s.noise = -40;
    s.low_pass = 8000;
    m.push_back(std::make_unique<lofi_dsp_fx_module>(name, 0, 2, s));
    m.push_back(std::make_unique<dual_distortion_dsp_fx_module>(name, 0, 2, 1200, 12, -3, 4.5f, -6));
    m.push_back(std::make_unique<tube_distortion_dsp_fx_module>(name, 0, 2, 2, 33, 80, 9000, -6));
    m.push_back(std::make_unique<bit_reduction_dsp_fx_module>(name, 0, 2, 0, 9.5f, 11025, 6));
    return m;
}

const std::vector<int32_t> k_types = {2, 3, 22, 33};

bool is_real(dsp_fx_module& m) {
    return dynamic_cast<lofi_dsp_fx_module*>(&m) || dynamic_cast<dual_distortion_dsp_fx_module*>(&m) ||
           dynamic_cast<tube_distortion_dsp_fx_module*>(&m) || dynamic_cast<bit_reduction_dsp_fx_module*>(&m);
}

} // namespace

TEST(distortion_chunks, sizes_names_versions_and_round_trips) {
    for (auto& m : one_of_each(std::string(70, 'x'))) {
        const int32_t type = m->get_type_id();
        m->set_preset_url("vfs://dist");
        const bytes b = saved(*m);
        EXPECT_EQ(b.size(), 176u + 10) << type;
        EXPECT_EQ(fx_test::word_at(b, 24), type == 22 ? 63u : 31u) << type;
        const uint32_t version = type == 33 ? 1002u : 1001u;
        EXPECT_EQ(fx_test::word_at(b, 16), version) << type;

        auto back = create_fx_module(chunk_of(b), fx_load_context{});
        ASSERT_NE(back, nullptr) << type;
        EXPECT_TRUE(is_real(*back)) << type;
        EXPECT_EQ(saved(*back), b) << type;

        // A newer state version is refused by the factory and by load_chunk.
        bytes newer = b;
        chunks::write_be32(newer.data() + 16, version + 1);
        EXPECT_EQ(create_fx_module(chunk_of(newer), fx_load_context{}), nullptr) << type;
        const bytes before = saved(*back);
        back->load_chunk(chunk_of(newer));
        EXPECT_EQ(saved(*back), before) << type;
        // A chunk cut inside its record is refused.
        bytes cut(b.begin(), b.begin() + 150);
        chunks::write_be32(cut.data() + 4, uint32_t(cut.size() - 8));
        EXPECT_EQ(create_fx_module(chunk_of(cut), fx_load_context{}), nullptr) << type;
    }
}

TEST(distortion_chunks, a_chain_of_one_of_each_loads_the_real_classes_and_saves_back_identically) {
    dsp_fx_chain source;
    source.set_name("Grit");
    for (auto& m : one_of_each()) source.add_module(std::move(m));
    const bytes stored = saved(source);
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), fx_load_context{});
    std::vector<int32_t> types;
    std::vector<bool> real;
    chain.for_each_module([&](dsp_fx_module& m) {
        types.push_back(m.get_type_id());
        real.push_back(is_real(m));
    });
    EXPECT_EQ(types, k_types);
    EXPECT_EQ(real, std::vector<bool>(4, true));
    EXPECT_EQ(saved(chain), stored);
}

TEST(distortion_chunks, presets_load_into_a_running_chain_and_blocks_allocate_nothing) {
    dsp_fx_chain target;
    std::vector<bytes> presets;
    for (auto& m : one_of_each()) {
        m->set_preset_url("vfs://presets/" + std::to_string(m->get_type_id()));
        presets.push_back(saved(*m));
    }
    target.add_module(lofi_dsp_fx_module::create_default());
    target.add_module(dual_distortion_dsp_fx_module::create_default());
    target.add_module(tube_distortion_dsp_fx_module::create_default());
    target.add_module(bit_reduction_dsp_fx_module::create_default());
    target.set_sample_rate(48000);
    target.set_channel_info(audio_channel_info::from_channel_count(2));
    for (std::size_t i = 0; i < presets.size(); ++i) {
        const auto id = int32_t(i + 1);
        EXPECT_TRUE(target.load_module_chunk(id, chunk_of(presets[i]), fx_load_context{})) << id;
        EXPECT_FALSE(target.load_module_chunk(id % 4 + 1, chunk_of(presets[i]), fx_load_context{})) << id;
        target.find_by_id(id, [&](dsp_fx_module& m) {
            EXPECT_EQ(m.get_sample_rate(), 48000.0f);
            const bytes got = saved(m);
            EXPECT_EQ(bytes(got.begin() + 96, got.end()), bytes(presets[i].begin() + 96, presets[i].end())) << id;
        });
    }

    render_buffers ctx(512);
    std::vector<samples> x(2, dynamics_test::noise(512, 1.5));
    float* p[2] = {x[0].data(), x[1].data()};
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 8; ++block) target.process(p, 512, ctx);
    EXPECT_EQ(probe.count(), 0u);
    for (const samples& c : x) {
        for (float v : c) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(distortion, channels_past_the_kept_state_pass_unchanged) {
    for (auto& m : one_of_each()) {
        std::vector<samples> x(12, dynamics_test::noise(1000, 0.8, 7));
        std::vector<samples> y = x;
        run(*m, y, 250);
        for (std::size_t c = 10; c < x.size(); ++c) EXPECT_EQ(y[c], x[c]) << m->get_type_id() << " " << c;
        EXPECT_NE(y[9], x[9]) << m->get_type_id();
    }
}
