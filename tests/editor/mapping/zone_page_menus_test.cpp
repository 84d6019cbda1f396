// The zone page's playback mode menu, section name field and zone options menu on a real
// layer: what each shows as the selection stands, what a choice writes, and the events the
// editor hears.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/mapping/playback_mode_menu.h"
#include "editor/mapping/section_name_field.h"
#include "editor/mapping/zone_edit_options.h"
#include "editor/menus/keygroups_menu_fixture.h"
#include "editor/menus/menu_review.h"
#include "editor/menus/typed_menus.h"
#include "engine/mixer/mixer.h"
#include "engine/mixer/mixer_channel.h"
#include "gui/fonts.h"

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using dsp::sampler::zone;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::playback_mode;
using VST::quendel::section_text_edit;
using VST::quendel::zone_edit_options;

// Every event with the word its data pointer carries (a section id travels in the pointer).
class word_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override { ++values; }
    int32_t message(int32_t id, void* data) override {
        events.push_back({id, int32_t(reinterpret_cast<intptr_t>(data))});
        return 0;
    }
    std::vector<keygroups_test::event> events;
    int values = 0;
};

bool offered(const platform::option_menu::node* n) { return n && !(n->get()->flags & platform::option_menu::disabled); }

struct zone_page_fixture : keygroups_test::fixture {
    word_listener heard;
    zone_edit_options* zone_menu() {
        if (!options) {
            options = memory::intrusive_ptr<zone_edit_options>(
                new zone_edit_options(&first->clip, &heard, nullptr, &first->engine(), nullptr));
            options->layer = layer;
        }
        return options.get();
    }
    std::string shown_zone_menu() { return shown(*zone_menu()); }
    bool choose_zone(const std::string& path) { return choose(*zone_menu(), path); }
    std::vector<int32_t> zone_sections() const {
        std::vector<int32_t> out;
        for (const auto& z : layer->get_zones()) out.push_back(z->get_section_id());
        return out;
    }
    std::string selection() const {
        std::string s;
        for (const auto& z : layer->get_zones()) s += z->is_selected() ? '1' : '0';
        return s;
    }
    memory::intrusive_ptr<zone_edit_options> options;
};

// ---- playback mode -------------------------------------------------------------------------

TEST(ZonePagePlaybackMode, ShowsTheCommonModeAndSetsTheSelectedZones) {
    zone_page_fixture f;
    playback_mode menu(nullptr, nullptr);
    EXPECT_EQ(menu.get_text(), "") << "no layer";
    menu.set_layer(f.layer);

    // Nothing selected: an empty text, every mode disabled but forward/backward, which stays.
    f.add_zone(0, 10, 20, false).set_play_mode(1);
    f.add_zone(0, 30, 40, false).set_play_mode(3);
    EXPECT_EQ(menu.get_text(), "");
    EXPECT_EQ(f.shown(menu),
              "[ ] sample (disabled)\n[ ] loop forward (disabled)\n[ ] loop forward/backward\n"
              "[ ] one shot (disabled)\n[ ] note off (disabled)\n[ ] last note off (disabled)\n-----\n"
              "[ ] fg mode (disabled)\n");

    // Modes 1 and 3 selected: "multiple"; "one shot" sets both.
    for (const auto& z : f.layer->get_zones()) z->set_flag(zone::flag_selected, true);
    EXPECT_EQ(menu.get_text(), "multiple");
    ASSERT_TRUE(f.choose(menu, "one shot"));
    EXPECT_EQ(f.layer->get_zones()[0]->get_play_mode(), 3);
    EXPECT_EQ(f.layer->get_zones()[1]->get_play_mode(), 3);
    EXPECT_EQ(menu.get_text(), "one shot");
    EXPECT_TRUE(f.layer->has_undo()) << "a choice keeps the zones before it";

    const struct {
        const char* item;
        int stored;
        const char* text;
    } choices[] = {{"loop forward", 2, "loop"}, {"note off", 4, "note off"}, {"loop forward/backward", 6, "loop FB"},
                   {"last note off", 7, "l. note off"}, {"fg mode", 5, "fg mode"}, {"sample", 1, "sample"}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.item);
        ASSERT_TRUE(f.choose(menu, c.item));
        EXPECT_EQ(menu.last_choice, c.stored);
        EXPECT_EQ(f.layer->get_zones()[0]->get_play_mode(), c.stored);
        EXPECT_EQ(menu.get_text(), c.text);
    }
}

