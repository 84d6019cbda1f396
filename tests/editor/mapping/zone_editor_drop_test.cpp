// Files dropped on the zone map of an open editor: the drop only takes the paths, the next idle
// pass sorts them by their first bytes and takes them by kind (the first layer file, else
// section files, MIDI files and audio files), with the loading events in pairs and every file
// it does not take named. The files are written by the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/test_wait.h"
#include "editor/core/editor_fixture.h"
#include "menu_responder.h"
#include "editor/mapping/audio_import_run.h"
#include "editor/mapping/zone_editor.h"
#include "editor/mapping/zone_editor_drop.h"
#include "engine/import/import_info.h"
#include "gui/drag_container.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/lfo_dsp_module.h"
#include "plugin/global_data.h"
#include "plugin/layer_patch.h"
#include "voice/keygroup.h"

namespace {

using dsp::sampler::layer_audio;
using editor_test::editor_fixture;
using VST::quendel::zone_editor;

// The map's place on the zone page.
const platform::gui::CRect map_rect(0, 292, 561, 549);

std::string drop_wav_bytes() {
    auto le16 = [](uint32_t v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    auto le32 = [&](uint32_t v) { return le16(v & 0xFFFF) + le16(v >> 16); };
    std::string data;
    for (int f = 0; f < 64; ++f) data += le16(uint32_t(f * 300));
    const std::string fmt = le16(1) + le16(1) + le32(44100) + le32(88200) + le16(2) + le16(16);
    const std::string chunks = "fmt " + le32(uint32_t(fmt.size())) + fmt + "data" + le32(uint32_t(data.size())) + data;
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

// A Standard MIDI File of one track with one note.
std::string midi_bytes() {
    const std::string track = std::string("\x00\x90\x3C\x64\x83\x60\x80\x3C\x00\x00\xFF\x2F\x00", 13);
    std::string out("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x03\xC0", 14);
    out += "MTrk";
    out += std::string{'\0', '\0', '\0', char(track.size())};
    return out + track;
}

// A section file of one section (id 100) with a zone on keys 40..50, an LFO module (id 140) and
// two assignments from it: one plain, one locked.
std::string section_file_bytes(const std::string& name) {
    constexpr int32_t base = 100;
    layer_audio layer("source", base + 50);
    dsp::sampler::keygroup_settings settings;
    settings.id = base;
    settings.name = name;
    auto section = std::make_unique<dsp::sampler::keygroup>(settings);
    for (uint32_t flags : {0u, uint32_t(dsp::sampler::modifier_locked)}) {
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_id(base + 20 + int32_t(flags));
        m->set_source_kind(dsp::sampler::source_lfo);
        m->set_source_module_id(base + 40);
        m->set_destination(1);
        m->set_flags(flags);
        section->modifiers().add(std::move(m));
    }
    layer.get_sections().push_back(std::move(section));
    auto lfo = dsp::sampler::lfo_dsp_module::create_for_rack("lfo", 1, nullptr);
    lfo->set_module_id(base + 40);
    layer.get_modules().add(std::move(lfo));
    dsp::sampler::zone_settings keys;
    keys.section_id = base;
    keys.key_low = keys.root_key = 40;
    keys.key_high = 50;
    keys.name = name + " zone";
    layer.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    std::string bytes;
    patch_files::create_section_file_chunk(bytes, layer, base);
    return bytes;
}

std::string layer_file_bytes(const std::string& name, int32_t zones) {
    layer_audio layer(name, 1);
    for (int32_t i = 0; i < zones; ++i) {
        dsp::sampler::zone_settings keys;
        keys.key_low = keys.key_high = keys.root_key = 20 + i;
        keys.name = name;
        layer.add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    }
    std::string bytes;
    patch_files::create_layer_chunk(bytes, layer);
    return bytes;
}

// Records what the drop tells the editor, then lets the editor act on it.
class forwarding_listener : public VST::Controls::CVSTControlListener {
public:
    explicit forwarding_listener(VST::Controls::CVSTControlListener& to) : editor(to) {}
    void valueChanged(platform::gui::CDrawContext* c, platform::gui::CControl* control) override {
        editor.valueChanged(c, control);
    }
    int32_t message(int32_t id, void* data) override {
        ids.push_back(id);
        return editor.message(id, data);
    }
    VST::Controls::CVSTControlListener& editor;
    std::vector<int32_t> ids;
};

class ZoneMapDrop : public ::testing::Test, public editor_fixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(open());
        // On top of the editor's own views, where the frame finds it first.
        map = new zone_editor(map_rect, editor, -28, 10, 2);
        map->remember();
        driver.frame()->addView(map);
        layer = add_layer();
        layer_id = layer->get_id();
        layer->set_modified(false);
        heard = std::make_unique<forwarding_listener>(*editor);
        auto* target = new zone_editor::drop_target;
        target->engine = &engine();
        target->pools = &plugin->get_global_data().get_audio_pools();
        target->recent = &plugin->get_global_data().get_hd_access();
        target->audio_import = editor->audio_import.get();
        target->alerts = &editor->alerts;
        target->listener = heard.get();
        map->set_drop_target(target);
        map->bind_layer(layer);
    }
    void TearDown() override { map->forget(); }

    // A point of the map in frame coordinates, from its left edge.
    platform::gui::CPoint at(platform::gui::CCoord from_left, platform::gui::CCoord from_top = 100) const {
        const platform::gui::CRect r = map->getFrameRect();
        return platform::gui::CPoint(r.left + from_left, r.top + from_top);
    }
    bool drop(const std::vector<std::string>& files) {
        const platform::gui::CPoint p = at(200);
        return driver.drop(files, p.x, p.y);
    }
    void idle() { driver.idle(); }
    // Idle passes (50 ms apart on the fake clock) until the audio import is done.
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
    std::string file(const std::string& relative, const std::string& bytes) { return tmp.file("drop/" + relative, bytes); }
    // The layer the map was given, as the engine holds it now (null once replaced).
    layer_audio* current_layer() { return engine().get_layer(layer_id); }
    std::vector<std::string> alert_texts() {
        std::vector<std::string> out;
        for (const auto& a : ui.alerts_asked()) out.push_back(a.message);
        return out;
    }
    std::vector<int32_t> zone_keys(layer_audio& l) {
        std::vector<int32_t> out;
        for (const auto& z : l.get_zones()) out.push_back(z->get_key_low());
        return out;
    }
    void answer_chromatic_import() {
        platform::ui::scripted_back_end::form_answer answer;
        answer.button = 2;  // "Chromatic"
        answer.texts = {{"chromatic_key", "C3"}};
        ui.queue_form_answer(answer);
    }

    zone_editor* map = nullptr;
    layer_audio* layer = nullptr;
    int32_t layer_id = 0;
    std::unique_ptr<forwarding_listener> heard;
};

TEST_F(ZoneMapDrop, TheDropOnlyTakesThePathsAndTheNextIdleLoads) {
    const std::string mid = file("one.mid", midi_bytes());
    EXPECT_TRUE(drop({mid}));
    // Nothing asked and nothing loaded inside the drop call.
    EXPECT_TRUE(ui.forms_asked().empty());
    EXPECT_TRUE(heard->ids.empty());
    EXPECT_TRUE(map->has_pending_drop());
    EXPECT_EQ(layer->get_zone_count(), 0u);

    platform::ui::scripted_back_end::form_answer key;
    key.button = 0;
    key.texts = {{"key", "C1"}};
    ui.queue_form_answer(key);
    idle();
    EXPECT_FALSE(map->has_pending_drop());
    ASSERT_EQ(ui.forms_asked().size(), 1u);
    ASSERT_EQ(layer->get_zone_count(), 1u);
    EXPECT_EQ(heard->ids, (std::vector<int32_t>{0x10023, 0x10024, 0x10000}));
}

TEST_F(ZoneMapDrop, ADropWithoutALayerDoesNothing) {
    map->bind_layer(nullptr);
    EXPECT_TRUE(drop({file("one.mid", midi_bytes())}));
    idle();
    EXPECT_TRUE(ui.forms_asked().empty());
    EXPECT_TRUE(heard->ids.empty());
    EXPECT_EQ(layer->get_zone_count(), 0u);
}

TEST_F(ZoneMapDrop, OnlyTheFirstLayerFileLoadsInPlaceOfTheLayer) {
    const std::string first = file("First.qwil", layer_file_bytes("first", 2));
    const std::string second = file("Second.qwil", layer_file_bytes("second", 3));
    const std::string wav = file("a.wav", drop_wav_bytes());
    layer->set_midi_input(2, 5);
    EXPECT_TRUE(drop({first, second, wav}));
    idle();
    EXPECT_EQ(current_layer(), nullptr) << "replaced";
    layer_audio* loaded = engine().get_project().get_selected_layer();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->get_zone_count(), 2u);
    EXPECT_EQ(loaded->get_midi_input_port(), 2);
    EXPECT_EQ(loaded->get_midi_input_channel(), 5);
    EXPECT_FALSE(loaded->is_modified());
    EXPECT_NE(loaded->get_file_url().find("First.qwil"), std::string::npos) << loaded->get_file_url();
    EXPECT_TRUE(ui.forms_asked().empty()) << "the audio file is left alone";
    EXPECT_TRUE(ui.alerts_asked().empty());
    EXPECT_EQ(heard->ids, (std::vector<int32_t>{0x10023, 0x1003B, 0x10024}));
}

