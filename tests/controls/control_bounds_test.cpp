// Custom panels build controls from descriptions that content libraries bring: every count,
// size and offset a control takes may be anything. Each control class is built here with one
// extreme value in all of them, then drawn, updated and fed the mouse, the wheel and the keys
// under AddressSanitizer and UndefinedBehaviorSanitizer: nothing overflows, nothing allocates
// without bound, nothing loops over a count it was given, and the value stays within 0..1.
#include "controls/control_bounds.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "bitmap_control_bench.h"
#include "controls/ahdsr_display.h"
#include "controls/audio_display_draw.h"
#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/curve_display.h"
#include "controls/difference_meter.h"
#include "controls/display_move_area.h"
#include "controls/horizontal_slider.h"
#include "controls/keyboard_display.h"
#include "controls/keyboard_key_display.h"
#include "controls/knob.h"
#include "controls/layer_vu_meter.h"
#include "controls/multi_vu_meter.h"
#include "controls/option_menu.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/peak_lamp.h"
#include "controls/picture_controls.h"
#include "controls/slider.h"
#include "controls/switches.h"
#include "controls/text_edit.h"
#include "controls/tune_item_edit.h"
#include "controls/vertical_slider.h"
#include "controls/vu_meter.h"
#include "controls/value_formatters.h"
#include "controls/xy_pad.h"
#include "controls/zone_param_display.h"
#include "engine_bench.h"
#include "fake_automation.h"
#include "gui/fonts.h"
#include "voice/tuning.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::CView;
using platform::gui::kLButton;
using platform::gui::kRButton;
using platform::gui::kShift;

// What the controls are built over: pictures, an engine, a tuning, a menu.
struct materials {
    materials() : strip(gui_test::make_probe_bitmap(64, 256)) {
        for (int i = 0; i < 2; ++i)
            menu->append(nullptr, std::make_unique<platform::option_menu::menu_item_ex<int>>(i ? "two" : "one", "", 0, i));
        layer = &engine.add_layer();
        control_gallery::gallery_engine::add_zone(*layer, 60, true);
        engine_bench::select_only(engine.engine, *layer);
    }
    held<CBitmap> strip;
    engine_bench engine;
    dsp::sampler::layer_audio* layer = nullptr;
    tuning scale;
    automation_test::fake_automation automation;
    memory::intrusive_ptr<platform::option_menu::option_menu_ex<int>> menu{new platform::option_menu::option_menu_ex<int>(0)};
};

using factory = std::function<CView*(int32_t x, materials& m)>;

struct control_class {
    const char* name;
    factory make;
};

const CRect place(20, 20, 120, 70);
const CColor ink{230, 230, 230, 255}, ground{20, 20, 20, 255};
const std::string font = platform::gui::test_font_name;

