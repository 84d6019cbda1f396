// The layer menu's hosted instruments, "refresh", the MIDI and audio imports and the three
// layer options: the layer that takes the old one's place, the old one kept when the plug-in
// does not load, the zones an import makes, and the replacement events on every path.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"
#include "editor/core/main_view.h"
#include "editor/mapping/audio_import_run.h"
#include "engine/import/dropped_files.h"
#include "editor/mapping/zone_editor.h"
#include "gui/frame.h"
#include "layer_options_fixture.h"
#include "menu_responder.h"
#include "modulation/midi_region.h"
#include "voice/zone.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace layer_menu_test {
namespace {

namespace fs = std::filesystem;

// The test instrument in the plug-in folder of the fixture's content, scanned into its list.
std::string scan_sine(fixture& f) {
    const std::string folder = f.tmp.folder("base/VST Plug-Ins");
    fs::copy_file(OBERLUNE_TEST_SINE, folder + "/test_sine.so", fs::copy_options::overwrite_existing);
    f.plugins.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
    return folder;
}

// The label of the first instrument item.
std::string first_instrument(layer_options_ex& m) {
    const auto* item = platform::option_menu::find_item_if<VST::quendel::layer_item>(
        m, [](const VST::quendel::layer_item& d) { return d.id == layer_options_ex::cmd_instrument; });
    return item ? item->get()->label : std::string();
}

std::string midi_file_bytes() {
    const std::string track = std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x00\x00\xFF\x2F\x00", 13);
    std::string out("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x03\xC0", 14);
    out += "MTrk";
    out += std::string{'\0', '\0', '\0', char(track.size())};
    return out + track;
}

std::string wav_file_bytes() {
    auto le16 = [](uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    auto le32 = [&](uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    std::string data;
    for (int frame = 0; frame < 64; ++frame) data += le16(uint32_t(frame * 300));
    const std::string fmt = le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) + le16(16);
    const std::string chunks = "fmt " + le32(uint32_t(fmt.size())) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

void answer_key(gui_test::menu_responder& responder, const std::string& key) {
    platform::ui::scripted_back_end::form_answer answer;
    answer.button = 0;
    answer.texts = {{"key", key}};
    responder.queue_form_answer(answer);
}

// ---- instruments ----------------------------------------------------------------------------------

TEST(LayerMenuInstruments, AnInstrumentTakesTheLayersPlaceWithItsMidiInput) {
    fixture f;
    dsp::sampler::layer_audio* old = f.add_layer();
    old->set_midi_input(3, 5);
    old->set_flags(0x100000);
    old->set_modified(false);
    const int32_t old_id = old->get_id();
    f.plugins.load(files::filepath(scan_sine(f)));
    layer_options_ex& m = f.make();
    const std::string name = first_instrument(m);
    ASSERT_FALSE(name.empty()) << f.submenu("[ ] VST Instruments >");
    f.choose(std::string("VST Instruments / ") + name);
    EXPECT_TRUE(f.alerts().empty()) << "an unmodified layer asks nothing";
    dsp::sampler::layer_audio* made = f.engine.get_layer(0);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->get_id(), old_id);
    EXPECT_EQ(f.engine.get_layer(old_id), nullptr);
    EXPECT_TRUE(made->is_plugin_layer());
    EXPECT_EQ(made->get_name(), made->get_plugin_slot()->get_display_name());
    EXPECT_FALSE(made->get_name().empty());
    EXPECT_EQ(made->get_midi_input_port(), 3);
    EXPECT_EQ(made->get_midi_input_channel(), 5);
    EXPECT_TRUE(made->ignores_program_changes());
    EXPECT_FALSE(made->is_modified());
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{begins, ends}));
    // An instrument layer takes no imports.
    const std::string all = f.shown();
    EXPECT_NE(all.find("  [ ] import audio files (disabled)\n  [ ] import midi files (disabled)\n"), std::string::npos)
        << all;
}

