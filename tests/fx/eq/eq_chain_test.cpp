// The EQ effects inside an insert chain: loading through the factory, presets into a running
// chain, and a block that allocates nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/test_modifiers.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "fx/filters/filter_test_support.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

namespace {

void fill(dsp_fx_chain& chain) {
    chain.add_module(std::make_unique<six_band_parametric_eq_dsp_fx_module>("", 0, 0));
    chain.add_module(std::make_unique<four_band_parametric_eq_dsp_fx_module>("", 0, 0));
    chain.add_module(std::make_unique<vintage_eq_dsp_fx_module>("", 0, 0));
}

} // namespace

TEST(eq_chain, loads_the_real_classes_and_saves_back_identically) {
    dsp_fx_chain source;
    fill(source);
    source.set_module_parameter(1, 4, 0.8f);
    source.set_module_parameter(2, 12, 0.3f);
    source.set_module_parameter(3, 5, 0.1f);
    const bytes stored = saved(source);
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), fx_load_context{});
    std::vector<int32_t> types;
    chain.for_each_module([&](dsp_fx_module& m) {
        types.push_back(m.get_type_id());
        EXPECT_NE(dynamic_cast<eq_dsp_fx_module*>(&m), nullptr);
    });
    EXPECT_EQ(types, (std::vector<int32_t>{5, 34, 6}));
    EXPECT_EQ(saved(chain), stored);
}

TEST(eq_chain, load_module_chunk_takes_a_preset_into_one_module) {
    dsp_fx_chain chain;
    fill(chain);
    six_band_parametric_eq_dsp_fx_module preset("", 0, 0);
    preset.set_parameter(3, 0.25f);
    preset.set_preset_url("vfs://presets/bright");
    const bytes b = saved(preset);

    EXPECT_TRUE(chain.load_module_chunk(1, chunk_of(b), fx_load_context{}));
    chain.find_by_id(1, [](dsp_fx_module& m) {
        EXPECT_EQ(m.get_parameter(3), 0.25f);
        EXPECT_EQ(m.get_preset_url(), "vfs://presets/bright");
        EXPECT_EQ(m.get_instance_name(), " 1");
        EXPECT_EQ(m.get_id(), 1);
    });
    // Another type's module, an unknown id and a refused chunk change nothing.
    EXPECT_FALSE(chain.load_module_chunk(2, chunk_of(b), fx_load_context{}));
    EXPECT_FALSE(chain.load_module_chunk(9, chunk_of(b), fx_load_context{}));
    bytes newer = b;
    chunks::write_be32(newer.data() + 16, 1002);
    EXPECT_FALSE(chain.load_module_chunk(1, chunk_of(newer), fx_load_context{}));
    EXPECT_EQ(chain.get_module_parameter(2, 3), four_band_parametric_eq_dsp_fx_module("", 0, 0).get_parameter(3));
}

TEST(eq_chain, taking_settings_and_processing_allocate_nothing) {
    dsp_fx_chain chain;
    fill(chain);
    chain.set_sample_rate(48000);
    chain.add_module_modifier(1, 0, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_dynamic, 0.0f, 1e-5f));
    chain.add_module_modifier(3, 0, std::make_unique<dsp::modifier::line_modifier>(dsp::modifier::status_constant, 0.5f));
    for (int32_t id = 1; id <= 3; ++id) chain.set_module_parameter(id, 1, 0.7f);
    render_buffers ctx(512);
    std::vector<std::vector<float>> x(2, filter_test::sine(512, 300, 48000));
    float* p[2] = {x[0].data(), x[1].data()};

    vintage_eq_dsp_fx_module target("", 0, 0);
    target.set_preset_url(std::string(100, 'u'));
    const vintage_eq_dsp_fx_module stored("", 0, 0);
    auto source = vintage_eq_dsp_fx_module::create_from_chunk(chunk_of(saved(stored)));
    source->set_preset_url(std::string(200, 'v'));

    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 8; ++block) chain.process(p, 512, ctx);
    EXPECT_TRUE(target.take_settings(*source));
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_EQ(target.get_preset_url(), std::string(200, 'v'));
}

TEST(eq_chain, presets_load_while_the_audio_thread_runs) {
    dsp_fx_chain chain;
    fill(chain);
    six_band_parametric_eq_dsp_fx_module a("", 0, 0), b("", 0, 0);
    b.set_parameter(1, 1.0f);
    const bytes chunks_[2] = {saved(a), saved(b)};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        render_buffers ctx(256);
        std::vector<std::vector<float>> x(2, std::vector<float>(256, 0.1f));
        float* p[2] = {x[0].data(), x[1].data()};
        // A block, then a pause for the loads' lock, as between a host's periods.
        while (!stop.load()) {
            chain.process(p, 256, ctx);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(chain.load_module_chunk(1, chunk_of(chunks_[i % 2]), fx_load_context{}));
    stop = true;
    audio.join();
    EXPECT_EQ(chain.get_module_parameter(1, 1), 1.0f);
}
