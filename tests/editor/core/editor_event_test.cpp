// The editor's numbered events on the standard construction with real layers and zones: the
// frame (log line, busy flag, errors), the zone selection, the zone editor's zoom, the loading
// cover, notes, learn requests, parameter changes and previews, with recording fakes for the
// views whose areas have not come.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/files/wave_writer.h"
#include "audio/url/sample_url.h"
#include "base/sync/log_capture.h"
#include "controls/slider.h"
#include "controls/zone_param_display.h"
#include "editor/browser/browser_test_kind.h"
#include "editor/browser/global_obl_browser_info.h"
#include "editor/core/event_views.h"
#include "editor/core/main_view.h"
#include "editor/mapping/layer_edit.h"
#include "editor/mapping/layer_edit_view.h"
#include "editor/mapping/layer_patch_name.h"
#include "editor/mapping/zone_editor.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "gui_support/menu_responder.h"
#include "update_fixture.h"
#include "voice/voice_test_sources.h"

namespace {

using dsp::sampler::zone;
using dsp::sampler::zone_settings;
using update_test::update_editor;

class fake_sample_editor : public VST::Controls::CVSTControl, public VST::quendel::sample_editor_binding {
public:
    fake_sample_editor() : CVSTControl(platform::gui::CRect(0, 0, 10, 10), nullptr, 0) {}
    void set_zone(dsp::sampler::zone_sample*, dsp::sampler::layer_audio*, bool is_sliced, zone* z) override {
        shown = z;
        sliced = is_sliced;
        ++sets;
    }
    void clear() override {
        shown = nullptr;
        ++clears;
    }
    void set_loop_mode(bool on) override { loop = on; }
    zone* shown = nullptr;
    bool sliced = false;
    bool loop = false;
    int sets = 0, clears = 0;
};

class fake_midi_editor : public VST::Controls::CVSTControl, public VST::quendel::midi_editor_binding {
public:
    fake_midi_editor() : CVSTControl(platform::gui::CRect(0, 0, 10, 10), nullptr, 0) {}
    void set_zone(midi::midi_region_ex*, dsp::sampler::layer_audio*, int32_t id, const std::string& file) override {
        zone_id = id;
        name = file;
    }
    void clear() override {
        zone_id = 0;
        name.clear();
        ++clears;
    }
    int32_t zone_id = 0;
    std::string name;
    int clears = 0;
};

// Sources of 1 and 6 channels for the test's zones; they outlive every plug-in of the run.
audio::audio_sample_source* event_source(uint32_t channels) {
    static std::map<uint32_t, std::unique_ptr<testing_support::paged_test_source>> sources;
    auto& s = sources[channels];
    if (!s) s = std::make_unique<testing_support::paged_test_source>(256, channels, 64);
    return s.get();
}

// The zone fields the tests vary.
struct zone_setup {
    bool midi = false;
    bool selected = true;
    float volume_db = 0.0f;
    uint32_t channels = 1;
    std::string name = "zone";
    int32_t velocity_low = 10;
};

class event_editor : public update_editor {
public:
    event_editor() {
        EXPECT_TRUE(open());
        editor->sample_editor = &samples;
        editor->midi_edit_view = &midi_files;
        // The test's map, of its own geometry, stands at the zone map's entry.
        map_entry = std::make_unique<update_test::scoped_entry>(*editor, 28, &map);
    }
    ~event_editor() {
        // A test that closed the editor let go of the entry before.
        map_entry.reset();
        editor->sample_editor = nullptr;
        editor->midi_edit_view = nullptr;
    }

    dsp::sampler::layer_audio* layer_with(const std::vector<zone_setup>& zones) {
        dsp::sampler::layer_audio* layer = add_layer();
        int32_t key = 30;
        for (const zone_setup& z : zones) {
            zone_settings s = test_support::zone_keys(0, key, key + 3);
            key += 5;
            s.name = z.name;
            s.volume_db = z.volume_db;
            s.velocity_low = z.velocity_low;
            s.flags = z.selected ? zone::flag_selected : 0;
            if (z.midi) layer->add_zone(zone(s, midi::midi_region_ex(), nullptr));
            else layer->add_zone(zone(s, dsp::sampler::zone_sample(event_source(z.channels), nullptr, "test sample")));
        }
        return layer;
    }
    int32_t mode(int32_t tag) const {
        auto* v = editor->control_by_tag(tag);
        if (auto* d = dynamic_cast<VST::quendel::zone_param_display*>(v)) return d->mode;
        if (auto* m = dynamic_cast<VST::quendel::zone_options_param_display*>(v)) return m->mode;
        return -99;
    }
    void send(int32_t id, void* data = nullptr) { editor->message(id, data); }

