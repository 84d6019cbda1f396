// The modulation page's menus: the edit-scope menu as the pop-up shows it for layers with and
// without alternates and in both orders, each of its commands on the layer's edit selection
// with the event that follows, and the editor's scope after it (the rack shows one entry's
// modules, or nothing); the loop-mode menus.
#include "editor/modulation/module_menus.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "base/memory/intrusive_ptr.h"
#include "editor/int_menu_rows.h"
#include "modulation/midi_region.h"
#include "module_rack_fixture.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"

namespace module_menus_tests {

using namespace module_rack_test;
using dsp::sampler::alternate;
using dsp::sampler::keygroup;
using VST::quendel::modules_edit_select;

std::unique_ptr<keygroup> plain_section(const std::string& name) {
    dsp::sampler::keygroup_settings s;
    s.name = name;
    return std::make_unique<keygroup>(s);
}

// A rack with the layer the menu works on, the menu sending to the fixture's listener, and a
// frame whose pop-ups a responder answers.
struct scope_fixture : rack_fixture {
    scope_fixture() : menu(new modules_edit_select(&listener, nullptr, &engine)) {
        // The editor's answer to the event: the rack shows the scope.
        listener.on_message = [this](int32_t id, void*) {
            if (id == VST::quendel::message_modulation_scope_changed) VST::quendel::show_edited_scope(engine, *rack);
        };
    }

    int32_t section(const std::string& name) { return layer->add_keygroup(plain_section(name)); }
    // An alternate with its own section, holding the sections given.
    int32_t add_alternate(const std::string& name, const std::vector<int32_t>& sections) {
        const int32_t own = layer->add_keygroup(plain_section(name + " entry"));
        alternate a(name, 0, own);
        for (std::size_t i = 0; i < sections.size(); ++i) a.main_slots[i].section_id = sections[i];
        const int32_t id = layer->add_alternate(a);
        layer->find_section(own)->set_owner_alternate(id);
        own_entries[id] = own;
        return id;
    }
    std::string shown() {
        popups.responder.dismiss();
        menu->popup(popups.frame, {});
        return popups.responder.last_menu();
    }
    bool choose(const std::string& path) {
        popups.responder.choose(path);
        return menu->popup(popups.frame, {});
    }
    // The names of the edit-selected entries, the layer entry as "layer".
    std::set<std::string> selected() {
        std::set<std::string> names;
        for (const keygroup& s : layer->get_sections())
            if (s.has_flag(keygroup::flag_edit_selected)) names.insert(s.is_layer_section() ? "layer" : s.get_name());
        return names;
    }
    std::size_t events() { return listener.of(VST::quendel::message_modulation_scope_changed).size(); }