TEST(ZonePagePlaybackMode, PitchAndTimeLayersLoopForwardOnlyAndHiddenItemsAreNeverChosen) {
    zone_page_fixture f;
    playback_mode menu(nullptr, nullptr);
    menu.set_layer(f.layer);
    f.add_zone(0, 10, 20, true).set_play_mode(6);
    f.add_zone(0, 30, 40, true).set_play_mode(6);
    f.layer->set_elastique_mode(1);
    EXPECT_EQ(menu.get_text(), "loop");
    EXPECT_EQ(f.shown(menu),
              "[ ] sample\n[x] loop forward\n[ ] one shot\n[ ] note off\n[ ] last note off\n-----\n[ ] fg mode\n");

    // The hidden items, chosen as a script could: nothing stored, no choice noted.
    for (int hidden_value : {playback_mode::multiple_modes, playback_mode::no_mode}) {
        menu.item_selected(nullptr, platform::option_menu::find_item_by_int(menu, hidden_value));
        EXPECT_EQ(menu.last_choice, 0);
        EXPECT_EQ(f.layer->get_zones()[0]->get_play_mode(), 6);
    }
    f.layer->set_elastique_mode(0);
    EXPECT_EQ(menu.get_text(), "loop FB");
}

// ---- section name field --------------------------------------------------------------------

struct section_field_fixture : zone_page_fixture {
    section_field_fixture() {
        // Inside the fixture's small frame: its place on the zone page does not matter here.
        field = new section_text_edit(CRect(5, 40, 195, 53), &heard, -51, nullptr, CPoint(5, 40), 0, 0, nullptr,
                                      CPoint(), nullptr, CPoint(1, 232), white, white, grey, black, white, 0, true,
                                      "edit me", 31, platform::gui::test_font_name, 8, CPoint(), 0, 0, -1, nullptr,
                                      CPoint(), 0, nullptr, "", nullptr, &first->engine());
        frame.frame->addView(field);
        field->layer = layer;
        other = new VST::Controls::text_edit(CRect(0, 0, 80, 12), nullptr, 7, nullptr, CPoint(), 0, 0, nullptr,
                                             CPoint(), nullptr, CPoint(), white, white, grey, black, white, 0, true,
                                             "other", 31, platform::gui::test_font_name, 8, CPoint(), 0, 0, 0,
                                             nullptr, CPoint(), 0, nullptr, "");
        frame.frame->addView(other);
    }
    void set_zone_name_flag(bool on) {
        const uint32_t flags = layer->get_second_flags();
        layer->set_second_flags(on ? flags | section_text_edit::zone_name_flag : flags & ~section_text_edit::zone_name_flag);
    }
    static constexpr CColor white{255, 255, 255, 255};
    static constexpr CColor grey{51, 54, 56, 255};
    static constexpr CColor black{0, 0, 0, 255};
    section_text_edit* field = nullptr;
    VST::Controls::text_edit* other = nullptr;
};

TEST(ZonePageSectionField, SummarisesWhereTheSelectedZonesLie) {
    struct selection_case {
        const char* name;
        // The selected zones' sections: 'A', 'B', '-' none, '?' an id no section has.
        const char* zones;
        bool zone_name_flag;
        const char* expected;
    };
    const selection_case cases[] = {
        {"one zone in a missing section", "?", false, "not in sections"},
        {"the same with the zone-name flag", "?", true, "not in sections / kick"},
        {"one zone in A", "A", false, "A"},
        {"one zone in A, with the flag", "A", true, "A / kick"},
        {"two in A, one in none", "AA-", false, "multiple sections"},
        {"one in none, then A", "-A", true, "multiple sections / multiple selection"},
        {"three in none", "---", false, "not in sections"},
        {"three in none, with the flag", "---", true, "not in sections / multiple selection"},
        {"two in A", "AA", true, "A / multiple selection"},
        {"A and B", "AB", false, "multiple sections"},
    };
    for (const selection_case& c : cases) {
        SCOPED_TRACE(c.name);
        section_field_fixture f;
        const int32_t a = f.add_section("A");
        const int32_t b = f.add_section("B");
        for (const char* p = c.zones; *p; ++p) {
            const int32_t section = *p == 'A' ? a : *p == 'B' ? b : *p == '?' ? 999 : 0;
            f.add_zone(section, 10, 20, true, "kick");
        }
        f.add_zone(b, 30, 40, false, "unselected");
        f.set_zone_name_flag(c.zone_name_flag);
        EXPECT_EQ(f.field->summary(), c.expected);
    }
}

