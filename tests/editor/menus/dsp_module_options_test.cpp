// The modulation page's rack menu: its tree for each kind of target, the check mark of the
// section's preset, new and existing modules with their assignments, plain sources, the
// preset files (load, append, save, copy and paste) and the removal of every modifier.
#include "editor/menus/dsp_module_options.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "../core/editor_fixture.h"
#include "base/chunks/byte_order.h"
#include "controls/key_menus.h"
#include "controls/module_rack_chunk.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/step_sequenzer_pro_midi_module.h"
#include "modulation/modulation_copy.h"
#include "preset_menu_fixture.h"
#include "vsthost/vst_dsp_fx_module.h"
#include "vsthost/vst_library_pool.h"

namespace {

using dsp::sampler::dsp_modifier;
using dsp::sampler::keygroup;
using VST::quendel::dsp_module_options;

constexpr const char* rack_folder_url = "com.files.main/presets/Modifier Modules";
constexpr int32_t rack_destination_volume = 3;

// The editor's side: each event with its argument.
class rack_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override {}
    int32_t message(int32_t id, void* data) override {
        events.push_back({id, int32_t(reinterpret_cast<intptr_t>(data))});
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> events;
    std::vector<int32_t> ids() const {
        std::vector<int32_t> out;
        for (const auto& e : events) out.push_back(e.first);
        return out;
    }
};

std::unique_ptr<keygroup> rack_section(const std::string& name) {
    dsp::sampler::keygroup_settings s;
    s.name = name;
    return std::make_unique<keygroup>(s);
}

struct rack_case : preset_test::preset_fixture {
    // As in a user's first session, no temporary folder yet: a copy makes it.
    rack_case() {
        strings_id = layer->add_keygroup(rack_section("Strings"));
        brass_id = layer->add_keygroup(rack_section("Brass"));
        select_only({strings_id});
    }
    std::unique_ptr<dsp_module_options> make() {
        return std::make_unique<dsp_module_options>(sources(), rack_folder_url, "", engine, &events, nullptr,
                                                    rack_destination_volume);
    }
    void select_only(std::initializer_list<int32_t> ids) {
        for (keygroup& s : layer->get_sections()) {
            bool on = false;
            for (int32_t id : ids) on = on || s.get_id() == id;
            s.set_flag(keygroup::flag_edit_selected, on);
        }
    }
    keygroup& section(int32_t id) { return *layer->find_section(id); }
    int32_t add_lfo(const std::string& name) {
        return layer->add_dsp_module(dsp::sampler::lfo_dsp_module::create_for_rack(name, 1, nullptr));
    }
    void add_assignment(int32_t section_id, int32_t kind, int32_t module_id, uint32_t flags = 0) {
        auto a = std::make_unique<dsp_modifier>(0, kind, module_id, 0, rack_destination_volume, 0.0f, 0.0f, 100.0f, -30.0f,
                                                0, flags, 127, 0);
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer->get_layer_lock());
        layer->add_section_modifier_unlocked(section_id, std::move(a));
    }
    // "kind>module" for each assignment of the section, '*' after a selected one.
    std::string assignments_of(int32_t section_id) {
        std::string out;
        for (const dsp_modifier& a : section(section_id).modifiers()) {
            if (!out.empty()) out += ' ';
            out += std::to_string(a.get_source_kind()) + ">" + std::to_string(a.get_source_module_id());
            if (a.is_selected()) out += '*';
        }
        return out;
    }
    // "id:name" for each module, '*' after a selected one.
    std::string modules_of() {
        std::string out;
        for (const auto& m : layer->get_modules()) {
            if (!out.empty()) out += ' ';
            out += std::to_string(m.get_module_id()) + ":" + m.get_display_name();
            if (m.has_flag(0x4)) out += '*';
        }
        return out;
    }
    void save_panel(const std::string& name) {
        frame.responder.queue_file_dialog_answer({true, {tmp / ("home/presets/Modifier Modules/" + name)}});
    }
    // The part of the dump from the line that starts with the label to the next top-level line.
    std::string block(const std::string& dump, const std::string& label) {
        const std::size_t at = dump.find(label);
        if (at == std::string::npos) return "";
        std::size_t end = dump.find('\n', at);
        while (end != std::string::npos && end + 1 < dump.size() && dump[end + 1] == ' ') end = dump.find('\n', end + 1);
        return dump.substr(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    rack_listener events;
    int32_t strings_id = 0;
    int32_t brass_id = 0;
};

TEST(DspModuleOptions, OneSelectedSectionShowsSourcesModulatorsAndFileCommands) {
    rack_case f;
    f.file("base/presets/Modifier Modules/Basic/Vibrato.qwp");
    auto m = f.make();
    const std::string dump = f.shown(*m);
    EXPECT_EQ(dump,
              "[ ] presets >\n  [ ] Basic >\n    [ ] Vibrato\n  -----\n  [ ] append preset >\n"
              "    [ ] Basic >\n      [ ] Vibrato\n"
              "-----\n[ ]   fix value\n-----\n[ ]   velocity\n[ ]   release velocity\n[ ]   random\n"
              "-----\n[ ]   pitchbend\n[ ]   mod wheel\n[ ]   mono aftertouch\n[ ]   poly aftertouch\n"
              "-----\n[ ]   midi automation\n[ ]   host automation\n[ ]   custom control\n"
              "-----\n[ ]   key position\n[ ]   key distance\n[ ]   key up\n[ ]   key down\n-----\n"
              "[ ] MODULATORS >\n  [ ] AHDSR ENVELOPE\n  -----\n  [ ] FREE ENVELOPE\n  [ ] FREE ENVELOPE (BIPOLAR)\n"
              "  -----\n  [ ] LFO sine\n  [ ] LFO triangle\n  [ ] LFO square\n  [ ] LFO saw\n  [ ] LFO random\n"
              "  -----\n  [ ] GLIDE\n  -----\n  [ ] ARPEGGIATOR (disabled)\n  [ ] STEP SEQUENCER (disabled)\n"
              "  [ ] ARRANGER (disabled)\n  -----\n  [ ] STEP MODULATOR\n  [ ] STEP MODULATOR (BIPOLAR)\n"
              "  -----\n  [ ] TIME MODULATOR\n"
              "-----\n[ ] copy\n[ ] copy selected\n[ ] paste (disabled)\n-----\n[ ] save as...\n"
              "[ ] save selected modifier(s) as...\n-----\n[ ] remove all modifiers\n");
    // The layer section as the one target enables the MIDI modules.
    f.select_only({-1});
    const std::string modulators = f.block(f.shown(*m), "[ ] MODULATORS");
    EXPECT_NE(modulators.find("[ ] ARPEGGIATOR\n  [ ] STEP SEQUENCER\n  [ ] ARRANGER\n"), std::string::npos) << modulators;
}

TEST(DspModuleOptions, WithoutOneTargetTheMidiModulesAreOffAndNothingIsChecked) {
    rack_case f;
    f.file("base/presets/Modifier Modules/Basic/Vibrato.qwp");
    f.section(f.strings_id).modifiers().set_name("com.files.base/presets/Modifier Modules/Basic/Vibrato.qwp");
    f.select_only({f.strings_id, f.brass_id});
    const int32_t lfo = f.add_lfo("LFO # 1");
    auto m = f.make();
    const std::string dump = f.shown(*m);
    EXPECT_EQ(dump.find("[x]"), std::string::npos) << dump;
    EXPECT_NE(dump.find("[ ] ARPEGGIATOR (disabled)\n  [ ] STEP SEQUENCER (disabled)\n  [ ] ARRANGER (disabled)\n"),
              std::string::npos);
    // Choosing does nothing without a target.
    for (const char* item : {"  velocity", "MODULATORS / LFO sine", "MODULATORS /   LFO # 1"}) ASSERT_TRUE(f.choose(*m, item)) << item;
    EXPECT_EQ(f.assignments_of(f.strings_id), "");
    EXPECT_EQ(f.modules_of(), std::to_string(lfo) + ":LFO # 1");
    EXPECT_TRUE(f.events.events.empty());
}

TEST(DspModuleOptions, ThePresetUrlChecksItsFileAndFoldersInAnyCase) {
    rack_case f;
    f.file("base/presets/Modifier Modules/Basic/Vibrato.qwp");
    f.file("base/presets/Modifier Modules/Basic/Tremolo.qwp");
    for (const char* url : {"com.files.base/presets/Modifier Modules/Basic/Vibrato.qwp",
                            "COM.FILES.BASE/presets/modifier modules/BASIC/vibrato.QWP"}) {
        SCOPED_TRACE(url);
        f.section(f.strings_id).modifiers().set_name(url);
        auto m = f.make();
        const std::string presets = f.block(f.shown(*m), "[ ] presets");
        EXPECT_EQ(presets, "[ ] presets >\n  [x] Basic >\n    [ ] Tremolo\n    [x] Vibrato\n  -----\n"
                           "  [ ] append preset >\n    [ ] Basic >\n      [ ] Tremolo\n      [ ] Vibrato\n");
        EXPECT_EQ(m->current_url, url);
    }
}

TEST(DspModuleOptions, ExistingModulesAreListedByTypeWithTheirKinds) {
    rack_case f;
    const int32_t lfo = f.add_lfo("LFO # 1");
    const int32_t pro = f.layer->add_dsp_module(
        dsp::sampler::step_sequenzer_pro_midi_module::create_for_rack(1, nullptr, dsp::sampler::arranger_settings::for_layer(0, 0, 0, 0, 100)));
    auto m = f.make();
    std::string modulators = f.block(f.shown(*m), "[ ] MODULATORS");
    const std::string pro_name = f.layer->get_modules().find_by_id(pro)->get_display_name();
    EXPECT_NE(modulators.find("  -----\n  [ ] EXISTING MODULATORS (disabled)\n  -----\n  [ ]   LFO # 1\n  [ ]   " + pro_name +
                              " (disabled)\n"),
              std::string::npos)
        << modulators;
    // Kinds and values as the items carry them.
    std::vector<std::pair<int32_t, int32_t>> existing;
    platform::option_menu::find_item_if<VST::quendel::modifier_preset_item>(
        m->items().first(), nullptr, [&](const VST::quendel::modifier_preset_item& v) {
            if (v.kind == 9 || v.kind == 24) existing.push_back({v.kind, v.value});
            return false;
        });
    EXPECT_EQ(existing, (std::vector<std::pair<int32_t, int32_t>>{{9, lfo}, {24, pro}}));
    f.select_only({-1});
    modulators = f.block(f.shown(*m), "[ ] MODULATORS");
    EXPECT_NE(modulators.find("  [ ]   " + pro_name + "\n"), std::string::npos) << modulators;
}

TEST(DspModuleOptions, FactoryAndLibraryPresetsOfOneNameAreBothListedTheLibrarysFirst) {
    rack_case f;
    f.file("base/presets/Modifier Modules/Soft.qwp");
    const std::string lib = f.add_library("Pianos", "pianos");
    f.file("lib-pianos/presets/Modifier Modules/soft.qwp");
    f.file("home/presets/Modifier Modules/Mine.qwp");
    auto m = f.make();
    const std::string presets = f.block(f.shown(*m), "[ ] presets");
    EXPECT_EQ(presets, "[ ] presets >\n  [ ] soft\n  [ ] Soft\n  -----\n  [ ] Mine\n  -----\n  [ ] append preset >\n"
                       "    [ ] soft\n    [ ] Soft\n    -----\n    [ ] Mine\n");
}

TEST(DspModuleOptions, NewModulesGetTheNextFreeNameAndAnAssignment) {
    rack_case f;
    f.add_lfo("LFO # 1");
    f.add_lfo("lfo # 3");
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "MODULATORS / LFO sine"));
    EXPECT_EQ(f.layer->get_modules().back().get_display_name(), "LFO # 4");
    const dsp_modifier& a = f.section(f.strings_id).modifiers().back();
    EXPECT_EQ(a.get_source_kind(), 9);
    EXPECT_EQ(a.get_source_module_id(), f.layer->get_modules().back().get_module_id());
    EXPECT_EQ(a.get_destination(), rack_destination_volume);

