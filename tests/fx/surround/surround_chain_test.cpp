// The surround effects together in one chain on 7.1, in steady state.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fx/core/dsp_fx_chain.h"
#include "fx/core/render_buffers.h"
#include "fx/core/test_modifiers.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "platform/pitchtime/allocation_probe.h"

using namespace dsp::sampler;

TEST(surround_chain, processing_allocates_nothing) {
    dsp_fx_chain chain;
    chain.add_module(std::make_unique<surround_manager_dsp_fx_module>("", 0, 0, 0, nullptr,
                                                                      surround_manager_dsp_fx_module::default_items()));
    chain.add_module(std::make_unique<surround_panner_dsp_fx_module>("", 0, 0, surround_panner_settings{}));
    chain.add_module(std::make_unique<lfe_filter_dsp_fx_module>("", 0, 0, 11, 1, 120, 0));
    chain.add_module(std::make_unique<satellites_filter_dsp_fx_module>("", 0, 0, 11, 120, 0));
    chain.set_sample_rate(48000);
    chain.set_channel_info(audio_channel_info(27)); // 7.1 Music
    render_buffers ctx(2048);
    std::vector<std::vector<float>> x(8, std::vector<float>(2048, 0.25f));
    std::vector<float*> p;
    for (auto& c : x) p.push_back(c.data());
    chain.process(p.data(), 2048, ctx);
    pitchtime_fixture::allocation_probe probe;
    for (int block = 0; block < 8; ++block) {
        // Routing, delays, sync, gains, pan moves and filter sweeps while rendering.
        chain.set_module_parameter(1, 34 + block % 11, float(block) / 44.0f);
        chain.set_module_parameter(1, 2 * (block % 11), 0.01f * float(block));
        chain.set_module_parameter(1, 22, block % 2 == 0 ? 1.0f : 0.0f);
        chain.set_module_parameter(2, 0, 0.1f * float(block));
        chain.set_module_parameter(2, 6, 0.5f);
        chain.set_module_parameter(3, 0, 0.1f * float(block));
        chain.set_module_parameter(4, 1, 0.1f * float(block));
        chain.process(p.data(), 2048, ctx);
    }
    EXPECT_EQ(probe.count(), 0u);
}