TEST_F(ZoneMapDrop, AModifiedLayerAsksFirstAndCancelLeavesEverything) {
    layer->set_modified(true);
    ui.queue_alert_answer(1);  // Cancel
    EXPECT_TRUE(drop({file("First.qwil", layer_file_bytes("first", 2))}));
    EXPECT_TRUE(ui.alerts_asked().empty()) << "no question inside the drop";
    idle();
    ASSERT_EQ(alert_texts(), (std::vector<std::string>{
                                 "The current Layer has been modified! Are you sure to load the new Layer?"}));
    EXPECT_EQ(current_layer(), layer);
    EXPECT_EQ(layer->get_zone_count(), 0u);
    EXPECT_TRUE(heard->ids.empty());
}

TEST_F(ZoneMapDrop, ASectionFileMergesIntoTheShownLayer) {
    {
        dsp::sampler::zone_settings keys;
        keys.key_low = keys.key_high = keys.root_key = 12;
        keys.name = "before";
        keys.flags = dsp::sampler::zone::flag_selected;
        layer->add_zone(dsp::sampler::zone(keys, dsp::sampler::zone_sample(nullptr, nullptr, "")));
    }
    layer->save_undo_zones();
    // Another layer is the project's selected one: the sections still go where their zones go.
    engine().get_project().get_selected_multi().deselect_all_layers();
    EXPECT_TRUE(drop({file("Strings.qwis", section_file_bytes("strings"))}));
    idle();
    const dsp::sampler::keygroup* merged = nullptr;
    for (const dsp::sampler::keygroup& s : layer->get_sections())
        if (s.get_name() == "strings") merged = &s;
    ASSERT_NE(merged, nullptr);
    EXPECT_NE(merged->get_id(), 100) << "a new id";
    EXPECT_TRUE(merged->has_flag(dsp::sampler::keygroup::flag_shown));
    EXPECT_FALSE(merged->has_flag(dsp::sampler::keygroup::flag_edit_selected));
    ASSERT_EQ(layer->get_zone_count(), 2u);
    EXPECT_FALSE(layer->get_zones()[0]->is_selected()) << "the zones before are deselected";
    EXPECT_TRUE(layer->get_zones()[1]->is_selected());
    EXPECT_EQ(layer->get_zones()[1]->get_section_id(), merged->get_id());
    EXPECT_FALSE(layer->has_undo()) << "the merge cannot be undone";
    ASSERT_EQ(layer->get_modules().size(), 1u);
    const int32_t module_id = layer->get_modules().begin()->get_module_id();
    std::vector<std::pair<int32_t, bool>> sources;
    for (const auto& m : merged->modifiers())
        sources.emplace_back(m.get_source_module_id(), m.has_flag(dsp::sampler::modifier_locked));
    EXPECT_EQ(sources, (std::vector<std::pair<int32_t, bool>>{{module_id, false}, {140, true}}));
    EXPECT_EQ(heard->ids, (std::vector<int32_t>{0x10023, 0x10024, 0x10000, 0x10019, 0x1000F}));
}