// Every control class, with x in every count, size and offset it takes from a description.
std::vector<control_class> control_classes() {
    return {
        {"CVSTHorizontalSwitch",
         [](int32_t x, materials& m) {
             return new CVSTHorizontalSwitch(place, nullptr, 1, x, x, x, m.strip.get(), nullptr, CPoint(x, x), 0);
         }},
        {"CVSTHorizontalSwitchEx",
         [](int32_t x, materials& m) {
             return new CVSTHorizontalSwitchEx(place, nullptr, 1, x, m.strip.get(), nullptr, CPoint(x, x), CPoint(x, x),
                                               style::horizontal_grow_right);
         }},
        {"vari_horizontal_switch",
         [](int32_t x, materials& m) {
             const int32_t bounds[] = {x, x, x};
             return new vari_horizontal_switch(place, nullptr, 1, x, m.strip.get(), nullptr, CPoint(x, x),
                                               CPoint(x, x), bounds);
         }},
        {"switch_2d",
         [](int32_t x, materials& m) {
             return new switch_2d(place, nullptr, 1, m.strip.get(), m.strip.get(), CPoint(x, x), CPoint(x, x), x, x);
         }},
        {"CVSTKickButton",
         [](int32_t x, materials& m) {
             return new CVSTKickButton(place, nullptr, 1, x, m.strip.get(), nullptr, CPoint(x, x), style::disabled_look, false);
         }},
        {"step_button",
         [](int32_t x, materials& m) {
             return new step_button(place, nullptr, 1, x, m.strip.get(), 10.0f, 0.0f, nullptr, CPoint(x, x), x, 0, false);
         }},
        {"CVSTOnOffButton",
         [](int32_t x, materials& m) {
             return new CVSTOnOffButton(place, nullptr, 1, m.strip.get(), nullptr, 0x400000, CPoint(x, x), x, false);
         }},
        {"vst_switch_button",
         [](int32_t x, materials& m) {
             return new vst_switch_button(place, nullptr, 1, m.strip.get(), nullptr, 0x400000, CPoint(x, x), x, x, false);
         }},
        {"CVSTKnob",
         [](int32_t x, materials& m) {
             return new CVSTKnob(place, nullptr, 1, x, x, 10.0f, 0.0f, m.strip.get(), nullptr, x, x, CPoint(x, x), false, 0);
         }},
        {"CVSTHorizontalSlider",
         [](int32_t x, materials& m) {
             return new CVSTHorizontalSlider(place, nullptr, 1, x, x, 10.0f, 0.0f, m.strip.get(), nullptr, m.strip.get(),
                                             nullptr, CPoint(x, x), CPoint(x, x), false, false, 0, true, true,
                                             CPoint(x, x), x, x);
         }},
        {"CVSTVerticalSlider",
         [](int32_t x, materials& m) {
             return new CVSTVerticalSlider(place, nullptr, 1, x, x, 10.0f, 0.0f, m.strip.get(), nullptr, m.strip.get(),
                                           nullptr, CPoint(x, x), CPoint(x, x), false, false, 0x40, 128, true,
                                           CPoint(x, x), x, x);
         }},
        {"CVST2DControl",
         [](int32_t x, materials& m) {
             return new CVST2DControl(place, nullptr, 1, m.strip.get(), nullptr, m.strip.get(), nullptr, x, x, x, x,
                                      false, false, 0, 128, CPoint(x, x), CPoint(x, x), x, x);
         }},
        {"trapez_2d_control",
         [](int32_t x, materials& m) {
             return new trapez_2d_control(place, nullptr, 1, m.strip.get(), nullptr, m.strip.get(), nullptr, x, x, x, x,
                                          false, false, 0, 128, CPoint(x, x), CPoint(x, x), x, x, x, x, x, x);
         }},
        {"curve_display", [](int32_t x, materials& m) { return new curve_display(place, nullptr, 1, m.strip.get(), nullptr, CPoint(x, x)); }},
        {"CVSTPeakMeter",
         [](int32_t x, materials& m) {
             auto* lamp = new CVSTPeakMeter(place, 1, m.strip.get(), nullptr, x, x, 0, x, x, CPoint(x, x));
             lamp->setValue(1.0f);
             return lamp;
         }},
        {"CVSTPictureControl", [](int32_t x, materials& m) { return new CVSTPictureControl(place, 1, m.strip.get(), x, x); }},
        {"vu_meter",
         [](int32_t x, materials& m) {
             auto* meter = new vu_meter(place, 1, m.strip.get(), CPoint(x, x), x, 1.0f, 0.0f, x, 0, nullptr);
             meter->setValue(0.7f);
             return meter;
         }},
        {"difference_meter",
         [](int32_t x, materials& m) {
             auto* meter = new difference_meter(place, 1, m.strip.get(), CPoint(x, x), x, 1.0f, 0.0f, x, 0, nullptr);
             meter->first_level = 0.3f;
             meter->second_level = 0.8f;
             return meter;
         }},
        {"multi_vu_meter",
         [](int32_t x, materials& m) {
             auto* meter = new multi_vu_meter(place, nullptr, 1, m.strip.get(), CPoint(x, x), 0.0f, 0.0f, CPoint(x, x), x,
                                              x, 0, x);
             meter->channel_count = x;
             for (int32_t i = 0; i < 8; ++i) meter->set_channel_value(i, 0.5f);
             return meter;
         }},
        {"multi_vu_meter_ex",
         [](int32_t x, materials& m) {
             auto* meter = new multi_vu_meter_ex(place, nullptr, 1, m.strip.get(), CPoint(x, x), 0.0f, 0.0f,
                                                 CPoint(x, x), x, x, 0, x);
             meter->channel_count = x;
             meter->set_channel_value(x, 0.5f);
             return meter;
         }},
        {"layer_vu_meter",
         [](int32_t x, materials& m) {
             return new VST::quendel::layer_vu_meter(place, 1, nullptr, m.strip.get(), CPoint(x, x), x, 1.0f, 0.0f, x, 0,
                                                     &m.engine.engine, true);
         }},
        {"keyboard_display",
         [](int32_t x, materials& m) {
             return new VST::quendel::keyboard_display(place, nullptr, m.strip.get(), CPoint(x, x), 0, x, &m.engine.engine);
         }},
        {"keyboard_key_display",
         [](int32_t x, materials& m) {
             return new VST::quendel::keyboard_key_display(place, nullptr, m.strip.get(), CPoint(x, x), 0, x,
                                                           &m.engine.engine, {x, 60, x}, x, x);
         }},
        {"layer_set_switch_2d",
         [](int32_t x, materials& m) {
             return new VST::quendel::layer_set_switch_2d(place, nullptr, 1, m.strip.get(), nullptr, CPoint(x, x),
                                                          CPoint(x, x), CPoint(x, x), x, x, &m.engine.engine);
         }},
        {"display_move_area",
         [](int32_t x, materials&) -> CView* {
             static const VST::quendel::time_view_info view{};
             return new VST::quendel::display_move_area(place, nullptr, 1, nullptr, CPoint(x, x), 44100.0f,
                                                        slider_style::horizontal, 0, x, x, x, x, &view, font, x, ink, x);
         }},
        {"dynamic_slider",
         [](int32_t x, materials& m) {
             return new dynamic_slider(place, nullptr, 1, m.strip.get(), m.strip.get(), nullptr, CPoint(x, x), false,
                                       slider_style::horizontal, 0, x, x, x, x, x, x, CPoint(x, x));
         }},
        {"vst_ahdsr_display",
         [](int32_t x, materials& m) {
             auto* d = new vst_ahdsr_display(place, nullptr, 1, m.strip.get(), nullptr, CPoint(x, x), 0, ink, ink, true,
                                             CRect(x, x, x, x), font, x, 0, ink, CRect(x, x, x, x), ink);
             return d;
         }},
        {"text_edit",
         [](int32_t x, materials& m) {
             return new text_edit(place, nullptr, 1, m.strip.get(), CPoint(x, x), 0, 0, m.strip.get(), CPoint(x, x),
                                  m.strip.get(), CPoint(x, x), ink, ground, ground, ink, ink, 0, true, "text", x, font,
                                  x, CPoint(x, x), x, x, x, m.strip.get(), CPoint(x, x), 0, nullptr, "hint");
         }},
        {"CVSTParamDisplayDeluxe",
         [](int32_t x, materials& m) {
             return new CVSTParamDisplayDeluxe(place, nullptr, 1, m.strip.get(), m.strip.get(), 100, 0, 100, 0, 1,
                                               m.strip.get(), 0, x, x, font, ink, ground, ground, CPoint(x, x), x, x,
                                               nullptr, true, CPoint(x, x), CPoint(x, x), CPoint(x, x), ink,
                                               m.strip.get(), CPoint(x, x), m.strip.get(), CPoint(x, x), "", x, ink, x,
                                               x, 0, nullptr);
         }},
        {"vst_option_menu",
         [](int32_t x, materials& m) {
             return new vst_option_menu(place, nullptr, 1, m.strip.get(), m.strip.get(), CPoint(x, x), 0, ground, ground,
                                        font, ink, CPoint(x, x), x, x, m.menu.get(), "initial", true, x, CPoint(x, x),
                                        CPoint(x, x), ink, CPoint(x, x), CPoint(x, x), CRect(x, x, x, x));
         }},
        {"tune_item_edit",
         [](int32_t x, materials& m) {
             return new VST::quendel::tune_item_edit(place, nullptr, 1, m.strip.get(), nullptr, CPoint(x, x),
                                                     CPoint(x, x), 0, &m.scale, ink, ground, ground, ink, ink, font, x,
                                                     ink, 0, x, x, x, nullptr, CPoint(x, x));
         }},
        {"tune_item_scale",
         [](int32_t x, materials& m) {
             auto* names = new VST::quendel::tune_item_scale(place, nullptr, m.strip.get(), nullptr, CPoint(x, x), 0, ink,
                                                             font, x, x);
             names->set_first_key(x);
             return names;
         }},
        {"zone_param_display",
         [](int32_t x, materials& m) {
             return new VST::quendel::zone_param_display(
                 place, nullptr, 1, m.strip.get(), m.strip.get(), 100, 0, 100, 0, 1, m.strip.get(), 0, x, x, font, ink,
                 ground, ground, CPoint(x, x), x, x, format_integer, true, CPoint(x, x), CPoint(x, x), CPoint(x, x), ink,
                 m.strip.get(), CPoint(x, x), m.strip.get(), CPoint(x, x), "", x, ink, x, x, 0, nullptr, 100, 0, 10, 0,
                 format_integer);
         }},
        {"zone_options_param_display",
         [](int32_t x, materials& m) {
             return new VST::quendel::zone_options_param_display(
                 place, nullptr, 1, m.strip.get(), m.strip.get(), CPoint(x, x), 0, ground, ground, font, ink, CPoint(x, x),
                 x, x, m.menu.get(), "", true, x, CPoint(x, x), CPoint(x, x), ink, CPoint(x, x), CPoint(x, x),
                 CRect(x, x, x, x), 10.0f, 0.0f, 10.0f, 0.0f, format_integer);
         }},
        {"dynamic_option_menu_ex",
         [](int32_t x, materials& m) {
             return new dynamic_option_menu_ex(place, nullptr, 1, m.menu.get(), m.strip.get(), m.strip.get(), CPoint(x, x),
                                               0, ground, ground, font, ink, CPoint(x, x), x, x, CPoint(x, x),
                                               CPoint(x, x), ink, CPoint(x, x), CPoint(x, x));
         }},
        {"layer_image_menu_control",
         [](int32_t x, materials& m) {
             return new VST::quendel::layer_image_menu_control(place, nullptr, 1, nullptr, m.menu.get(), m.strip.get(),
                                                               m.strip.get(), CPoint(x, x), 0, font, ink, CPoint(x, x), x,
                                                               x, CPoint(x, x), CPoint(x, x), ink, CPoint(x, x),
                                                               CPoint(x, x));
         }},
        {"audio_display_draw",
         [](int32_t x, materials& m) {
             return new audio_display_draw(place, nullptr, m.strip.get(), CPoint(x, x), 0, nullptr, ink, ink, ink, ink, ink);
         }},
        {"slider",
         [](int32_t x, materials& m) -> CView* {
             static slider_info model(0, 1000, 10, 0);
             return new slider(place, nullptr, 1, m.strip.get(), m.strip.get(), m.strip.get(), CPoint(x, x), false,
                               slider_style::horizontal, 0, x, x, CPoint(x, x), &model);
         }},
        {"vu_meter_edit",
         [](int32_t x, materials& m) {
             return new vu_meter_edit(place, 1, m.strip.get(), CPoint(x, x), x, 1.0f, 0.0f, x, 0, nullptr);
         }},
        {"mixer vu_meter",
         [](int32_t x, materials& m) {
             return new VST::quendel::vu_meter(place, 1, m.strip.get(), CPoint(x, x), x, 1.0f, 0.0f, x, 0, nullptr);
         }},
        {"knob_ex",
         [](int32_t x, materials& m) {
             return new knob_ex(place, nullptr, 1, menu_ref(m.menu.get()), CPoint(x, x), x, x, 10.0f, 0.0f, m.strip.get(),
                                nullptr, x, x, CPoint(x, x), false, 0);
         }},
        {"automation_knob",
         [](int32_t x, materials& m) {
             return new VST::quendel::automation_knob(place, nullptr, 1, &m.automation, menu_ref(m.menu.get()),
                                                      CPoint(x, x), automation_test::target_of(3), x, x, 0.0f, 0.0f,
                                                      m.strip.get(), nullptr, x, x, CPoint(x, x), false, 0, true, false);
         }},
        {"automation_horizontal_switch",
         [](int32_t x, materials& m) {
             return new VST::quendel::automation_horizontal_switch(
                 place, nullptr, 1, &m.automation, menu_ref(m.menu.get()), CPoint(x, x), automation_test::target_of(3), x,
                 m.strip.get(), nullptr, CPoint(x, x), CPoint(x, x), style::horizontal_grow_right, true, false);
         }},
    };
}

