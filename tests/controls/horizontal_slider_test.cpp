// The horizontal slider and its menu form: the three looks by probe, the handle, the click
// correction, the fine drag, the wheel, the arrow keys, the accessors and the menu references.
#include "controls/horizontal_slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap_control_bench.h"

namespace {

using namespace VST::Controls;
using namespace control_bench;
using platform::gui::kCommand;
using platform::gui::kLButton;
using platform::gui::kRButton;
using platform::gui::kShift;

constexpr int32_t tag = 6;
constexpr uint32_t grow_right = style::horizontal_grow_right;
constexpr uint32_t bar = style::bar_mode;
constexpr uint32_t from_centre = style::auto_repeat;

// Slider (10, 10, 110, 30) with the handle's left edge travelling 10..90 (travel 80). The
// background's empty look is at (0, 0), its filled look at (0, 20).
struct slider_setup {
    uint32_t style = grow_right;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    bool free_click = true;
    int32_t handle_width = 20;
    int32_t handle_height = 20;
    int32_t min_pos = 10;
    int32_t max_pos = 90;
    bool enabled = true;
};

CVSTHorizontalSlider* make_slider(const slider_setup& s, CControlListener* listener = nullptr) {
    return new CVSTHorizontalSlider(CRect(10, 10, 110, 30), listener, tag, s.min_pos, s.max_pos, 10.0f, 0.0f,
                                    s.background, nullptr, s.handle, nullptr, CPoint(0, 0), CPoint(0, 0),
                                    false, false, s.style, s.enabled, s.free_click, CPoint(0, 20),
                                    s.handle_width, s.handle_height);
}

TEST(CVSTHorizontalSlider, BarLooksCutTheBackgroundAtTheValue) {
    struct row {
        const char* name;
        uint32_t style;
        float value;
        int64_t filled_from; // columns of the control (0..99) showing the filled look
        int64_t filled_to;
    };
    const row rows[] = {
        {"plain", grow_right, 0.5f, 0, 0},
        {"from the start, 0", bar | grow_right, 0.0f, 0, 10},
        {"from the start, 0.5", bar | grow_right, 0.5f, 0, 50},
        {"from the start, 1", bar | grow_right, 1.0f, 0, 90},
        {"from the start without bit 3, 0", bar, 0.0f, 0, 90},
        {"bit 4 fills the right", bar | grow_right | style::invert_x, 0.5f, 50, 100},
        {"bit 6 fills the right", bar | grow_right | style::invert_y, 1.0f, 90, 100},
        {"from the centre, 0", bar | from_centre | grow_right, 0.0f, 10, 50},
        {"from the centre, 0.5: no band", bar | from_centre | grow_right, 0.5f, 50, 50},
        {"from the centre, 1", bar | from_centre | grow_right, 1.0f, 50, 90},
    };
    for (const row& r : rows) {
        bench b;
        held<CBitmap> background(gui_test::make_probe_bitmap(200, 40));
        slider_setup s;
        s.style = r.style;
        s.background = background.get();
        CVSTHorizontalSlider* slider = b.add(make_slider(s));
        slider->setValue(r.value);
        b.driver.render();
        for (int64_t column = 0; column < 100; ++column) {
            const bool filled = column >= r.filled_from && column < r.filled_to;
            ASSERT_EQ(b.driver.source_at(10 + column, 15), CPoint(column, 5 + (filled ? 20 : 0)))
                << r.name << " column " << column;
        }
    }
}

TEST(CVSTHorizontalSlider, DrawsItsHandleAtTheValue) {
    struct row {
        uint32_t style;
        float value;
        int64_t handle_left;
    };
    // Without bit 3 the value 1.0 lies at min_pos.
    const row rows[] = {{0, 1.0f, 10}, {0, 0.0f, 90}, {grow_right, 1.0f, 90}, {grow_right, 0.25f, 30}};
    for (const row& r : rows) {
        bench b;
        held<CBitmap> handle(gui_test::make_probe_bitmap(20, 20));
        slider_setup s;
        s.style = r.style;
        s.handle = handle.get();
        CVSTHorizontalSlider* slider = b.add(make_slider(s));
        slider->setValue(r.value);
        EXPECT_EQ(b.source_at(r.handle_left, 11), CPoint(0, 1)) << r.style << " " << r.value;
        EXPECT_EQ(b.driver.pixel(r.handle_left - 1, 11), frame_colour);
        EXPECT_EQ(b.driver.source_at(r.handle_left + 19, 29), CPoint(19, 19));
    }
}

TEST(CVSTHorizontalSlider, HandleSizeComesFromTheArgumentsTheBitmapOrIsOnePixel) {
    held<CBitmap> handle(gui_test::make_probe_bitmap(12, 7));
    struct row {
        CBitmap* bitmap;
        int32_t width, height;
        int32_t expected_width, expected_height;
    };
    const row rows[] = {
        {nullptr, 0, 0, 1, 1},       {nullptr, 5, 6, 5, 6},      {handle.get(), 0, 0, 12, 7},
        {handle.get(), 5, 0, 12, 7}, {handle.get(), 5, 6, 5, 6},
    };
    for (const row& r : rows) {
        slider_setup s;
        s.handle = r.bitmap;
        s.handle_width = r.width;
        s.handle_height = r.height;
        held<CVSTHorizontalSlider> slider(make_slider(s));
        EXPECT_EQ(slider->handle_width, r.expected_width);
        EXPECT_EQ(slider->handle_height, r.expected_height);
        EXPECT_EQ(slider->max_rel, 90 + r.expected_width - 10);
    }
}

TEST(CVSTHorizontalSlider, ClickCorrectionWithAndWithoutFreeClick) {
    struct row {
        const char* name;
        bool free_click;
        float start_value;
        std::vector<int64_t> xs; // press, then moves
        std::vector<float> expected;
    };
    const row rows[] = {
        // The handle's centre (less one pixel) goes under the pointer: (60 - 19) / 80.
        {"free click centres", true, 0.25f, {60, 68}, {41.0f / 80, 49.0f / 80}},
        // The handle lies at 30..50; a click at 45 keeps its distance to the pointer.
        {"a click beside the handle keeps the distance", false, 0.25f, {45, 53}, {0.25f, 0.35f}},
        {"a click far from the handle does not jump", false, 0.25f, {100, 92}, {0.25f, 0.15f}},
    };
    for (const row& r : rows) {
        bench b;
        slider_setup s;
        s.free_click = r.free_click;
        CVSTHorizontalSlider* slider = b.add(make_slider(s, &b.listener));
        slider->setValue(r.start_value);
        b.driver.mouse_down(r.xs[0], 20);
        EXPECT_NEAR(slider->getValue(), r.expected[0], 1e-6) << r.name;
        for (size_t i = 1; i < r.xs.size(); ++i) {
            b.driver.mouse_move(r.xs[i], 20, kLButton);
            EXPECT_NEAR(slider->getValue(), r.expected[i], 1e-6) << r.name << " move " << i;
        }
        b.driver.mouse_up(r.xs.back(), 20);
    }
}

TEST(CVSTHorizontalSlider, ShiftDragsTenTimesFinerAndReanchorsOnRelease) {
    struct row {
        const char* name;
        bool free_click;
        float expected_after_release;
        float expected_after_plain_move;
    };
    // Start 0.5 (handle 50..70); press at 60, Shift move to 100 (+40 px: 0.05), release Shift at
    // 100, then a plain move to 108.
    const row rows[] = {
        // The handle keeps its place under the pointer: the fine value goes on.
        {"keeping the distance", false, 0.55f, 0.65f},
        // The handle's centre goes back under the pointer: (100 - 19) / 80, clamped.
        {"free click", true, 1.0f, 1.0f},
    };
    for (const row& r : rows) {
        bench b;
        slider_setup s;
        s.free_click = r.free_click;
        CVSTHorizontalSlider* slider = b.add(make_slider(s, &b.listener));
        slider->setValue(0.5f);
        b.driver.mouse_down(60, 20);
        const float pressed = slider->getValue();
        b.driver.mouse_move(60, 20, kLButton | kShift);
        b.driver.mouse_move(100, 20, kLButton | kShift);
        EXPECT_NEAR(slider->getValue() - pressed, 0.05f, 1e-6) << r.name;
        b.driver.mouse_move(100, 20, kLButton);
        EXPECT_NEAR(slider->getValue(), r.expected_after_release, 1e-6) << r.name;
        b.driver.mouse_move(108, 20, kLButton);
        EXPECT_NEAR(slider->getValue(), r.expected_after_plain_move, 1e-6) << r.name;
        b.driver.mouse_up(108, 20);
    }
}

TEST(CVSTHorizontalSlider, ZeroTravelOrZoomFactorNeverMovesTheValue) {
    struct row {
        const char* name;
        int32_t max_pos;
        float zoom;
        int32_t buttons;
    };
    const row rows[] = {
        {"zero travel", 10, 10.0f, kLButton},
        {"zero zoom factor, fine drag", 90, 0.0f, kLButton | kShift},
        {"negative zoom factor, fine drag", 90, -3.0f, kLButton | kShift},
    };
    for (const row& r : rows) {
        bench b;
        slider_setup s;
        s.free_click = false;
        s.max_pos = r.max_pos;
        CVSTHorizontalSlider* slider = b.add(make_slider(s));
        slider->setZoomFactor(r.zoom);
        slider->setValue(0.4f);
        b.driver.drag({{40, 20}, {45, 20}, {80, 20}}, r.buttons);
        EXPECT_EQ(slider->getValue(), 0.4f) << r.name;
    }
}

TEST(CVSTHorizontalSlider, WheelMovesByTheIncrementAndATenthWithShift) {
    struct row {
        float distance;
        int32_t axis;
        int32_t buttons;
        bool enabled;
        float expected;
        bool consumed;
    };
    const row rows[] = {
        {1.0f, 0, 0, true, 0.6f, true},        {-2.0f, 0, 0, true, 0.3f, true},
        {1.0f, 1, 0, true, 0.6f, true},        {1.0f, 0, kShift, true, 0.51f, true},
        {-1.0f, 1, kShift, true, 0.49f, true}, {9.0f, 0, 0, true, 1.0f, true},
        {1.0f, 0, 0, false, 0.5f, false},
    };
    for (const row& r : rows) {
        bench b;
        slider_setup s;
        s.enabled = r.enabled;
        CVSTHorizontalSlider* slider = b.add(make_slider(s, &b.listener));
        slider->setValue(0.5f);
        slider->setDirty(false);
        EXPECT_EQ(b.driver.wheel(50, 20, r.distance, r.axis, r.buttons), r.consumed);
        EXPECT_NEAR(slider->getValue(), r.expected, 1e-6) << r.distance << " " << r.buttons;
        EXPECT_EQ(log().size(), r.consumed ? 1u : 0u);
    }
}

TEST(CVSTHorizontalSlider, ArrowKeysStepTwiceUpAndDownOnceSideways) {
    struct row {
        uint8_t key;
        bool enabled;
        float expected;
        int32_t answer;
    };
    const row rows[] = {
        {VKEY_UP, true, 0.7f, 1},   {VKEY_RIGHT, true, 0.6f, 1}, {VKEY_DOWN, true, 0.3f, 1},
        {VKEY_LEFT, true, 0.4f, 1}, {VKEY_UP, false, 0.5f, -1},
    };
    for (const row& r : rows) {
        bench b;
        slider_setup s;
        s.free_click = false;
        CVSTHorizontalSlider* slider = b.add(make_slider(s, &b.listener));
        slider->setValue(0.5f);
        b.driver.click(60, 20); // keeps its distance: no change, makes it the keys' target
        slider->enabled = r.enabled;
        slider->setDirty(false);
        EXPECT_EQ(b.arrow(r.key), r.answer);
        EXPECT_NEAR(slider->getValue(), r.expected, 1e-6);
    }
}

TEST(CVSTHorizontalSlider, CommandClickAndOtherButtons) {
    struct row {
        const char* name;
        int32_t buttons;
        uint32_t style;
        float expected;
        const char* log;
    };
    const row rows[] = {
        {"Command-click resets", kLButton | kCommand, grow_right, 0.2f, "valueChanged tag=6 v=0.2"},
        {"bit 18: a drag", kLButton | kCommand, grow_right | style::no_default_click, 0.7f,
         "beginEdit tag=6, endEdit tag=6"},
        {"with Shift: a fine drag", kLButton | kCommand | kShift, grow_right, 0.7f,
         "beginEdit tag=6, endEdit tag=6"},
        {"the right button does nothing", kRButton, grow_right, 0.7f, ""},
    };
    for (const row& r : rows) {
        bench b;
        slider_setup s;
        s.style = r.style;
        s.free_click = false;
        CVSTHorizontalSlider* slider = b.add(make_slider(s, &b.listener));
        slider->setDefaultValue(0.2f);
        slider->setValue(0.7f);
        slider->setDirty(false);
        b.driver.click(60, 20, r.buttons);
        EXPECT_FLOAT_EQ(slider->getValue(), r.expected) << r.name;
        EXPECT_EQ(joined(log()), r.log) << r.name;
    }
}

TEST(CVSTHorizontalSlider, SetHandleMovesTheTravelAndKeepsTheBitmapItHolds) {
    held<CBitmap> handle(gui_test::make_probe_bitmap(16, 20));
    slider_setup s;
    s.handle = handle.get();
    held<CVSTHorizontalSlider> slider(make_slider(s));
    EXPECT_EQ(handle->getNbReference(), 2);
    slider->bitmap_offsets[1] = CPoint(3, 3);
    slider->set_handle(handle.get(), 16, 20, 4, -2);
    EXPECT_EQ(handle->getNbReference(), 2);
    EXPECT_EQ(slider->inset, 4);
    EXPECT_EQ(slider->min_pos, 14);
    EXPECT_EQ(slider->max_pos, 110 - 2 - 16);
    EXPECT_EQ(slider->handle_x, slider->max_pos);
    EXPECT_EQ(slider->min_rel, 4);
    EXPECT_EQ(slider->max_rel, 110 - 2 - 10);
    EXPECT_EQ(slider->bitmap_offsets[1], CPoint(0, 0));
    slider->set_handle(nullptr, 3, 3, 0, 0);
    EXPECT_EQ(handle->getNbReference(), 1);
    EXPECT_EQ(slider->handle_width, 16);
}

// ---- horizontal_slider_ex ---------------------------------------------------------------------

int g_menus_deleted = 0;

class counted_menu : public platform::option_menu::menu {
public:
    ~counted_menu() override { ++g_menus_deleted; }
};

horizontal_slider_ex* make_slider_ex(const menu_ref& menu, CBitmap* background, CBitmap* handle,
                                     uint32_t style, int32_t alpha, CControlListener* listener = nullptr) {
    return new horizontal_slider_ex(CRect(10, 10, 110, 30), listener, tag, menu, CPoint(0, 0), 10, 90, 10.0f,
                                    0.0f, background, nullptr, handle, nullptr, CPoint(0, 0), CPoint(0, 0),
                                    false, false, style, alpha, CPoint(0, 20));
}

TEST(HorizontalSliderEx, ConstructionFixesTheBaseSettings) {
    held<CBitmap> handle(gui_test::make_probe_bitmap(14, 9));
    held<horizontal_slider_ex> slider(make_slider_ex(nullptr, nullptr, handle.get(), grow_right, 255));
    EXPECT_EQ(slider->getZoomFactor(), 10.0f);
    EXPECT_TRUE(slider->getFreeClick());
    EXPECT_TRUE(slider->enabled);
    EXPECT_EQ(slider->alpha, 128);
    EXPECT_EQ(slider->fill_offset, CPoint(0, 0));
    EXPECT_EQ(slider->handle_width, 14);
    EXPECT_EQ(slider->handle_height, 9);
}

TEST(HorizontalSliderEx, AlphaArgumentLeavesTheHandleBlendAt128) {
    bench b;
    held<CBitmap> background(make_solid_bitmap(100, 20, CColor{0, 0, 0, 255}));
    held<CBitmap> handle(make_solid_bitmap(20, 20, CColor{200, 100, 50, 255}));
    auto* slider = b.add(
        make_slider_ex(nullptr, background.get(), handle.get(), grow_right | style::handle_alpha_blend, 255));
    slider->setValue(0.0f);
    const CColor blended = b.pixel(15, 15);
    EXPECT_NEAR(blended.red, 100, 2);
    EXPECT_NEAR(blended.green, 50, 2);
    EXPECT_NEAR(blended.blue, 25, 2);
}

TEST(HorizontalSliderEx, SetFreeClickOffKeepsTheDistanceToTheHandle) {
    bench b;
    auto* slider = b.add(make_slider_ex(nullptr, nullptr, nullptr, grow_right, 128));
    slider->setFreeClick(false);
    EXPECT_FALSE(slider->getFreeClick());
    slider->setValue(0.25f);
    b.driver.mouse_down(45, 20);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.25f);
    b.driver.mouse_up(45, 20);
}

TEST(HorizontalSliderEx, EachSliderHoldsOneReferenceOfItsMenu) {
    g_menus_deleted = 0;
    auto* menu = new counted_menu;
    auto* first = make_slider_ex(menu, nullptr, nullptr, 0, 128);
    auto* second = make_slider_ex(menu, nullptr, nullptr, 0, 128);
    EXPECT_EQ(menu->get_reference_count(), 2);
    first->forget();
    EXPECT_EQ(g_menus_deleted, 0);
    EXPECT_EQ(menu->get_reference_count(), 1);
    EXPECT_EQ(second->get_menu(), menu);
    second->forget();
    EXPECT_EQ(g_menus_deleted, 1);
}

} // namespace