    rack_case g;
    auto empty = g.make();
    ASSERT_TRUE(g.choose(*empty, "MODULATORS / FREE ENVELOPE"));
    ASSERT_TRUE(g.choose(*empty, "MODULATORS / FREE ENVELOPE"));
    EXPECT_EQ(g.modules_of(), "3:FREE ENV # 1 5:FREE ENV # 2");
    EXPECT_EQ(g.assignments_of(g.strings_id), "12>3 12>5");
    EXPECT_EQ(g.events.ids(), (std::vector<int32_t>{0x1000F, 0x10016, 0x10017, 0x1000F, 0x10016, 0x10017}));
}

TEST(DspModuleOptions, MidiModulesGoToTheLayerSectionWithTheirRanges) {
    rack_case f;
    f.select_only({-1});
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "MODULATORS / ARPEGGIATOR"));
    const dsp_modifier& arp = f.section(-1).modifiers().back();
    EXPECT_EQ(arp.get_source_kind(), 20);
    EXPECT_EQ(arp.get_destination(), 35);
    EXPECT_EQ(arp.get_lower(), 0.0f);
    EXPECT_EQ(arp.get_upper(), 127.0f);
    EXPECT_EQ(f.layer->get_modules().back().get_display_name(), "ARPEGG # 1");
    EXPECT_EQ(f.events.ids(), (std::vector<int32_t>{0x1000F, 0x10016, 0x10017}));

    // An existing step sequencer: 36 to 36, and the rack scrolls to it.
    ASSERT_TRUE(f.choose(*m, "MODULATORS / STEP SEQUENCER"));
    const int32_t sequencer = f.layer->get_modules().back().get_module_id();
    EXPECT_EQ(f.section(-1).modifiers().back().get_lower(), 0.0f);
    f.events.events.clear();
    ASSERT_TRUE(f.choose(*m, "MODULATORS /   STEP SEQ # 1"));
    const dsp_modifier& again = f.section(-1).modifiers().back();
    EXPECT_EQ(again.get_source_kind(), 19);
    EXPECT_EQ(again.get_source_module_id(), sequencer);
    EXPECT_EQ(again.get_destination(), 35);
    EXPECT_EQ(again.get_lower(), 36.0f);
    EXPECT_EQ(again.get_upper(), 36.0f);
    EXPECT_TRUE(f.layer->get_modules().find_by_id(sequencer)->has_flag(0x4));
    EXPECT_EQ(f.events.events, (std::vector<std::pair<int32_t, int32_t>>{{0x1000F, 0}, {0x10016, 0}, {0x10018, sequencer}}));

    // A new arranger asks for its info text.
    ASSERT_TRUE(f.choose(*m, "MODULATORS / ARRANGER"));
    const auto* arranger = dynamic_cast<const dsp::sampler::arranger_dsp_module*>(&f.layer->get_modules().back());
    ASSERT_NE(arranger, nullptr);
    EXPECT_EQ(arranger->get_display_name(), "ARRANGER # 1");
    EXPECT_EQ(arranger->get_bank_source(), "enter arranger info here...");
    EXPECT_EQ(f.section(-1).modifiers().back().get_source_kind(), 21);
}