TEST(LayerMenuInstruments, AModifiedLayerAsksFirstAndCancelKeepsIt) {
    fixture f;
    dsp::sampler::layer_audio* old = f.add_layer();
    old->set_modified(true);
    f.plugins.load(files::filepath(scan_sine(f)));
    layer_options_ex& m = f.make();
    const std::string name = first_instrument(m);
    f.answer_alert(1);
    f.choose(std::string("VST Instruments / ") + name);
    EXPECT_EQ(f.alerts(), strings_list{std::string("Holvo Oberlune: ") + layer_options_ex::instrument_modified_question});
    EXPECT_EQ(f.engine.get_layer(0), old);
    EXPECT_TRUE(f.listener.events.empty());
    f.answer_alert(0);
    f.choose(std::string("VST Instruments / ") + name);
    EXPECT_NE(f.engine.get_layer(0), old);
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{begins, ends}));
}

TEST(LayerMenuInstruments, APluginThatDoesNotLoadLeavesTheOldLayer) {
    fixture f;
    dsp::sampler::layer_audio* old = f.add_layer();
    old->set_name("Keep");
    // Listed, but its file holds no plug-in.
    f.plugins.read_cache(plugin_entry(f, "Broken", "Broken.so", 99, 2, true));
    f.make();
    f.choose("VST Instruments / Broken");
    EXPECT_EQ(f.engine.get_layer(0), old);
    EXPECT_EQ(old->get_name(), "Keep");
    EXPECT_FALSE(old->is_plugin_layer());
    EXPECT_EQ(f.listener.events, (std::vector<int32_t>{begins, ends}));
    const strings_list said = f.alerts();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_GT(said[0].size(), std::string("Holvo Oberlune: ").size()) << "the error's own text";
}

TEST(LayerMenuInstruments, RefreshListsAPluginAddedSinceAtTheNextPopUp) {
    fixture f;
    f.add_layer();
    f.make();
    EXPECT_EQ(f.submenu("[ ] VST Instruments >"), "[ ] VST Instruments >\n  [ ] refresh\n");
    scan_sine(f);
    f.choose("VST Instruments / refresh");
    EXPECT_EQ(f.plugins.size(), 1u);
    const std::string listed = f.submenu("[ ] VST Instruments >");
    EXPECT_EQ(listed.find("[ ] VST Instruments >\n  [ ] "), 0u) << listed;
    EXPECT_EQ(listed.find("  -----\n  [ ] refresh\n"), listed.size() - std::string("  -----\n  [ ] refresh\n").size());
    EXPECT_TRUE(f.alerts().empty());
}

// ---- options ------------------------------------------------------------------------------------

struct option_case {
    const char* what;
    uint32_t before;
    const char* item;
    uint32_t after; // of bits 10 and 12
};

TEST(LayerMenuOptions, TheTwoKeepOptionsExcludeEachOther) {
    constexpr uint32_t layer_bit = layer_options_ex::option_keep_layer_settings;
    constexpr uint32_t custom_bit = layer_options_ex::option_keep_custom_settings;
    const std::vector<option_case> cases = {
        {"layer settings on", 0, "keep layer settings", layer_bit},
        {"layer settings on switches custom controls off", custom_bit, "keep layer settings", layer_bit},
        {"custom controls on switches layer settings off", layer_bit, "keep custom control settings", custom_bit},
        {"layer settings off leaves custom controls off", layer_bit, "keep layer settings", 0},
        {"custom controls off leaves layer settings off", custom_bit, "keep custom control settings", 0},
        {"off leaves the other as it was", layer_bit | custom_bit, "keep layer settings", custom_bit},
    };
    for (const option_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        const uint32_t others = layer->get_second_flags() & ~(layer_bit | custom_bit);
        layer->set_second_flags(others | c.before);
        f.make();
        f.choose(c.item);
        EXPECT_EQ(layer->get_second_flags(), others | c.after);
        EXPECT_TRUE(f.listener.events.empty());
        const std::string all = f.shown();
        const std::string marks = std::string((c.after & layer_bit) ? "[x]" : "[ ]") + " keep layer settings\n" +
                                  ((c.after & custom_bit) ? "[x]" : "[ ]") + " keep custom control settings\n";
        EXPECT_NE(all.find(marks), std::string::npos) << all;
    }
}

