// Sheets for a person to look at, written as PNGs to the build's review folder: knobs at
// several values, faders and horizontal sliders in their three looks, switches and buttons in
// every state. The pictures are drawn by the skin generator from a catalogue made here. Each
// sheet also checks what it can of its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/buttons.h"
#include "controls/horizontal_slider.h"
#include "controls/knob.h"
#include "controls/skin/skin_catalogue.h"
#include "controls/skin/skin_painter.h"
#include "controls/switches.h"
#include "controls/vertical_slider.h"
#include "gui/fonts.h"
#include "review_pictures.h"

namespace {

using namespace VST::Controls;
using platform::gui::COffscreenContext;
using namespace review_sheet;

// The pictures of the sheets, by number.
constexpr const char* review_catalogue = R"(
size 1 40 1320
1 0 0 40 1320 knob frames=33 height=40 fill=#1b2027 face=#4a5563 pointer=#e8ecf0 from=-135 to=135
size 2 40 1320
2 0 0 40 1320 knob frames=33 height=40 fill=#1b2027 face=#2f7fb8 pointer=#ffffff from=-135 to=135
# fader: the empty look left, the filled look right; its handle
3  0 0 20 160 panel fill=#15191e frame=#3f4955
3 20 0 20 160 panel fill=#2f7fb8 frame=#4f9fd8
4  0 0 20 12 panel fill=#d8dde3 bevel=1
# horizontal slider: the empty look above, the filled look below; its handle
5 0  0 160 20 panel fill=#15191e frame=#3f4955
5 0 20 160 20 panel fill=#56b870 frame=#8ad89a
6 0  0 12 20 panel fill=#d8dde3 bevel=1
7 0 0 60 60 strip frames=3 height=20 fill=#1d232a mark=#58c8f0
# segment switch: the normal look above, the selected look below
8 0  0 90 20 panel fill=#262d36 frame=#3f4955
8 0 20 90 20 panel fill=#f0b43c frame=#8a7a52
# on/off: off, on, mixed, and the undefined look a disabled button shows too
9 0 0 40 80 buttons frames=4 height=20 shades=#3f4955,#4f9fd8,#8a7a52,#2a323c disabled=3 text=#e8ecf0 "off" "on" "mixed" "--"
# kick and step: released, held, disabled
10 0 0 40 60 buttons frames=3 height=20 shades=#3f4955,#56b870,#2a323c disabled=2 text=#e8ecf0 "go"
11 0 0 40 100 buttons frames=5 height=20 shades=#3f4955,#4f9fd8,#56b870,#f0b43c,#2a323c disabled=4 text=#e8ecf0 "x1" "x2" "x4" "x8" "--"
)";

struct pictures : review_sheet::catalogue_pictures {
    pictures() : catalogue_pictures(review_catalogue) {}
};

// Draws the control on the sheet, then lets it go.
void draw_once(COffscreenContext& sheet, CVSTControl* control, const std::function<void(CVSTControl&)>& set) {
    set(*control);
    control->draw(&sheet);
    control->forget();
}

TEST(ReviewSheet, Knobs) {
    pictures p;
    COffscreenContext sheet(420, 80, CColor{27, 32, 39, 255});
    const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 6; ++i) {
        const CCoord left = 10 + i * 68;
        const bool highlighted = i == 5;
        const float value = highlighted ? 0.6f : values[i];
        label(sheet, highlighted ? "highlight" : std::to_string(value).substr(0, 4), left, 6);
        draw_once(sheet,
                  new CVSTKnob(CRect(left, 24, left + 40, 64), nullptr, 1, 33, 40, 10.0f, 0.0f, p[1], p[2],
                               -135, 135, CPoint(), false, 0),
                  [&](CVSTControl& c) {
                      c.setValue(value);
                      if (highlighted) c.setHighlight();
                  });
    }
    EXPECT_TRUE(sheet.savePNG(review_path("knobs.png")));
    // Each knob shows another frame than its neighbour.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(areas_differ(sheet, CPoint(10 + i * 68, 24), CPoint(10 + (i + 1) * 68, 24), 40, 40)) << i;
}

TEST(ReviewSheet, FadersAndSlidersInTheirLooks) {
    pictures p;
    COffscreenContext sheet(620, 420, CColor{27, 32, 39, 255});
    struct look {
        const char* name;
        uint32_t vertical_style;
        uint32_t horizontal_style;
    };
    const look looks[] = {
        {"plain", 0x40, style::horizontal_grow_right},
        {"level bar", 0x40 | style::bar_mode, style::horizontal_grow_right | style::bar_mode},
        {"centred bar", 0x40 | style::bar_mode | 0x20000000,
         style::horizontal_grow_right | style::bar_mode | style::auto_repeat},
    };
    const float values[] = {0.0f, 0.5f, 1.0f};
    for (int l = 0; l < 3; ++l) {
        const CCoord column = 10 + l * 200;
        label(sheet, looks[l].name, column, 6, 120);
        for (int v = 0; v < 3; ++v) {
            const CCoord left = column + v * 40;
            label(sheet, std::to_string(values[v]).substr(0, 3), left, 20, 30);
            // Travel 0..148 of the handle's top: the full 160 less the handle.
            draw_once(sheet,
                      new CVSTVerticalSlider(CRect(left, 36, left + 20, 196), nullptr, 1, 36, 184, 10.0f,
                                             0.0f, p[3], nullptr, p[4], nullptr, CPoint(0, 0), CPoint(0, 0),
                                             false, false, looks[l].vertical_style, 128, true, CPoint(20, 0),
                                             0, 0),
                      [&](CVSTControl& c) { c.setValue(values[v]); });
            const CCoord top = 220 + v * 60;
            draw_once(sheet,
                      new CVSTHorizontalSlider(CRect(column, top, column + 160, top + 20), nullptr, 1, column,
                                               column + 148, 10.0f, 0.0f, p[5], nullptr, p[6], nullptr,
                                               CPoint(0, 0), CPoint(0, 0), false, false,
                                               looks[l].horizontal_style, true, true, CPoint(0, 20), 0, 0),
                      [&](CVSTControl& c) { c.setValue(values[v]); });
        }
    }
    EXPECT_TRUE(sheet.savePNG(review_path("faders.png")));
    // A level bar at 1 is filled near its top; at 0 it is not.
    EXPECT_EQ(sheet.getPixel(210 + 80 + 10, 36 + 20), (CColor{0x2f, 0x7f, 0xb8, 255}));
    EXPECT_NE(sheet.getPixel(210 + 10, 36 + 20), (CColor{0x2f, 0x7f, 0xb8, 255}));
}