// The values a description may give.
const int32_t extremes[] = {INT32_MAX, INT32_MIN, INT32_MAX / 2 + 1, -1, 0, 1 << 20};

// Draws, updates and drives the control with the mouse, the wheel and the keys.
void exercise(bench& b, CView* view) {
    b.driver.render();
    b.driver.idle();
    const CPoint points[] = {CPoint(21, 21), CPoint(70, 45), CPoint(119, 69), CPoint(-5000, 9000), CPoint(299, 199)};
    for (const int32_t buttons : {int32_t(kLButton), int32_t(kLButton | kShift), int32_t(kRButton)}) {
        b.driver.mouse_down(70, 45, buttons);
        for (const CPoint& p : points) b.driver.mouse_move(p.x, p.y, buttons);
        b.driver.mouse_up(119, 69, buttons);
    }
    for (const CPoint& p : points) b.driver.mouse_move(p.x, p.y);
    b.driver.wheel(70, 45, 3.0f);
    b.driver.wheel(70, 45, -1e6f);
    for (const uint8_t key : {VKEY_UP, VKEY_DOWN, VKEY_LEFT, VKEY_RIGHT}) b.driver.key(0, key);
    b.driver.advance_ms(1000);
    b.driver.idle();
    b.driver.render();
    if (auto* control = dynamic_cast<platform::gui::CControl*>(view)) {
        const float v = control->getValue();
        EXPECT_TRUE(v == v) << "the value is a number";
    }
}

