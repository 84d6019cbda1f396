// The views edit their modules while a render thread runs the chain: every field a view writes
// is one the audio thread reads as a shared field, and what resets a module's signal state runs
// under the chain's lock (clean under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "effect_view_fixture.h"
#include "fx/core/render_buffers.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;
using platform::gui::kLButton;

TEST(EffectViewThreads, ViewsEditWhileTheChainRenders) {
    effect_list_fixture f;
    for (int i = 0; i < 4; ++i) f.add(x_filter(300.0f * float(i + 1), 20, 40));
    f.show();
    f.settle();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        dsp::sampler::render_buffers ctx(64);
        std::vector<float> l(64, 0.5f), r(64, -0.5f);
        float* channels[2] = {l.data(), r.data()};
        while (!stop.load()) {
            f.chain.process(channels, 64, ctx);
            blocks.fetch_add(1);
        }
    });
    for (int round = 0; round < 60; ++round) {
        module_fx_edit_view* v = f.view(std::size_t(round) % f.views().size());
        // Displays and knobs of every parameter, through the view's handler.
        for (VST::Controls::CVSTControl* c : v->get_controls()) {
            if (c->getTag() < 3 || c->getTag() == 7) continue;
            c->setValue(float(round % 11) / 10.0f);
            v->valueChanged(nullptr, c);
        }
        // The bypass switch and the fold arrow by mouse, a selection, a wheel turn, a drag.
        const CRect r = v->getViewSize();
        if (r.top >= 0 && r.top < 330) {
            f.click(20, r.top + 8);
            f.click(150, r.top + 9, kLButton | platform::gui::kControl);
        }
        if (round % 5 == 0) f.click(9, f.view(0)->getViewSize().top + 8);
        f.driver.wheel(100, 100, round % 2 ? -2.0f : 2.0f);
        if (round % 7 == 3) {
            const CRect first = f.view(0)->getViewSize();
            f.driver.advance_ms(600);
            f.driver.drag({CPoint(150, first.top + 9), CPoint(150, first.top + 200)});
        }
        // Automation writes from elsewhere, read back at the next pass.
        f.chain.set_module_parameter(1, 0, float(round % 7) / 6.0f);
        f.settle();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(f.views().size(), 4u);
}

} // namespace