TEST_F(ZoneMapDrop, MidiFilesTakeConsecutiveKeysAndABrokenOneUsesNone) {
    const std::string a = file("alpha.mid", midi_bytes());
    const std::string broken = file("broken.mid", std::string("MThd\x00\x00\x00\x06\x00\x00", 10) + std::string(8, '\x7F'));
    const std::string c = file("gamma.take.mid", midi_bytes());
    platform::ui::scripted_back_end::form_answer key;
    key.button = 0;
    key.texts = {{"key", "C1"}};
    ui.queue_form_answer(key);
    EXPECT_TRUE(drop({a, broken, c}));
    idle();
    ASSERT_EQ(layer->get_zone_count(), 2u);
    EXPECT_EQ(zone_keys(*layer), (std::vector<int32_t>{36, 37}));
    EXPECT_EQ(layer->get_zones()[0]->get_name(), "alpha");
    EXPECT_EQ(layer->get_zones()[1]->get_name(), "gamma.take");
    for (const auto& z : layer->get_zones()) {
        EXPECT_TRUE(z->is_midi_file());
        EXPECT_TRUE(z->is_selected());
        EXPECT_EQ(z->get_velocity_low(), 0);
        EXPECT_EQ(z->get_velocity_high(), 127);
        EXPECT_FLOAT_EQ(z->volume().get(), 0.0f) << "0 dB";
    }
    EXPECT_EQ(ui.alerts_asked().size(), 1u) << "the broken file is reported";

    // Cancel in the key dialog: nothing, but the loading events still pair.
    heard->ids.clear();
    ui.queue_form_answer({});
    EXPECT_TRUE(drop({a}));
    idle();
    EXPECT_EQ(layer->get_zone_count(), 2u);
    EXPECT_EQ(heard->ids, (std::vector<int32_t>{0x10023, 0x10024, 0x10000}));
}

