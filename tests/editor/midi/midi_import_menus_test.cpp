// The MIDI-file menus of the arpeggiator and the arranger on a plug-in instance's engine, its
// virtual folders in a temporary folder: the items and their states, each action on the module
// with the pasteboard and the clipboard files, the control's text and colour, and the drops.
// Standard MIDI Files and chunks are made here.
#include "editor/midi/midi_import_menus.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../core/editor_fixture.h"
#include "../int_menu_rows.h"
#include "base/memory/intrusive_ptr.h"
#include "base/platform/dialogs.h"
#include "gui/drag_container.h"
#include "plugin/global_data.h"
#include "gui/draw_context.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/midi_file_importer.h"
#include "modulation/smf_writer.h"

namespace {

using dsp::sampler::arpeggiator_dsp_module;
using dsp::sampler::arranger_dsp_module;
using VST::quendel::arpeggiator_import_option_menu;
using VST::quendel::arranger_import_option_menu;
using VST::quendel::midi_import_menu;
using platform::option_menu::checked;
using platform::option_menu::disabled;

// A format-0 file at 480 ticks per quarter with one note per beat, keys from 60.
std::string smf_with_notes(int notes) {
    std::string events;
    for (int i = 0; i < notes; ++i) {
        events += smf_writer::event(i == 0 ? 0 : 0, {0x90, 60 + i % 12, 100});
        events += smf_writer::event(480, {0x80, 60 + i % 12, 0});
    }
    events += smf_writer::end_of_track();
    return smf_writer::header(0, 1, 480) + smf_writer::track(events);
}

class import_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void*) override {
        messages.push_back(id);
        return 0;
    }
    std::vector<int32_t> messages;
};

// The engine counts its layer resets through the layers' soft resets; the test counts them by
// the engine's reset calls in the menus' own path instead: each action's effect is checked on
// the module.
struct import_case : editor_test::editor_fixture {
    import_case() {
        layer = add_layer();
        arpeggiator = std::make_unique<arpeggiator_dsp_module>("ARP 1", 7, dsp::sampler::module_open, nullptr, -1, 0,
                                                               0, 0.0f, 0, 3, 1, midi::midi_region(960), "", 0);
        arranger = std::make_unique<arranger_dsp_module>("ARR 1", 8, dsp::sampler::module_open, nullptr, 0,
                                                         dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100),
                                                         arranger_dsp_module::mode_medium, 0, 0);
        arp_holder = new arpeggiator_import_option_menu(owner(), arpeggiator.get(), nullptr, &engine(), &listener);
        arr_holder = new arranger_import_option_menu(owner(), arranger.get(), nullptr, &engine(), &listener);
        arp_menu = arp_holder.get();
        arr_menu = arr_holder.get();
    }
    void* owner() { return &owner_block; }
    std::string write(const std::string& relative, const std::string& bytes) { return tmp.file(relative, bytes); }
    // The file dialog answers with the path.
    void choose_in_dialog(const std::string& path) { popup.responder.queue_file_dialog_answer({true, {path}}); }
    std::string pasteboard() {
        try {
            return platform::paste_file_from_pasteboard().get_path();
        } catch (...) {
            return "(gone)";
        }
    }
    // The items' flags after prepare, value -> flags.
    int32_t flags_of(midi_import_menu& m, int value) {
        m.prepare(nullptr, {});
        for (const auto& r : editor_test::int_item_rows(m))
            if (r.value == value) return r.flags & (checked | disabled);
        return -1;
    }
    int clipboard_files() {
        int n = 0;
        const std::string home = static_cast<oberlune::global_data*>(engine().get_services().host.global_data)
                                     ->get_file_access()
                                     .get_file_reference_for_url("com.files.home")
                                     .get_path();
        const std::filesystem::path temp = std::filesystem::path(home) / "temp";
        if (!std::filesystem::exists(temp)) return 0;
        for (const auto& e : std::filesystem::directory_iterator(temp))
            if (e.path().extension() == ".qwp") ++n;
        return n;
    }

    editor_test::popup_frame popup;
    int owner_block = 0;
    dsp::sampler::layer_audio* layer = nullptr;
    std::unique_ptr<arpeggiator_dsp_module> arpeggiator;
    std::unique_ptr<arranger_dsp_module> arranger;
    import_listener listener;
    memory::intrusive_ptr<arpeggiator_import_option_menu> arp_holder;
    memory::intrusive_ptr<arranger_import_option_menu> arr_holder;
    arpeggiator_import_option_menu* arp_menu = nullptr;
    arranger_import_option_menu* arr_menu = nullptr;
};

