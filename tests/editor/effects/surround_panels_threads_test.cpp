// The surround manager's and the panner's edits while a render thread runs the chain: a gain
// drag and the switches of the manager (all items while linked), and a drag on the panner's
// circle with its meter polled, write only the modules' shared fields and their ramps' pending
// targets (clean under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "editor/effects/surround_manager_module_edit_view.h"
#include "editor/effects/surround_panner_module_edit_view.h"
#include "effect_view_fixture.h"
#include "fx/core/render_buffers.h"

namespace {

using namespace effect_test;
using dsp::sampler::audio_channel_info;

// Renders 8 channels in blocks of 64 until told to stop (and at least 200 blocks).
class surround_render_thread {
public:
    explicit surround_render_thread(dsp_fx_chain& chain) : chain_(chain), thread_([this] { run(); }) {}
    ~surround_render_thread() {
        stop_ = true;
        thread_.join();
    }
    int blocks() const { return blocks_.load(); }

private:
    void run() {
        dsp::sampler::render_buffers ctx(64);
        std::vector<std::vector<float>> x(8, std::vector<float>(64));
        std::vector<float*> p;
        for (auto& c : x) p.push_back(c.data());
        for (int n = 0; !stop_.load() || n < 200; ++n) {
            for (std::size_t c = 0; c < 8; ++c)
                for (std::size_t i = 0; i < 64; ++i) x[c][i] = 0.5f * std::sin(float(i + c) * 0.2f);
            chain_.process(p.data(), 64, ctx);
            blocks_.fetch_add(1);
        }
    }
    dsp_fx_chain& chain_;
    std::atomic<bool> stop_{false};
    std::atomic<int> blocks_{0};
    std::thread thread_;
};

TEST(SurroundPanelThreads, ManagerAndPannerEditsWhileTheChainRenders) {
    effect_list_fixture f;
    f.chain.set_sample_rate(48000.0f);
    f.chain.set_channel_info(audio_channel_info(76));
    f.add(std::make_unique<dsp::sampler::surround_manager_dsp_fx_module>(
        "", 0, dsp::sampler::fx_open, 0, nullptr, dsp::sampler::surround_manager_dsp_fx_module::default_items()));
    f.add(std::make_unique<dsp::sampler::surround_panner_dsp_fx_module>("", 0, dsp::sampler::fx_open,
                                                                        dsp::sampler::surround_panner_settings{}));
    f.show();
    f.settle();
    auto* manager = dynamic_cast<VST::quendel::surround_manager_module_edit_view*>(f.view(0));
    auto* panner = dynamic_cast<VST::quendel::surround_panner_module_edit_view*>(f.view(1));
    ASSERT_TRUE(manager && panner);
    using M = VST::quendel::surround_manager_module_edit_view;
    const auto turn = [](VST::quendel::module_fx_edit_view* v, VST::Controls::CVSTControl* c, float x) {
        c->setValue(x);
        v->valueChanged(nullptr, c);
    };
    surround_render_thread audio(f.chain);
    for (int round = 0; round < 40; ++round) {
        const int until = audio.blocks() + 4;
        while (audio.blocks() < until) std::this_thread::yield();
        // One row of the manager: gain, delay and the switches, linked every other round.
        turn(manager, manager->get_row_control(4, M::gain), float(round % 10) / 10.0f);
        turn(manager, manager->get_row_control(4, M::delay), float(round % 5) / 100.0f);
        turn(manager, manager->get_row_control(4, M::mute), float(round % 2));
        turn(manager, manager->get_row_control(4, M::phase), float((round + 1) % 2));
        for (VST::Controls::CVSTControl* c : manager->get_controls())
            if (c->getTag() == M::tag_link) turn(manager, c, float(round % 2));
        // The panner's circle dragged by its listener path, and its meter polled.
        VST::quendel::circle_2d_control* circle = panner->get_circle(12);
        circle->angle = float(round * 9 % 360);
        circle->distance = float(round % 10) / 10.0f;
        panner->valueChanged(nullptr, circle);
        f.driver.idle();
    }
    EXPECT_GT(audio.blocks(), 0);
}

} // namespace