TEST(ZonePageSectionField, WithoutASelectionNamesTheShownRows) {
    const struct {
        const char* name;
        bool a_shown, b_shown, unassigned_shown, flag;
        const char* expected;
    } cases[] = {
        {"two sections shown, flag set", true, true, false, true, "multiple sections / "},
        {"two sections shown", true, true, false, false, "multiple sections"},
        {"only A", true, false, false, true, "A / "},
        {"only the unassigned row", false, false, true, false, "not in sections"},
        {"nothing shown", false, false, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        section_field_fixture f;
        f.add_section("A", c.a_shown);
        f.add_section("B", c.b_shown);
        if (c.unassigned_shown)
            f.layer->set_flags(layer_audio::flag_show_unsectioned);
        else
            f.layer->clear_flags(layer_audio::flag_show_unsectioned);
        f.layer->clear_flags(layer_audio::flag_show_midi_file_zones);
        f.set_zone_name_flag(c.flag);
        EXPECT_EQ(f.field->summary(), c.expected);
    }
}

TEST(ZonePageSectionField, WhileShowingTakesNoKeysClicksOrFocus) {
    section_field_fixture f;
    f.frame.frame->setFocusView(f.other);
    ASSERT_EQ(f.frame.frame->getFocusView(), f.other);
    VstKeyCode key{'x', 0, 0};
    EXPECT_EQ(f.field->onKeyDown(key), -1);
    EXPECT_EQ(f.field->onKeyUp(key), -1);
    // A click ends the other field's editing and starts nothing here.
    f.frame.driver.click(100, 46);
    EXPECT_EQ(f.frame.frame->getFocusView(), nullptr);
    EXPECT_EQ(f.field->mode, 0);
    EXPECT_FALSE(f.field->editing);
    // The frame's own focus change cannot leave the field holding the focus past the next update.
    f.frame.frame->setFocusView(f.field);
    EXPECT_FALSE(f.field->editing);
    f.frame.driver.idle();
    EXPECT_EQ(f.frame.frame->getFocusView(), nullptr);
}

TEST(ZonePageSectionField, RenamesTheSectionAndItsChannelOnReturnAndRestoresOnEscape) {
    section_field_fixture f;
    const int32_t a = f.add_section("drums");
    auto& project = f.first->engine().get_project();
    const int32_t set = project.get_selected_multi_index();
    project.get_mixer().add_channel(std::make_unique<dsp::mixer::channel>(
        dsp::mixer::channel::kind_layer, dsp::mixer::channel::keys{set, f.layer->get_id(), a},
        dsp::mixer::channel::output_stereo, 0, project::make_section_channel_name(set, f.layer->get_id(), "drums"),
        f.layer->get_output_configuration()));

    // Escape: the name stays, the field shows again.
    f.field->begin_edit(1, a);
    f.frame.frame->setFocusView(f.field);
    EXPECT_EQ(f.field->text, "drums");
    ASSERT_TRUE(f.field->editing);
    f.frame.driver.key('z');
    f.frame.driver.key(27, VKEY_ESCAPE);
    EXPECT_EQ(f.layer->find_section(a)->get_name(), "drums");
    EXPECT_EQ(f.field->mode, 0);
    EXPECT_TRUE(f.heard.events.empty());

    // Return with a new text: the section and its channel renamed, the lists refreshed.
    f.field->begin_edit(2, a);
    f.frame.frame->setFocusView(f.field);
    f.frame.driver.key('k');
    f.frame.driver.key(13, VKEY_RETURN);
    EXPECT_EQ(f.layer->find_section(a)->get_name(), "k");
    const dsp::mixer::channel* channel = project.get_mixer().find_layer_channel(set, f.layer->get_id(), a);
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->get_name(), project::make_section_channel_name(set, f.layer->get_id(), "k"));
    EXPECT_EQ(f.heard.events, (std::vector<keygroups_test::event>{{0x1001D, 0}, {0x1001E, 0}}));
    EXPECT_EQ(f.heard.values, 0) << "renamed once, not again through the value path";
    EXPECT_EQ(f.field->mode, 0);

    // An id no section has: the text stays and nothing is renamed.
    f.heard.events.clear();
    f.field->begin_edit(3, 999);
    EXPECT_EQ(f.field->text, "k");
    f.frame.frame->setFocusView(f.field);
    f.frame.driver.key('q');
    f.frame.driver.key(13, VKEY_RETURN);
    EXPECT_EQ(f.layer->find_section(a)->get_name(), "k");
}

