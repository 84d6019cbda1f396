// The section list's own menu: its marks, the alphabetical switch, and what it leaves to the
// list that pops it up.
#include "editor/menus/section_list_options.h"

#include <gtest/gtest.h>

#include "controls/mapping_lists.h"
#include "keygroups_menu_fixture.h"

namespace {

using keygroups_test::fixture;
using keygroups_test::keygroup;
using VST::quendel::section_list_options;

std::unique_ptr<section_list_options> list_menu(fixture& f) {
    return std::make_unique<section_list_options>(f.listener(), nullptr, f.first->engine());
}

TEST(SectionListOptions, MarksFollowTheSelectedSectionsAndTheSharedClipboard) {
    fixture f;
    f.add_section("one", true);
    f.add_section("two", true);
    auto m = list_menu(f);
    EXPECT_EQ(f.shown(*m), "[ ] cut\n"
                           "[ ] copy\n"
                           "[ ] paste (disabled)\n"
                           "[ ] delete\n"
                           "[ ] delete incl. audio files\n"
                           "[ ] duplicate (disabled)\n"
                           "-----\n"
                           "[ ] rename (disabled)\n"
                           "-----\n"
                           "[ ] import section(s)\n"
                           "[ ] export selected section(s)\n"
                           "[ ] replace incl. audio files (disabled)\n"
                           "-----\n"
                           "[ ] delete all empty sections\n"
                           "[ ] delete all sections\n"
                           "-----\n"
                           "[ ] show in alphabetical order\n");
    // Another instance copies sections: paste is offered here at once.
    keygroups_test::instance other;
    f.add_section("elsewhere", true, other.layer);
    auto other_menu = other.make_menu();
    ASSERT_TRUE(f.choose(*other_menu, "copy selected section(s)"));
    EXPECT_NE(f.shown(*m).find("[ ] paste\n"), std::string::npos);
    other.hd().set_section_clipboard("");
}

TEST(SectionListOptions, AlphabeticalOrderSortsThatLayersListsOnlyAndSendsOneEvent) {
    fixture f;
    f.add_section("b");
    f.add_section("A");
    dsp::sampler::layer_audio* other = f.first->engine().new_layer();
    other->set_selected(false);
    f.layer->set_selected(true);
    auto m = list_menu(f);
    ASSERT_TRUE(f.choose(*m, "show in alphabetical order"));
    EXPECT_EQ(f.listener().ids(), std::vector<int32_t>{0x1001E});
    EXPECT_EQ(m->last_command, 756);
    EXPECT_NE(f.shown(*m).find("[x] show in alphabetical order"), std::string::npos);
    EXPECT_EQ(f.submenu("select section"), "[ ] select section >\n[ ] A\n[ ] b\n");
    EXPECT_EQ(other->get_view_options() & dsp::sampler::layer_audio::view_alphabetical, 0u);
    ASSERT_TRUE(f.choose(*m, "show in alphabetical order"));
    EXPECT_EQ(f.submenu("select section"), "[ ] select section >\n[ ] b\n[ ] A\n");
}

TEST(SectionListOptions, RenameAndDuplicateAreLeftToTheListAndADismissalKeepsTheLastChoice) {
    fixture f;
    f.add_section("Strings", true);
    f.add_bare_zone(f.section_named("Strings")->get_id(), 1, 2, false, "z");
    auto m = list_menu(f);
    ASSERT_TRUE(f.choose(*m, "rename"));
    EXPECT_EQ(m->last_command, 61);
    EXPECT_EQ(f.section_names(), std::vector<std::string>{"Strings"});
    EXPECT_TRUE(f.listener().events.empty());
    f.shown(*m);
    EXPECT_EQ(m->last_command, 61) << "a dismissed pop-up chooses nothing";
    ASSERT_TRUE(f.choose(*m, "duplicate"));
    EXPECT_EQ(m->last_command, 18);
    EXPECT_EQ(f.section_names(), (std::vector<std::string>{"Strings", "Strings 1"}));
    EXPECT_EQ(f.listener().ids(), (std::vector<int32_t>{0x10052, 0x10000, 0x1001E, 0x1003C}));
}

// The list pops its own menu up and hears which item was chosen, after the menu acted on it;
// a dismissed pop-up reports no choice, whatever the menu chose before.
TEST(SectionListOptions, TheListPopsItsMenuUpAndTellsTheChoiceOfThisPopUpOnly) {
    fixture f;
    f.add_section("Strings", true);
    auto* m = new section_list_options(f.listener(), nullptr, f.first->engine());
    auto* list = new VST::quendel::mapping_sections_display(platform::gui::CRect(10, 20, 150, 90), nullptr, "f", m,
                                                            nullptr, &f.first->engine(), VST::quendel::name_edit_look{});
    f.frame.frame->addView(list);
    f.frame.responder.choose("rename");
    EXPECT_EQ(list->popup_section_menu({30, 40}), 61);
    f.frame.responder.dismiss();
    EXPECT_EQ(list->popup_section_menu({30, 40}), 0);
    EXPECT_EQ(m->last_command, 61) << "the menu keeps its last choice";
    f.frame.responder.choose("duplicate");
    EXPECT_EQ(list->popup_section_menu({30, 40}), 18);
    EXPECT_EQ(f.section_names(), (std::vector<std::string>{"Strings", "Strings 1"}));
    EXPECT_EQ(m->delegate, nullptr);
    EXPECT_FALSE(list->popup_active);
    EXPECT_EQ(VST::Controls::control_tracking, 0);
}

} // namespace