TEST_F(ZoneMapDrop, AudioFilesGoneOrOfNoKindAreNamedOnceInTheImportsSummary) {
    const std::string bytes = drop_wav_bytes();
    const std::string gone1 = file("gone1.wav", bytes);
    const std::string gone2 = file("gone2.wav", bytes);
    const std::string kept = file("kept.wav", bytes);
    const std::string text = file("notes.txt", "just some text, not audio at all");
    const std::string noise = file("noise.wav", std::string("\x13\x37\xC0\xDE") + " random bytes, no RIFF header");
    EXPECT_TRUE(drop({gone1, gone2, kept, text, noise}));
    std::filesystem::remove(gone1);
    std::filesystem::remove(gone2);
    answer_chromatic_import();
    idle();
    idle_until_imported();
    const std::vector<std::string> alerts = alert_texts();
    ASSERT_EQ(layer->get_zone_count(), 1u) << (alerts.empty() ? std::string() : alerts[0]);
    EXPECT_EQ(layer->get_zones()[0]->get_name(), "kept.wav");
    ASSERT_EQ(alerts.size(), 1u);
    const std::string& summary = alerts[0];
    const std::string header = import_info::load_header;
    EXPECT_EQ(summary.find(header), 0u) << summary;
    EXPECT_EQ(summary.find(header, 1), std::string::npos) << "once";
    for (const char* name : {"gone1.wav", "gone2.wav", "notes.txt", "noise.wav"})
        EXPECT_NE(summary.find(name), std::string::npos) << name << "\n" << summary;
}