    memory::intrusive_ptr<modules_edit_select> menu;
    editor_test::popup_frame popups;
    std::map<int32_t, int32_t> own_entries;
};

TEST(ModulesEditSelect, ALayerWithoutAlternates) {
    scope_fixture f;
    f.section("b");
    f.section("a");
    EXPECT_EQ(f.shown(),
              "[x] select layer\n"
              "-----\n"
              "[ ] select alternate (disabled) >\n"
              "-----\n"
              "[ ] select section >\n"
              "  [ ] b\n"
              "  [ ] a\n"
              "-----\n"
              "[ ] select all alternates (disabled)\n"
              "[ ] select all sections\n"
              "[ ] select all free sections\n"
              "[ ] select all sections in alternate (disabled) >\n"
              "  [ ] all alternates\n"
              "-----\n"
              "[ ] deselect all alternates (disabled)\n"
              "[ ] deselect all sections\n"
              "[ ] deselect all free sections\n"
              "[ ] deselect all sections in alternate (disabled) >\n"
              "  [ ] all alternates\n");
}

// Every section belongs to an alternate: no free sections, no separator among the sections.
TEST(ModulesEditSelect, ALayerWhoseSectionsAllBelongToAlternates) {
    scope_fixture f;
    const int32_t s1 = f.section("one");
    const int32_t s2 = f.section("two");
    f.add_alternate("alt A", {s1});
    f.add_alternate("alt B", {s2});
    f.add_alternate("alt C", {});
    f.layer->find_section(s2)->set_flag(keygroup::flag_edit_selected, true);
    EXPECT_EQ(f.shown(),
              "[x] select layer\n"
              "-----\n"
              "[ ] select alternate >\n"
              "  [ ] alt A\n"
              "  [ ] alt B\n"
              "  [ ] alt C\n"
              "-----\n"
              "[x] select section >\n"
              "  [ ] alt A >\n"
              "    [ ] one\n"
              "  [x] alt B >\n"
              "    [x] two\n"
              "  [ ] alt C (disabled) >\n"
              "-----\n"
              "[ ] select all alternates\n"
              "[ ] select all sections\n"
              "[ ] select all free sections (disabled)\n"
              "[ ] select all sections in alternate >\n"
              "  [ ] all alternates\n"
              "  -----\n"
              "  [ ] alt A\n"
              "  [ ] alt B\n"
              "  [ ] alt C\n"
              "-----\n"
              "[ ] deselect all alternates\n"
              "[ ] deselect all sections\n"
              "[ ] deselect all free sections (disabled)\n"
              "[ ] deselect all sections in alternate >\n"
              "  [ ] all alternates\n"
              "  -----\n"
              "  [ ] alt A\n"
              "  [ ] alt B\n"
              "  [ ] alt C\n");
}

// Alternates and free sections together, in list order and by name.
TEST(ModulesEditSelect, TheSortOptionOrdersAlternatesAndSectionsByName) {
    scope_fixture f;
    const int32_t z = f.section("zeta");
    f.section("beta");
    const int32_t a = f.section("alpha");
    f.add_alternate("second", {z, a});
    const int32_t first = f.add_alternate("first", {});
    f.layer->find_section(f.own_entries[first])->set_flag(keygroup::flag_edit_selected, true);
    const std::string in_order =
        "[x] select layer\n-----\n"
        "[x] select alternate >\n  [ ] second\n  [x] first\n-----\n"
        "[ ] select section >\n  [ ] second >\n    [ ] zeta\n    [ ] alpha\n  [ ] first (disabled) >\n  -----\n"
        "  [ ] beta\n-----\n";
    EXPECT_EQ(f.shown().substr(0, in_order.size()), in_order);
    f.layer->set_view_options(dsp::sampler::layer_audio::view_alphabetical);
    const std::string by_name =
        "[x] select layer\n-----\n"
        "[x] select alternate >\n  [x] first\n  [ ] second\n-----\n"
        "[ ] select section >\n  [ ] first (disabled) >\n  [ ] second >\n    [ ] alpha\n    [ ] zeta\n  -----\n"
        "  [ ] beta\n-----\n";
    EXPECT_EQ(f.shown().substr(0, by_name.size()), by_name);
    EXPECT_NE(f.shown().find("  [ ] all alternates\n  -----\n  [ ] first\n  [ ] second\n"), std::string::npos);
}

// Each command on a layer of two alternates (A holds s1 and s2, B holds s3) and one free section
// (s4), from a selection of the layer entry, s2 and s4: what stays selected, and the event.
TEST(ModulesEditSelect, EachCommandSetsTheEditSelection) {
    struct row {
        const char* path;
        std::set<std::string> selected;
        bool event;
    };
    const row rows[] = {
        {"select layer", {"layer"}, true},
        {"select alternate / B", {"B entry"}, true},
        {"select section / A / s1", {"s1"}, true},
        {"select section / s4", {"s4"}, true},
        {"select all alternates", {"A entry", "B entry"}, true},
        {"deselect all alternates", {"layer", "s2", "s4"}, true},
        {"select all sections", {"s1", "s2", "s3", "s4"}, true},
        {"deselect all sections", {"layer"}, true},
        {"select all free sections", {"s4"}, true},
        {"deselect all free sections", {"layer", "s2"}, true},
        {"select all sections in alternate / all alternates", {"s1", "s2", "s3"}, true},
        {"select all sections in alternate / A", {"s1", "s2"}, true},
        {"deselect all sections in alternate / all alternates", {"layer", "s4"}, true},
        {"deselect all sections in alternate / B", {"layer", "s2", "s4"}, true},
        {"deselect all sections in alternate / A", {"layer", "s4"}, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.path);
        scope_fixture f;
        const int32_t s1 = f.section("s1");
        const int32_t s2 = f.section("s2");
        const int32_t s3 = f.section("s3");
        const int32_t s4 = f.section("s4");
        f.add_alternate("A", {s1, s2});
        f.add_alternate("B", {s3});
        f.layer->find_section(s2)->set_flag(keygroup::flag_edit_selected, true);
        f.layer->find_section(s4)->set_flag(keygroup::flag_edit_selected, true);
        ASSERT_TRUE(f.choose(r.path));
        EXPECT_EQ(f.selected(), r.selected);
        EXPECT_EQ(f.events(), r.event ? 1u : 0u);
    }
}

// Commands that find nothing to do send nothing: an entry id no entry has, the items that only
// open submenus, and no selected layer.
TEST(ModulesEditSelect, ACommandThatChangesNothingSendsNothing) {
    scope_fixture f;
    f.section("s1");
    using item = std::pair<int, int>;
    for (const item& data : {item{0, 999}, item{0, 0}, item{-1, 0}, item{-10, 3}}) {
        SCOPED_TRACE(data.first);
        auto* n = f.menu->add_item(nullptr, "probe", data);
        f.menu->item_selected(nullptr, n);
        EXPECT_EQ(f.events(), 0u);
        EXPECT_EQ(f.selected(), (std::set<std::string>{"layer"}));
    }
    // Without a selected layer the menu is empty and its commands do nothing.
    f.layer->set_selected(false);
    EXPECT_EQ(f.shown(), "");
    auto* n = f.menu->add_item(nullptr, "probe", item{-4, 0});
    f.menu->item_selected(nullptr, n);
    EXPECT_EQ(f.events(), 0u);
    f.layer->set_selected(true);
    f.menu->item_selected(nullptr, n);
    EXPECT_EQ(f.events(), 1u);
    EXPECT_EQ(f.selected(), (std::set<std::string>{"s1"}));
}

// The editor follows the scope: several entries selected empty the rack; one section again shows
// the modules of its assignments.
TEST(ModulesEditSelect, TheRackFollowsTheScope) {
    scope_fixture f;
    const int32_t s1 = f.section("s1");
    f.section("s2");
    const int32_t on_layer = f.add(lfo());
    const int32_t on_section = f.layer->add_dsp_module(ahdsr());
    auto a = std::make_unique<dsp::sampler::dsp_modifier>();
    a->set_source_kind(dsp::sampler::source_ahdsr);
    a->set_source_module_id(on_section);
    f.layer->add_section_modifier_unlocked(s1, std::move(a));
    VST::quendel::show_edited_scope(f.engine, *f.rack);
    EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{on_layer}));
    ASSERT_TRUE(f.choose("select all sections"));
    EXPECT_TRUE(f.views().empty());
    EXPECT_EQ(f.rack->get_views().get_modules(), nullptr);
    ASSERT_TRUE(f.choose("select section / s1"));
    EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{on_section}));
    f.settle();
    // No layer: nothing shown.
    f.layer->set_selected(false);
    VST::quendel::show_edited_scope(f.engine, *f.rack);
    EXPECT_TRUE(f.views().empty());
}

