// The stacked channel bars of the level meter, level meter pro and calibration panels: for each
// channel count the bars' rectangles, the rows of the meter picture each draws and which bars
// show; counts outside the tables; the same stacks laid out while the view lies elsewhere in its
// list (and moved afterwards).
#include "editor/effects/tool_meter_stack.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "controls/vu_meter.h"
#include "controls/difference_meter.h"
#include "controls/mixer_peak_info.h"
#include "tool_panel_rigs.h"

namespace {

using namespace tool_test;
using VST::quendel::stack_bars;

struct stack_case {
    const char* name;
    int32_t channels;
    // The shown bars, top to bottom; every other bar hidden.
    std::vector<CRect> rects;
    std::vector<CPoint> pictures;
};

// The bars of a view as laid out, relative to the view's corner.
template <class Rig, class BarOf>
void expect_stack(Rig& rig, const stack_case& c, BarOf module_fx_edit_view_bar) {
    const CRect at = rig.view->getViewSize();
    for (std::size_t i = 0; i < stack_bars; ++i) {
        SCOPED_TRACE(i);
        auto* bar = module_fx_edit_view_bar(rig, i);
        const bool shown = i < c.rects.size();
        EXPECT_EQ(bar->isVisible(), shown);
        if (!shown) continue;
        CRect r = bar->getViewSize();
        r.offset(-at.left, -at.top);
        EXPECT_EQ(r, c.rects[i]);
        EXPECT_EQ(bar->bitmap_offsets[0], c.pictures[i]);
    }
}

VST::quendel::vu_meter* stack_meter_bar(const meter_rig& r, std::size_t i) { return r.view->get_bar(i); }
VST::Controls::difference_meter* stack_pro_bar(const meter_pro_rig& r, std::size_t i) { return r.view->get_bar(i); }
VST::quendel::vu_meter* stack_calibration_bar(const calibration_rig& r, std::size_t i) { return r.view->get_bar(i); }

// Laid out at the list's top; then again with the view at (40, 300) and the module changed;
// then moved back by the list's way of moving views.
template <class Rig, class BarOf, class Make>
void check_stack_rows(const std::vector<stack_case>& cases, BarOf bar, Make make) {
    for (const stack_case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(make(), layout_of_channels(c.channels));
        ASSERT_NE(rig.view, nullptr);
        expect_stack(rig, c, bar);
        const int32_t h = rig.view->get_height();
        rig.view->setViewSize(CRect(40, 300, 346, 300 + h));
        rig.module->set_changed();
        rig.view->isDirty();
        expect_stack(rig, c, bar);
        rig.view->setViewSize(CRect(0, 7, 306, 7 + h));
        expect_stack(rig, c, bar);
    }
}

TEST(ToolMeterStack, TheLevelMeterStacksItsBarsInTheBand) {
    using P = CPoint;
    const std::vector<stack_case> cases = {
        {"mono: one bar over the band", 1, {CRect(5, 28, 241, 49)}, {P(1, 172)}},
        {"stereo: rows 28..37 and 39..48", 2, {CRect(5, 28, 241, 38), CRect(5, 39, 241, 49)}, {P(1, 172), P(1, 183)}},
        {"five: moved down by 1, 3 rows free",
         5,
         {CRect(5, 29, 241, 33), CRect(5, 34, 241, 36), CRect(5, 37, 241, 39), CRect(5, 40, 241, 42),
          CRect(5, 43, 241, 47)},
         {P(1, 172), P(1, 178), P(1, 181), P(1, 184), P(1, 189)}},
        {"no layout: no bar", 0, {}, {}},
        {"ten channels: nine bars by row 9",
         10,
         {CRect(5, 28, 241, 31), CRect(5, 32, 241, 33), CRect(5, 34, 241, 35), CRect(5, 36, 241, 37),
          CRect(5, 38, 241, 39), CRect(5, 40, 241, 41), CRect(5, 42, 241, 43), CRect(5, 44, 241, 45),
          CRect(5, 46, 241, 49)},
         {P(1, 172), P(1, 176), P(1, 178), P(1, 180), P(1, 182), P(1, 184), P(1, 186), P(1, 188), P(1, 190)}},
    };
    check_stack_rows<meter_rig>(cases, stack_meter_bar, [] { return new_level_meter(); });
}

TEST(ToolMeterStack, TheCalibrationStacksItsBarsInTheBand) {
    using P = CPoint;
    tool_content content;
    const std::vector<stack_case> cases = {
        {"stereo", 2, {CRect(5, 57, 300, 67), CRect(5, 68, 300, 78)}, {P(1, 1514), P(1, 1525)}},
        {"four: tops 58, 64, 68, 72",
         4,
         {CRect(5, 58, 300, 63), CRect(5, 64, 300, 67), CRect(5, 68, 300, 71), CRect(5, 72, 300, 77)},
         {P(1, 1514), P(1, 1521), P(1, 1525), P(1, 1530)}},
        {"mono", 1, {CRect(5, 57, 300, 78)}, {P(1, 1514)}},
        {"no layout", 0, {}, {}},
        {"twelve channels: nine bars by row 9",
         12,
         {CRect(5, 57, 300, 60), CRect(5, 61, 300, 62), CRect(5, 63, 300, 64), CRect(5, 65, 300, 66),
          CRect(5, 67, 300, 68), CRect(5, 69, 300, 70), CRect(5, 71, 300, 72), CRect(5, 73, 300, 74),
          CRect(5, 75, 300, 78)},
         {P(1, 1514), P(1, 1518), P(1, 1520), P(1, 1522), P(1, 1524), P(1, 1526), P(1, 1528), P(1, 1530),
          P(1, 1532)}},
    };
    check_stack_rows<calibration_rig>(cases, stack_calibration_bar, [&] { return new_calibration(content); });
}

TEST(ToolMeterStack, TheLevelMeterProStacksItsBarsInItsWideBand) {
    using P = CPoint;
    const std::vector<stack_case> cases = {
        {"stereo", 2, {CRect(5, 37, 301, 57), CRect(5, 58, 301, 78)}, {P(1, 1766), P(1, 1788)}},
        {"mono", 1, {CRect(5, 37, 301, 79)}, {P(1, 1766)}},
        {"four: lifted by one",
         4,
         {CRect(5, 36, 301, 47), CRect(5, 48, 301, 57), CRect(5, 58, 301, 67), CRect(5, 68, 301, 79)},
         {P(1, 1766), P(1, 1777), P(1, 1787), P(1, 1797)}},
        {"no layout", 0, {}, {}},
        {"ten channels: nine bars by row 9",
         10,
         {CRect(5, 38, 301, 43), CRect(5, 44, 301, 47), CRect(5, 48, 301, 51), CRect(5, 52, 301, 55),
          CRect(5, 56, 301, 59), CRect(5, 60, 301, 63), CRect(5, 64, 301, 67), CRect(5, 68, 301, 71),
          CRect(5, 72, 301, 77)},
         {P(1, 1766), P(1, 1773), P(1, 1777), P(1, 1781), P(1, 1785), P(1, 1789), P(1, 1793), P(1, 1797),
          P(1, 1803)}},
    };
    check_stack_rows<meter_pro_rig>(cases, stack_pro_bar, [] { return new_level_meter_pro(); });
}

// Folded, no bar and no readout shows; opened again, the bars of the layout.
TEST(ToolMeterStack, FoldingHidesTheStackAndOpeningShowsTheChannels) {
    meter_rig rig(new_level_meter(), layout_of_channels(3));
    rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 0.0f);
    for (std::size_t i = 0; i < stack_bars; ++i) EXPECT_FALSE(rig.view->get_bar(i)->isVisible()) << i;
    EXPECT_FALSE(rig.view->get_readout()->isVisible());
    rig.turn(VST::quendel::module_fx_edit_view::tag_fold, 1.0f);
    for (std::size_t i = 0; i < stack_bars; ++i) EXPECT_EQ(rig.view->get_bar(i)->isVisible(), i < 3) << i;
    EXPECT_TRUE(rig.view->get_readout()->isVisible());
    // A layout change is read at the next idle.
    rig.f.chain.set_channel_info(layout_of_channels(2));
    rig.idle(2);
    EXPECT_EQ(rig.view->get_laid_out(), 2);
    EXPECT_FALSE(rig.view->get_bar(2)->isVisible());
}

