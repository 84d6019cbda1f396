// The alternates, legato, modules and surround lists: bypass and selection by click, the
// "bypass all" look, new alternates and legato entries from the empty area, the edit selection
// of the modules list and the surround target, the order they keep, and an id no section has.
#include "editor/mapping/mapping_list_entries.h"

#include <gtest/gtest.h>

#include "mapping_list_fixture.h"

namespace mapping_list_test {

using dsp::sampler::alternate_info;

TEST(AlternatesContentList, OptionOrTheIconBypassesAndAClickSelects) {
    const struct {
        const char* name;
        int32_t x;
        int32_t buttons;
        bool bypassed;
        bool selected;
    } rows[] = {
        {"Option on the name", 60, kLButton | kAlt, true, false},
        {"the first 17 pixels", 16, kLButton, true, false},
        {"a plain click on the name", 17, kLButton, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        list_fixture f(list_kind::alternates);
        const int32_t a = f.add_alternate("lead");
        f.layer->set_selected_alternate(0);
        f.click_row("lead", r.buttons, r.x);
        EXPECT_EQ(f.layer->find_alternate(a)->has_flag(alternate_info::flag_bypass), r.bypassed);
        EXPECT_EQ(f.layer->get_selected_alternate() == a, r.selected);
        EXPECT_EQ(f.listener.count(alternates_list_content::event_refresh_page), 1);
    }
}

TEST(AlternatesContentList, BypassAllShowsEveryRowInTheSecondaryColourWithTheOffIcon) {
    list_fixture f(list_kind::alternates);
    f.add_alternate("one");
    const int32_t two = f.add_alternate("two");
    f.layer->find_alternate(two)->set_flag(alternate_info::flag_bypass, true);
    for (const mapping_row& r : f.rows()) EXPECT_EQ(r.secondary, r.text == "two") << r.text;
    f.layer->set_flags(alternates_list_content::flag_all_alternates_bypassed);
    for (const mapping_row& r : f.rows()) {
        EXPECT_TRUE(r.secondary) << r.text;
        EXPECT_TRUE(r.with_icon);
    }
    // The alternates' own order, whatever the alphabetical flag says.
    f.add_alternate("a first by name");
    f.layer->set_view_options(f.layer->get_view_options() | layer_audio::view_alphabetical);
    EXPECT_EQ(f.texts(), (std::vector<std::string>{"one", "two", "a first by name"}));
    EXPECT_EQ(f.list->get_content_height(), 14 * 3 + 15);
}

TEST(AlternatesContentList, TwoQuickClicksInTheEmptyAreaMakeAnAlternateWithItsSection) {
    list_fixture f(list_kind::alternates);
    f.click_list(CPoint(100, 200));
    f.driver.advance_ms(300);
    f.click_list(CPoint(100, 200));
    ASSERT_EQ(f.layer->get_alternates().size(), 1u);
    const dsp::sampler::alternate& a = *f.layer->get_alternates().begin();
    EXPECT_EQ(a.get_name(), "untitled new alternate 1");
    const keygroup* own = f.layer->find_section(a.own_section_id);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->get_name(), "untitled new alternate 1");
    EXPECT_EQ(own->get_owner_alternate(), a.get_id());
    EXPECT_EQ(f.layer->get_selected_alternate(), a.get_id());
    const std::vector<std::pair<int32_t, int32_t>> expected = {
        {alternates_list_content::event_alternate_made, a.get_id()},
        {alternates_list_content::event_refresh_page, 0},
        {alternates_list_content::event_lists_changed, 0}};
    EXPECT_EQ(f.listener.log, expected);
    // The mapping list of the same layer shows the alternate's row, not its section.
    list_fixture sections(list_kind::sections);
    sections.frame->set_layer(f.layer);
    const std::vector<std::string> shown = sections.texts();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "A untitled new alternate 1"), shown.end());
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "untitled new alternate 1"), 0);
}

