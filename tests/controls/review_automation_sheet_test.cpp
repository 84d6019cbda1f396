// Pictures for a person to look at, written to the build's review folder: the automation menu
// drawn open for a knob driven by MIDI controller 7 and for a custom-panel button with its note,
// and the automation looks of value displays and buttons on strips from the skin generator.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "controls/automation_controls.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "controls/value_formatters.h"
#include "fake_automation.h"
#include "gui/drawn_menu.h"
#include "gui/fonts.h"
#include "gui_driver.h"
#include "menu_responder.h"

namespace {

using namespace VST::quendel;
using automation_test::fake_automation;
using platform::gui::CCoord;
using platform::gui::COffscreenContext;
using platform::gui::drawn_menu;
using platform::gui::modal_event;

std::string review_path(const std::string& name) {
    std::filesystem::create_directories(OBERLUNE_REVIEW_DIR);
    return std::string(OBERLUNE_REVIEW_DIR) + "/" + name;
}

// Keeps the last menu asked for, then dismisses it.
class keeping_responder : public gui_test::menu_responder {
public:
    platform::ui::menu_choice show_pop_up_menu(const platform::ui::pop_up_menu& menu) override {
        kept = menu;
        return menu_responder::show_pop_up_menu(menu);
    }
    platform::ui::pop_up_menu kept;
};

automation_item target_of(int32_t type, int32_t parameter) { return automation_test::target_of(parameter, type); }

TEST(ReviewAutomation, MenusDrawnOpen) {
    struct row {
        const char* file;
        automation_item target;
        bool extended;
        std::vector<int32_t> keys;
        int32_t open_levels;
    };
    const automation_item knob = target_of(automation_item::target_layer_value, 1);
    const automation_item button = target_of(automation_item::target_custom_control, 8);
    const row rows[] = {
        {"automation_menu_midi7.png", knob, false,
         {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN,
          VKEY_RIGHT},
         3},
        {"automation_menu_custom_button.png", button, true,
         {VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN, VKEY_DOWN,
          VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT, VKEY_DOWN, VKEY_DOWN, VKEY_RIGHT},
         3},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        gui_test::gui_driver driver;
        keeping_responder responder;
        platform::ui::scoped_back_end installed{responder};
        auto* frame = new platform::gui::CFrame(platform::gui::CRect(0, 0, 100, 100),
                                                std::make_unique<platform::gui::headless_port>(100, 100));
        driver.attach(frame);
        fake_automation fake;
        fake.assign(1, 7, r.target);
        fake.controls[8].note = 60;
        fake.controls[8].name = "Kick";
        fake.controls[2].name = "cust. knob 3";
        fake.controls[3].name = "Cutoff";
        automation_options_ex menu(nullptr, &fake, true, false);
        menu.set_target(r.target, true, r.extended);
        menu.popup(frame, {});
        frame->forget();
        platform::ui::pop_up_menu shown = responder.kept;
        shown.x = 10;
        shown.y = 10;
        const platform::gui::CRect screen(0, 0, 900, 760);
        drawn_menu drawn(shown, screen);
        for (int32_t k : r.keys) drawn.handle({modal_event::key, {}, k, 0, 0});
        EXPECT_EQ(drawn.open_levels(), std::size_t(r.open_levels));
        COffscreenContext image(900, 760, CColor{60, 60, 70, 255});
        drawn.draw(&image);
        EXPECT_TRUE(image.savePNG(review_path(r.file)));
    }
}

constexpr const char* review_catalogue = R"(
size 1 40 160
# off and on for each look: plain, learning, assigned, bypassed; each frame reads its state
1 0 0 40 160 buttons frames=8 height=20 shades=#3f4955,#4f9fd8,#6a4f8a,#a07fd8,#3f6a4f,#56b870,#6a5a3f,#f0b43c text=#e8ecf0 "off" "on" "off" "on" "off" "on" "off" "on"
)";

TEST(ReviewAutomation, LooksOfDisplaysAndButtons) {
    const auto skin = quendel::skin::catalogue::parse(review_catalogue, "review catalogue");
    const quendel::skin::picture p = quendel::skin::paint_bitmap(skin.bitmaps().front(), "review");
    auto* strip = new CBitmap(1, 1);
    strip->loadFromPixels(p.width, p.height, p.pixels.data());
    COffscreenContext sheet(420, 110, CColor{27, 32, 39, 255});
    const char* states[] = {"unassigned", "assigned", "bypassed", "learning"};
    const automation_item t = target_of(automation_item::target_layer_value, 1);
    int frames_seen[8] = {};
    for (int s = 0; s < 4; ++s) {
        fake_automation fake;
        if (s == 1) fake.assign(1, 7, t);
        if (s == 2) fake.assign(1, 7, t).flags = automation_item::flag_bypass;
        if (s == 3) {
            automation_item l = t;
            l.kind = 1;
            fake.learns.push_back(l);
        }
        const CCoord left = 10 + s * 100;
        sheet.setFont(platform::gui::bundle_font_name, 9);
        sheet.setFontColor({200, 200, 200, 255});
        sheet.drawString(states[s], CRect(left, 4, left + 90, 16), false, platform::gui::kLeftText);
        auto* display = new automation_param_display(
            CRect(left, 20, left + 80, 38), nullptr, 1, &fake, menu_ref(), CPoint(), t, nullptr, nullptr, 100, 0, 100,
            0, 1, nullptr, 0, 2, 10, platform::gui::bundle_font_name, CColor{220, 220, 220, 255},
            CColor{90, 220, 120, 255}, CColor{240, 180, 60, 255}, CColor{240, 80, 80, 255}, CColor{20, 24, 30, 255},
            CColor{40, 44, 50, 255}, CPoint(4, 0), 11, 0, VST::Controls::format_integer, true, CPoint(), CPoint(),
            CPoint(), CColor{255, 255, 0, 255}, nullptr, CPoint(), nullptr, CPoint(), "", 32, CColor{0, 0, 0, 255}, 0,
            0, 0, nullptr, true, false);
        display->setValue(0.42f);
        display->draw(&sheet);
        display->forget();
        for (int v = 0; v < 2; ++v) {
            auto* button = new automation_on_off_button(CRect(left + v * 45, 50, left + v * 45 + 40, 70), nullptr, 2,
                                                        &fake, menu_ref(), CPoint(), t, strip, nullptr, 0, CPoint(), 20,
                                                        false, true, false);
            button->setValue(float(v));
            button->draw(&sheet);
            ++frames_seen[automation_button_frame(float(v), 0, fake.get_automation_state(t), true)];
            button->forget();
        }
    }
    strip->forget();
    EXPECT_TRUE(sheet.savePNG(review_path("automation_looks.png")));
    for (int f = 0; f < 8; ++f) EXPECT_EQ(frames_seen[f], 1) << f;
}

} // namespace