struct midi_module_case {
    const char* item;
    int32_t source_kind;
};

// A new MIDI module hears the whole keyboard, and its row reads from the lowest key up.
TEST(DspModuleOptions, ANewMidiModuleHearsEveryKeyFromC2ToG8) {
    const std::vector<midi_module_case> cases = {
        {"MODULATORS / ARPEGGIATOR", 20}, {"MODULATORS / STEP SEQUENCER", 19}, {"MODULATORS / ARRANGER", 21}};
    for (const midi_module_case& c : cases) {
        SCOPED_TRACE(c.item);
        rack_case f;
        f.select_only({-1});
        auto m = f.make();
        ASSERT_TRUE(f.choose(*m, c.item));
        dsp_modifier& a = f.section(-1).modifiers().back();
        ASSERT_EQ(a.get_source_kind(), c.source_kind);
        const int32_t module = a.get_source_module_id();
        for (int32_t key : {0, 36, 60, 127}) EXPECT_TRUE(f.layer->is_key_in_module_key_area(key, module)) << key;
        memory::intrusive_ptr<VST::quendel::modifier_min_area_key_menu> start(
            new VST::quendel::modifier_min_area_key_menu(nullptr, &f.engine, 36, &a, -1));
        memory::intrusive_ptr<VST::quendel::modifier_max_area_key_menu> end(
            new VST::quendel::modifier_max_area_key_menu(nullptr, &f.engine, 36, &a, -1));
        start->update();
        end->update();
        EXPECT_EQ(start->get_text(), "C-2");
        EXPECT_EQ(end->get_text(), "G 8");
    }
    // An arpeggiator the layer already has, added again, hears every key too.
    rack_case g;
    g.select_only({-1});
    auto m = g.make();
    ASSERT_TRUE(g.choose(*m, "MODULATORS / ARPEGGIATOR"));
    const int32_t arpeggiator = g.layer->get_modules().back().get_module_id();
    ASSERT_TRUE(g.choose(*m, "MODULATORS /   ARPEGG # 1"));
    const dsp_modifier& again = g.section(-1).modifiers().back();
    EXPECT_EQ(again.get_source_module_id(), arpeggiator);
    EXPECT_EQ(again.get_lower(), 0.0f);
    EXPECT_EQ(again.get_upper(), 127.0f);
}