TEST(MidiImportMenus, TheItemsOfEachKind) {
    import_case f;
    std::vector<editor_test::int_item_row> arp;
    for (const auto& r : editor_test::int_item_rows(*f.arp_menu)) arp.push_back({r.label, "", r.flags & ~disabled, r.value});
    const std::vector<editor_test::int_item_row> expected_arp = {
        {"import midi file", "", 0, 0}, {"remove midi file", "", 0, 1}, {"---------", "", 2, -1},
        {"copy", "", 0, 3},            {"paste", "", 0, 4},            {"---------", "", 2, -1},
        {"bypass midi file", "", 0, 2},
    };
    EXPECT_EQ(arp, expected_arp);
    std::vector<int> arr;
    for (const auto& r : editor_test::int_item_rows(*f.arr_menu)) arr.push_back(r.value);
    EXPECT_EQ(arr, (std::vector<int>{0, 1, -1, 5, -1, 3, 4, -1, 2}));
}

TEST(MidiImportMenus, NoFile) {
    import_case f;
    EXPECT_EQ(f.arp_menu->get_text(), "please select...");
    EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_bypass), disabled);
    EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_remove), 0);
    EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_copy), 0);
    EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_paste), disabled);
    EXPECT_EQ(f.arr_menu->get_text(), "please select...");
}

TEST(MidiImportMenus, ImportOfAValidAndOfAnInvalidFile) {
    import_case f;
    f.choose_in_dialog(f.write("in/not midi.mid", "RIFF and so on, no MIDI here"));
    f.arp_menu->run(midi_import_menu::action_import, f.popup.frame);
    EXPECT_FALSE(f.arpeggiator->has_option(arpeggiator_dsp_module::option_midi_file));
    EXPECT_EQ(f.listener.messages, (std::vector<int32_t>{0x1003D})) << "refreshed all the same";

    f.choose_in_dialog(f.write("in/Groove.take 2.mid", smf_with_notes(4)));
    f.arp_menu->run(midi_import_menu::action_import, f.popup.frame);
    EXPECT_TRUE(f.arpeggiator->has_option(arpeggiator_dsp_module::option_midi_file));
    EXPECT_EQ(f.arpeggiator->get_file_name(), "Groove.take 2.mid");
    EXPECT_EQ(f.arp_menu->get_text(), "Groove.take 2");
    midi::midi_region pattern;
    f.arpeggiator->take_pattern(pattern);
    EXPECT_EQ(pattern.get_events().size(), 4u);
    EXPECT_EQ(pattern.name, "Groove.take 2.mid");
    // Bypass: enabled now, checked once toggled.
    EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_bypass), 0);
    f.arp_menu->run(midi_import_menu::action_bypass, nullptr);
    EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_bypass), checked);
    // A cancelled dialog ends silently.
    f.popup.responder.queue_file_dialog_answer({false, {}});
    f.arp_menu->run(midi_import_menu::action_import, f.popup.frame);
    EXPECT_EQ(f.arpeggiator->get_file_name(), "Groove.take 2.mid");
}

