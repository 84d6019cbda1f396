// The routing rows edit their assignments while another thread renders the layer and plays
// notes through it: every field a row writes (flags, controller, key range, curve amounts, step
// count, smoothing, step values, the learned mark) is one the render reads as a shared field, the
// start and end values go through the layer's own setters, and the list's reorders relink the
// scope's list under the layer's lock (clean under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "editor/modulation/dsp_free_matrix_edit.h"
#include "modifier_row_fixture.h"
#include "voice/zone.h"

namespace routing_threads_tests {

using namespace modrow_test;

struct routing_sample {
    routing_sample() : samples(48000, 0.25f) {
        channels[0] = samples.data();
        source = std::make_unique<audio::static_buffer_sample_source>(channels, 48000, 1, 0, 44100.0f);
    }
    std::vector<float> samples;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
};

struct playing_routes : routing_sample, modrow_fixture {
    playing_routes() {
        dsp::sampler::zone_settings s;
        s.key_low = 0;
        s.key_high = 127;
        s.root_key = 60;
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source.get(), nullptr, "flat")));
        }
        const int32_t lfo = add_module(module_rack_test::lfo());
        const uint32_t open_steps = dsp::sampler::modifier_show_curve | dsp::sampler::modifier_custom_curve;
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        add({dsp::sampler::source_velocity, dsp::sampler::destination_volume, open_steps});
        add({dsp::sampler::source_key_distance, dsp::sampler::destination_pitch, dsp::sampler::modifier_show_curve});
        add({dsp::sampler::source_midi_automation, dsp::sampler::destination_panorama, 0});
        add({dsp::sampler::source_lfo, dsp::sampler::destination_pitch, 0, lfo});
    }
};

TEST(RoutingThreads, RowsEditWhileTheLayerRenders) {
    playing_routes f;
    f.show();
    f.settle();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    const uint8_t channel = uint8_t(f.layer->get_midi_input_channel() & 0x0F);
    const int32_t port = f.layer->get_midi_input_port();
    std::thread audio([&] {
        std::vector<float> host(2 * 64);
        float* outputs[2] = {host.data(), host.data() + 64};
        uint8_t key = 40;
        uint8_t controller = 0;
        while (!stop.load()) {
            f.engine.receive_midi(port, midi::midi_message(uint8_t(0x90 | channel), key, 100, 0, 0));
            f.engine.process(outputs, 64);
            // A controller completes any learn request meanwhile.
            f.engine.receive_midi(port, midi::midi_message(uint8_t(0xB0 | channel), controller, 64, 0, 0));
            f.engine.receive_midi(port, midi::midi_message(uint8_t(0x80 | channel), key, 0, 0, 0));
            f.engine.process(outputs, 64);
            key = uint8_t(key == 80 ? 40 : key + 3);
            controller = uint8_t((controller + 7) % 120);
            blocks.fetch_add(1);
        }
    });
    const auto wait_blocks = [&](int n) {
        const int before = blocks.load();
        while (blocks.load() < before + n) std::this_thread::yield();
    };
    const int32_t tags[] = {3, 13, 15, 17, 19, 26, 41, 43, 44, 45, 6, 11, 0, 8, 91, 92};
    for (int round = 0; round < 16; ++round) {
        const float v = float(round % 11) / 10.0f;
        for (dsp_modifier_edit* row : f.rows())
            for (int32_t tag : tags)
                if (VST::Controls::CVSTControl* c = row->child(tag); c && c->getTag() == tag) set_by_user(*row, *c, v);
        // Steps painted and a line drawn in the open step table.
        VST::quendel::dsp_free_matrix_edit& steps = *f.row(0)->get_step_editor();
        const CRect r = steps.getViewSize();
        CPoint a(r.left + 3 + round, r.top + 4), b(r.right - 4, r.bottom - 2 - round);
        steps.onMouseDown(a, platform::gui::kLButton);
        steps.onMouseMoved(b, platform::gui::kLButton);
        steps.onMouseUp(b, platform::gui::kLButton);
        steps.onMouseDown(b, platform::gui::kRButton);
        steps.onMouseMoved(a, platform::gui::kRButton);
        steps.onMouseUp(a, platform::gui::kRButton);
        // A learn request, and the idle that takes the learned mark.
        dsp_modifier& learning = *f.row(2)->get_modifier();
        f.layer->add_learn_request({dsp::sampler::learn_request::kind_midi, round, keygroup::layer_section_id,
                                    learning.get_id()});
        f.settle();
        // A reorder by dragging the first row below the second.
        if (round % 4 == 1) {
            const CPoint from = f.at(114, f.row(0)->get_center());
            const CPoint onto = f.at(114, f.row(1)->get_center() + 3);
            f.driver.advance_ms(600);
            f.driver.drag({from, CPoint(from.x, from.y + 4), onto});
        }
        wait_blocks(2);
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(f.rows().size(), 4u);
    EXPECT_GT(blocks.load(), 16);
}

} // namespace routing_threads_tests
