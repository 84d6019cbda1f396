// The meter and tool panels poll their modules' meters and the metronome's click report, and
// reset the meters' maxima, while a render thread runs the chain: every field they share is a
// relaxed atomic, and the click report is taken with one exchange, so a click reported between
// the read and the reset is not lost (clean under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "controls/mixer_peak_info.h"
#include "fx/core/render_buffers.h"
#include "tool_panel_rigs.h"

namespace {

using namespace tool_test;

TEST(ToolPanelThreads, MetersAndTheLampArePolledAndResetWhileTheChainRenders) {
    tool_content content;
    effect_test::effect_list_fixture f;
    f.chain.set_sample_rate(48000.0f);
    f.chain.set_channel_info(layout_of_channels(2));
    f.add(new_level_meter());
    f.add(new_level_meter_pro());
    f.add(new_calibration(content));
    auto metronome = new_metronome(content);
    metronome->set_tempo(0.9f);  // about 900 BPM: a click every 3200 frames
    f.add(std::move(metronome));
    f.show();
    f.settle();
    ASSERT_EQ(f.views().size(), 4u);
    auto* meter = dynamic_cast<level_meter_module_edit_view*>(f.view(0));
    auto* pro = dynamic_cast<level_meter_pro_module_edit_view*>(f.view(1));
    auto* lamp_view = dynamic_cast<metronome_module_edit_view*>(f.view(3));
    ASSERT_TRUE(meter && pro && lamp_view);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        dsp::sampler::render_buffers ctx(64);
        std::vector<float> l(64), r(64);
        float* channels[2] = {l.data(), r.data()};
        for (int n = 0; !stop.load() || n < 400; ++n) {
            const float a = n % 8 < 4 ? 1.1f : 0.05f;
            for (std::size_t i = 0; i < 64; ++i) {
                l[i] = a * std::sin(float(i) * 0.3f);
                r[i] = -l[i];
            }
            f.chain.process(channels, 64, ctx);
            blocks.fetch_add(1);
        }
    });
    int lit = 0;
    for (int round = 0; round < 60; ++round) {
        // At least one click's worth of blocks between two rounds.
        const int until = blocks.load() + 60;
        while (blocks.load() < until) std::this_thread::yield();
        if (round % 3 == 0) {
            meter->valueChanged(nullptr, meter->get_readout());
            pro->valueChanged(nullptr, pro->get_peak_readout());
            pro->valueChanged(nullptr, pro->get_rms_readout());
        }
        f.driver.advance_ms(20);
        f.settle();
        if (lamp_view->get_lamp()->getValue() > 0.0f) ++lit;
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    f.settle();
    EXPECT_EQ(dynamic_cast<metronome_dsp_fx_module*>(lamp_view->get_module())->get_last_click_kind(),
              metronome_dsp_fx_module::beat_none)
        << "every report taken";
    EXPECT_GT(lit, 0);
    for (module_fx_edit_view* v : f.views())
        for (VST::Controls::CVSTControl* c : v->get_controls()) EXPECT_TRUE(std::isfinite(c->getValue())) << c->getTag();
}

} // namespace