    fake_sample_editor samples;
    fake_midi_editor midi_files;
    VST::quendel::zone_editor map{platform::gui::CRect(0, 292, 561, 549), nullptr, -28, 8, 4};
    std::unique_ptr<update_test::scoped_entry> map_entry;
};

std::vector<std::string> event_lines(const test_support::log_capture& log) {
    std::vector<std::string> lines;
    for (const auto& e : log.at_level(err::log_level_debug))
        if (e.message.rfind("event: ", 0) == 0) lines.push_back(e.message);
    return lines;
}

// ---- the frame ----------------------------------------------------------------------------------

TEST(EditorEvents, IdsWithoutACaseAreOnlyLogged) {
    event_editor f;
    f.layer_with({{}});
    f.send(0x10000);
    std::vector<float> before;
    for (auto* v : f.editor->controls)
        if (auto* c = dynamic_cast<platform::gui::CControl*>(v)) before.push_back(c->getValue());
    test_support::log_capture log;
    for (int32_t id : {0x10015, 0x20000, -5}) {
        f.send(id);
        EXPECT_FALSE(f.editor->is_controller_busy()) << id;
    }
    EXPECT_EQ(event_lines(log), (std::vector<std::string>{"event: 65557", "event: 131072", "event: -5"}));
    std::vector<float> after;
    for (auto* v : f.editor->controls)
        if (auto* c = dynamic_cast<platform::gui::CControl*>(v)) after.push_back(c->getValue());
    EXPECT_EQ(before, after);
}

TEST(EditorEvents, AnErrorOfTheSelectedSetLeavesTheRegionAndTheNextEventWorks) {
    event_editor f;
    f.current().set_selected_multi(99);
    EXPECT_THROW(f.send(0x10000), err::exception);
    EXPECT_FALSE(f.editor->is_controller_busy());
    f.current().set_selected_multi(0);
    f.layer_with({{}});
    EXPECT_NO_THROW(f.send(0x10000));
    EXPECT_EQ(f.samples.sets, 1);
}

// ---- zone selection -------------------------------------------------------------------------------

TEST(EditorEvents, ZoneSelectionSetsThePageFromTheSelectedZones) {
    constexpr int32_t single = VST::quendel::zone_display::mode_single;
    constexpr int32_t multi = VST::quendel::zone_display::mode_multi;
    constexpr int32_t none = VST::quendel::zone_display::mode_none;
    struct row {
        const char* name;
        std::vector<zone_setup> zones;
        // Shown and enabled, per tag; the mode of -37, -39; the value of -58.
        std::vector<std::pair<int32_t, bool>> shown;
        std::vector<std::pair<int32_t, bool>> enabled;
        int32_t mode_37, mode_39;
        float mute;
    };
    const std::vector<row> rows{
        {"no zone selected", {{.selected = false}},
         {{-39, false}, {-57, false}, {-60, false}, {-288, false}},
         {{-37, false}, {-34, false}, {-288, false}}, none, none, -2.0f},
        {"two zones differing in volume", {{.volume_db = -6.0f}, {.volume_db = -12.0f}},
         {{-39, true}, {-40, true}, {-57, true}, {-60, true}, {-792, false}},
         {{-37, true}, {-40, true}}, single, multi, 0.0f},
        {"MIDI-file zones only", {{.midi = true}, {.midi = true}},
         {{-39, false}, {-40, false}, {-45, false}, {-57, false}, {-59, false}, {-60, false}, {-792, false},
          {-58, true}, {-288, true}},
         {{-37, true}}, single, single, 0.0f},
        {"six channels everywhere", {{.channels = 6}, {.channels = 6, .velocity_low = 20}},
         {{-40, true}}, {{-40, false}, {-39, true}}, multi, single, 0.0f},
        {"one of two zones has six channels", {{.channels = 6}, {.channels = 1}},
         {{-40, true}}, {{-40, true}}, single, single, 0.0f},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        event_editor f;
        f.layer_with(r.zones);
        f.send(0x10000);
        for (const auto& [tag, shown] : r.shown) EXPECT_EQ(f.shown(tag), shown) << tag;
        for (const auto& [tag, on] : r.enabled) EXPECT_EQ(f.enabled(tag), on) << tag;
        EXPECT_EQ(f.mode(-37), r.mode_37);
        EXPECT_EQ(f.mode(-39), r.mode_39);
        EXPECT_FLOAT_EQ(f.value(-58), r.mute);
        EXPECT_FALSE(f.editor->is_controller_busy());
    }
}

TEST(EditorEvents, ZonesDifferingOnlyInVolumeShowTheSharedValuesElsewhere) {
    event_editor f;
    f.layer_with({{.volume_db = -6.0f, .velocity_low = 20}, {.volume_db = 0.0f, .velocity_low = 20}});
    f.send(0x10000);
    EXPECT_EQ(f.mode(-39), VST::quendel::zone_display::mode_multi);
    for (int32_t tag : {-38, -40, -41, -42, -43, -44, -45}) EXPECT_EQ(f.mode(tag), 1) << tag;
    EXPECT_FLOAT_EQ(f.value(-37), 20.0f / 127.0f);
    EXPECT_FLOAT_EQ(f.value(-40), 0.5f) << "pan 0";
    EXPECT_EQ(f.samples.shown, nullptr) << "several zones: the sample editor shows none";
    EXPECT_EQ(f.editor->audio_editor_zone.zone.get(), nullptr);
}

TEST(EditorEvents, OneZoneGoesToTheSampleOrTheMidiFileEditor) {
    event_editor f;
    dsp::sampler::layer_audio* layer = f.layer_with({{.volume_db = -12.0f}});
    f.send(0x10000);
    ASSERT_NE(f.samples.shown, nullptr);
    EXPECT_EQ(f.editor->audio_editor_zone.zone.get(), f.samples.shown);
    EXPECT_TRUE(f.samples.isVisible());
    EXPECT_FALSE(f.midi_files.isVisible());
    EXPECT_FLOAT_EQ(f.value(-39), 108.0f / 132.0f);
    // The shown zone stays while the editor shows it, though the layer lets go of it.
    const int32_t shown_id = f.samples.shown->get_id();
    layer->remove_zone(shown_id);
    EXPECT_EQ(f.editor->audio_editor_zone.zone->get_id(), shown_id);

    event_editor g;
    g.layer_with({{.midi = true, .name = "grooves/funk/take 2.mid"}});
    g.send(0x10000);
    EXPECT_EQ(g.midi_files.name, "take 2.mid");
    EXPECT_GT(g.samples.clears, 0);
    EXPECT_EQ(g.editor->audio_editor_zone.zone.get(), nullptr);
    EXPECT_TRUE(g.midi_files.isVisible());
    EXPECT_FALSE(g.samples.isVisible());

    event_editor h;
    h.layer_with({{.midi = true, .name = "no folder.mid"}});
    h.send(0x10000);
    EXPECT_EQ(h.midi_files.name, "no folder.mid");
}

TEST(EditorEvents, WithoutASingleLayerTheSampleEditorIsClearedAndThePageDisabled) {
    event_editor f;
    f.layer_with({{}});
    f.send(0x10000);
    ASSERT_NE(f.editor->audio_editor_zone.zone.get(), nullptr);
    f.add_layer(false)->set_selected(true);
    f.send(0x10000);
    EXPECT_EQ(f.editor->audio_editor_zone.zone.get(), nullptr);
    EXPECT_FALSE(f.enabled(-37));
}

// ---- zone editor zoom -----------------------------------------------------------------------------

TEST(EditorEvents, ZoomStopsAtItsEndsButReappliesTheBarAndKeyboard) {
    event_editor f;
    f.layer_with({{}});
    f.send(0x1000F);
    auto* zones = f.control<VST::quendel::zone_editor>(-28);
    auto* bar = f.control<VST::Controls::dynamic_slider>(-52);
    ASSERT_TRUE(zones && bar);
    for (int i = 0; i < 3; ++i) f.send(0x10005);
    ASSERT_EQ(zones->get_horizontal_zoom(), 3);
    const int32_t keys = zones->get_visible_keys();
    const int32_t first = zones->get_key_scroll();
    bar->info.set_page_size(1);
    f.send(0x10005);
    EXPECT_EQ(zones->get_horizontal_zoom(), 3);
    EXPECT_EQ(zones->get_key_scroll(), first);
    EXPECT_EQ(bar->info.positions_per_page, keys) << "the bar's extent applied again";
    for (int i = 0; i < 4; ++i) f.send(0x10006);
    EXPECT_EQ(zones->get_horizontal_zoom(), 0);
    EXPECT_EQ(bar->info.positions_per_page, zones->get_visible_keys());
    // The layer keeps its own view.
    EXPECT_EQ(f.editor->engine.get_project().get_selected_layer()->get_zone_editor_state().horizontal_zoom, 0);
    f.send(0x10007);
    f.send(0x10007);
    EXPECT_EQ(zones->get_vertical_zoom(), 2);
    f.send(0x10009);
    EXPECT_EQ(zones->get_vertical_zoom(), 0);
}

// ---- cover, layer and mixer views ----------------------------------------------------------------------

TEST(EditorEvents, TheLoadingCoverDetachesTheViewsAndItsEndAsksForTheFullUpdate) {
    event_editor f;
    f.layer_with({{}});
    f.send(0x1000F);
    auto* zones = f.control<VST::quendel::zone_editor>(-28);
    ASSERT_NE(zones->get_layer(), nullptr);
    f.send(0x10023);
    EXPECT_TRUE(f.editor->main_view->is_busy_cover_shown());
    EXPECT_EQ(zones->get_layer(), nullptr);
    EXPECT_EQ(f.editor->audio_editor_zone.zone.get(), nullptr);
    EXPECT_EQ(f.samples.shown, nullptr);
    f.send(0x10024);
    EXPECT_FALSE(f.editor->main_view->is_busy_cover_shown());
    EXPECT_TRUE(f.editor->full_update_pending.load());
    f.dispatch(effEditIdle);
    EXPECT_FALSE(f.editor->full_update_pending.load());
    EXPECT_NE(zones->get_layer(), nullptr) << "the full update rebinds the zone editor";
}

TEST(EditorEvents, TheFullUpdateEventRunsOnlyWhileOpen) {
    event_editor f;
    f.layer_with({{}});
    f.current().set_edit_page(3);
    f.send(0x1000F);
    EXPECT_EQ(f.editor->main_view->get_page(), 3);
    f.map_entry.reset();
    f.editor->close();
    test_support::log_capture log;
    EXPECT_NO_THROW(f.send(0x1000F));
    EXPECT_EQ(event_lines(log).size(), 1u);
}

// ---- notes, learn requests, parameters, previews -------------------------------------------------------

// After a full update the main view shows the page the project remembers, and the page tabs
// light that page, as long as one layer is selected; without one, page 0 and its tab.
TEST(EditorEvents, TheFullUpdateShowsTheRememberedPageOnlyWithASingleLayer) {
    const struct {
        const char* what;
        int selected;
        int32_t page;
    } rows[] = {{"one layer", 1, 5}, {"no layer", 0, 0}, {"two layers", 2, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        event_editor f;
        f.add_layer(false);
        f.add_layer(false);
        f.current().get_selected_multi().deselect_all_layers();
        int n = 0;
        f.current().get_selected_multi().for_each_layer([&](dsp::sampler::layer_audio& l) { l.set_selected(n++ < r.selected); });
        f.current().set_edit_page(5);
        f.send(0x1000F);
        EXPECT_EQ(f.editor->main_view->get_page(), r.page);
        EXPECT_FLOAT_EQ(f.value(-302), float(r.page) / 8.0f);
    }
}

TEST(EditorEvents, NotesOutsideTheMidiRangeSendNothing) {
    event_editor f;
    dsp::sampler::layer_audio* layer = f.layer_with({{}});
    const uint64_t before = f.current().get_note_message_count();
    struct row {
        int32_t id, key, velocity;
        bool counted;
    };
    for (const row& r : std::vector<row>{{0x10034, 200, 100, false},
                                         {0x10034, 60, -1, false},
                                         {0x10034, 60, 128, false},
                                         {0x10034, 60, 100, true},
                                         {0x10035, 60, 0, true}}) {
        int32_t note[2] = {r.key, r.velocity};
        const uint64_t count = f.current().get_note_message_count();
        f.send(r.id, note);
        EXPECT_EQ(f.current().get_note_message_count(), count + (r.counted ? 1 : 0)) << r.key << " " << r.velocity;
    }
    EXPECT_EQ(f.current().get_note_message_count(), before + 2);
    // The layer's own keyboard events with no record do nothing.
    EXPECT_NO_THROW(f.send(0x10020, nullptr));
    (void)layer;
}

TEST(EditorEvents, LearnOnThenOffLeavesTheListAsItWas) {
    event_editor f;
    dsp::sampler::layer_audio* layer = f.layer_with({});
    const dsp::sampler::learn_request kept{1, 0, 7, 3};
    layer->add_learn_request(kept);
    dsp::sampler::learn_request r{1, 0, 7, 4};
    f.send(0x1002E, &r);
    EXPECT_EQ(layer->get_learn_requests().size(), 2u);
    f.send(0x1002F, &r);
    ASSERT_EQ(layer->get_learn_requests().size(), 1u);
    EXPECT_EQ(layer->get_learn_requests()[0].assignment_id, 3);
    f.send(0x1002E, nullptr);
    EXPECT_EQ(layer->get_learn_requests().size(), 1u);
}

TEST(EditorEvents, AParameterChangeReachesOnlyASingleSelectedLayer) {
    event_editor f;
    dsp::sampler::layer_audio* layer = f.layer_with({});
    dsp::sampler::automation_item item;
    item.target_type = dsp::sampler::automation_item::target_layer_value;
    item.group_id = 0;
    item.parameter = 0;
    item.value = 0.25f;
    dsp::sampler::layer_audio* other = f.add_layer(false);
    other->set_selected(true);
    const float volume = layer->get_volume_db();
    f.send(0x10031, &item);
    EXPECT_EQ(layer->get_volume_db(), volume);
    other->set_selected(false);
    f.send(0x10031, &item);
    EXPECT_NE(layer->get_volume_db(), volume);
    f.send(0x10031, nullptr);
}

// An effect view's change addressed to a section's insert: the effect's parameter takes the
// value, and the layer's host assignment of that address follows it (so automation read back
// by the host does not jump); an assignment of another address keeps its value.
TEST(EditorEvents, AnInsertParameterChangeMovesTheEffectAndItsAssignment) {
    event_editor f;
    dsp::sampler::layer_audio* layer = f.add_layer_with_sections(1, 1);
    update_test::keygroup* s = update_editor::section(layer, 1);
    const int32_t effect = s->effects().add_module(
        std::make_unique<dsp::sampler::low_cut_filter_dsp_fx_module>("low cut", 0, 0, 1, 250.0f));
    dsp::sampler::automation_item item;
    item.target_type = dsp::sampler::automation_item::target_section_insert;
    item.section_id = 1;
    item.group_id = effect;
    item.parameter = 0;
    dsp::sampler::automation_item other = item;
    other.parameter = 1;
    dsp::sampler::automation_container assignments = layer->get_automation();
    for (dsp::sampler::automation_item a : {item, other}) {
        a.kind = dsp::sampler::automation_item::kind_host;
        a.source_number = a.parameter;
        a.value = 0.125f;
        assignments.items().push_back(a);
    }
    layer->set_automation(assignments);

    item.value = 0.75f;
    f.send(0x10031, &item);
    EXPECT_NEAR(s->effects().get_module_parameter(effect, 0), 0.75f, 1e-4f) << "the effect's own steps";
    std::map<int32_t, float> values;
    const dsp::sampler::automation_container after = layer->get_automation();
    for (const dsp::sampler::automation_item& a : after.items())
        if (a.target_type == item.target_type && a.group_id == effect) values[a.parameter] = a.value;
    EXPECT_EQ(values, (std::map<int32_t, float>{{0, 0.75f}, {1, 0.125f}}));
}

// A layer saved from the layer menu of its slot joins the rows of the open layer browser.
TEST(EditorEvents, ALayerSavedFromTheLayerMenuJoinsTheLayerBrowser) {
    event_editor f;
    gui_test::menu_responder responder;
    const platform::ui::scoped_back_end answers{responder};
    const std::string home =
        f.plugin->get_global_data().get_file_access().get_file_reference_for_url("com.files.home").get_path();
    std::filesystem::create_directories(home + "/layers");
    dsp::sampler::layer_audio* layer = f.layer_with({});
    layer->set_name("Pad");
    f.send(0x10019);
    f.send(0x1000F);
    quendel::layer_browser_info& browser = f.editor->global_browser_info->layers;
    const auto listed = [&] {
        EXPECT_TRUE(browser_test::wait_idle(browser));
        browser.rebuild_visible_list();
        const std::vector<std::string> rows = browser_test::row_names(browser);
        return std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.find("Pad") != std::string::npos; });
    };
    browser.reset_home_tree();
    EXPECT_FALSE(listed());

