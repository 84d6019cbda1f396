// The step-table editor: its bars and curve columns in probe pixels, left-button painting,
// right-button lines applied at release, and the sizes it refuses to edit.
#include "editor/modulation/dsp_free_matrix_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/draw_context.h"
#include "gui_support/probe_bitmap.h"
#include "modulation/dsp_modifier.h"

namespace {

using platform::gui::CBitmap;
using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::kLButton;
using platform::gui::kRButton;
using VST::quendel::dsp_free_matrix_edit;

constexpr CColor free_bars{10, 200, 30, 255};
constexpr CColor free_line{250, 240, 10, 255};
constexpr CColor free_outline{200, 10, 200, 255};
constexpr CColor free_curve{1, 2, 3, 255};
constexpr CColor free_ground{0, 0, 0, 255};

class FreeMatrix : public ::testing::Test {
protected:
    // W = 100, H = 40, the control 10 pixels in from the picture's corner.
    static constexpr CRect rect{10, 10, 110, 50};

    std::unique_ptr<dsp_free_matrix_edit> make(const CRect& r = rect, CBitmap* skin = nullptr) {
        return std::make_unique<dsp_free_matrix_edit>(&modifier, r, nullptr, CPoint(), free_bars, free_line,
                                                      free_outline, free_curve, skin);
    }
    dsp::modifier::curve_multi_step_matrix& table() { return modifier.get_custom_curve(); }
    void fill(float v) {
        for (int32_t i = 0; i < 128; ++i) table().set_step(i, v);
    }
    std::vector<float> steps() {
        std::vector<float> out;
        for (int32_t i = 0; i < table().get_step_count(); ++i) out.push_back(table().get_step(i));
        return out;
    }
    static void press(dsp_free_matrix_edit& e, CCoord x, CCoord y, int32_t buttons) {
        CPoint p(x, y);
        e.onMouseDown(p, buttons);
    }
    static void move(dsp_free_matrix_edit& e, CCoord x, CCoord y, int32_t buttons) {
        CPoint p(x, y);
        e.onMouseMoved(p, buttons);
    }
    static void release(dsp_free_matrix_edit& e, CCoord x, CCoord y, int32_t buttons) {
        CPoint p(x, y);
        e.onMouseUp(p, buttons);
    }