TEST(DspModuleOptions, APlainSourceIsAddedWithoutDeselecting) {
    rack_case f;
    f.add_assignment(f.strings_id, 7, 0, dsp::sampler::modifier_selected);
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "  velocity"));
    EXPECT_EQ(f.assignments_of(f.strings_id), "7>0* 1>0");
    EXPECT_EQ(f.section(f.strings_id).modifiers().back().get_destination(), rack_destination_volume);
    EXPECT_EQ(f.events.ids(), (std::vector<int32_t>{0x1000F, 0x10016}));
}

TEST(DspModuleOptions, SaveAsCancelledWritesNothingAndStillTellsTheEditor) {
    rack_case f;
    f.frame.responder.queue_file_dialog_answer({false, {}});
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "save as..."));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(f.folder("home/presets/Modifier Modules")), {}), 0);
    EXPECT_EQ(f.events.ids(), std::vector<int32_t>{0x10014});
}

TEST(DspModuleOptions, RemoveAllKeepsKeptAssignmentsAndModulesOthersUse) {
    rack_case f;
    const int32_t shared = f.add_lfo("LFO # 1");
    const int32_t own = f.add_lfo("LFO # 2");
    const int32_t kept = f.add_lfo("LFO # 3");
    f.add_assignment(f.strings_id, 9, shared);
    f.add_assignment(f.strings_id, 9, own);
    f.add_assignment(f.strings_id, 9, kept, dsp::sampler::modifier_permanent);
    f.add_assignment(f.brass_id, 9, shared);
    f.section(f.strings_id).modifiers().set_name("com.files.home/presets/Modifier Modules/Mine.qwp");
    auto m = f.make();
    f.frame.responder.queue_alert_answer(1); // Cancel
    ASSERT_TRUE(f.choose(*m, "remove all modifiers"));
    const auto nine = [](int32_t id) { return "9>" + std::to_string(id); };
    EXPECT_EQ(f.assignments_of(f.strings_id), nine(shared) + " " + nine(own) + " " + nine(kept));
    f.frame.responder.queue_alert_answer(0); // OK
    ASSERT_TRUE(f.choose(*m, "remove all modifiers"));
    EXPECT_EQ(f.assignments_of(f.strings_id), "9>" + std::to_string(kept));
    EXPECT_EQ(f.modules_of(), std::to_string(shared) + ":LFO # 1 " + std::to_string(kept) + ":LFO # 3");
    EXPECT_EQ(f.section(f.strings_id).modifiers().get_name(), "com.files.home/presets/Modifier Modules/Mine.qwp");
    EXPECT_EQ(f.alert_texts().back(), "Holvo Oberlune: Are you sure to remove all modifiers?");
    EXPECT_EQ(f.events.ids(), std::vector<int32_t>{0x10014});
}