TEST(LayerMenuOptions, ShowCustomEditSwitchesTheStoredBitAndThePanel) {
    fixture f;
    dsp::sampler::layer_audio* layer = f.add_layer();
    constexpr uint32_t hide = layer_options_ex::option_hide_custom_edit;
    ASSERT_EQ(layer->get_second_flags() & hide, 0u);
    ASSERT_TRUE(layer->shows_custom_panel());
    f.make();
    f.choose("show custom edit");
    EXPECT_NE(layer->get_second_flags() & hide, 0u);
    EXPECT_FALSE(layer->shows_custom_panel());
    EXPECT_NE(f.shown().find("[ ] show custom edit\n"), std::string::npos);
    f.choose("show custom edit");
    EXPECT_EQ(layer->get_second_flags() & hide, 0u);
    EXPECT_TRUE(layer->shows_custom_panel());
    EXPECT_NE(f.shown().find("[x] show custom edit\n"), std::string::npos);
}

// ---- MIDI import --------------------------------------------------------------------------------

struct midi_import_case {
    const char* what;
    const char* key;
    strings_list files; // "" names a broken file, "empty" an empty one
    std::vector<int32_t> keys;
    strings_list names;
    std::size_t alerts;
};

TEST(LayerMenuMidiImport, EachFileBecomesASelectedZoneOnTheNextKey) {
    const std::vector<midi_import_case> cases = {
        {"three files", "60", {"a", "b", "c"}, {60, 61, 62}, {"a", "b", "c"}, 0},
        {"a broken second file is told and takes no key", "60", {"a", "", "c"}, {60, 61}, {"a", "c"}, 1},
        {"an empty second file takes no key and is not told", "60", {"a", "empty", "c"}, {60, 61}, {"a", "c"}, 0},
        {"a note name; no zone beyond the last key", "G8", {"a", "b", "c"}, {127}, {"a"}, 0},
    };
    for (const midi_import_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        // A zone selected before: the import selects only its own.
        midi::midi_region region(960);
        dsp::sampler::add_midi_file_zone(*layer, region, "before", 30);
        f.make();
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::string& name = c.files[i];
            const std::string file = name.empty() ? std::string("broken") : name;
            paths.push_back(f.file(std::string("home/midi files/") + file + ".mid",
                                   name.empty() ? std::string("MThd-not-a-midi-file") : name == "empty" ? "" : midi_file_bytes()));
        }
        f.frame.responder.queue_file_dialog_answer({true, paths});
        answer_key(f.frame.responder, c.key);
        f.choose("options / import midi files");
        const auto dialogs = f.frame.responder.dialogs_asked();
        ASSERT_EQ(dialogs.size(), 1u);
        EXPECT_EQ(dialogs[0].start_folder, f.tmp / "home/midi files");
        const auto forms = f.frame.responder.forms_asked();
        ASSERT_EQ(forms.size(), 1u);
        EXPECT_EQ(forms[0].title, "Holvo Oberlune - Midi File Import");
        std::vector<int32_t> keys;
        strings_list names;
        for (const auto& z : layer->get_zones()) {
            if (z->get_name() == "before") {
                EXPECT_FALSE(z->is_selected());
                continue;
            }
            keys.push_back(z->get_key_low());
            names.push_back(z->get_name());
            EXPECT_EQ(z->get_key_high(), z->get_key_low());
            EXPECT_EQ(z->get_root_key(), z->get_key_low());
            EXPECT_EQ(z->get_velocity_low(), 0);
            EXPECT_EQ(z->get_velocity_high(), 127);
            EXPECT_TRUE(z->is_selected());
            EXPECT_TRUE(z->is_midi_file());
        }
        EXPECT_EQ(keys, c.keys);
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(f.alerts().size(), c.alerts);
        // Nothing is replaced: only the end is told.
        EXPECT_EQ(f.listener.events, std::vector<int32_t>{ends});
    }
}

