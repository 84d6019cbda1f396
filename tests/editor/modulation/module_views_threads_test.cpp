// The module views edit their modules while another thread renders the layer and plays notes
// through it: every field a view writes is one the audio thread reads as a shared field, the
// rack's reorders relink the layer's module list under the layer's lock, and a preset is loaded
// under it (clean under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "editor/menus/preset_target.h"
#include "editor/menus/standard_presets_menu.h"
#include "editor/modulation/lfo_module_edit_view.h"
#include "editor/modulation/module_menus.h"
#include "editor/modulation/flexible_ahdsr_module_edit_view.h"
#include "editor/modulation/free_envelope_display.h"
#include "editor/modulation/note_off_module_edit_view.h"
#include "editor/modulation/step_displays.h"
#include "editor/modulation/step_seq2_module_edit_view.h"
#include "editor/modulation/step_seq_module_edit_view.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "module_rack_fixture.h"
#include "voice/zone.h"

namespace module_views_threads_tests {

using namespace module_rack_test;
using platform::gui::kControl;
using platform::gui::kLButton;

// The generated sample, built before the engine whose zone holds it and gone after it.
struct generated_sample {
    generated_sample() : samples(48000, 0.25f) {
        channels[0] = samples.data();
        source = std::make_unique<audio::static_buffer_sample_source>(channels, 48000, 1, 0, 44100.0f);
    }

    std::vector<float> samples;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
};

// The layer plays the sample on every key; each module drives a voice parameter.
struct playing_rack : generated_sample, rack_fixture {
    playing_rack() {
        dsp::sampler::zone_settings s;
        s.key_low = 0;
        s.key_high = 127;
        s.root_key = 60;
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source.get(), nullptr, "flat")));
        }
        const int32_t destinations[] = {dsp::sampler::destination_pitch, dsp::sampler::destination_volume,
                                        dsp::sampler::destination_pitch, dsp::sampler::destination_panorama};
        std::unique_ptr<dsp_module> modules[] = {lfo(), ahdsr(), glide(), note_off()};
        for (std::size_t i = 0; i < 4; ++i) {
            const int32_t source_kind = source_of(*modules[i]);
            const int32_t id = add(std::move(modules[i]), false);
            auto a = std::make_unique<dsp::sampler::dsp_modifier>();
            a->set_source_kind(source_kind);
            a->set_source_module_id(id);
            a->set_destination(destinations[i]);
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(a));
        }
        show();
        settle();
    }
};