TEST(MidiImportMenus, FilesThatAreNoRegularFilesOrTooLargeAreNotRead) {
    import_case f;
    const std::string fifo = (f.tmp / "in") + "/pipe.mid";
    f.tmp.folder("in");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(VST::quendel::read_bounded_file(files::filepath(fifo), 1000), err::exception);
    EXPECT_THROW(VST::quendel::read_bounded_file(files::filepath(f.tmp.folder("in/folder")), 1000), err::exception);
    const std::string big = f.write("in/big.mid", std::string(2001, 'x'));
    EXPECT_THROW(VST::quendel::read_bounded_file(files::filepath(big), 2000), err::exception);
    EXPECT_EQ(VST::quendel::read_bounded_file(files::filepath(big), 2001).size(), 2001u);
    // The FIFO chosen in the dialog: no blocking, nothing changed.
    f.choose_in_dialog(fifo);
    f.arp_menu->run(midi_import_menu::action_import, f.popup.frame);
    EXPECT_FALSE(f.arpeggiator->has_option(arpeggiator_dsp_module::option_midi_file));
}

TEST(MidiImportMenus, CopyRemoveAndPasteIntoAnotherArpeggiator) {
    import_case f;
    // A region without events: nothing goes on the pasteboard.
    platform::copy_file_to_pasteboard(files::filepath());
    f.arp_menu->run(midi_import_menu::action_copy, nullptr);
    EXPECT_EQ(f.pasteboard(), "");
    EXPECT_EQ(f.clipboard_files(), 0);

    f.choose_in_dialog(f.write("in/Riff.mid", smf_with_notes(3)));
    f.arp_menu->run(midi_import_menu::action_import, f.popup.frame);
    f.arp_menu->run(midi_import_menu::action_bypass, nullptr);
    f.arp_menu->run(midi_import_menu::action_remove, nullptr);
    EXPECT_FALSE(f.arpeggiator->has_option(arpeggiator_dsp_module::option_midi_file));
    EXPECT_TRUE(f.arpeggiator->has_option(arpeggiator_dsp_module::option_bypass_midi_file)) << "remove keeps the bypass";
    EXPECT_EQ(f.arp_menu->get_text(), "please select...");
    // Copy still copies the old region under its old name.
    f.arp_menu->run(midi_import_menu::action_copy, nullptr);
    const std::string clip = f.pasteboard();
    ASSERT_FALSE(clip.empty());
    EXPECT_EQ(std::filesystem::path(clip).extension(), ".qwp");
    EXPECT_EQ(std::filesystem::path(clip).stem().string().size(), 20u);
    EXPECT_EQ(testing_support::temp_folder::read(clip).substr(0, 4), "terc");
    // The arranger's paste stays disabled for a region chunk; the arpeggiator's is enabled.
    EXPECT_EQ(f.flags_of(*f.arr_menu, midi_import_menu::action_paste), disabled);
    EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_paste), 0);

    // Another arpeggiator (another instance reads the same file): the name comes from the chunk.
    arpeggiator_dsp_module second("ARP 2", 9, 0, nullptr, -1, 0, 0, 0.0f, 0, 1, 1, midi::midi_region(960), "", 0);
    import_listener other;
    int other_owner = 0;
    memory::intrusive_ptr<arpeggiator_import_option_menu> menu(
        new arpeggiator_import_option_menu(&other_owner, &second, nullptr, &f.engine(), &other));
    menu->run(midi_import_menu::action_paste, nullptr);
    EXPECT_TRUE(second.has_option(arpeggiator_dsp_module::option_midi_file));
    EXPECT_EQ(second.get_file_name(), "Riff.mid");
    midi::midi_region pasted;
    second.take_pattern(pasted);
    EXPECT_EQ(pasted.get_events().size(), 3u);

    // A second copy from the same editor: its first clipboard file goes.
    f.arp_menu->run(midi_import_menu::action_copy, nullptr);
    EXPECT_NE(f.pasteboard(), clip);
    EXPECT_FALSE(std::filesystem::exists(clip));
    EXPECT_EQ(f.clipboard_files(), 1);
}

