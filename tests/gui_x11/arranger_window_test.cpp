// The arranger's and the step sequencer pro's views in a real window under Xvfb: a Standard MIDI
// File dragged from another program onto the arranger's view lands in the edited slot, and the
// step sequencer pro's view refuses the same drop.
// GoogleTest before Xlib: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "gui/x11/x11_port.h"

#include <memory>
#include <string>

#include "base/test_temp_folder.h"
#include "editor/modulation/arranger_module_edit_view.h"
#include "editor/modulation/step_seq_pro_module_edit_view.h"
#include "engine/sampler_engine.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui_driver.h"
#include "modulation/step_sequenzer_pro_midi_module.h"
#include "vst/audio_effect.h"
#include "xdnd_source.h"
#include "xvfb_server.h"

namespace {

sampler_engine_settings arranger_window_settings() {
    sampler_engine_settings s;
    s.stereo_outputs = 1;
    s.mono_outputs = 0;
    s.cpu_cores_to_use = 1;
    return s;
}

class arranger_window_plugin : public platform::vst::audio_effect {
public:
    arranger_window_plugin() : audio_effect(&gui_test::recording_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

// An editor that shows one module's view at its top left, made by the view's factory entry.
class arranger_window_editor : public platform::gui::AEffGUIEditor {
public:
    using factory = VST::quendel::module_edit_view* (*)(const VST::quendel::module_view_args&);
    arranger_window_editor(platform::vst::audio_effect* effect, dsp::sampler::dsp_module& m, sampler_engine& e,
                           factory f)
        : AEffGUIEditor(effect), module(m), engine(e), make(f) {
        setRect(platform::gui::CRect(0, 0, 500, 400));
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        VST::quendel::module_view_args args;
        args.module = &module;
        args.rect = platform::gui::CRect(0, 0, 334, 293);
        args.engine = &engine;
        view = make(args);
        frame_->addView(view);
        return true;
    }
    dsp::sampler::dsp_module& module;
    sampler_engine& engine;
    factory make;
    VST::quendel::module_edit_view* view = nullptr;
};

std::string arranger_window_smf() {
    const std::string events = std::string("\x00\x90\x40\x5a", 4) + std::string("\x83\x60\x80\x40\x00", 5) +
                               std::string("\x00\xff\x2f\x00", 4);
    return std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14) + "MTrk" +
           std::string("\x00\x00\x00", 3) + char(events.size()) + events;
}

// Drops the file on the view's header in a real window; the flags the target finished with.
int arranger_window_drop(dsp::sampler::dsp_module& module, sampler_engine& engine, arranger_window_editor::factory f,
                         const std::string& path) {
    x11_test::client host;
    const Window parent = host.make_window(500, 400);
    platform::gui::x11::use_x11_ports();
    auto* effect = new arranger_window_plugin;
    arranger_window_editor* editor = nullptr;
    effect->setEditor(std::unique_ptr<arranger_window_editor>(editor = new arranger_window_editor(effect, module, engine, f)));
    EXPECT_TRUE(editor->open(reinterpret_cast<void*>(uintptr_t(parent))));
    for (int i = 0; i < 3; ++i) editor->idle();
    XSync(host.display(), False);
    const auto kids = host.children(parent);
    EXPECT_EQ(kids.size(), 1u);
    int flags = -1;
    if (kids.size() == 1) {
        x11_test::xdnd_source source{parent, "file://" + path + "\r\n"};
        source.x = 60;
        source.y = 8;
        {
            x11_test::other_program program([&] { source.run(); });
            EXPECT_TRUE(program.idle_until_done(*editor));
        }
        flags = source.finished_flags;
    }
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    platform::gui::set_window_port_factory(nullptr);
    return flags;
}

TEST(ArrangerWindow, AMidiFileDroppedFromAnotherProgramLandsInTheEditedSlot) {
    REQUIRE_XVFB();
    testing_support::temp_folder tmp;
    const std::string path = tmp.file("Dropped Groove.mid", arranger_window_smf());
    sampler_engine engine(arranger_window_settings(), 44100.0f, {});
    dsp::sampler::arranger_dsp_module arranger("ARRANGER 1", 1, dsp::sampler::module_open, nullptr, 0,
                                               dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100), 1, 0, 1);
    arranger.set_edit_slot(6);
    EXPECT_EQ(arranger_window_drop(arranger, engine, &VST::quendel::arranger_module_edit_view::create, path) & 1, 1);
    EXPECT_EQ(arranger.get_track_region_name(0, 6), "Dropped Groove.mid");

    auto pro = dsp::sampler::step_sequenzer_pro_midi_module::create_for_rack(
        1, nullptr, dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100));
    EXPECT_EQ(arranger_window_drop(*pro, engine, &VST::quendel::step_seq_pro_module_edit_view::create, path) & 1, 0);
    EXPECT_EQ(pro->get_track_region_count(), 0u);
}

} // namespace