TEST(ModuleViewsThreads, ViewsEditWhileTheLayerRenders) {
    playing_rack f;
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    const uint8_t channel = uint8_t(f.layer->get_midi_input_channel() & 0x0F);
    const int32_t port = f.layer->get_midi_input_port();
    std::thread audio([&] {
        std::vector<float> host(2 * 64);
        float* outputs[2] = {host.data(), host.data() + 64};
        uint8_t key = 40;
        while (!stop.load()) {
            f.engine.receive_midi(port, midi::midi_message(uint8_t(0x90 | channel), key, 100, 0, 0));
            f.engine.process(outputs, 64);
            f.engine.receive_midi(port, midi::midi_message(uint8_t(0x80 | channel), key, 0, 0, 0));
            f.engine.process(outputs, 64);
            key = uint8_t(key == 80 ? 40 : key + 3);
            blocks.fetch_add(1);
        }
    });
    const auto wait_blocks = [&](int n) {
        const int before = blocks.load();
        while (blocks.load() < before + n) std::this_thread::yield();
    };
    for (int round = 0; round < 24; ++round) {
        const float v = float(round % 11) / 10.0f;
        for (module_edit_view* view : f.views()) {
            // Every control of the view through its handler, as the user sets it.
            for (int32_t i = 0; i < view->getNbViews(); ++i) {
                auto* c = dynamic_cast<VST::Controls::CVSTControl*>(view->getView(i));
                if (!c || c->getTag() <= module_edit_view::tag_fold) continue;
                c->setValue(v);
                view->valueChanged(nullptr, c);
            }
        }
        // The menus: a wave, a mode.
        auto* l = f.view_as<VST::quendel::lfo_module_edit_view>(0);
        if (l) {
            auto& waves = *l->get_wave_menu()->get_menu();
            waves.item_selected(nullptr, platform::option_menu::find_item_by_int(waves, 1 + round % 5));
        }
        for (module_edit_view* view : f.views())
            if (auto* n = dynamic_cast<VST::quendel::note_off_module_edit_view*>(view)) {
                auto& modes = *n->get_mode_menu()->get_menu();
                modes.item_selected(nullptr, platform::option_menu::find_item_by_int(modes, round % 5));
            }
        // Header clicks: bypass, fold, a selection; the wheel; a reorder of the first view.
        module_edit_view* first = f.view(0);
        const CPoint bypass = rack_fixture::centre_of(*first, *first->control_of(module_edit_view::tag_bypass));
        f.click(bypass.x, bypass.y);
        if (round % 3 == 0) {
            const CPoint fold = rack_fixture::centre_of(*first, *first->control_of(module_edit_view::tag_fold));
            f.click(fold.x, fold.y);
        }
        f.click(60, f.header_of(1).y, kLButton | kControl);
        f.driver.wheel(rack_fixture::at(100, 100).x, rack_fixture::at(100, 100).y, round % 2 ? -2.0f : 2.0f);
        if (round % 4 == 1) {
            const CPoint from = rack_fixture::at(60, f.header_of(0).y);
            const CPoint onto = rack_fixture::at(60, f.header_of(2).y);
            f.driver.advance_ms(600);
            f.driver.drag({from, CPoint(from.x, from.y + 4), onto});
        }
        // A preset into the second view's module, under the layer's lock.
        if (round % 6 == 2) {
            module_edit_view* second = f.view(1);
            std::string bytes(second->get_module()->get_chunk_size(), '\0');
            ASSERT_TRUE(second->get_module()->save_chunk(bytes.data(), uint32_t(bytes.size())));
            auto* menu =
                dynamic_cast<VST::quendel::standard_presets_menu_ex*>(second->get_preset_control()->get_menu());
            ASSERT_NE(menu, nullptr);
            VST::quendel::load_preset_bytes(*menu->get_target(), bytes, "com.files.main/presets/x.qwp");
            second->message(VST::quendel::message_module_preset_loaded, nullptr);
        }
        // Automation from elsewhere, read back at the next pass.
        f.layer->get_modules().front().set_parameter(1, v);
        wait_blocks(1);
        f.settle();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 24);
    EXPECT_EQ(f.views().size(), 4u);
    EXPECT_EQ(f.view_ids(), f.layer_ids());
}

// The flexible envelope drives the volume and the step modulator the pitch of the playing layer;
// the step sequencer sits in its module list. Marker drags publish whole lists, steps are
// single words, and the sequencer's changed flag is raised while its blocks may rebuild.
struct drawing_rack : generated_sample, rack_fixture {
    drawing_rack() {
        dsp::sampler::zone_settings s;
        s.key_low = 0;
        s.key_high = 127;
        s.root_key = 60;
        {
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source.get(), nullptr, "flat")));
        }
        const std::pair<int32_t, int32_t> routes[] = {
            {dsp::sampler::source_flexible_envelope, dsp::sampler::destination_volume},
            {dsp::sampler::source_step_modulator, dsp::sampler::destination_pitch}};
        std::unique_ptr<dsp_module> modules[] = {
            std::make_unique<dsp::sampler::flexible_ahdsr_dsp_module>(
                "FLEX 1", 0, uint32_t(module_open), dsp::sampler::flexible_ahdsr_dsp_module::default_markers(), 1,
                nullptr),
            dsp::sampler::step_sequenzer_modifier_module::create_for_rack("STEP 1", false, nullptr)};
        for (std::size_t i = 0; i < 2; ++i) {
            const int32_t id = add(std::move(modules[i]), false);
            auto a = std::make_unique<dsp::sampler::dsp_modifier>();
            a->set_source_kind(routes[i].first);
            a->set_source_module_id(id);
            a->set_destination(routes[i].second);
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
            layer->add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(a));
        }
        add(dsp::sampler::step_sequenzer_midi_module::create_for_rack("SEQ 1", nullptr), false);
        rack->set_modules(nullptr, &layer->get_modules());
        settle();
    }
};