TEST(MidiImportMenus, PasteNeedsAClipboardFileOfItsKind) {
    import_case f;
    struct row {
        const char* what;
        std::string path;
        int32_t arp, arr;
    };
    const row rows[] = {
        {"a folder", f.tmp.folder("clip/folder.qwp"), disabled, disabled},
        {"an empty file", f.write("clip/empty.qwp", ""), disabled, disabled},
        {"a region chunk", f.write("clip/region.qwp", "terc\0\0\0\0"), 0, disabled},
        {"a zone chunk", f.write("clip/zone.qwp", "zone\0\0\0\0"), disabled, 0},
        {"gone since", f.write("clip/gone.qwp", "terc"), disabled, disabled},
    };
    for (const row& r : rows) {
        platform::copy_file_to_pasteboard(files::filepath(r.path));
        if (std::string(r.what) == "gone since") std::filesystem::remove(r.path);
        EXPECT_EQ(f.flags_of(*f.arp_menu, midi_import_menu::action_paste), r.arp) << r.what;
        EXPECT_EQ(f.flags_of(*f.arr_menu, midi_import_menu::action_paste), r.arr) << r.what;
    }
    // A broken region chunk on paste: nothing changes, the view still hears of it.
    platform::copy_file_to_pasteboard(files::filepath(f.write("clip/broken.qwp", "terc\0\0\0\x10" "short")));
    f.arp_menu->run(midi_import_menu::action_paste, nullptr);
    EXPECT_FALSE(f.arpeggiator->has_option(arpeggiator_dsp_module::option_midi_file));
    EXPECT_EQ(f.listener.messages.back(), 0x1003D);
}

TEST(MidiImportMenus, ArrangerCopyAndPasteFollowTheChord) {
    import_case f;
    // No chord: copy and paste do nothing.
    f.arranger->set_edit_slot(-1);
    platform::copy_file_to_pasteboard(files::filepath());
    f.arr_menu->run(midi_import_menu::action_copy, nullptr);
    EXPECT_EQ(f.pasteboard(), "");

    // No pattern in the playing bank: an empty clipboard file all the same, which paste refuses.
    f.arranger->set_edit_slot(3);
    f.arr_menu->run(midi_import_menu::action_copy, nullptr);
    const std::string empty_clip = f.pasteboard();
    ASSERT_FALSE(empty_clip.empty());
    EXPECT_EQ(std::filesystem::file_size(empty_clip), 0u);
    EXPECT_EQ(f.flags_of(*f.arr_menu, midi_import_menu::action_paste), disabled);

    // Import, copy, paste into another slot.
    f.choose_in_dialog(f.write("in/Verse.mid", smf_with_notes(2)));
    f.arr_menu->run(midi_import_menu::action_import, f.popup.frame);
    EXPECT_TRUE(f.arranger->current_has_track_file());
    EXPECT_EQ(f.arr_menu->get_text(), "Verse");
    f.arr_menu->run(midi_import_menu::action_copy, nullptr);
    EXPECT_EQ(testing_support::temp_folder::read(f.pasteboard()).substr(0, 4), "zone");
    EXPECT_FALSE(std::filesystem::exists(empty_clip)) << "the editor's clipboard file before goes";
    f.arranger->set_edit_slot(4);
    f.arr_menu->run(midi_import_menu::action_paste, nullptr);
    EXPECT_EQ(f.arranger->current_track_file_name(), "Verse.mid");
    f.arr_menu->run(midi_import_menu::action_bypass, nullptr);
    EXPECT_TRUE(f.arranger->current_track_bypassed());
    f.arr_menu->run(midi_import_menu::action_remove, nullptr);
    EXPECT_FALSE(f.arranger->current_has_track_file());
}

TEST(MidiImportMenus, AssignSetsTheFileInUseWithoutRepeatedEvents) {
    arpeggiator_dsp_module m("ARP", 1, 0, nullptr, -1, 0, 0, 0.0f, 0, 1, 1, midi::midi_region(960), "", 0);
    m.set_option(arpeggiator_dsp_module::option_bypass_midi_file, true);
    midi::midi_region r(960);
    r.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);
    r.add_event(midi::region_event::kind_note, 0, 480, 0, 60, 100);  // the same note again
    r.add_event(midi::region_event::kind_note, 0, 480, 0, 64, 100);  // another note at the start
    r.add_event(midi::region_event::kind_note, 480, 960, 0, 60, 100);
    m.set_changed(false);
    arpeggiator_import_option_menu::assign_midi_file(m, r, "Three.mid");
    midi::midi_region held;
    EXPECT_TRUE(m.take_pattern(held)) << "marked changed";
    EXPECT_EQ(held.get_events().size(), 3u);
    EXPECT_EQ(held.name, "Three.mid");
    EXPECT_EQ(m.get_file_name(), "Three.mid");
    EXPECT_TRUE(m.has_option(arpeggiator_dsp_module::option_midi_file));
    EXPECT_TRUE(m.has_option(arpeggiator_dsp_module::option_bypass_midi_file)) << "a bypass stays as it was";
}

