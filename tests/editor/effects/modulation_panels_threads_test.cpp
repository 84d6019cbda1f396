// The modulation panels edit their modules while a render thread runs the chain: every value a
// panel writes (the modulated delays' and the phaser's settings and ramp targets, the doubler's
// delay, mode and its flag of a new delay, the rotary's parameters, the wah's times and ranges)
// is a shared field the audio thread reads, and the doubler's flag is one it clears (clean under
// ThreadSanitizer). One row per family of modules.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "editor/effects/chorus_module_edit_view.h"
#include "editor/effects/doubler_module_edit_view.h"
#include "editor/effects/flanger_module_edit_view.h"
#include "editor/effects/phaser_module_edit_view.h"
#include "editor/effects/ring_modulator_module_edit_view.h"
#include "editor/effects/rotary_module_edit_view.h"
#include "editor/effects/wah_wah_module_edit_view.h"
#include "effect_view_fixture.h"
#include "fx/core/render_buffers.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;

void modulation_drag_while_rendering(std::vector<std::unique_ptr<dsp_fx_module>> modules) {
    effect_list_fixture f;
    f.chain.set_sample_rate(48000.0f);
    f.chain.set_channel_info(dsp::sampler::audio_channel_info(1));
    for (auto& m : modules)
        f.add(std::move(m));
    f.show();
    f.settle();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        dsp::sampler::render_buffers ctx(64);
        std::vector<float> l(64, 0.25f), r(64, -0.25f);
        float* channels[2] = {l.data(), r.data()};
        while (!stop.load()) {
            f.chain.process(channels, 64, ctx);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 40; ++round) {
        for (module_fx_edit_view* v : f.views()) {
            for (VST::Controls::CVSTControl* c : v->get_controls()) {
                if (c->getTag() < 3) continue;
                c->setValue(round % 4 == 3 ? 1.0f : float(round % 11) / 10.0f);
                v->valueChanged(nullptr, c);
            }
        }
        f.chain.set_module_parameter(f.view(0)->get_module()->get_id(), 0, float(round % 7) / 6.0f);
        f.settle();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

TEST(ModulationPanelsThreads, PanelsEditWhileTheChainRenders) {
    using namespace dsp::sampler;
    const std::pair<const char*, std::function<std::vector<std::unique_ptr<dsp_fx_module>>()>> rows[] = {
        {"modulated delays",
         [] {
             std::vector<std::unique_ptr<dsp_fx_module>> m;
             m.push_back(std::make_unique<phaser_dsp_fx_module>("", 0, fx_open, 0, 15, 2.0f, 100.0f, 50.0f,
                                                                100.0f, 100.0f, 50.0f, nullptr));
             m.push_back(chorus_dsp_fx_module::create_default(nullptr));
             m.push_back(flanger_dsp_fx_module::create_default(nullptr));
             m.push_back(ring_modulator_dsp_fx_module::create_default());
             return m;
         }},
        {"doubler",
         [] {
             std::vector<std::unique_ptr<dsp_fx_module>> m;
             m.push_back(std::make_unique<doubler_dsp_fx_module>("", 0, fx_open, 0, 11, 125.0f, 0.0f, 20.0f,
                                                                 nullptr));
             return m;
         }},
        {"rotary",
         [] {
             std::vector<std::unique_ptr<dsp_fx_module>> m;
             m.push_back(rotary_dsp_fx_module::create_default(nullptr));
             return m;
         }},
        {"wah",
         [] {
             std::vector<std::unique_ptr<dsp_fx_module>> m;
             m.push_back(wah_wah_dsp_fx_module::create_default());
             return m;
         }},
    };
    for (const auto& [name, make] : rows) {
        SCOPED_TRACE(name);
        modulation_drag_while_rendering(make());
    }
}

} // namespace