// ---- the preset files ----

TEST(DspModuleOptions, SaveAsStoresItsUrlAndAppendingTwiceAddsTheModulesTwice) {
    rack_case f;
    const int32_t lfo = f.add_lfo("LFO # 1");
    f.add_assignment(f.strings_id, 9, lfo);
    f.add_assignment(f.strings_id, 7, 0);
    f.save_panel("Wobble");
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "save as..."));
    const std::string url = "com.files.home/presets/Modifier Modules/Wobble.qwp";
    EXPECT_EQ(f.section(f.strings_id).modifiers().get_name(), url);
    const std::string bytes = testing_support::temp_folder::read(f.tmp / "home/presets/Modifier Modules/Wobble.qwp");
    EXPECT_EQ(bytes.substr(0, 4), "mmco");
    EXPECT_NE(bytes.find(url), std::string::npos) << "the list is named by the file's URL";

    f.select_only({f.brass_id});
    ASSERT_TRUE(f.choose(*m, "presets / append preset / Wobble"));
    ASSERT_TRUE(f.choose(*m, "presets / append preset / Wobble"));
    // Each copy points at its own module; only the last ones are selected.
    std::vector<int32_t> ids;
    for (const auto& mod : f.layer->get_modules()) ids.push_back(mod.get_module_id());
    ASSERT_EQ(ids.size(), 3u);
    EXPECT_EQ(f.assignments_of(f.brass_id), "9>" + std::to_string(ids[1]) + " 7>0 9>" + std::to_string(ids[2]) + "* 7>0*");
    EXPECT_FALSE(f.layer->get_modules().find_by_id(ids[1])->has_flag(0x4));
    EXPECT_TRUE(f.layer->get_modules().find_by_id(ids[2])->has_flag(0x4));
    // Appending leaves the preset URL; loading sets it.
    EXPECT_EQ(f.section(f.brass_id).modifiers().get_name(), "");
    ASSERT_TRUE(f.choose(*m, "presets / Wobble"));
    EXPECT_EQ(f.section(f.brass_id).modifiers().get_name(), url);
    // Loading replaces: the new copy's module and the two of the appends that no section uses go.
    ids.clear();
    for (const auto& mod : f.layer->get_modules()) ids.push_back(mod.get_module_id());
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(f.assignments_of(f.brass_id), "9>" + std::to_string(ids[1]) + "* 7>0*");
}