TEST(ReviewSheet, SwitchesAndButtonsInEveryState) {
    pictures p;
    COffscreenContext sheet(480, 330, CColor{27, 32, 39, 255});
    CCoord y = 6;
    const auto row_of = [&](const std::string& name, int count,
                            const std::function<CVSTControl*(CRect)>& make,
                            const std::function<void(CVSTControl&, int)>& set, CCoord width, CCoord height) {
        label(sheet, name, 10, y + 4, 100);
        for (int i = 0; i < count; ++i) {
            const CCoord left = 110 + i * (width + 10);
            draw_once(sheet, make(CRect(left, y, left + width, y + height)),
                      [&](CVSTControl& c) { set(c, i); });
        }
        y += height + 12;
    };
    row_of(
        "switch", 3,
        [&](CRect r) {
            return new CVSTHorizontalSwitch(r, nullptr, 1, 0, 20, 3, p[7], nullptr, CPoint(), 0);
        },
        [](CVSTControl& c, int i) { c.setValue(float(i) / 2); }, 60, 20);
    row_of(
        "segments", 3,
        [&](CRect r) {
            return new CVSTHorizontalSwitchEx(r, nullptr, 1, 3, p[8], nullptr, CPoint(0, 0), CPoint(0, 20),
                                              style::horizontal_grow_right);
        },
        [](CVSTControl& c, int i) { c.setValue(float(i) / 2); }, 90, 20);
    row_of(
        "variable", 3,
        [&](CRect r) {
            const int32_t bounds[] = {0, 20, 60, 90};
            return new vari_horizontal_switch(r, nullptr, 1, 3, p[8], nullptr, CPoint(0, 0), CPoint(0, 20),
                                              bounds);
        },
        [](CVSTControl& c, int i) { c.setValue(float(i) / 2); }, 90, 20);
    row_of(
        "on/off", 5,
        [&](CRect r) {
            return new CVSTOnOffButton(r, nullptr, 1, p[9], nullptr, 0x400000, CPoint(), 20, false);
        },
        [](CVSTControl& c, int i) {
            const float values[] = {0.0f, 1.0f, 0.5f, -2.0f, 1.0f};
            c.setValue(values[i]);
            static_cast<CVSTOnOffButton&>(c).enabled = i != 4;
        },
        40, 20);
    row_of(
        "kick", 3,
        [&](CRect r) {
            return new CVSTKickButton(r, nullptr, 1, 20, p[10], nullptr, CPoint(), style::disabled_look,
                                      false);
        },
        [](CVSTControl& c, int i) {
            // Drawn as if held: the drag flag keeps the pressed value through the drawing.
            control_tracking = i == 1 ? 1 : 0;
            c.setValue(i == 1 ? 1.0f : 0.0f);
            c.enabled = i != 2;
        },
        40, 20);
    control_tracking = 0;
    row_of(
        "step", 3,
        [&](CRect r) {
            return new step_button(r, nullptr, 1, 20, p[10], 10.0f, 0.0f, nullptr, CPoint(), 0,
                                   style::disabled_look, false);
        },
        [](CVSTControl& c, int i) {
            static_cast<step_button&>(c).pressed = i == 1;
            c.enabled = i != 2;
        },
        40, 20);
    row_of(
        "states", 5,
        [&](CRect r) {
            return new vst_switch_button(r, nullptr, 1, p[11], nullptr, 0x400000, CPoint(), 20, 4, false);
        },
        [](CVSTControl& c, int i) { c.setValue(i < 4 ? float(i) / 3 : -2.0f); }, 40, 20);
    EXPECT_TRUE(sheet.savePNG(review_path("switches_and_buttons.png")));
    EXPECT_EQ(control_tracking, 0);
    // Every state of a row looks different from the next: the switch, the segment switch, and
    // on/off, kick, step and the states button (their last disabled or undefined looks included).
    const struct {
        CCoord top, width;
        int count;
    } rows[] = {{6, 60, 3}, {38, 90, 3}, {102, 40, 4}, {134, 40, 3}, {166, 40, 3}, {198, 40, 5}};
    for (const auto& r : rows)
        for (int i = 0; i + 1 < r.count; ++i)
            EXPECT_TRUE(areas_differ(sheet, CPoint(110 + i * (r.width + 10), r.top),
                                     CPoint(110 + (i + 1) * (r.width + 10), r.top), r.width, 20))
                << "row at " << r.top << " state " << i;
}

} // namespace