// ---- the loop-mode menus ------------------------------------------------------------------------

TEST(LoopModeMenus, TheirItemsTextsAndWrites) {
    using editor_test::int_item_row;
    const std::vector<int_item_row> two = {{"loop forward", "loop", 0, 0}, {"no loop", "no loop", 0, 2}};
    const std::vector<int_item_row> three = {
        {"loop forward", "loop", 0, 0}, {"loop forward/backward", "loop FB", 0, 1}, {"no loop", "no loop", 0, 2}};

    auto sequencer = dsp::sampler::step_sequenzer_midi_module::create_for_rack("SEQ", nullptr);
    VST::quendel::step_seq_loop_menu seq(nullptr);
    seq.module = sequencer.get();
    EXPECT_EQ(editor_test::int_item_rows(seq), two);
    sequencer->set_changed(false);
    seq.item_selected(nullptr, platform::option_menu::find_item_by_int(seq, 2));
    EXPECT_EQ(sequencer->get_loop_mode(), 2);
    EXPECT_TRUE(sequencer->is_changed());
    EXPECT_EQ(seq.get_text(), "no loop");

    auto modulator = dsp::sampler::step_sequenzer_modifier_module::create_for_rack("STEP", false, nullptr);
    VST::quendel::step_mod_loop_menu mod(nullptr);
    mod.module = modulator.get();
    EXPECT_EQ(editor_test::int_item_rows(mod), three);
    mod.item_selected(nullptr, platform::option_menu::find_item_by_int(mod, 1));
    EXPECT_EQ(modulator->get_play_mode(), 1);
    EXPECT_EQ(mod.get_text(), "loop FB");
    mod.prepare(nullptr, {});
    EXPECT_EQ(editor_test::int_item_rows(mod)[1].flags, platform::option_menu::checked);

    dsp::sampler::arpeggiator_dsp_module arp("ARP", 0, 0, nullptr, -1, 0, 0, 0.0f, 0, 1, 1, midi::midi_region(), "", 0);
    VST::quendel::arpeggiator_loop_menu loops(nullptr);
    loops.module = &arp;
    EXPECT_EQ(editor_test::int_item_rows(loops), two);
    EXPECT_EQ(loops.get_text(), "loop");
    // A mode of 1 has no item here: no text, no check.
    arp.set_loop_mode(1);
    EXPECT_EQ(loops.get_text(), "");
    loops.prepare(nullptr, {});
    for (const int_item_row& r : editor_test::int_item_rows(loops)) EXPECT_EQ(r.flags, 0) << r.label;
    arp.set_changed(false);
    loops.item_selected(nullptr, platform::option_menu::find_item_by_int(loops, 0));
    EXPECT_EQ(arp.get_loop_mode(), 0);
    EXPECT_TRUE(arp.is_changed());
    // Without a module: no text, and a choice writes nothing.
    VST::quendel::arpeggiator_loop_menu none(nullptr);
    EXPECT_EQ(none.get_text(), "");
    none.item_selected(nullptr, platform::option_menu::find_item_by_int(none, 2));
}

} // namespace module_menus_tests