    auto* list = dynamic_cast<VST::quendel::layer_edit_view*>(f.editor->layer_edit_view);
    ASSERT_NE(list, nullptr);
    ASSERT_FALSE(list->get_slots().empty());
    const platform::gui::CRect at = list->getFrameRect();
    const platform::gui::CRect slot = list->get_slots().front()->getViewSize();
    responder.queue_file_dialog_answer({true, {home + "/layers/Pad.qwil"}});
    responder.choose("save");
    f.driver.click(at.left + slot.left + 60, at.top + slot.top + 8);
    f.driver.idle();
    ASSERT_TRUE(std::filesystem::exists(home + "/layers/Pad.qwil")) << responder.last_menu();
    EXPECT_TRUE(listed());
}

// With a single selected layer the layer's own voices audition; without one the project's.
TEST(EditorEvents, ThePreviewTogglesOnTheSameItemAndLogsAFailureOnce) {
    for (const bool with_layer : {true, false}) {
        SCOPED_TRACE(with_layer ? "a selected layer" : "no selected layer");
        event_editor f;
        dsp::sampler::layer_audio* layer = f.layer_with({});
        if (!with_layer) layer->set_selected(false);
        dsp::sampler::preview_voice_list& voices = with_layer ? layer->get_preview() : f.current().get_preview();
        using namespace testing_support;
        std::string data;
        for (int i = 0; i < 4000; ++i) data += sample_bytes(uint16_t(i * 7), 2);
        const std::string path =
            f.tmp.file("audition/pad.wav", riff(chunk("fmt ", fmt_payload(1, 1, 44100, 16)) + chunk("data", data)));
        const files::file_access& access = f.plugin->get_global_data().get_file_access();
        quendel::filez::sample_url item(files::filepath(path), access);
        {
            test_support::log_capture started;
            f.send(0x1002D, &item);
            for (const auto& e : started.at_level(err::log_level_error)) ADD_FAILURE() << e.message;
        }
        EXPECT_TRUE(voices.has_voices());
        EXPECT_EQ(voices.get_item().to_string(), item.to_string());
        f.send(0x1002D, &item);
        EXPECT_EQ(voices.get_item().to_string(), "") << "the same item again stops it";

        test_support::log_capture log;
        quendel::filez::sample_url missing(item.get_kind(), item.get_folder(), "gone.wav");
        for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(f.send(0x1002D, &missing));
        std::size_t logged = 0;
        for (const auto& e : log.at_level(err::log_level_error)) logged += e.message.rfind("preview: ", 0) == 0 ? 1 : 0;
        EXPECT_EQ(logged, 1u);
    }
}

// The sample editor's loop controls follow the first selected zone's play mode: on for loop
// forward and loop forward/backward, off for the others, however many zones are selected.
TEST(EditorEvents, TheLoopControlsFollowTheFirstSelectedZonesPlayMode) {
    event_editor f;
    dsp::sampler::layer_audio* layer = f.layer_with({{}, {}});
    const struct {
        int32_t mode;
        bool loop;
    } rows[] = {{zone::play_loop_forward, true}, {zone::play_sample, false}, {zone::play_loop_forward_backward, true},
                {3, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        layer->get_zones()[0]->set_play_mode(r.mode);
        layer->get_zones()[1]->set_play_mode(r.loop ? zone::play_sample : zone::play_loop_forward);
        f.samples.loop = !r.loop;
        f.send(0x10032);
        EXPECT_EQ(f.samples.loop, r.loop);
    }
}

} // namespace
