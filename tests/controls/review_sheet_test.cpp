// Sheets for a person to look at, written as PNGs to the build's review folder: the option-menu
// controls in their looks, drawn from the skin generator's pictures, and an open drawn menu with
// a checked submenu path. Each also checks what it can of its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/option_menu.h"
#include "controls/option_menu_control.h"
#include "gui/drawn_menu.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "menu_responder.h"
#include "review_pictures.h"

namespace {

using namespace VST::Controls;
using platform::gui::COffscreenContext;
using platform::gui::drawn_menu;
using platform::gui::modal_event;
using platform::option_menu::node;
using platform::option_menu::option_menu_ex;

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

// Filter type menu: a few values, one submenu.
class filter_menu : public option_menu_ex<int> {
public:
    filter_menu() : option_menu_ex<int>(0) {
        add_item(nullptr, "Off", 0);
        add_separator(nullptr, -1);
        node* low = add_submenu(nullptr, "Low Pass", -1);
        add_item(low, "12 dB", "LP 12", 1);
        add_item(low, "24 dB", "LP 24", 2);
        node* high = add_submenu(nullptr, "High Pass", -1);
        add_item(high, "12 dB", "HP 12", 3);
        add_item(high, "24 dB", "HP 24", 4, platform::option_menu::disabled);
        add_item(nullptr, "Band Pass", "BP", 5);
        set_value(2);
    }
};

// The option menu's looks: normal, pressed and disabled frames of 120 x 20, with no label of
// their own (the menu's text goes over them).
constexpr const char* looks_catalogue = R"(
1 0 0 120 60 buttons frames=3 height=20 shades=#3f4955,#4f9fd8,#2a323c disabled=2
)";

TEST(ReviewSheet, OptionMenuLooks) {
    const review_sheet::catalogue_pictures pictures(looks_catalogue);
    CBitmap* buttons = pictures[1];
    auto* menu = new filter_menu;
    menu->add_reference();  // the sheet's own
    COffscreenContext sheet(420, 60, CColor{27, 32, 39, 255});
    const char* names[] = {"normal", "pressed", "disabled"};
    for (int i = 0; i < 3; ++i) {
        const CCoord left = 10 + i * 135;
        sheet.setFont(platform::gui::bundle_font_name, 9);
        sheet.setFontColor({200, 200, 200, 255});
        sheet.drawString(names[i], CRect(left, 6, left + 120, 18), false, platform::gui::kLeftText);
        auto* control = new vst_option_menu(
            CRect(left, 24, left + 120, 44), nullptr, 1, buttons, buttons, CPoint(0, 0), style::disabled_look,
            CColor{}, CColor{}, platform::gui::bundle_font_name, CColor{232, 236, 240, 255}, CPoint(8, 0), 11,
            platform::gui::kLeftText, menu, "", true, 2, CPoint(), CPoint(0, 20), CColor{255, 255, 255, 255},
            CPoint(0, 40), CPoint(), CRect());
        control->popup_active = i == 1;
        control->enabled = i != 2;
        control->draw(&sheet);
        EXPECT_EQ(control->text, "LP 24");
        control->forget();
    }
    EXPECT_TRUE(sheet.savePNG(review_path("option_menu_looks.png")));
    // The three looks differ where no text lies.
    EXPECT_NE(sheet.getPixel(10 + 115, 40), sheet.getPixel(145 + 115, 40));
    EXPECT_NE(sheet.getPixel(145 + 115, 40), sheet.getPixel(280 + 115, 40));
    menu->remove_reference();
    delete menu;
}

// A frame whose menus go to a responder that keeps what it was asked and dismisses it.
struct menu_bench {
    menu_bench() { driver.attach(frame); }
    ~menu_bench() { frame->forget(); }
    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed{responder};
    platform::gui::CFrame* frame =
        new platform::gui::CFrame(CRect(0, 0, 100, 100), std::make_unique<platform::gui::headless_port>(100, 100));
};

TEST(ReviewSheet, OpenDrawnMenuWithACheckedSubmenuPath) {
    menu_bench bench;
    gui_test::menu_responder& responder = bench.responder;
    filter_menu menu;
    responder.dismiss();
    EXPECT_FALSE(menu.popup(bench.frame, CPoint(10, 10)));
    const auto asked = responder.menus_asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(responder.last_menu(),
              "[ ] Off\n-----\n[x] Low Pass >\n  [ ] 12 dB\n  [x] 24 dB\n[ ] High Pass >\n  [ ] 12 dB\n"
              "  [ ] 24 dB (disabled)\n[ ] Band Pass\n");

    const CRect screen(0, 0, 360, 200);
    drawn_menu open(asked[0], screen);
    const CRect& top = open.panel(0);
    // Hover the "Low Pass" row (the third) to open its submenu.
    open.handle({modal_event::mouse_moved, CPoint(top.left + 30, top.top + drawn_menu::border + 2 * drawn_menu::row_height + 9)});
    ASSERT_EQ(open.open_levels(), 2u);
    COffscreenContext picture(screen.width(), screen.height(), CColor{20, 24, 30, 255});
    open.draw(&picture);
    EXPECT_TRUE(picture.savePNG(review_path("option_menu_open.png")));
}

// A menu of 700 parameters opened on a small screen: arrows above and below its rows show that
// it scrolls, and it opens at the checked parameter; then paged up to its first rows, where the
// upper arrow greys.
TEST(ReviewSheet, ALongOptionMenuShowsThatItScrolls) {
    menu_bench bench;
    gui_test::menu_responder& responder = bench.responder;
    option_menu_ex<int> parameters(0);
    for (int i = 0; i < 700; ++i) parameters.add_item(nullptr, "Parameter " + std::to_string(i + 1), i);
    parameters.set_value(350);
    responder.dismiss();
    parameters.popup(bench.frame, CPoint(10, 10));
    ASSERT_EQ(responder.menus_asked().size(), 1u);
    const CRect screen(0, 0, 300, 300);
    drawn_menu open(responder.menus_asked()[0], screen);
    ASSERT_TRUE(open.scrolls(0));
    COffscreenContext picture(2 * screen.width(), screen.height(), CColor{20, 24, 30, 255});
    open.draw(&picture);
    EXPECT_LE(open.first_visible_row(0), 350);
    EXPECT_GT(open.first_visible_row(0) + 10, 350);
    const CRect& panel = open.panel(0);
    for (int page = 0; page < 40; ++page) open.handle({modal_event::mouse_down, CPoint(panel.left + 20, panel.top + 5)});
    EXPECT_EQ(open.first_visible_row(0), 0);
    picture.setOffset(CPoint(screen.width(), 0));
    open.draw(&picture);
    EXPECT_TRUE(picture.savePNG(review_path("option_menu_long.png")));
}

} // namespace
