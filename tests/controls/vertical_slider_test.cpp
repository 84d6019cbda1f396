// The vertical slider: the three looks by probe, the handle, dragging with and without
// free_click, the fine drag and its re-anchoring, quantisation, spring-back, wheel, keys and
// the reset click.
#include "controls/vertical_slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_control_bench.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kShift;

constexpr int32_t tag = 8;
constexpr uint32_t fader = CVSTVerticalSlider::drag_down_lowers;
constexpr uint32_t zero_at_top = CVSTVerticalSlider::value_zero_at_top;
constexpr uint32_t level_bar = style::bar_mode;
constexpr uint32_t centred = style::bar_mode | CVSTVerticalSlider::centred_bar;

// Slider (10, 10, 30, 110): the handle's top travels 10..90 (range 80); the background's
// empty look is at (0, 0), its filled look at (40, 0).
struct fader_setup {
    uint32_t style = fader;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CPoint handle_offset;
    bool free_click = true;
    int32_t handle_width = 20;
    int32_t handle_height = 20;
    int32_t min_position = 10;
    int32_t max_position = 90;
};

CVSTVerticalSlider* make_fader(const fader_setup& s, CControlListener* listener = nullptr) {
    return new CVSTVerticalSlider(CRect(10, 10, 30, 110), listener, tag, s.min_position, s.max_position,
                                  10.0f, 0.0f, s.background, nullptr, s.handle, nullptr, CPoint(0, 0),
                                  s.handle_offset, false, false, s.style, 128, s.free_click, CPoint(40, 0),
                                  s.handle_width, s.handle_height);
}

TEST(CVSTVerticalSlider, LevelAndCentredBarsByProbe) {
    struct row {
        const char* name;
        uint32_t style;
        float value;
        int64_t filled_from; // rows of the control (0..99) showing the filled look
        int64_t filled_to;
    };
    const row rows[] = {
        {"plain", fader, 0.3f, 0, 0},
        {"level, 0: split at the bottom end", level_bar | fader, 0.0f, 90, 100},
        {"level, 0.5", level_bar | fader, 0.5f, 50, 100},
        {"level, 1: split at the top end", level_bar | fader, 1.0f, 10, 100},
        {"level with 0x20, 0: filled above", level_bar | zero_at_top, 0.0f, 0, 10},
        {"level with 0x20, 1", level_bar | zero_at_top, 1.0f, 0, 90},
        {"centred, 0", centred | fader, 0.0f, 50, 90},
        {"centred, 0.5: no band", centred | fader, 0.5f, 50, 50},
        {"centred, 1", centred | fader, 1.0f, 10, 50},
        {"centred with 0x20, 0", centred | zero_at_top, 0.0f, 10, 50},
        {"centred with 0x20, 0.5", centred | zero_at_top, 0.5f, 50, 50},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> background(gui_test::make_probe_bitmap(100, 120));
        fader_setup s;
        s.style = r.style;
        s.background = background.get();
        CVSTVerticalSlider* slider = b.add(make_fader(s));
        slider->setValue(r.value);
        b.driver.render();
        for (int64_t line = 0; line < 100; ++line) {
            const bool filled = line >= r.filled_from && line < r.filled_to;
            ASSERT_EQ(b.driver.source_at(15, 10 + line), CPoint(5 + (filled ? 40 : 0), line))
                << r.name << " row " << line;
        }
    }
}