TEST(ModuleViewsThreads, EnvelopeAndStepViewsEditWhileTheLayerRenders) {
    drawing_rack f;
    ASSERT_EQ(f.views().size(), 3u);
    auto* flex = f.view_as<VST::quendel::flexible_ahdsr_module_edit_view>(0);
    auto* steps = f.view_as<VST::quendel::step_seq_module_edit_view>(1);
    auto* seq = f.view_as<VST::quendel::step_seq2_module_edit_view>(2);
    ASSERT_TRUE(flex && steps && seq);
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    const uint8_t channel = uint8_t(f.layer->get_midi_input_channel() & 0x0F);
    const int32_t port = f.layer->get_midi_input_port();
    std::thread audio([&] {
        std::vector<float> host(2 * 64);
        float* outputs[2] = {host.data(), host.data() + 64};
        uint8_t key = 40;
        while (!stop.load()) {
            f.engine.receive_midi(port, midi::midi_message(uint8_t(0x90 | channel), key, 100, 0, 0));
            f.engine.process(outputs, 64);
            f.engine.receive_midi(port, midi::midi_message(uint8_t(0x80 | channel), key, 0, 0, 0));
            f.engine.process(outputs, 64);
            key = uint8_t(key == 80 ? 40 : key + 3);
            blocks.fetch_add(1);
        }
    });
    const auto wait_blocks = [&](int n) {
        const int before = blocks.load();
        while (blocks.load() < before + n) std::this_thread::yield();
    };
    const auto gesture = [](VST::Controls::CVSTControl& c, std::vector<CPoint> path, int32_t buttons) {
        CPoint p = path.front();
        c.onMouseDown(p, buttons);
        for (CPoint q : path) c.onMouseMoved(q, buttons);
        p = path.back();
        c.onMouseUp(p, buttons);
    };
    for (int round = 0; round < 24; ++round) {
        const CCoord r = round;
        // A marker added, dragged through others and back, a curve bent.
        gesture(*flex->get_display(), {CPoint(40 + 5 * r, 60), CPoint(120 + r, 70), CPoint(60, 90)}, kLButton);
        gesture(*flex->get_display(), {CPoint(6 + 53, 82), CPoint(6 + 53, 40)}, kLButton);
        f.driver.advance_ms(600);
        // Painting and lines on both step displays.
        gesture(*steps->get_display(), {CPoint(10, 40), CPoint(200, 130), CPoint(320, 50 + r)}, kLButton);
        gesture(*steps->get_display(), {CPoint(320, 130), CPoint(8, 34 + r)}, platform::gui::kRButton);
        gesture(*seq->get_display(), {CPoint(10, 40), CPoint(200, 90), CPoint(300, 60)},
                kLButton | (round % 2 ? platform::gui::kShift : 0));
        // The views' controls through their handlers.
        const float v = float(round % 11) / 10.0f;
        for (module_edit_view* view : f.views())
            for (int32_t i = 0; i < view->getNbViews(); ++i) {
                auto* c = dynamic_cast<VST::Controls::CVSTControl*>(view->getView(i));
                if (!c || c->getTag() <= module_edit_view::tag_fold) continue;
                c->setValue(v);
                view->valueChanged(nullptr, c);
            }
        wait_blocks(1);
        f.settle();
        static_cast<dsp::sampler::flexible_ahdsr_dsp_module*>(flex->get_module())->collect_replaced();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 24);
    EXPECT_EQ(f.views().size(), 3u);
}

} // namespace module_views_threads_tests