TEST(LayerMenuMidiImport, NoKeyChangesNothingButStillEnds) {
    struct no_key_case {
        const char* what;
        std::vector<std::string> answers; // typed keys; "" is Cancel
    };
    const std::vector<no_key_case> cases = {
        {"Cancel", {""}},
        {"a key that is no note, every time it is asked", {"X#", "X#", "X#"}},
    };
    for (const no_key_case& c : cases) {
        SCOPED_TRACE(c.what);
        fixture f;
        dsp::sampler::layer_audio* layer = f.add_layer();
        midi::midi_region region(960);
        dsp::sampler::add_midi_file_zone(*layer, region, "before", 30);
        f.make();
        f.frame.responder.queue_file_dialog_answer({true, {f.file("home/midi files/a.mid", midi_file_bytes())}});
        for (const std::string& typed : c.answers) {
            if (typed.empty())
                f.frame.responder.queue_form_answer({1, {}, {}});
            else
                answer_key(f.frame.responder, typed);
        }
        f.choose("options / import midi files");
        ASSERT_EQ(layer->get_zone_count(), 1u);
        EXPECT_TRUE(layer->get_zones()[0]->is_selected());
        EXPECT_EQ(f.listener.events, std::vector<int32_t>{ends});
    }
    // No file chosen: no dialog, no event.
    fixture f;
    f.add_layer();
    f.make();
    f.cancel_dialog();
    f.choose("options / import midi files");
    EXPECT_TRUE(f.frame.responder.forms_asked().empty());
    EXPECT_TRUE(f.listener.events.empty());
}

// ---- in the editor: the audio import ------------------------------------------------------------

// Records the menu's events and passes them on to the editor; one file goes when the
// replacement begins, as another program may take it meanwhile.
class vanishing_listener : public VST::Controls::CVSTControlListener {
public:
    explicit vanishing_listener(VST::Controls::CVSTControlListener& to) : editor(to) {}
    void valueChanged(platform::gui::CDrawContext* c, platform::gui::CControl* control) override {
        editor.valueChanged(c, control);
    }
    int32_t message(int32_t id, void* data) override {
        events.push_back(id);
        if (id == begins)
            for (const std::string& path : goes) fs::remove(path);
        return editor.message(id, data);
    }
    VST::Controls::CVSTControlListener& editor;
    std::vector<int32_t> events;
    strings_list goes;
};

class LayerMenuAudioImport : public ::testing::Test, public editor_test::editor_fixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(open());
        layer = add_layer();
        menu = dynamic_cast<layer_options_ex*>(editor->shared_menus.get_layer_options());
        ASSERT_NE(menu, nullptr);
        heard = std::make_unique<vanishing_listener>(*editor);
        menu->listener = heard.get();
        driver.idle();
    }
    void TearDown() override {
        if (menu) menu->listener = nullptr;
    }
    bool choose(const std::string& path) {
        responder.choose(path);
        return menu->popup(driver.frame(), {});
    }
    void idle_until_imported() {
        VST::quendel::audio_import_run& run = *editor->audio_import;
        testing_support::wait_until([&] { return !run.is_running(); },
                                    [&] {
                                        driver.advance_ms(50);
                                        driver.idle();
                                        if (run.is_running()) std::this_thread::sleep_for(std::chrono::microseconds(200));
                                    });
        ASSERT_FALSE(run.is_running());
        driver.idle();
    }
    // The files chosen in the menu's dialog, laid out chromatically from C3 as the import asks.
    void import_chromatic_from_c3(const std::vector<std::string>& paths) {
        responder.queue_file_dialog_answer({true, paths});
        platform::ui::scripted_back_end::form_answer layout;
        layout.button = 2;
        layout.texts = {{"chromatic_key", "C3"}};
        responder.queue_form_answer(layout);
        choose("options / import audio files");
        idle_until_imported();
    }
    int32_t count(const std::string& message) {
        int32_t n = 0;
        for (const auto& a : responder.alerts_asked())
            if (a.message == message) ++n;
        return n;
    }

    gui_test::menu_responder responder;
    platform::ui::scoped_back_end responder_scope{responder};
    dsp::sampler::layer_audio* layer = nullptr;
    layer_options_ex* menu = nullptr;
    std::unique_ptr<vanishing_listener> heard;
};

