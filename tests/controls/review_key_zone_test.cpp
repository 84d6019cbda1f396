// Sheets for a person to look at, written as PNGs to the build's review folder: a key menu
// drawn open at a note submenu, and the zone displays in their modes and while dragging, on the
// skin generator's pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/bitmap_cache.h"
#include "controls/key_option_menu.h"
#include "controls/value_formatters.h"
#include "controls/zone_param_display.h"
#include "gui/drawn_menu.h"
#include "gui/fonts.h"
#include "gui/frame.h"
#include "gui_driver.h"
#include "menu_responder.h"

namespace {

using namespace VST::Controls;
using platform::gui::COffscreenContext;
using platform::gui::drawn_menu;
using platform::gui::modal_event;
using VST::quendel::key_option_menu_ex;

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

class fixed_key_menu : public key_option_menu_ex {
public:
    fixed_key_menu() : key_option_menu_ex(nullptr, nullptr, 36, true, true) {}
    int get_key() override { return 69; }

protected:
    void key_selected(int) override {}
};

struct resources {
    std::string old = CBitmap::getResourcesFolder();
    resources() { CBitmap::setResourcesFolder(OBERLUNE_SKIN_RESOURCES); }
    ~resources() { CBitmap::setResourcesFolder(old); }
};

TEST(ReviewKeyAndZone, KeyMenuOpenAtANoteSubmenu) {
    gui_test::gui_driver driver;
    gui_test::menu_responder responder;
    platform::ui::scoped_back_end installed(responder);
    auto* frame =
        new platform::gui::CFrame(CRect(0, 0, 100, 100), std::make_unique<platform::gui::headless_port>(100, 100));
    driver.attach(frame);
    fixed_key_menu menu;
    menu.update();
    responder.dismiss();
    EXPECT_FALSE(menu.popup(frame, CPoint(10, 10)));
    const auto asked = responder.menus_asked();
    ASSERT_EQ(asked.size(), 1u);
    const CRect screen(0, 0, 360, 520);
    drawn_menu open(asked[0], screen);
    const CRect& top = open.panel(0);
    // Rows: " -- ", separator, "learn", separator, then C .. B: "A" is the 14th row.
    open.handle({modal_event::mouse_moved,
                 CPoint(top.left + 30, top.top + drawn_menu::border + 13 * drawn_menu::row_height + 9)});
    ASSERT_EQ(open.open_levels(), 2u);
    COffscreenContext picture(screen.width(), screen.height(), CColor{20, 24, 30, 255});
    open.draw(&picture);
    EXPECT_EQ(open.rows_drawn(), 16 + 10);
    EXPECT_TRUE(picture.savePNG(review_path("key_menu_open.png")));
    frame->forget();
}

void show_semitones(char* buffer, std::string_view, double value, double scale, double) {
    write_formatted(buffer, "+" + std::to_string(int((value - 0.5) * scale)) + " st");
}

TEST(ReviewKeyAndZone, ZoneDisplaysInTheirModes) {
    resources skin;
    bitmap_cache cache;
    CBitmap* backgrounds = cache.get(21);  // value display backgrounds, 200 x 13 at (0, 56)
    ASSERT_NE(backgrounds, nullptr);
    gui_test::gui_driver driver;
    auto* frame =
        new platform::gui::CFrame(CRect(0, 0, 560, 80), std::make_unique<platform::gui::headless_port>(560, 80));
    driver.attach(frame);
    const char* names[] = {"mode 0", "mode 1", "mode 2", "dragging"};
    VST::quendel::zone_param_display* displays[4] = {};
    for (int i = 0; i < 4; ++i) {
        const CCoord left = 10 + i * 135;
        auto* d = new VST::quendel::zone_param_display(
            CRect(left, 34, left + 120, 47), nullptr, 1, backgrounds, nullptr, 100, 0, 100, 0, 1, nullptr, 0, 4, 8,
            platform::gui::bundle_font_name, CColor{232, 236, 240, 255}, CColor{}, CColor{}, CPoint(6, 0), 11, 0,
            format_integer, true, CPoint(0, 56), CPoint(), CPoint(), CColor{255, 255, 255, 255}, nullptr, CPoint(),
            nullptr, CPoint(), "", 32, CColor{}, 0, 0, 0, nullptr, 12, 0, 10, 0, show_semitones);
        d->mode = i < 3 ? i : 2;
        d->setValue(0.42f);
        frame->addView(d);
        displays[i] = d;
    }
    // The last one in the middle of a drag two steps up.
    driver.mouse_down(10 + 3 * 135 + 50, 40);
    driver.mouse_move(10 + 3 * 135 + 50, 32, platform::gui::kLButton);
    EXPECT_TRUE(displays[3]->dragging);
    COffscreenContext sheet(560, 80, CColor{27, 32, 39, 255});
    for (int i = 0; i < 4; ++i) {
        sheet.setFont(platform::gui::bundle_font_name, 9);
        sheet.setFontColor({200, 200, 200, 255});
        sheet.drawString(names[i], CRect(10 + i * 135, 6, 130 + i * 135, 18), false, platform::gui::kLeftText);
        displays[i]->draw(&sheet);
    }
    EXPECT_TRUE(sheet.savePNG(review_path("zone_displays.png")));
    driver.mouse_up(10 + 3 * 135 + 50, 32);
    frame->forget();
}

} // namespace