TEST(CVSTVerticalSlider, HandleLooksAndSize) {
    bench b;
    held<CBitmap> background(make_solid_bitmap(20, 100, CColor{0, 0, 0, 255}));
    held<CBitmap> handle(make_solid_bitmap(20, 20, CColor{200, 100, 50, 255}));
    handle->setTransparentColor(CColor{200, 100, 50, 255});
    struct row {
        uint32_t style;
        bool transparent_handle;
        CColor expected;
    };
    const row rows[] = {
        {fader, false, CColor{200, 100, 50, 255}},                        // plain
        {fader, true, CColor{0, 0, 0, 255}},                              // its key colour left out
        {fader | style::handle_alpha_blend, false, CColor{0, 0, 0, 255}}, // blended, and keyed too
    };
    for (const row& r : rows) {
        fader_setup s;
        s.style = r.style;
        s.background = background.get();
        s.handle = handle.get();
        auto* slider = b.add(make_fader(s));
        slider->transparent_bitmaps = r.transparent_handle;
        slider->setValue(1.0f); // a fader's top
        EXPECT_EQ(b.pixel(15, 15), r.expected) << r.style;
        b.frame->removeView(slider);
    }
    // Blending shows with a handle that has no key colour.
    held<CBitmap> plain_handle(make_solid_bitmap(20, 20, CColor{200, 100, 50, 255}));
    fader_setup s;
    s.style = fader | style::handle_alpha_blend;
    s.background = background.get();
    s.handle = plain_handle.get();
    auto* slider = b.add(make_fader(s));
    slider->setValue(1.0f);
    EXPECT_NEAR(b.pixel(15, 15).red, 100, 2);

    // From the bitmap: its width, and its height less the offset's y, never below 1.
    held<CBitmap> picture(gui_test::make_probe_bitmap(10, 8));
    struct size_row {
        CPoint offset;
        int32_t expected_height;
    };
    for (const size_row& r :
         {size_row{{0, 0}, 8}, size_row{{0, 3}, 5}, size_row{{0, 8}, 1}, size_row{{0, 20}, 1}}) {
        fader_setup f;
        f.handle = picture.get();
        f.handle_offset = r.offset;
        f.handle_width = 0;
        f.handle_height = 0;
        held<CVSTVerticalSlider> sized(make_fader(f));
        EXPECT_EQ(sized->handle_width, 10);
        EXPECT_EQ(sized->handle_height, r.expected_height) << r.offset.y;
    }
}

TEST(CVSTVerticalSlider, FaderRisesWhenDraggedUpWithTheHandleUnderThePointer) {
    bench b;
    fader_setup s;
    CVSTVerticalSlider* slider = b.add(make_fader(s, &b.listener));
    b.driver.mouse_down(20, 60);
    const int64_t centre = 10 + slider->handle_position(slider->getValue()) + 10;
    EXPECT_LE(std::abs(centre - 60), 1);
    const float pressed = slider->getValue();
    b.driver.mouse_move(20, 40, kLButton);
    EXPECT_NEAR(slider->getValue() - pressed, 20.0f / 80, 1e-6);
    b.driver.mouse_up(20, 40);
    EXPECT_EQ(log().front(), "beginEdit tag=8");
    EXPECT_EQ(log().back(), "endEdit tag=8");
}

TEST(CVSTVerticalSlider, ShiftIsThirtyTimesSlowerAndItsReleaseReanchors) {
    struct row {
        const char* name;
        bool free_click;
        bool margins; // set_handle with a top margin of 5 and a bottom margin of -5
    };
    const row rows[] = {{"free click", true, false}, {"top margin", false, true}};
    for (const row& r : rows) {
        bench b;
        held<CBitmap> handle(gui_test::make_probe_bitmap(20, 20));
        fader_setup s;
        s.free_click = r.free_click;
        CVSTVerticalSlider* slider = b.add(make_fader(s, &b.listener));
        if (r.margins) slider->set_handle(handle.get(), 20, 20, CPoint(0, 0), 5, -5);
        const double range = slider->max_position - slider->min_position;
        b.driver.mouse_down(20, 90);
        const float pressed = slider->getValue();
        b.driver.mouse_move(20, 90, kLButton | kShift);
        b.driver.mouse_move(20, 30, kLButton | kShift);
        const float fine = slider->getValue();
        EXPECT_NEAR(fine - pressed, 60.0 / range / 30.0, 1e-6) << r.name;
        b.driver.mouse_move(20, 30, kLButton);
        if (r.free_click) {
            // The handle's centre is back under the pointer: 1 - (30 - 19) / 80.
            EXPECT_NEAR(slider->getValue(), 1.0 - 11.0 / 80, 1e-6) << r.name;
        } else {
            EXPECT_NEAR(slider->getValue(), fine, 1.0 / range) << r.name;
            b.driver.mouse_move(20, 23, kLButton);
            EXPECT_NEAR(slider->getValue() - fine, 7.0 / range, 1.0 / range) << r.name;
        }
        b.driver.mouse_up(20, 23);
    }
}