TEST_F(LayerMenuAudioImport, FilesGoneWhenHandledAreToldOnceAndTheOthersAreImported) {
    EXPECT_EQ(menu->audio_import, editor->audio_import.get());
    std::vector<std::string> paths;
    for (const char* name : {"a.wav", "gone.wav", "b.wav", "gone too.wav"})
        paths.push_back(tmp.file(std::string("docs/samples/") + name, wav_file_bytes()));
    heard->goes = {paths[1], paths[3]};
    import_chromatic_from_c3(paths);
    EXPECT_EQ(count(layer_options_ex::audio_refused_text), 1);
    strings_list names;
    for (const auto& z : layer->get_zones()) names.push_back(z->get_name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (strings_list{"a.wav", "b.wav"}));
    EXPECT_EQ(heard->events, (std::vector<int32_t>{begins, ends}));
    EXPECT_FALSE(editor->main_view->is_busy_cover_shown());
}

// The editor's own views, the zone map among them.
class LayerMenuAudioImportOnTheZoneMap : public LayerMenuAudioImport {
protected:
    void SetUp() override {
        with_standard_areas();
        LayerMenuAudioImport::SetUp();
    }
};

// The dialog says what it opens and offers the audio files first; the zones it brings at C3
// and above come into the zone map's view, which showed the layer's zones below.
TEST_F(LayerMenuAudioImportOnTheZoneMap, TheDialogNamesTheImportAndTheNewZonesComeIntoView) {
    dsp::sampler::zone_settings low;
    low.key_low = low.root_key = 12;
    low.key_high = 14;
    low.name = "low";
    layer->add_zone(dsp::sampler::zone(low, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    editor->message(0x10000, nullptr);
    auto* map = editor->control_as<VST::quendel::zone_editor>(-28);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->get_layer(), layer);
    ASSERT_EQ(map->get_key_scroll(), 0);
    ASSERT_LT(map->get_visible_keys(), 60) << "C3 lies off the first view";

    std::vector<std::string> paths;
    for (const char* name : {"one.wav", "two.wav", "three.wav"})
        paths.push_back(tmp.file(std::string("docs/samples/") + name, wav_file_bytes()));
    import_chromatic_from_c3(paths);
    ASSERT_EQ(layer->get_zone_count(), 4u);

    const auto dialogs = responder.dialogs_asked();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].title, "Import Audio Files");
    EXPECT_EQ(dialogs[0].types_name, "audio files");
    EXPECT_EQ(dialogs[0].file_types, (strings_list{"wav", "wave", "aif", "aiff", "aifc", "ogg"}));

    const int32_t first = map->get_key_scroll(), last = first + map->get_visible_keys() - 1;
    for (const auto& z : layer->get_zones()) {
        if (z->get_name() == "low") continue;
        EXPECT_GE(z->get_key_low(), 60);
        EXPECT_TRUE(z->get_key_low() >= first && z->get_key_high() <= last)
            << z->get_name() << " at " << z->get_key_low() << ", view " << first << ".." << last;
    }
    // The view is the layer's: choosing the layer again shows it there.
    EXPECT_EQ(layer->get_zone_editor_state().key_scroll, first);
}

TEST_F(LayerMenuAudioImport, NothingChosenSendsNothing) {
    responder.queue_file_dialog_answer({false, {}});
    choose("options / import audio files");
    EXPECT_TRUE(heard->events.empty());
    EXPECT_FALSE(editor->audio_import->is_running());
    EXPECT_EQ(layer->get_zone_count(), 0u);
}

} // namespace
} // namespace layer_menu_test