TEST(DspModuleOptions, AFileOfOtherBytesBecomesThePresetUrlButChangesNothing) {
    rack_case f;
    f.add_assignment(f.strings_id, 7, 0);
    f.file("base/presets/Modifier Modules/Odd.qwp", "not a rack at all");
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "presets / Odd"));
    EXPECT_EQ(f.assignments_of(f.strings_id), "7>0");
    EXPECT_EQ(f.section(f.strings_id).modifiers().get_name(), "com.files.base/presets/Modifier Modules/Odd.qwp");
    EXPECT_NE(f.shown(*m).find("[x] Odd"), std::string::npos);
    EXPECT_TRUE(f.alert_texts().empty());
}

TEST(DspModuleOptions, FixedReferencesKeepTheirIdsAndMidiSourcesNeedTheLayerSection) {
    rack_case f;
    f.select_only({-1});
    const int32_t lfo = f.add_lfo("LFO # 1");
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "MODULATORS / ARPEGGIATOR"));
    const int32_t arp = f.layer->get_modules().back().get_module_id();
    f.add_assignment(-1, 9, lfo, dsp::sampler::modifier_locked);
    ASSERT_TRUE(f.choose(*m, "copy"));
    f.select_only({f.strings_id});
    ASSERT_TRUE(f.choose(*m, "paste"));
    // The arpeggiator came along, but an ordinary section refuses its assignment; the locked
    // LFO assignment still names the LFO it was stored with.
    EXPECT_EQ(f.assignments_of(f.strings_id), "9>" + std::to_string(lfo) + "*");
    (void)arp;
}

