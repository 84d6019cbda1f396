// Review pictures of the mapping page's menus as a musician sees them: the editing menu open on
// "select section" with an alternate's sections, and on "special"; the section list's menu.
// Written to build/review/editor/menus/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "editor/menus/section_list_options.h"
#include "gui/drawn_menu.h"
#include "menu_review.h"
#include "keygroups_menu_fixture.h"

namespace {

using platform::gui::CColor;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::drawn_menu;
using platform::gui::modal_event;

std::string mapping_review_path(const std::string& name) { return menu_review::path("menus", name); }

// Hovers over the rows given, one per level, and saves what is open.
void draw_open(const platform::ui::pop_up_menu& asked, const std::vector<int>& rows, const CRect& screen,
               const std::string& file) {
    EXPECT_EQ(menu_review::save_open(asked, rows, screen, mapping_review_path(file)), rows.size() + 1) << file;
}

TEST(ReviewMappingMenus, TheEditingMenuOnSelectSectionAndSpecialAndTheSectionListMenu) {
    keygroups_test::fixture f;
    const int32_t violins = f.add_section("Violins legato", true);
    const int32_t spiccato = f.add_section("Violins spiccato");
    f.add_section("Celli");
    f.add_section("Basses");
    f.add_alternate("Violins round robin", {violins, spiccato});
    f.add_alternate("Empty alternate", {});
    f.add_zone(violins, 40, 60, true, "Violin C3");
    f.shown();
    const CRect screen(0, 0, 980, 900);
    draw_open(f.frame.responder.menus_asked().back(), {3, 0}, screen, "mapping_menu_select_section.png");
    draw_open(f.frame.responder.menus_asked().back(), {46}, screen, "mapping_menu_special.png");

    VST::quendel::section_list_options list(f.listener(), nullptr, f.first->engine());
    f.shown(list);
    drawn_menu open(f.frame.responder.menus_asked().back(), CRect(0, 0, 320, 360));
    COffscreenContext picture(320, 360, CColor{20, 24, 30, 255});
    open.draw(&picture);
    EXPECT_TRUE(picture.savePNG(mapping_review_path("section_list_menu.png")));
}

} // namespace