// Every meter new at every pass: the band and the readouts are redrawn, not the panel, and the
// screen stays what a full redraw draws.
TEST(ToolMeterStack, PassesThatRedrawTheBandLeaveTheFullPicture) {
    const auto run = [](auto& rig, auto&& feed) {
        ASSERT_NE(rig.view, nullptr);
        rig.idle(2);
        for (int n = 1; n <= 10; ++n) {
            feed(n);
            rig.idle();
            ASSERT_EQ(rig.screen_against_full_redraw(), 0u) << "pass " << n;
        }
    };
    {
        SCOPED_TRACE("level meter pro");
        meter_pro_rig rig(new_level_meter_pro(), layout_of_channels(9), true);
        run(rig, [&](int n) {
            for (uint32_t k = 0; k < 9; ++k) {
                const float level = 0.3f + 0.05f * float((n + int(k)) % 9) + (n == 7 ? 0.5f : 0.0f);
                rig.module->get_peak_meter(k).decay(1000.0f);
                rig.module->get_peak_meter(k).set_level(level);
                rig.module->get_rms_meter(k).decay(1000.0f);
                rig.module->get_rms_meter(k).set_level(level * 0.7f);
            }
        });
    }
    {
        SCOPED_TRACE("calibration");
        tool_content content;
        calibration_rig rig(new_calibration(content), layout_of_channels(9), true);
        run(rig, [&](int n) {
            for (uint32_t k = 0; k < 9; ++k) {
                rig.module->get_meter(k).decay(1000.0f);
                rig.module->get_meter(k).set_level(0.3f + 0.05f * float((n + int(k)) % 9));
            }
        });
    }
}