TEST(CVSTVerticalSlider, QuantisationSnapsDownWithinATenthOfAStep) {
    struct row {
        int32_t steps;
        int64_t y;
        float expected;
    };
    // With 0x20 and a 2-pixel handle the value is (y - 10) / 100.
    const row rows[] = {
        {4, 30, 0.0f},  {4, 33, 0.25f}, {4, 32, 0.0f},   {4, 109, 1.0f},
        {4, 85, 0.75f}, {0, 33, 0.23f}, {-4, 33, 0.23f},
    };
    for (const row& r : rows) {
        bench b;
        fader_setup s;
        s.style = zero_at_top;
        s.handle_height = 2;
        s.max_position = 110;
        CVSTVerticalSlider* slider = b.add(make_fader(s));
        slider->quantize = true;
        slider->quantize_steps = r.steps;
        b.driver.mouse_down(20, r.y);
        EXPECT_NEAR(slider->getValue(), r.expected, 1e-6) << r.steps << " at " << r.y;
        b.driver.mouse_up(20, r.y);
    }
}

TEST(CVSTVerticalSlider, SpringBackWheelAndArrowKeys) {
    struct row {
        const char* name;
        uint32_t style;
        char action; // W wheel, S wheel with Shift, L/R/U/D arrow
        float expected;
    };
    const uint32_t spring = fader | style::spring_back;
    const row rows[] = {
        {"wheel", fader, 'W', 0.6f},
        {"wheel with Shift", fader, 'S', 0.51f},
        {"left: two down", fader, 'L', 0.3f},
        {"down: one down", fader, 'D', 0.4f},
        {"right: two up", fader, 'R', 0.7f},
        {"up: one up", fader, 'U', 0.6f},
        {"spring-back: wheel", spring, 'W', 0.5f},
        {"spring-back: arrows", spring, 'R', 0.5f},
    };
    for (const row& r : rows) {
        bench b;
        fader_setup s;
        s.style = r.style;
        s.free_click = false;
        CVSTVerticalSlider* slider = b.add(make_fader(s, &b.listener));
        slider->setDefaultValue(0.5f);
        slider->setValue(0.5f);
        b.driver.click(20, 50); // keeps its distance: the value stays, the keys' target is set
        log().clear();
        slider->setDirty(false);
        switch (r.action) {
        case 'W':
            EXPECT_TRUE(b.driver.wheel(20, 50, 1.0f));
            break;
        case 'S':
            EXPECT_TRUE(b.driver.wheel(20, 50, 1.0f, 0, kShift));
            break;
        default: {
            const uint8_t key = r.action == 'L'   ? VKEY_LEFT
                                : r.action == 'R' ? VKEY_RIGHT
                                : r.action == 'U' ? VKEY_UP
                                                  : VKEY_DOWN;
            EXPECT_EQ(b.arrow(key), (r.style & style::spring_back) ? -1 : 1) << r.name;
        }
        }
        EXPECT_NEAR(slider->getValue(), r.expected, 1e-6) << r.name;
        EXPECT_EQ(log().size(), slider->getValue() == 0.5f ? 0u : 1u) << r.name << ": " << joined(log());
    }
    // Spring-back on release, reported.
    bench b;
    fader_setup s;
    s.style = fader | style::spring_back;
    CVSTVerticalSlider* slider = b.add(make_fader(s, &b.listener));
    slider->setDefaultValue(0.5f);
    slider->setValue(0.5f);
    slider->setDirty(false);
    b.driver.drag({{20, 60}, {20, 20}});
    EXPECT_EQ(slider->getValue(), 0.5f);
    EXPECT_EQ(log()[log().size() - 2], "valueChanged tag=8 v=0.5");
}

