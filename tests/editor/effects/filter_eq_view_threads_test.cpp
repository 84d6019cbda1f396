// The filter and EQ views edit their modules while a render thread runs the chain: every field a
// view writes (values, ramp targets, a band's on bit) is one the audio thread reads as a shared
// field, and a preset taken through the chain is taken under its lock (clean under
// ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/chunks/chunk_test_support.h"
#include "effect_view_fixture.h"
#include "fx/core/render_buffers.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "fx/filters/filter_follower_dsp_fx_module.h"
#include "fx/filters/multi_mode_filter_dsp_fx_module.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;
using platform::gui::kLButton;

TEST(FilterEqViewThreads, ViewsEditWhileTheChainRenders) {
    effect_list_fixture f;
    f.add(std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("", 0, fx_open, 1, 80));
    f.add(std::make_unique<dsp::sampler::hi_cut_filter_dsp_fx_module>("", 0, fx_open, 2, 9000));
    f.add(std::make_unique<dsp::sampler::multi_mode_filter_dsp_fx_module>("", 0, fx_open, 1, 900, 30, 0, -6, -12));
    f.add(std::make_unique<dsp::sampler::filter2_dsp_fx_module>("", 0, fx_open, 4, "", 700, 40));
    f.add(std::make_unique<dsp::sampler::filter_follower_dsp_fx_module>("", 0, fx_open, 1, 6600, 90, 0, 90, 18, 22, 0));
    f.add(std::make_unique<dsp::sampler::six_band_parametric_eq_dsp_fx_module>("", 0, fx_open));
    f.add(std::make_unique<dsp::sampler::four_band_parametric_eq_dsp_fx_module>("", 0, fx_open));
    f.add(std::make_unique<dsp::sampler::vintage_eq_dsp_fx_module>("", 0, fx_open));
    f.show();
    f.settle();
    ASSERT_EQ(f.views().size(), 8u);
    // A six-band preset, loaded now and then through the chain as the preset menu does.
    dsp::sampler::six_band_parametric_eq_dsp_fx_module preset("", 0, fx_open);
    preset.get_bands()[0].set_gain_db(6.0f);
    std::vector<uint8_t> bytes(preset.get_chunk_size());
    ASSERT_TRUE(preset.save_chunk(bytes.data(), uint32_t(bytes.size())));
    const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
    const int32_t six_band_id = f.view(5)->get_module()->get_id();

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
    for (int round = 0; round < 40; ++round) {
        module_fx_edit_view* v = f.view(std::size_t(round) % f.views().size());
        // Every own control through the view's handler, as the controls report them.
        for (VST::Controls::CVSTControl* c : v->get_controls()) {
            if (c->getTag() <= 2) continue;
            c->setValue(float(round % 11) / 10.0f);
            v->valueChanged(nullptr, c);
        }
        // Mouse on the view: a drag across its middle (the pad, the level bar), a click on a band
        // switch's place, the bypass switch.
        const CRect r = v->getViewSize();
        if (r.top >= 0 && r.bottom < 340) {
            f.driver.advance_ms(600);
            f.driver.drag({CPoint(120, r.top + 60), CPoint(200, r.top + 90), CPoint(150, r.top + 40)});
            f.click(24, r.top + 27);
            f.click(20, r.top + 8);
        }
        f.driver.wheel(100, 100, round % 2 ? -3.0f : 3.0f);
        if (round % 5 == 0)
            f.chain.load_module_chunk(six_band_id,
                                      chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)),
                                      dsp::sampler::fx_load_context());
        // Automation from elsewhere, read back at the next pass.
        f.chain.set_module_parameter(v->get_module()->get_id(), round % 3, float(round % 7) / 6.0f);
        f.settle();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(f.views().size(), 8u);
}

} // namespace