    dsp::sampler::dsp_modifier modifier;
};

TEST_F(FreeMatrix, BarsAndCurveColumnsLeaveTheGapsBetweenStepsFree) {
    fill(1.0f);
    CBitmap* skin = gui_test::make_probe_bitmap(600, 400);
    {
        auto e = make(rect, skin);
        COffscreenContext ctx(130, 60, free_ground);
        // Bars only first: no skin column over them.
        auto bars_only = make();
        bars_only->draw(&ctx);
        const struct {
            CCoord x;
            bool bar;
        } columns[] = {{10, false}, {11, true}, {15, true}, {16, false}, {17, true}, {21, true}, {22, false}};
        for (const auto& c : columns) EXPECT_EQ(ctx.getPixel(c.x, 30) == free_bars, c.bar) << c.x;
        // The curve columns: the skin's column 570 from row 240 down, none in the gaps.
        COffscreenContext curve(130, 60, free_ground);
        e->draw(&curve);
        EXPECT_EQ(curve.getPixel(13, 11), gui_test::probe_colour(570, 240));
        EXPECT_EQ(curve.getPixel(13, 12), gui_test::probe_colour(570, 241));
        for (CCoord gap : {10, 16, 22}) EXPECT_EQ(curve.getPixel(gap, 30), free_ground) << gap;
    }
    skin->forget();
}

TEST_F(FreeMatrix, PaintingSetsTheStepUnderThePointer) {
    fill(0.5f);
    auto e = make();
    // Column left + 6 still belongs to step 0: (16 x 6) / 100 truncates to 0.
    press(*e, 16, 20, kLButton);
    release(*e, 16, 20, kLButton);
    EXPECT_FLOAT_EQ(table().get_step(0), 0.75f);  // (50 - 20) / 40
    EXPECT_FLOAT_EQ(table().get_step(1), 0.5f);
    const struct {
        CCoord y;
        float value;
    } heights[] = {{10, 1.0f}, {50, 0.0f}, {0, 1.0f}, {90, 0.0f}, {40, 0.25f}};
    for (const auto& h : heights) {
        press(*e, 40, h.y, kLButton);
        release(*e, 40, h.y, kLButton);
        EXPECT_FLOAT_EQ(table().get_step(4), h.value) << h.y;
    }
    // A drag beyond the width changes nothing, also just left of it (where the division alone
    // would give step 0).
    fill(0.5f);
    press(*e, 60, 30, kLButton);
    const std::vector<float> before = steps();
    move(*e, 5, 10, kLButton);
    move(*e, 115, 10, kLButton);
    move(*e, -4000, 10, kLButton);
    release(*e, 115, 10, kLButton);
    EXPECT_EQ(steps(), before);
}

TEST_F(FreeMatrix, LinesSetTheStepsAlongThemAtRelease) {
    auto e = make();
    // Steps 3 to 7 from the bottom to the top.
    fill(0.5f);
    press(*e, 30, 50, kRButton);
    move(*e, 55, 10, kRButton);
    EXPECT_EQ(table().get_step(3), 0.5f);  // nothing before the release
    release(*e, 55, 10, kRButton);
    const std::vector<float> rising = steps();
    const float expected[] = {0.5f, 0.5f, 0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.5f};
    for (int32_t i = 0; i < 9; ++i) EXPECT_FLOAT_EQ(rising[std::size_t(i)], expected[i]) << i;
    // The same line drawn from right to left.
    fill(0.5f);
    press(*e, 55, 10, kRButton);
    move(*e, 30, 50, kRButton);
    release(*e, 30, 50, kRButton);
    EXPECT_EQ(steps(), rising);
    // Within one step: the end point's height.
    fill(0.5f);
    press(*e, 36, 12, kRButton);
    move(*e, 40, 40, kRButton);
    release(*e, 40, 40, kRButton);
    EXPECT_FLOAT_EQ(table().get_step(4), 0.25f);
    EXPECT_FLOAT_EQ(table().get_step(5), 0.5f);
    EXPECT_FALSE(e->is_line_visible());
}

TEST_F(FreeMatrix, TheOtherButtonDuringAGestureChangesNothing) {
    fill(0.5f);
    auto e = make();
    press(*e, 40, 30, kLButton);
    press(*e, 80, 10, kRButton);
    EXPECT_TRUE(e->is_painting());
    EXPECT_FALSE(e->is_line_mode());
    release(*e, 40, 30, kLButton);
    press(*e, 80, 10, kRButton);
    press(*e, 20, 50, kLButton);
    EXPECT_TRUE(e->is_line_mode());
    EXPECT_FALSE(e->is_painting());
    EXPECT_FLOAT_EQ(table().get_step(1), 0.5f);
}

TEST_F(FreeMatrix, TheLineInProgressIsThreePixelsClippedToTheControl) {
    fill(0.0f);
    auto e = make();
    press(*e, 20, 30, kRButton);
    move(*e, 200, 30, kRButton);
    COffscreenContext ctx(130, 60, free_ground);
    e->draw(&ctx);
    EXPECT_EQ(ctx.getPixel(60, 29), free_outline);
    EXPECT_EQ(ctx.getPixel(60, 30), free_line);
    EXPECT_EQ(ctx.getPixel(60, 31), free_outline);
    EXPECT_EQ(ctx.getPixel(60, 27), free_ground);
    EXPECT_EQ(ctx.getPixel(120, 30), free_ground);  // past the control's right edge
}

TEST_F(FreeMatrix, TooSmallToDrawStepsOrTakeEdits) {
    for (const CRect& r : {CRect(10, 10, 11, 50), CRect(10, 10, 110, 11), CRect(10, 10, 10, 10)}) {
        fill(0.5f);
        auto e = make(r);
        COffscreenContext ctx(130, 60, free_ground);
        e->draw(&ctx);
        EXPECT_EQ(ctx.getPixel(10, 10), free_ground);
        press(*e, 10, 10, kLButton);
        release(*e, 10, 10, kLButton);
        press(*e, 10, 10, kRButton);
        release(*e, 10, 10, kRButton);
        EXPECT_FLOAT_EQ(table().get_step(0), 0.5f);
    }
    // A count from a file beyond what the row offers is held to 64 before the table is read.
    table().set_step_count(128);
    auto e = make();
    EXPECT_EQ(e->step_count(), 64);
    EXPECT_EQ(e->step_at(109), 63);
}

} // namespace