// A look of one opaque colour in place of the picture, as a new skin would give.
inline void repaint_look(platform::gui::CBitmap& look, const CColor& colour) {
    const std::vector<CColor> pixels(size_t(look.getWidth()) * size_t(look.getHeight()), colour);
    ASSERT_TRUE(look.loadFromPixels(look.getWidth(), look.getHeight(), pixels.data()));
}

// The bars redrawn alone are copied from kept pictures of the look and of the bar images;
// a new skin, layout or fold state makes them again (a stale one would leave the old look in
// the band), and the screen stays what a full redraw draws at every step.
TEST(ToolMeterStack, KeptPicturesAreMadeAgainForANewSkinLayoutOrFold) {
    const auto check = [](auto& rig, auto&& feed) {
        ASSERT_NE(rig.view, nullptr);
        const auto& kept = rig.view->get_kept_stack();
        int n = 0;
        const auto passes = [&](int count) {
            for (int i = 0; i < count; ++i) {
                feed(++n);
                rig.idle();
                ASSERT_EQ(rig.screen_against_full_redraw(), 0u) << "pass " << n;
            }
        };
        rig.idle(2);
        passes(3);
        EXPECT_TRUE(kept.kept());
        EXPECT_EQ(kept.made(), 1);
        struct step {
            const char* name;
            std::function<void()> change;
            bool kept;
            int32_t made;
        };
        const std::vector<step> steps = {
            {"a new skin",
             [&] {
                 repaint_look(*rig.view->getBackground(), CColor{40, 90, 60, 255});
                 rig.f.frame->invalid();
             },
             true, 2},
            {"five channels", [&] { rig.f.chain.set_channel_info(layout_of_channels(5)); }, true, 3},
            {"folded", [&] { rig.turn(module_fx_edit_view::tag_fold, 0.0f); }, false, 3},
            {"opened", [&] { rig.turn(module_fx_edit_view::tag_fold, 1.0f); }, true, 4},
            // A look with holes where the keying colour lies: not opaque, so drawn as usual.
            {"a keyed look",
             [&] {
                 rig.view->getBackground()->setTransparentColor(CColor{40, 90, 60, 255});
                 rig.f.frame->invalid();
             },
             false, 5},
        };
        for (const step& s : steps) {
            SCOPED_TRACE(s.name);
            s.change();
            rig.idle(2);
            ASSERT_EQ(rig.screen_against_full_redraw(), 0u);
            passes(s.kept ? 3 : 1);
            EXPECT_EQ(kept.kept(), s.kept);
            EXPECT_EQ(kept.made(), s.made);
        }
    };
    {
        SCOPED_TRACE("level meter pro");
        meter_pro_rig rig(new_level_meter_pro(), layout_of_channels(9), true);
        check(rig, [&](int n) {
            for (uint32_t k = 0; k < 9; ++k) {
                const float level = 0.3f + 0.05f * float((n + int(k)) % 9);
                rig.module->get_peak_meter(k).decay(1000.0f);
                rig.module->get_peak_meter(k).set_level(level);
                rig.module->get_rms_meter(k).decay(1000.0f);
                rig.module->get_rms_meter(k).set_level(level * (n % 2 ? 0.7f : 1.2f));
            }
        });
    }
    {
        SCOPED_TRACE("calibration");
        tool_content content;
        calibration_rig rig(new_calibration(content), layout_of_channels(9), true);
        check(rig, [&](int n) {
            for (uint32_t k = 0; k < 9; ++k) {
                rig.module->get_meter(k).decay(1000.0f);
                rig.module->get_meter(k).set_level(0.3f + 0.05f * float((n + int(k)) % 9));
            }
        });
    }
}

} // namespace
