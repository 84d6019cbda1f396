// The effects that are built with the engine's audio pools and load context (calibration,
// metronome, lofi) and the other distortion types together in one 'mfxc' chain: loaded through
// the factory as the real classes, with their sample data, and saved back byte for byte.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/core/fx_factory.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "engine/tools/calibration_dsp_fx_module.h"
#include "engine/tools/metronome_dsp_fx_module.h"
#include "special_package.h"

using namespace dsp::sampler;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

TEST(sample_effects_chain, one_of_each_type_loads_the_real_classes_and_saves_back_identically) {
    utility_test::special_package content;
    const auto level = [](uint32_t, uint64_t) { return 0.125f; };
    content.add("QW-SP-Pink Noise", 1, 44100, 100, level);
    content.add("QW-SP-Metronome Acc", 1, 44100, 32, level);
    content.add("QW-SP-Metronome Unacc", 1, 44100, 32, level);
    quendel::filez::audio_pools& pools = content.pools();
    media_synchronization clock;

    dsp_fx_chain source;
    source.set_name("Test bench");
    lofi_dsp_fx_module::settings lofi;
    lofi.model = 5;
    lofi.noise = -50;
    source.add_module(std::make_unique<lofi_dsp_fx_module>(" 1", 0, 2, lofi, &pools));
    source.add_module(std::make_unique<dual_distortion_dsp_fx_module>(" 1", 0, 2, 900, 6, 3, -2.5f, -3));
    source.add_module(std::make_unique<tube_distortion_dsp_fx_module>(" 1", 0, 2, 1, 20, 60, 12000, -3));
    source.add_module(std::make_unique<bit_reduction_dsp_fx_module>(" 1", 0, 2, 1, 12, 22050, 3));
    source.add_module(std::make_unique<calibration_dsp_fx_module>(
        " 1", 0, 2, 2, calibration_dsp_fx_module::source_pink_noise, -18, &pools, nullptr));
    source.add_module(std::make_unique<metronome_dsp_fx_module>(" 1", 0, 2, 3, 4, 96.5f, -3, -9, 1, &pools, &clock,
                                                                nullptr));
    const bytes stored = saved(source);

    fx_load_context context;
    context.engine = &pools;
    context.host_time = &clock;
    dsp_fx_chain chain;
    chain.load_chunk(chunk_of(stored), context);
    std::vector<int32_t> types;
    int real = 0;
    chain.for_each_module([&](dsp_fx_module& m) {
        types.push_back(m.get_type_id());
        if (auto* c = dynamic_cast<calibration_dsp_fx_module*>(&m)) real += c->has_reader();
        else if (auto* t = dynamic_cast<metronome_dsp_fx_module*>(&m)) real += t->has_clicks();
        else if (auto* l = dynamic_cast<lofi_dsp_fx_module*>(&m)) real += l->get_audio_pools() == &pools;
        else real += dynamic_cast<dual_distortion_dsp_fx_module*>(&m) || dynamic_cast<tube_distortion_dsp_fx_module*>(&m) ||
                     dynamic_cast<bit_reduction_dsp_fx_module*>(&m);
    });
    EXPECT_EQ(types, (std::vector<int32_t>{2, 3, 22, 33, 44, 45}));
    EXPECT_EQ(real, 6);
    EXPECT_EQ(saved(chain), stored);
}
