// The delay panels edit their modules while a render thread runs the chain: a drag over each
// panel's whole time range (and its other controls) writes shared fields and recompute flags
// that the audio thread reads, the longer lines grow off the audio thread, and the render
// thread allocates and frees nothing meanwhile (clean under ThreadSanitizer). One row per
// family of modules.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "delay_panel_checks.h"
#include "delay_panels_allocation_probe.h"
#include "fx/core/render_buffers.h"
#include "fx/delay/delay_memory.h"

namespace {

using namespace effect_test;

void delay_drag_while_rendering(std::vector<std::unique_ptr<dsp_fx_module>> modules, int32_t layout) {
    effect_list_fixture f;
    f.chain.set_sample_rate(48000.0f);
    f.chain.set_channel_info(layout_of(layout));
    for (auto& m : modules) f.add(std::move(m));
    f.show();
    f.settle();
    const auto channels = std::size_t(layout_of(layout).get_channel_count());
    // A first block at the settings' lengths, before the probe.
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(64, 0.25f));
    std::vector<float*> pointers;
    for (auto& b : buffers) pointers.push_back(b.data());
    dsp::sampler::render_buffers ctx(64);
    f.chain.process(pointers.data(), 64, ctx);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<std::size_t> allocations{0}, frees{0};
    std::thread audio([&] {
        delay_panels_test::allocation_probe probe;
        while (!stop.load()) {
            f.chain.process(pointers.data(), 64, ctx);
            blocks.fetch_add(1);
        }
        allocations = probe.count();
        frees = probe.frees();
    });
    // Every control from one end to the other in steps, as a drag leaves it.
    for (int step = 0; step <= 40; ++step) {
        for (module_fx_edit_view* v : f.views()) {
            for (VST::Controls::CVSTControl* c : v->get_controls()) {
                if (c->getTag() < 3 || !c->isVisible()) continue;
                c->setValue(float(step) / 40.0f);
                v->valueChanged(nullptr, c);
            }
        }
        f.settle();
    }
    EXPECT_TRUE(dsp::sampler::wait_for_delay_memory_worker(5000));
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_EQ(frees.load(), 0u);
}

TEST(DelayPanelsThreads, PanelsEditWhileTheChainRenders) {
    {
        // The probe sees this thread's allocations.
        delay_panels_test::allocation_probe probe;
        delete new int(1);
        ASSERT_EQ(probe.count(), 1u);
    }
    const std::pair<const char*, std::function<void()>> rows[] = {
        {"delays on stereo",
         [] {
             std::vector<std::unique_ptr<dsp_fx_module>> m;
             m.push_back(new_delay());
             m.push_back(new_filter_delay());
             m.push_back(new_sample_delay());
             m.push_back(new_echo());
             m.push_back(new_saro_delay());
             delay_drag_while_rendering(std::move(m), 1);
         }},
        {"delays on 5.1",
         [] {
             std::vector<std::unique_ptr<dsp_fx_module>> m;
             m.push_back(new_delay(true));
             m.push_back(new_filter_delay(true));
             delay_drag_while_rendering(std::move(m), layout_named("5.1 DD Film"));
         }},
        {"reverbs and volume",
         [] {
             std::vector<std::unique_ptr<dsp_fx_module>> m;
             m.push_back(new_reverb());
             m.push_back(new_reverb_two());
             m.push_back(new_saro_reverb());
             m.push_back(new_saro_volume());
             delay_drag_while_rendering(std::move(m), 1);
         }},
    };
    for (const auto& [name, run] : rows) {
        SCOPED_TRACE(name);
        run();
    }
}

} // namespace