TEST(DspModuleOptions, SavingTheSelectedWithNoneSelectedWritesEmptyLists) {
    rack_case f;
    const int32_t lfo = f.add_lfo("LFO # 1");
    f.add_assignment(f.strings_id, 9, lfo);
    f.save_panel("Empty");
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "save selected modifier(s) as..."));
    EXPECT_EQ(f.section(f.strings_id).modifiers().get_name(), "") << "the selected save names nothing";
    const std::string bytes = testing_support::temp_folder::read(f.tmp / "home/presets/Modifier Modules/Empty.qwp");
    auto copy = dsp::sampler::read_modifier_preset(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), nullptr);
    EXPECT_TRUE(copy->assignments.empty());
    EXPECT_TRUE(copy->modules.empty());
}

TEST(DspModuleOptions, AFileCutInsideItsModuleListLeavesTheSection) {
    rack_case f;
    const int32_t lfo = f.add_lfo("LFO # 1");
    f.add_assignment(f.strings_id, 9, lfo);
    f.save_panel("Whole");
    auto m = f.make();
    ASSERT_TRUE(f.choose(*m, "save as..."));
    const std::string whole = testing_support::temp_folder::read(f.tmp / "home/presets/Modifier Modules/Whole.qwp");
    // The stored lengths stay; the file ends inside the module list.
    f.file("base/presets/Modifier Modules/Cut.qwp", whole.substr(0, whole.size() - 20));
    f.section(f.strings_id).modifiers().set_name("kept");
    ASSERT_TRUE(f.choose(*m, "presets / Cut"));
    EXPECT_EQ(f.alert_texts().back(), "Holvo Oberlune: cannot load modifiers! the file is damaged!");
    EXPECT_EQ(f.assignments_of(f.strings_id), "9>" + std::to_string(lfo));
    EXPECT_EQ(f.modules_of(), std::to_string(lfo) + ":LFO # 1");
    EXPECT_EQ(f.section(f.strings_id).modifiers().get_name(), "kept");
}

// A layer that hosts an instrument: only the modules and the removal, on the section -1.
TEST(DspModuleOptions, ALayerHostingAnInstrumentShowsOnlyItsModulesAndTheRemoval) {
    editor_test::editor_fixture f;
    const std::string folder = f.tmp.folder("VST Plug-Ins");
    std::filesystem::copy_file(OBERLUNE_TEST_SINE, folder + "/test_sine.so", std::filesystem::copy_options::overwrite_existing);
    vst::vst_library_pool scanned(nullptr);
    scanned.set_probe_program(OBERLUNE_VST_PROBE_PROGRAM);
    scanned.load(files::filepath(folder));
    f.plugin->get_global_data().get_vst_libraries().read_cache(scanned.write_cache());
    dsp::sampler::layer_audio* layer = f.add_layer();
    layer->get_plugin_slot()->attach(VST_FOUR_CC('O', 'l', 'T', 's'), "sine", "");
    ASSERT_TRUE(layer->get_plugin_slot()->has_plugin());
    // Whatever sections are selected, the target is the section -1.
    for (keygroup& s : layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
    rack_listener events;
    dsp_module_options m(rack_folder_url, "", f.engine(),
                         &events, nullptr, 0);
    editor_test::popup_frame popups;
    popups.responder.dismiss();
    m.popup(popups.frame, {});
    EXPECT_EQ(popups.responder.last_menu(),
              "[ ] MODULATORS >\n  [ ] ARPEGGIATOR\n  [ ] STEP SEQUENCER\n  [ ] ARRANGER\n-----\n[ ] remove all modifiers\n");
    popups.responder.choose("MODULATORS / ARPEGGIATOR");
    ASSERT_TRUE(m.popup(popups.frame, {}));
    EXPECT_EQ(layer->find_section(-1)->modifiers().back().get_source_kind(), 20);
}

} // namespace