TEST(LegatoContentList, ClicksAndANewEntry) {
    list_fixture f(list_kind::legato);
    const int32_t g = f.add_legato("slide");
    f.click_row("slide", kLButton | kAlt);
    EXPECT_TRUE(f.layer->find_legato_entry(g)->is_bypassed());
    f.driver.advance_ms(1000);
    f.click_row("slide");
    EXPECT_EQ(f.layer->get_selected_legato(), g);
    f.layer->set_legato_bypass(true);
    EXPECT_TRUE(f.rows()[0].secondary);
    f.listener.log.clear();
    f.driver.advance_ms(1000);
    f.click_list(CPoint(100, 100));
    f.driver.advance_ms(399);
    f.click_list(CPoint(100, 100));
    ASSERT_EQ(f.layer->get_legatos().size(), 2u);
    const dsp::sampler::legato& made = f.layer->get_legatos()[1];
    EXPECT_EQ(made.get_name(), "untitled new legato 1");
    EXPECT_EQ(f.layer->get_selected_legato(), made.get_id());
    const std::vector<std::pair<int32_t, int32_t>> expected = {{legato_list_content::event_legato_to_end, made.get_id()},
                                                               {legato_list_content::event_refresh_page, 0},
                                                               {legato_list_content::event_legato_made, made.get_id()}};
    EXPECT_EQ(f.listener.log, expected);
}

TEST(ModulesContentList, CommandKeepsTheLastEditSelectedSectionAndAddsAnother) {
    list_fixture f(list_kind::modules);
    const int32_t a = f.add_section("a");
    const int32_t b = f.add_section("b");
    const auto edit_selected = [&](int32_t id) { return f.layer->find_section(id)->has_flag(keygroup::flag_edit_selected); };
    for (keygroup& s : f.layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, s.get_id() == a);
    f.click_row("a", kLButton | kCommand);
    EXPECT_TRUE(edit_selected(a)) << "the only one stays";
    f.click_row("b", kLButton | kCommand);
    EXPECT_TRUE(edit_selected(a));
    EXPECT_TRUE(edit_selected(b));
    f.click_row("b");
    EXPECT_FALSE(edit_selected(a));
    EXPECT_TRUE(edit_selected(b));
    EXPECT_EQ(f.listener.count(modules_list_content::event_page_update), 3);
    // An id no section has: nothing changes.
    static_cast<modules_list_content&>(f.content()).select_id(*f.list, 999);
    EXPECT_TRUE(edit_selected(b));
    f.listener.log.clear();
    // The "layer" row of a layer without a section that stands for it.
    if (!f.layer->find_section(keygroup::layer_section_id)) {
        f.click_row("layer");
        EXPECT_TRUE(edit_selected(b));
        EXPECT_EQ(f.listener.count(modules_list_content::event_page_update), 1);
    }
}

TEST(SurroundContentList, AClickChangesTheTargetWhileTheHighlightShowsTheEditSelection) {
    list_fixture f(list_kind::surround);
    const int32_t a = f.add_section("a");
    const int32_t b = f.add_section("b");
    for (keygroup& s : f.layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, s.get_id() == a);
    auto& surround = static_cast<surround_list_content&>(f.content());
    EXPECT_EQ(surround.get_selected_id(*f.list), -1);
    f.click_row("b");
    EXPECT_EQ(surround.get_selected_id(*f.list), b);
    EXPECT_EQ(f.layer->get_surround_target(), b) << "the target is the layer's";
    EXPECT_TRUE(f.row_of("a").highlighted);
    EXPECT_FALSE(f.row_of("b").highlighted);
    EXPECT_EQ(f.list->get_content_height(), 14 * (1 + 2 + 0 + 0 + 1) + 7);
    f.frame->clear_layer();
    EXPECT_EQ(f.list->get_content_height(), 7);
}

} // namespace mapping_list_test