// ---- zone options menu ---------------------------------------------------------------------

TEST(ZonePageZoneMenu, OffersWhatTheSelectionAllows) {
    zone_page_fixture f;
    f.add_section("s");
    f.add_zone(0, 10, 20, false, "a");
    f.add_zone(0, 30, 40, false, "b");
    EXPECT_EQ(f.shown_zone_menu(),
              "[ ] cut (disabled)\n[ ] copy (disabled)\n[ ] paste (disabled)\n[ ] delete (disabled)\n"
              "[ ] trim (disabled)\n[ ] select all\n[ ] deselect all (disabled)\n[ ] invert selection\n"
              "[ ] duplicate (disabled)\n[ ] replace selected audio file (disabled)\n-----\n"
              "[ ] undo (disabled)\n[ ] redo (disabled)\n-----\n"
              "[ ] create new section for selected audio file(s)\n"
              "[ ] create sections for every selected audio file\n-----\n"
              "[ ] move audio file(s) to section (disabled) >\n  [ ] s\n"
              "[ ] copy audio file(s) to section (disabled) >\n  [ ] s\n"
              "[ ] remove from section(s) (disabled)\n-----\n"
              "[ ] root key center (disabled)\n[ ] root key up (disabled)\n[ ] root key down (disabled)\n");

    for (const auto& z : f.layer->get_zones()) z->set_flag(zone::flag_selected, true);
    f.zone_menu()->prepare(nullptr, {});
    EXPECT_FALSE(offered(f.zone_menu()->find(zone_edit_options::action_replace_file)));
    EXPECT_TRUE(offered(f.zone_menu()->find(zone_edit_options::action_cut)));
    EXPECT_TRUE(offered(f.zone_menu()->find(zone_edit_options::action_move_submenu)));
    f.layer->get_zones()[1]->set_flag(zone::flag_selected, false);
    f.zone_menu()->prepare(nullptr, {});
    EXPECT_TRUE(offered(f.zone_menu()->find(zone_edit_options::action_replace_file)));
}

TEST(ZonePageZoneMenu, FreeSectionsStandDirectlyUpToThirtyThenInBlocks) {
    const struct {
        int free_sections;
        const char* first_line;
        const char* last_block;
    } cases[] = {{30, "[ ] s01", nullptr}, {31, "[ ] 1 - 30 >", "[ ] 31 - 60 >"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.free_sections);
        zone_page_fixture f;
        for (int i = 1; i <= c.free_sections; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "s%02d", i);
            f.add_section(name);
        }
        f.add_zone(0, 10, 20, true);
        const std::string move = f.submenu("move audio file(s) to section");
        const std::string copy = f.submenu("copy audio file(s) to section");
        EXPECT_EQ(move.substr(move.find('\n') + 1, std::string(c.first_line).size()), c.first_line);
        EXPECT_EQ(copy.substr(copy.find('\n') + 1, std::string(c.first_line).size()), c.first_line);
        if (c.last_block) {
            EXPECT_NE(move.find(std::string(c.last_block) + "\n  [ ] s31\n"), std::string::npos) << move;
            EXPECT_EQ(move.find("61 - 90"), std::string::npos);
        } else {
            EXPECT_EQ(move.find(" - "), std::string::npos) << move;
        }
    }
}

TEST(ZonePageZoneMenu, AlternatesWithoutFreeSectionsGetOneSubmenuEachAndNoSeparator) {
    zone_page_fixture f;
    const int32_t a = f.add_section("a1");
    const int32_t b = f.add_section("b1");
    f.add_alternate("Alt A", {a});
    f.add_alternate("Alt B", {b});
    f.add_zone(0, 10, 20, true);
    EXPECT_EQ(f.submenu("move audio file(s) to section"),
              "[ ] move audio file(s) to section >\n[ ] Alt A >\n  [ ] a1\n[ ] Alt B >\n  [ ] b1\n");
    // A free section as well: a separator before it.
    f.add_section("free");
    EXPECT_EQ(f.submenu("copy audio file(s) to section"),
              "[ ] copy audio file(s) to section >\n[ ] Alt A >\n  [ ] a1\n[ ] Alt B >\n  [ ] b1\n-----\n[ ] free\n");
}