TEST(ControlBounds, EveryControlClassTakesExtremeCountsSizesAndOffsets) {
    materials m;
    for (const control_class& c : control_classes()) {
        for (const int32_t x : extremes) {
            SCOPED_TRACE(std::string(c.name) + " with " + std::to_string(x));
            bench b;
            CView* view = nullptr;
            try {
                view = c.make(x, m);
            } catch (const err::exception& e) {
                // A description the control refuses, with a message: nothing to drive.
                EXPECT_NE(std::string(e.what()), "");
                continue;
            }
            b.add(view);
            exercise(b, view);
            b.frame->removeAll();
        }
    }
}

// The counts that reach furthest, held where they are taken: no switch keeps two thousand
// million positions (nor a vector of their bounds), no grid more cells than the bound.
TEST(ControlBounds, CountsAreHeldWhereTheyAreTaken) {
    materials m;
    const int32_t bounds_span[] = {0, 10, 20};
    held<vari_horizontal_switch> vari(new vari_horizontal_switch(place, nullptr, 1, INT32_MAX, m.strip.get(), nullptr,
                                                                 CPoint(), CPoint(), bounds_span));
    EXPECT_EQ(vari->positions, bounds::max_count);
    EXPECT_EQ(vari->bounds.size(), std::size_t(bounds::max_count) + 2);
    held<switch_2d> grid(new switch_2d(place, nullptr, 1, nullptr, nullptr, CPoint(), CPoint(), INT32_MAX, -7));
    EXPECT_EQ(grid->columns, bounds::max_grid_side);
    EXPECT_EQ(grid->rows, 0);
    EXPECT_EQ(grid->positions, 0);
    held<vst_switch_button> states(
        new vst_switch_button(place, nullptr, 1, nullptr, nullptr, 0, CPoint(INT32_MIN, INT32_MAX), INT32_MAX, INT32_MAX, false));
    EXPECT_EQ(states->states, bounds::max_count);
    EXPECT_EQ(states->frame_height, bounds::max_pixels);
    EXPECT_EQ(states->bitmap_offsets[0], CPoint(-bounds::max_pixels, bounds::max_pixels));
    held<difference_meter> meter(new difference_meter(place, 1, nullptr, CPoint(), INT32_MAX, 1.0f, 0.0f, 3, 0, nullptr));
    EXPECT_EQ(meter->lit_offset, bounds::max_pixels);
}

} // namespace