TEST_F(ZoneMapDrop, FilesOfNoKindAloneAreStillNamed) {
    EXPECT_TRUE(drop({file("notes.txt", "just some text, not audio at all")}));
    idle();
    driver.idle();
    const std::vector<std::string> alerts = alert_texts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("notes.txt: neither an audio, MIDI, layer nor section file"), std::string::npos)
        << alerts[0];
    EXPECT_TRUE(ui.forms_asked().empty());
}

TEST_F(ZoneMapDrop, AFolderGivesItsFilesDownToThreeLevels) {
    const std::string bytes = drop_wav_bytes();
    file("tree/one.wav", bytes);
    file("tree/a/two.wav", bytes);
    file("tree/a/b/three.wav", bytes);
    file("tree/a/b/c/four.wav", bytes);
    EXPECT_TRUE(drop({tmp / "drop/tree"}));
    answer_chromatic_import();
    idle();
    idle_until_imported();
    std::vector<std::string> names;
    for (const auto& z : layer->get_zones()) names.push_back(z->get_name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one.wav", "three.wav", "two.wav"}));
}

TEST_F(ZoneMapDrop, ADragRestingNearAnEdgeScrollsAKeyEvery50ms) {
    map->set_key_scroll(5);
    ASSERT_EQ(map->get_key_scroll(), 5);
    auto* drag = new platform::gui::CDragContainer;
    drag->addFile(file("one.mid", midi_bytes()));
    driver.frame()->dispatchDragEnter(drag, at(10));
    EXPECT_EQ(map->get_drop_scroll(), zone_editor::drop_scroll_down);
    idle();
    EXPECT_EQ(map->get_key_scroll(), 4) << "one key at the next idle";
    idle();
    EXPECT_EQ(map->get_key_scroll(), 4) << "not again within 50 ms";
    for (int32_t expected : {3, 2, 1, 0, 0}) {
        driver.advance_ms(51);
        idle();
        EXPECT_EQ(map->get_key_scroll(), expected);
    }
    // Inward the scroll stops; past the right edge it goes up.
    driver.frame()->dispatchDragMove(drag, at(200));
    EXPECT_EQ(map->get_drop_scroll(), zone_editor::drop_scroll_none);
    driver.frame()->dispatchDragMove(drag, at(map_rect.width() - 5));
    EXPECT_EQ(map->get_drop_scroll(), zone_editor::drop_scroll_up);
    idle();
    EXPECT_EQ(map->get_key_scroll(), 1);
    driver.frame()->dispatchDragLeave(drag, at(map_rect.width() + 5));
    EXPECT_EQ(map->get_drop_scroll(), zone_editor::drop_scroll_none);
    drag->forget();
}

TEST_F(ZoneMapDrop, TheConstructionStepGivesTheMapItsMenuAndItsDrops) {
    auto* built = new zone_editor(map_rect, editor, -28, 10, 2);
    VST::quendel::attach_zone_map_parts(*editor, *built);
    ASSERT_TRUE(built->open_zone_menu);
    ASSERT_NE(built->drop_services, nullptr);
    EXPECT_EQ(built->drop_services->audio_import, editor->audio_import.get());
    // Popped up at the press with the map's layer: the layer's commands are on offer.
    driver.frame()->addView(built);
    built->bind_layer(layer);
    gui_test::menu_responder menus;
    platform::ui::scoped_back_end answering(menus);
    menus.dismiss();
    built->open_zone_menu(*built, platform::gui::CPoint(100, 400));
    EXPECT_EQ(menus.last_menu().rfind("[ ] cut (disabled)\n", 0), 0u) << menus.last_menu();
    EXPECT_NE(menus.last_menu().find("[ ] create new section for selected audio file(s)\n"), std::string::npos);
    driver.frame()->removeView(built, true);
}

} // namespace