TEST(MidiImportMenus, DisplayNames) {
    struct row {
        const char* name;
        const char* shown;
    };
    const row rows[] = {{"a/b.c.mid", "b.c"}, {"noext", "noext"}, {"x/.mid", ""}, {"Groove.mid", "Groove"}};
    for (const row& r : rows) EXPECT_EQ(VST::quendel::midi_import_display_name(r.name), r.shown) << r.name;
}

TEST(MidiImportMenus, DropsTakeTheFirstMidiFile) {
    import_case f;
    const std::string midi_file = f.write("drop/Beat.mid", smf_with_notes(2));
    const std::string text_file = f.write("drop/notes.txt", "hello");
    const std::string bad_midi = f.write("drop/bad.mid", "MThd broken");
    const std::string fifo = (f.tmp / "drop") + "/pipe.mid";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct row {
        const char* what;
        std::vector<std::pair<int32_t, std::string>> items;
        bool taken;
        std::string imported;
    };
    using platform::gui::CDragContainer;
    const row rows[] = {
        {"text only", {{CDragContainer::kText, "some text"}}, false, ""},
        {"no MIDI file", {{CDragContainer::kFile, text_file}}, false, ""},
        {"not MIDI, then MIDI", {{CDragContainer::kFile, text_file}, {CDragContainer::kFile, midi_file}}, true, "Beat.mid"},
        {"a FIFO, then MIDI", {{CDragContainer::kFile, fifo}, {CDragContainer::kFile, midi_file}}, true, "Beat.mid"},
        {"a broken one, then MIDI", {{CDragContainer::kFile, bad_midi}, {CDragContainer::kFile, midi_file}}, true, "Beat.mid"},
        {"gone", {{CDragContainer::kFile, (f.tmp / "drop/gone.mid")}, {CDragContainer::kFile, midi_file}}, true, ""},
    };
    for (const row& r : rows) {
        auto* drag = new CDragContainer;
        for (const auto& [type, data] : r.items) drag->addItem(type, data);
        std::string imported;
        const bool taken = VST::quendel::drop_midi_file(drag, [&](const std::string& bytes, const std::string& name) {
            midi::midi_region region;
            VST::quendel::import_midi_bytes(bytes, region);
            imported = name;
        });
        drag->forget();
        EXPECT_EQ(taken, r.taken) << r.what;
        EXPECT_EQ(imported, r.imported) << r.what;
    }
}

TEST(MidiImportMenus, TheControlDrawsTheBypassColour) {
    import_case f;
    const platform::gui::CColor normal{200, 200, 200, 255}, bypassed{120, 60, 60, 255};
    auto* control = new VST::quendel::arpeggiato_midi_import(
        f.arp_menu, normal, bypassed, platform::gui::CRect(0, 0, 100, 14), nullptr, 35, nullptr, nullptr,
        platform::gui::CPoint(), 0, {0, 0, 0, 255}, {0, 0, 0, 255}, "DAZEvorAderizezu", normal, platform::gui::CPoint(),
        8, 2, "import", false, 1, platform::gui::CPoint(), platform::gui::CPoint(), normal, platform::gui::CPoint(),
        platform::gui::CPoint(), platform::gui::CRect());
    platform::gui::COffscreenContext scratch(100, 14);
    control->draw(&scratch);
    EXPECT_EQ(control->text_colour, normal);
    f.arpeggiator->set_option(arpeggiator_dsp_module::option_midi_file | arpeggiator_dsp_module::option_bypass_midi_file, true);
    control->draw(&scratch);
    EXPECT_EQ(control->text_colour, bypassed);
    control->forget();
}

} // namespace