TEST(CVSTVerticalSlider, CommandClicksAndZeroTravel) {
    struct row {
        const char* name;
        int32_t buttons;
        uint32_t style;
        int32_t max_position;
        std::vector<CPoint> path;
        float expected;
    };
    const row rows[] = {
        {"Command-click resets", kLButton | kCommand, fader, 90, {{20, 60}}, 0.2f},
        {"bit 18: a drag",
         kLButton | kCommand,
         fader | style::no_default_click,
         90,
         {{20, 60}, {20, 52}},
         0.8f},
        // A fine drag: 30 px up moves 30 / 80 / 30.
        {"Command + Shift + left: a fine drag",
         kLButton | kCommand | kShift,
         fader,
         90,
         {{20, 60}, {20, 30}},
         0.7125f},
        {"a zero travel never moves", kLButton, fader, 10, {{20, 60}, {20, 20}, {20, 100}}, 0.7f},
    };
    for (const row& r : rows) {
        bench b;
        fader_setup s;
        s.style = r.style;
        s.free_click = false;
        s.max_position = r.max_position;
        CVSTVerticalSlider* slider = b.add(make_fader(s, &b.listener));
        slider->setDefaultValue(0.2f);
        slider->setValue(0.7f);
        b.driver.drag(r.path, r.buttons);
        EXPECT_NEAR(slider->getValue(), r.expected, 1e-5) << r.name;
    }
}

TEST(CVSTVerticalSlider, SetHandleMovesTheTravelAndKeepsTheBitmapItHolds) {
    held<CBitmap> handle(gui_test::make_probe_bitmap(16, 20));
    fader_setup s;
    s.handle = handle.get();
    held<CVSTVerticalSlider> slider(make_fader(s));
    EXPECT_EQ(handle->getNbReference(), 2);
    slider->set_handle(handle.get(), 16, 12, CPoint(2, 3), 5, -4);
    EXPECT_EQ(handle->getNbReference(), 2);
    EXPECT_EQ(slider->handle_width, 16);
    EXPECT_EQ(slider->handle_height, 12);
    EXPECT_EQ(slider->top_margin, 5);
    EXPECT_EQ(slider->min_position, 15);
    EXPECT_EQ(slider->max_position, 110 - 4 - 12);
    EXPECT_EQ(slider->bitmap_offsets[1], CPoint(2, 3));
    // Without a bitmap the handle goes and its size stays.
    slider->set_handle(nullptr, 3, 3, CPoint(), 0, 0);
    EXPECT_EQ(handle->getNbReference(), 1);
    EXPECT_EQ(slider->handle_height, 12);
    EXPECT_EQ(slider->max_position, 110 - 12);
}

TEST(VerticalSliderEx, ConstructionPassesAlphaAndFillAndFreeClick) {
    held<CBitmap> handle(gui_test::make_probe_bitmap(14, 9));
    held<vertical_slider_ex> slider(new vertical_slider_ex(
        CRect(0, 0, 20, 100), nullptr, 1, nullptr, CPoint(), 0, 80, 10.0f, 0.0f, nullptr, nullptr,
        handle.get(), nullptr, CPoint(), CPoint(0, 4), false, false, fader, 200, CPoint(7, 8)));
    EXPECT_EQ(slider->getZoomFactor(), 30.0f);
    EXPECT_TRUE(slider->getFreeClick());
    EXPECT_EQ(slider->alpha, 200);
    EXPECT_EQ(slider->fill_offset, CPoint(7, 8));
    EXPECT_EQ(slider->handle_width, 14);
    EXPECT_EQ(slider->handle_height, 5);
    EXPECT_EQ(slider->quantize_steps, 1000);
    EXPECT_FALSE(slider->quantize);
}

} // namespace
