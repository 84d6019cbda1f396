// The MIDI module editors in a real window under Xvfb: a Standard MIDI File dragged from another
// program onto the arpeggiator's view (the XDND drop reaches the view, which imports the file
// into its module), and the MIDI file view opened with a region.
// GoogleTest before Xlib: Xlib's None macro would break its headers.
#include <gtest/gtest.h>

#include "gui/x11/x11_port.h"

#include <string>

#include "base/test_temp_folder.h"
#include "controls/text_edit.h"
#include "editor/midi/measure_bar_position_display.h"
#include "editor/midi/midi_edit_view.h"
#include "editor/modulation/arpeggiator_module_edit_view.h"
#include "engine/sampler_engine.h"
#include "gui/frame.h"
#include "gui/gui_editor.h"
#include "gui_driver.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/midi_region_ex.h"
#include "vst/audio_effect.h"
#include "xdnd_source.h"
#include "xvfb_server.h"

namespace {

using platform::gui::CRect;

sampler_engine_settings drop_engine_settings() {
    sampler_engine_settings s;
    s.stereo_outputs = 1;
    s.mono_outputs = 0;
    s.cpu_cores_to_use = 1;
    return s;
}

class drop_plugin : public platform::vst::audio_effect {
public:
    drop_plugin() : audio_effect(&gui_test::recording_host, 1, 1) {}
    void processReplacing(float**, float**, int32_t) override {}
};

// An editor that shows one arpeggiator's view at its top left.
class arpeggiator_editor : public platform::gui::AEffGUIEditor {
public:
    arpeggiator_editor(platform::vst::audio_effect* effect, dsp::sampler::arpeggiator_dsp_module& m, sampler_engine& e)
        : AEffGUIEditor(effect), module(m), engine(e) {
        setRect(CRect(0, 0, 500, 400));
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        VST::quendel::module_view_args args;
        args.module = &module;
        args.rect = CRect(0, 0, 334, 85);
        args.engine = &engine;
        frame_->addView(VST::quendel::arpeggiator_module_edit_view::create(args));
        return true;
    }
    dsp::sampler::arpeggiator_dsp_module& module;
    sampler_engine& engine;
};

std::string smf_of_one_note() {
    const std::string events = std::string("\x00\x90\x40\x5a", 4) + std::string("\x83\x60\x80\x40\x00", 5) +
                               std::string("\x00\xff\x2f\x00", 4);
    return std::string("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x01\xe0", 14) + "MTrk" +
           std::string("\x00\x00\x00", 3) + char(events.size()) + events;
}

TEST(ArpeggiatorDrop, AMidiFileDroppedFromAnotherProgramIsImported) {
    REQUIRE_XVFB();
    testing_support::temp_folder tmp;
    const std::string path = tmp.file("Dropped Groove.mid", smf_of_one_note());
    sampler_engine engine(drop_engine_settings(), 44100.0f, {});
    dsp::sampler::arpeggiator_dsp_module module("ARP 1", 1, dsp::sampler::module_open, nullptr, -1, 0, 0, 0.0f, 0, 3,
                                                1, midi::midi_region(960), "", 0);
    x11_test::client host;
    const Window parent = host.make_window(500, 400);
    platform::gui::x11::use_x11_ports();
    auto* effect = new drop_plugin;
    arpeggiator_editor* editor = nullptr;
    effect->setEditor(std::unique_ptr<arpeggiator_editor>(editor = new arpeggiator_editor(effect, module, engine)));
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(uintptr_t(parent))));
    editor->idle();
    XSync(host.display(), False);
    const auto kids = host.children(parent);
    ASSERT_EQ(kids.size(), 1u);

    x11_test::xdnd_source source{parent, "file://" + path + "\r\n"};
    // The header's free part, beside the module's name: the view itself takes it (in the rack
    // the rack hands every drop to the view under it).
    source.x = 120;
    source.y = 8;
    {
        x11_test::other_program program([&] { source.run(); });
        EXPECT_TRUE(program.idle_until_done(*editor));
    }
    EXPECT_EQ(source.finished_flags & 1, 1) << "the drop was not reported taken";
    EXPECT_TRUE(module.has_option(dsp::sampler::arpeggiator_dsp_module::option_midi_file));
    EXPECT_EQ(module.get_file_name(), "Dropped Groove.mid");
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    platform::gui::set_window_port_factory(nullptr);
}

} // namespace

namespace {

// An editor that shows the MIDI file view with a region, as page 2 shows it.
class midi_view_editor : public platform::gui::AEffGUIEditor {
public:
    midi_view_editor(platform::vst::audio_effect* effect, midi::midi_region_ex& r) : AEffGUIEditor(effect), region(r) {
        setRect(CRect(0, 0, 573, 221));
    }
    bool open(void* parent) override {
        if (!AEffGUIEditor::open(parent)) return false;
        view = new VST::quendel::midi_edit_view(VST::quendel::midi_edit_view_setup{});
        frame_->addView(view);
        view->set_region(&region, nullptr, 1, "Groove.mid");
        return true;
    }
    midi::midi_region_ex& region;
    VST::quendel::midi_edit_view* view = nullptr;
};

TEST(MidiFileViewWindow, OpensAndDrawsInARealWindow) {
    REQUIRE_XVFB();
    midi::midi_region_ex region(960);
    region.add_event(midi::region_event::kind_note, 0, 960, 0, 60, 100);
    region.end = 3840;
    x11_test::client host;
    const Window parent = host.make_window(573, 221);
    platform::gui::x11::use_x11_ports();
    auto* effect = new drop_plugin;
    midi_view_editor* editor = nullptr;
    effect->setEditor(std::unique_ptr<midi_view_editor>(editor = new midi_view_editor(effect, region)));
    ASSERT_TRUE(editor->open(reinterpret_cast<void*>(uintptr_t(parent))));
    for (int i = 0; i < 3; ++i) editor->idle();
    XSync(host.display(), False);
    ASSERT_EQ(host.children(parent).size(), 1u);
    EXPECT_EQ(editor->view->get_info()->text, "Groove.mid / 960 ppqn");
    EXPECT_EQ(editor->view->get_end()->format_position(), "002.01.000");
    effect->dispatcher(effClose, 0, 0, nullptr, 0);
    platform::gui::set_window_port_factory(nullptr);
}

} // namespace
