// Sheets for a person to look at, written as PNGs to the build's review folder: x/y pads and
// the trapezoid pad, curve displays at several bends, the peak lamp through its fall and the
// picture control's frames. The pictures are drawn by the skin generator from a catalogue made
// here. Each sheet also checks what it can of its picture.
#include <gtest/gtest.h>

#include <string>

#include "controls/curve_display.h"
#include "controls/peak_lamp.h"
#include "controls/picture_controls.h"
#include "controls/xy_pad.h"
#include "gui_driver.h"
#include "review_pictures.h"

namespace {

using namespace VST::Controls;
using platform::gui::COffscreenContext;
using review_sheet::areas_differ;
using review_sheet::review_path;

constexpr const char* review_catalogue = R"(
# pad: its field and handle; the trapezoid pad's wider field
1 0 0 130 70 panel fill=#15191e frame=#3f4955
2 0 0 10 10 panel fill=#f0b43c bevel=1
3 0 0 200 60 panel fill=#1b2027 frame=#3f4955
# the curve display's field
4 0 0 101 51 panel fill=#101418 frame=#2a323c
# the peak lamp: four frames from dark to lit
5 0 0 15 60 strip frames=4 height=15 fill=#2a1010 mark=#f04030
# a picture strip of 22 frames
6 0 0 40 440 strip frames=22 height=20 fill=#1d232a mark=#58c8f0
)";

struct pictures : review_sheet::catalogue_pictures {
    pictures() : catalogue_pictures(review_catalogue) {}
};

void label(COffscreenContext& sheet, const std::string& text, CCoord x, CCoord y, CCoord width = 120) {
    review_sheet::label(sheet, text, x, y, width);
}

// Draws a pad (trapezoid when trapez) with its two slaves at (x, y), then lets them go.
void draw_pad(COffscreenContext& sheet, const pictures& p, bool trapez, CCoord left, CCoord top, float x, float y) {
    CVST2DControl* pad =
        trapez ? new trapez_2d_control(CRect(left, top, left + 200, top + 60), nullptr, 1, p[3], nullptr, p[2],
                                       nullptr, 0, 50, 30, 130, false, false, 0, 128, CPoint(), CPoint(), 10, 10, 10,
                                       70, 30, 40)
               : new CVST2DControl(CRect(left, top, left + 130, top + 70), nullptr, 1, p[1], nullptr, p[2], nullptr,
                                   0, 60, 0, 120, false, false, 0, 128, CPoint(), CPoint(), 10, 10);
    auto* sx = new CVSTSlaveControl(pad->getViewSize(), nullptr, 2, pad);
    auto* sy = new CVSTSlaveControl(pad->getViewSize(), nullptr, 3, pad);
    sx->setValue(x);
    sy->setValue(y);
    pad->draw(&sheet);
    sx->forget();
    sy->forget();
    pad->forget();
}

TEST(ReviewSheet, PadsAndTrapezoidPads) {
    pictures p;
    COffscreenContext sheet(660, 390, CColor{27, 32, 39, 255});
    const float points[][2] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 0.25f}, {0.3f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        const CCoord left = 10 + i * 160;
        label(sheet, "x " + std::to_string(points[i][0]).substr(0, 4) + " y " + std::to_string(points[i][1]).substr(0, 4),
              left, 6);
        draw_pad(sheet, p, false, left, 22, points[i][0], points[i][1]);
    }
    const float ys[] = {1.0f, 0.5f, 0.0f};
    const float xs[] = {0.0f, 0.5f, 1.0f};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const CCoord left = 10 + c * 215, top = 120 + r * 90;
            label(sheet, "trapezoid x " + std::to_string(xs[c]).substr(0, 3) + " y " + std::to_string(ys[r]).substr(0, 3),
                  left, top - 16, 200);
            draw_pad(sheet, p, true, left, top, xs[c], ys[r]);
        }
    EXPECT_TRUE(sheet.savePNG(review_path("pads.png")));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(areas_differ(sheet, CPoint(10 + i * 160, 22), CPoint(10 + (i + 1) * 160, 22), 130, 70)) << i;
    // At y 0 the handle at x 0 sits 20 pixels further left than at y 1 (the trapezoid's left end).
    EXPECT_EQ(sheet.getPixel(10 + 10 + 5, 120 + 2 * 90 + 0 + 5), sheet.getPixel(10 + 30 + 5, 120 + 0 + 50 + 5));
}

TEST(ReviewSheet, CurveDisplaysAtSeveralBends) {
    pictures p;
    COffscreenContext sheet(580, 160, CColor{27, 32, 39, 255});
    const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    const float levels[][2] = {{0.0f, 1.0f}, {1.0f, 0.2f}};
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 5; ++i) {
            const CCoord left = 10 + i * 112, top = 22 + r * 70;
            if (r == 0) label(sheet, "bend " + std::to_string(2 * values[i] - 1).substr(0, 5), left, 6);
            auto* d = new curve_display(CRect(left, top, left + 101, top + 51), nullptr, 1, p[4]);
            d->fill_color = CColor{47, 127, 184, 255};
            d->line_color = CColor{232, 236, 240, 255};
            d->start_level = levels[r][0];
            d->end_level = levels[r][1];
            d->setValue(values[i]);
            d->draw(&sheet);
            d->forget();
        }
    EXPECT_TRUE(sheet.savePNG(review_path("curve_displays.png")));
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(areas_differ(sheet, CPoint(10 + i * 112, 22), CPoint(10 + (i + 1) * 112, 22), 101, 51)) << i;
}

TEST(ReviewSheet, PeakLampFallAndPictureFrames) {
    pictures p;
    COffscreenContext sheet(420, 120, CColor{27, 32, 39, 255});
    // Hold 200 ms, fall 300 ms: a third every 100 ms after the hold.
    gui_test::fake_clock clock;
    label(sheet, "peak lamp, 100 ms apart", 10, 6, 300);
    auto* lamp = new CVSTPeakMeter(CRect(0, 0, 15, 15), -303, p[5], nullptr, 4, 15, 0, 200, 300, CPoint());
    lamp->setValue(1.0f);
    for (int i = 0; i < 8; ++i) {
        const CCoord left = 10 + i * 25;
        lamp->setViewSize(CRect(left, 22, left + 15, 37), false);
        lamp->draw(&sheet);
        clock.advance(100);
        lamp->update(nullptr);
    }
    lamp->forget();
    label(sheet, "picture, 22 frames at 0, .25, .5, .75, 1", 10, 46, 300);
    const float values[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (int i = 0; i < 5; ++i) {
        const CCoord left = 10 + i * 50;
        auto* picture = new CVSTPictureControl(CRect(left, 62, left + 40, 82), 1, p[6], 22, 20);
        picture->setValue(values[i]);
        picture->draw(&sheet);
        picture->forget();
    }
    EXPECT_TRUE(sheet.savePNG(review_path("peak_lamp_and_pictures.png")));
    // Lit for the first three drawings, then a different frame each step down to dark.
    EXPECT_FALSE(areas_differ(sheet, CPoint(10, 22), CPoint(60, 22), 15, 15));
    for (int i = 2; i < 5; ++i)
        EXPECT_TRUE(areas_differ(sheet, CPoint(10 + i * 25, 22), CPoint(10 + (i + 1) * 25, 22), 15, 15)) << i;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(areas_differ(sheet, CPoint(10 + i * 50, 62), CPoint(10 + (i + 1) * 50, 62), 40, 20)) << i;
}

} // namespace