TEST(ZonePageZoneMenu, NewSectionsFromTheSelection) {
    zone_page_fixture f;
    f.add_zone(0, 10, 20, true, "kick");
    f.add_zone(0, 30, 40, false, "snare");
    ASSERT_TRUE(f.choose_zone("create new section for selected audio file(s)"));
    const keygroup* first = f.section_named("untitled new section 1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(f.heard.events, (std::vector<keygroups_test::event>{
                                  {0x10001, first->get_id()}, {0x1001E, 0}, {0x10000, 0}, {0x1003C, 0}}));
    f.layer->get_zones()[0]->set_flag(zone::flag_selected, false);
    f.layer->get_zones()[1]->set_flag(zone::flag_selected, true);
    ASSERT_TRUE(f.choose_zone("create new section for selected audio file(s)"));
    const keygroup* second = f.section_named("untitled new section 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(f.zone_sections(), (std::vector<int32_t>{first->get_id(), second->get_id()}));

    // One section per selected zone, named after it.
    zone_page_fixture g;
    for (const char* name : {"kick", "snare", "hat"}) g.add_zone(0, 10, 20, true, name);
    ASSERT_TRUE(g.choose_zone("create sections for every selected audio file"));
    std::vector<int32_t> expected;
    for (const char* name : {"kick 1", "snare 1", "hat 1"}) {
        ASSERT_NE(g.section_named(name), nullptr) << name;
        expected.push_back(g.section_named(name)->get_id());
    }
    EXPECT_EQ(g.zone_sections(), expected);
    EXPECT_FALSE(g.layer->has_undo()) << "no snapshot for this one";
}

TEST(ZonePageZoneMenu, UndoReachesOneStepAndRedoCutsAgain) {
    zone_page_fixture f;
    f.add_zone(0, 10, 20, true, "a");
    f.add_zone(0, 30, 40, false, "b");
    ASSERT_TRUE(f.choose_zone("cut"));
    EXPECT_EQ(f.layer->get_zone_count(), 1u);
    EXPECT_EQ(f.heard.events, (std::vector<keygroups_test::event>{{0x1003B, 0}, {0x10000, 0}}));
    ASSERT_TRUE(f.choose_zone("undo"));
    EXPECT_EQ(f.layer->get_zone_count(), 2u);
    f.zone_menu()->prepare(nullptr, {});
    EXPECT_FALSE(offered(f.zone_menu()->find(zone_edit_options::action_undo)));
    EXPECT_TRUE(offered(f.zone_menu()->find(zone_edit_options::action_redo)));
    ASSERT_TRUE(f.choose_zone("redo"));
    EXPECT_EQ(f.layer->get_zone_count(), 1u);
    EXPECT_EQ(f.layer->get_zones()[0]->get_name(), "b");
}

TEST(ZonePageZoneMenu, CopyPastesIntoAnotherLayerAtTheSameKeysSelected) {
    zone_page_fixture f;
    f.add_zone(0, 36, 40, true, "a");
    ASSERT_TRUE(f.choose_zone("copy"));
    EXPECT_TRUE(f.heard.events.empty()) << "copy tells nothing";
    layer_audio* other = f.first->engine().new_layer();
    f.add_zone(0, 60, 70, true, "kept", other);
    f.zone_menu()->layer = other;
    ASSERT_TRUE(f.choose_zone("paste"));
    ASSERT_EQ(other->get_zone_count(), 2u);
    const dsp::sampler::zone_vector zones = other->get_zones();
    const auto& pasted = zones[1];
    EXPECT_EQ(pasted->get_key_low(), 36);
    EXPECT_EQ(pasted->get_key_high(), 40);
    EXPECT_TRUE(pasted->is_selected());
    EXPECT_FALSE(zones[0]->is_selected()) << "the zones there before are deselected";
}

