// Files dropped on the layer strip through the driver's drop: on a slot they change that slot's
// layer, on the free area they make a new layer, and a drop whose files all fail leaves no
// layer behind. The files are written by the tests.
#include "layer_strip_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/test_wait.h"
#include "controls/buttons.h"
#include "editor/mapping/audio_import_run.h"
#include "editor/mapping/layer_edit_drop.h"
#include "modulation/dsp_modifier.h"
#include "plugin/layer_patch.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"
#include "voice/keygroup.h"
#include "voice/zone.h"

namespace layer_strip_test {
namespace {

std::string strip_drop_wav() {
    auto le16 = [](uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    auto le32 = [&](uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    std::string data;
    for (int f = 0; f < 64; ++f) data += le16(uint32_t(f * 300));
    const std::string fmt = le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) + le16(16);
    const std::string chunks = "fmt " + le32(uint32_t(fmt.size())) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

std::string strip_drop_midi() {
    const std::string track = std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x00\x00\xFF\x2F\x00", 13);
    std::string out("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x03\xC0", 14);
    out += "MTrk";
    out += std::string{'\0', '\0', '\0', char(track.size())};
    return out + track;
}

std::string strip_drop_layer(const std::string& name) {
    layer_audio layer(name, 1);
    dsp::sampler::zone_settings keys;
    keys.key_low = keys.key_high = keys.root_key = 30;
    keys.name = name;
    layer.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    std::string bytes;
    patch_files::create_layer_chunk(bytes, layer);
    return bytes;
}

// A section file of one section (id 100) with one zone on keys 40..50.
std::string strip_drop_sections(const std::string& name) {
    layer_audio layer("source", 150);
    dsp::sampler::keygroup_settings settings;
    settings.id = 100;
    settings.name = name;
    layer.get_sections().push_back(std::make_unique<dsp::sampler::keygroup>(settings));
    dsp::sampler::zone_settings keys;
    keys.section_id = 100;
    keys.key_low = keys.root_key = 40;
    keys.key_high = 50;
    keys.name = name + " zone";
    layer.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    std::string bytes;
    patch_files::create_section_file_chunk(bytes, layer, 100);
    return bytes;
}

class LayerDrop : public strip_fixture {
protected:
    std::string file(const std::string& relative, const std::string& bytes) { return tmp.file("drop/" + relative, bytes); }
    bool drop_at(const std::vector<std::string>& files, const CPoint& p) { return driver.drop(files, p.x, p.y); }
    void answer_key(const std::string& key) {
        platform::ui::scripted_back_end::form_answer answer;
        answer.button = 0;
        answer.texts = {{"key", key}};
        responder.queue_form_answer(answer);
    }
    void answer_chromatic_import() {
        platform::ui::scripted_back_end::form_answer answer;
        answer.button = 2;  // "Chromatic"
        answer.texts = {{"chromatic_key", "C3"}};
        responder.queue_form_answer(answer);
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
    std::vector<int32_t> keys_of(layer_audio& l) {
        std::vector<int32_t> out;
        for (const auto& z : l.get_zones()) out.push_back(z->get_key_low());
        return out;
    }
    // Every 0x10023 has its 0x10024.
    void expect_paired() {
        EXPECT_EQ(heard->count(layer_edit_view::event_loading_begins), heard->count(layer_edit_view::event_loading_ends));
    }
};

TEST_F(LayerDrop, TheFirstLayerFileOnTheFreeAreaIsAddedAndTheRestIgnored) {
    layers(1, 0);
    rebuild();
    const std::string first = file("first.qwil", strip_drop_layer("First"));
    const std::string second = file("second.qwil", strip_drop_layer("Second"));
    const std::string wav = file("a.wav", strip_drop_wav());
    EXPECT_TRUE(drop_at({first, second, wav}, at_free()));
    ASSERT_EQ(set().size(), 2);
    EXPECT_EQ(set()[1].get_name(), "First");
    EXPECT_EQ(selection(), (std::vector<bool>{false, true}));
    EXPECT_FALSE(set()[1].is_modified());
    EXPECT_EQ(set()[1].get_file_url().find("com.files."), 0u);
    EXPECT_TRUE(responder.forms_asked().empty());
    expect_paired();
    EXPECT_EQ(list->get_slots().size(), 2u);
}

TEST_F(LayerDrop, MidiAndAudioOnTheFreeAreaGoIntoOneNewLayer) {
    layers(1, 0);
    rebuild();
    const std::string wav = file("C3.wav", strip_drop_wav());
    const std::string mid = file("tune.mid", strip_drop_midi());
    answer_key("C3");
    answer_chromatic_import();
    EXPECT_TRUE(drop_at({wav, mid}, at_free()));
    idle_until_imported();
    ASSERT_EQ(set().size(), 2);
    layer_audio& made = set()[1];
    EXPECT_EQ(made.get_name(), "new layer");
    // The MIDI dialog first, then the audio import's.
    const auto forms = responder.forms_asked();
    ASSERT_EQ(forms.size(), 2u);
    ASSERT_EQ(made.get_zone_count(), 2u);
    int32_t midi_zones = 0;
    for (const auto& z : made.get_zones())
        if (z->get_flags() & 0x40) ++midi_zones;
    EXPECT_EQ(midi_zones, 1);
    // The layer already there kept its zones (none).
    EXPECT_EQ(set()[0].get_zone_count(), 0u);
    expect_paired();
}

TEST_F(LayerDrop, SectionFilesOnASlotGoIntoThatSlotsLayer) {
    layers(2, 0);
    rebuild();
    const std::string sections = file("strings.qwis", strip_drop_sections("strings"));
    EXPECT_FALSE(drop_at({sections}, at_slot(1)));
    // Into the second layer, though the first is the selected one.
    EXPECT_EQ(set()[0].get_zone_count(), 0u);
    ASSERT_EQ(set()[1].get_zone_count(), 1u);
    EXPECT_EQ(keys_of(set()[1]), (std::vector<int32_t>{40}));
    EXPECT_EQ(heard->count(layer_edit_view::event_zones_changed), 1);
    expect_paired();
}

TEST_F(LayerDrop, MidiFilesTakeConsecutiveKeysAndABrokenOneUsesNone) {
    layers(1, 0);
    rebuild();
    const std::string a = file("a.mid", strip_drop_midi());
    // A header and nothing after it: the kind is MIDI, the import fails.
    const std::string broken = file("b.mid", std::string("MThd\x00\x00\x00\x06\x00", 9));
    const std::string c = file("c.mid", strip_drop_midi());
    answer_key("C3");
    EXPECT_FALSE(drop_at({a, broken, c}, at_slot(0)));
    EXPECT_EQ(keys_of(set()[0]), (std::vector<int32_t>{60, 61}));
    for (const auto& z : set()[0].get_zones()) {
        EXPECT_EQ(z->get_velocity_low(), 0);
        EXPECT_EQ(z->get_velocity_high(), 127);
    }
    expect_paired();
    // The slot's change rebuilt the list.
    EXPECT_EQ(heard->count(layer_edit_view::event_rebuild_slots), 1);
}

TEST_F(LayerDrop, AudioFilesGoneWhenHandledAreToldOnce) {
    layers(1, 0);
    rebuild();
    const std::string wav = file("C3.wav", strip_drop_wav());
    answer_chromatic_import();
    // Two of them go between the sorting and the import.
    const files::filepath gone_1(file("gone1.wav", strip_drop_wav()));
    const files::filepath gone_2(file("gone2.wav", strip_drop_wav()));
    std::filesystem::remove(gone_1.get_path());
    std::filesystem::remove(gone_2.get_path());
    const bool started = VST::quendel::layer_edit_drop::import_audio(
        list->get_setup(), set()[0].get_id(), {gone_1, files::filepath(wav), gone_2}, driver.frame());
    EXPECT_TRUE(started);
    idle_until_imported();
    ASSERT_GE(responder.alerts_asked().size(), 1u);
    EXPECT_EQ(responder.alerts_asked()[0].message, VST::quendel::layer_edit_drop::audio_refused_text);
    int32_t told = 0;
    for (const auto& a : responder.alerts_asked())
        if (a.message == VST::quendel::layer_edit_drop::audio_refused_text) ++told;
    EXPECT_EQ(told, 1);
    EXPECT_EQ(set()[0].get_zone_count(), 1u);
}

TEST_F(LayerDrop, AFolderGivesItsFilesDownToThreeLevels) {
    rebuild();
    file("kit/one.mid", strip_drop_midi());
    file("kit/a/two.mid", strip_drop_midi());
    file("kit/a/b/three.mid", strip_drop_midi());
    file("kit/a/b/c/four.mid", strip_drop_midi());
    answer_key("C3");
    EXPECT_TRUE(drop_at({tmp.folder("drop") + "/kit"}, at_free()));
    ASSERT_EQ(set().size(), 1);
    EXPECT_EQ(set()[0].get_zone_count(), 3u);
}

TEST_F(LayerDrop, AFreeAreaDropWhoseFilesAllFailLeavesNoLayer) {
    layers(1, 0);
    rebuild();
    const std::string mid = file("a.mid", strip_drop_midi());
    // The MIDI dialog cancelled.
    platform::ui::scripted_back_end::form_answer cancel;
    cancel.button = 1;
    responder.queue_form_answer(cancel);
    EXPECT_TRUE(drop_at({mid}, at_free()));
    EXPECT_EQ(names(), (std::vector<std::string>{"layer 1"}));
    EXPECT_EQ(selection(), (std::vector<bool>{true}));
    expect_paired();
    // A text file alone: nothing at all.
    const std::string text = file("notes.txt", "hello");
    heard->ids.clear();
    EXPECT_TRUE(drop_at({text}, at_free()));
    EXPECT_EQ(set().size(), 1);
    EXPECT_TRUE(heard->ids.empty());
}

TEST_F(LayerDrop, ASlotWithoutItsLayerTakesNothing) {
    layers(1, 0);
    rebuild();
    // Without a hosted plug-in the slot takes drags.
    EXPECT_TRUE(slot(0).accepts_drag());
    const std::string mid = file("a.mid", strip_drop_midi());
    // A slot whose layer is gone takes nothing either.
    set().deselect_all_layers();
    set()[0].set_selected(true);
    engine().delete_selected_layers();
    EXPECT_FALSE(slot(0).accepts_drag());
    EXPECT_FALSE(drop_at({mid}, at_slot(0)));
    EXPECT_TRUE(responder.forms_asked().empty());
}

TEST_F(LayerDrop, ASlotWhoseLayerHostsAnInstrumentTakesNoFiles) {
    const std::string folder = tmp.folder("VST Plug-Ins");
    std::filesystem::copy_file(OBERLUNE_TEST_SINE, folder + "/test_sine.so",
                               std::filesystem::copy_options::overwrite_existing);
    vst::vst_library_pool scanned(nullptr);
    scanned.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
    scanned.load(files::filepath(folder));
    plugin->get_global_data().get_vst_libraries().read_cache(scanned.write_cache());
    layer_audio* hosting = make_layer("sine", true);
    hosting->get_plugin_slot()->attach(VST_FOUR_CC('O', 'l', 'T', 's'), "sine", "");
    ASSERT_TRUE(hosting->get_plugin_slot()->has_plugin());
    rebuild();
    driver.idle();
    // The slot offers the instrument's window, and takes no drag.
    EXPECT_TRUE(slot(0).get_plugin_button()->isVisible());
    EXPECT_FALSE(slot(0).accepts_drag());
    const std::string mid = file("a.mid", strip_drop_midi());
    const std::string sections = file("s.qwis", strip_drop_sections("s"));
    EXPECT_FALSE(drop_at({mid, sections}, at_slot(0)));
    EXPECT_TRUE(responder.forms_asked().empty());
    EXPECT_EQ(hosting->get_zone_count(), 0u);
    EXPECT_TRUE(heard->ids.empty());
}

} // namespace
} // namespace layer_strip_test