TEST(ZonePageZoneMenu, SectionMovesRootKeysAndAnsweredQuestions) {
    zone_page_fixture f;
    const int32_t s = f.add_section("s");
    f.add_zone(s, 10, 21, true, "a");
    f.add_zone(s, 30, 40, false, "b");
    ASSERT_TRUE(f.choose_zone("remove from section(s)"));
    EXPECT_EQ(f.zone_sections(), (std::vector<int32_t>{0, s}));
    // The map no longer shows it (no "unassigned audio files" row): it left the selection.
    EXPECT_FALSE(f.layer->get_zones()[0]->is_selected());
    f.layer->get_zones()[0]->set_flag(zone::flag_selected, true);
    ASSERT_TRUE(f.choose_zone("move audio file(s) to section / s"));
    EXPECT_EQ(f.zone_sections(), (std::vector<int32_t>{s, s}));

    const struct {
        const char* item;
        int32_t root;
    } roots[] = {{"root key up", 21}, {"root key down", 10}, {"root key center", 15}};
    for (const auto& r : roots) {
        ASSERT_TRUE(f.choose_zone(r.item));
        EXPECT_EQ(f.layer->get_zones()[0]->get_root_key(), r.root) << r.item;
        EXPECT_TRUE(f.layer->has_undo());
    }

    // "delete" and "trim" answered No leave the zones as they are.
    for (const char* item : {"delete", "trim"}) {
        f.frame.responder.queue_alert_answer(1);
        ASSERT_TRUE(f.choose_zone(item));
        EXPECT_EQ(f.layer->get_zone_count(), 2u) << item;
    }
    EXPECT_EQ(f.frame.responder.alerts_asked().size(), 2u);
    f.frame.responder.queue_alert_answer(0);
    ASSERT_TRUE(f.choose_zone("delete"));
    EXPECT_EQ(f.layer->get_zone_count(), 1u);
}

TEST(ZonePageZoneMenu, SelectionCommandsAndNoLayer) {
    zone_page_fixture f;
    f.add_zone(0, 10, 20, true);
    f.add_zone(0, 30, 40, false);
    ASSERT_TRUE(f.choose_zone("invert selection"));
    EXPECT_EQ(f.selection(), "01");
    ASSERT_TRUE(f.choose_zone("select all"));
    EXPECT_EQ(f.selection(), "11");
    ASSERT_TRUE(f.choose_zone("deselect all"));
    EXPECT_EQ(f.selection(), "00");
    ASSERT_TRUE(f.choose_zone("select all"));
    ASSERT_TRUE(f.choose_zone("duplicate"));
    EXPECT_EQ(f.layer->get_zone_count(), 4u);
    EXPECT_EQ(f.selection(), "0011");

    f.zone_menu()->layer = nullptr;
    f.heard.events.clear();
    f.zone_menu()->run(zone_edit_options::action_delete, 0, nullptr);
    EXPECT_EQ(f.layer->get_zone_count(), 4u);
    EXPECT_TRUE(f.heard.events.empty());
}

// ---- review pictures -------------------------------------------------------------------------

TEST(ZonePageReview, TheOpenZoneMenuAndTheFieldRenaming) {
    zone_page_fixture f;
    const int32_t a = f.add_section("strings a");
    const int32_t b = f.add_section("strings b");
    f.add_alternate("legato", {a, b});
    f.add_section("free pads");
    f.add_zone(a, 10, 20, true, "violin");
    f.frame.responder.dismiss();
    f.zone_menu()->popup(f.frame.frame, {});
    ASSERT_FALSE(f.frame.responder.menus_asked().empty());
    // "move audio file(s) to section", then its alternate.
    EXPECT_EQ(menu_review::save_open(f.frame.responder.menus_asked().back(), {17, 0}, CRect(0, 0, 640, 520),
                                     menu_review::path("mapping", "zone_menu_open.png")),
              3u);

    section_field_fixture g;
    const int32_t s = g.add_section("strings");
    g.add_zone(s, 10, 20, true, "violin");
    // In the editor's own font, as the zone page shows it.
    g.field->font_name = platform::gui::bundle_font_name;
    g.field->font_size = 9;
    g.field->begin_edit(1, s);
    g.frame.frame->setFocusView(g.field);
    g.frame.driver.key(0, VKEY_END);
    for (char c : std::string(" 2")) g.frame.driver.key(c);
    g.frame.driver.render();
    EXPECT_TRUE(g.frame.driver.save_png(menu_review::path("mapping", "section_name_renaming.png")));
}

} // namespace
