// The pictures the meter and tool panels read lie inside regions drawn for them: every bar of
// every stack (for each channel count, its unlit image and the images below it), the menus'
// and buttons' looks with their frames, the lamp's strip, and each background open and folded.
#include <gtest/gtest.h>

#include "editor/core/page_skin_check.h"
#include "editor/effects/calibration_module_edit_view.h"
#include "editor/effects/level_meter_module_edit_view.h"
#include "editor/effects/level_meter_pro_module_edit_view.h"

namespace {

using platform::gui::CPoint;
using platform::gui::CRect;
using VST::quendel::stack_bars;

TEST(ToolPanelsSkin, EveryBarOfEveryStackReadsADrawnMeterPicture) {
    construction_test::skin_regions skin;
    struct stack {
        const char* what;
        const VST::quendel::stack_form* form;
        int32_t image_rows;  // from one image to the next
        int32_t images;
    };
    const stack stacks[] = {
        {"level meter", &VST::quendel::level_meter_module_edit_view::stack, 21, 2},
        {"calibration", &VST::quendel::calibration_module_edit_view::stack, 21, 2},
        {"level meter pro", &VST::quendel::level_meter_pro_module_edit_view::stack, 42, 4},
    };
    for (const stack& s : stacks) {
        for (int32_t n = 1; n <= int32_t(stack_bars); ++n) {
            const VST::quendel::stack_layout l = VST::quendel::layout_stack(*s.form, n, {});
            for (int32_t i = 0; i < n; ++i) {
                const VST::quendel::stack_bar& b = l.bars[std::size_t(i)];
                const CRect part(b.picture.x, b.picture.y, b.picture.x + b.rect.width(),
                                 b.picture.y + (s.images - 1) * s.image_rows + b.rect.height());
                skin.expect_inside(std::string(s.what) + ", " + std::to_string(n) + " channels, bar " +
                                       std::to_string(i),
                                   44, part);
            }
        }
    }
}

TEST(ToolPanelsSkin, EveryOtherPictureTheyReadIsDrawn) {
    construction_test::skin_regions skin;
    struct part {
        const char* what;
        CRect rect;
    };
    const part header[] = {
        {"calibration signal menu", CRect(291, 795, 419, 808)},
        {"calibration signal menu pressed", CRect(291, 808, 419, 821)},
        {"calibration channel menu", CRect(293, 86, 347, 97)},
        {"calibration channel menu pressed", CRect(293, 97, 347, 108)},
        {"metronome host sync, off and on", CRect(114, 476, 170, 504)},
        {"metronome transport, off and on", CRect(1, 606, 57, 634)},
        {"metronome lamp, three frames", CRect(383, 129, 408, 153)},
        {"reference tone key down, up and pressed", CRect(347, 1375, 361, 1423)},
        {"reference tone key up, up and pressed", CRect(362, 1375, 376, 1423)},
        {"reference tone key menu", CRect(377, 1375, 431, 1399)},
        {"reference tone key menu pressed", CRect(377, 1399, 431, 1423)},
        {"readouts' looks", CRect(1, 215, 55, 226)},
    };
    for (const part& p : header) skin.expect_inside(p.what, 44, p.rect);
    const struct {
        int32_t type;
        int32_t open_height;
    } views[] = {{32, 65}, {56, 105}, {44, 89}, {45, 65}, {51, 65}, {61, 122}};
    for (const auto& v : views) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(v.type - 1)];
        ASSERT_NE(row.create, nullptr) << v.type;
        const uint32_t bitmap = VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)];
        const std::string what = std::string("type ").append(std::to_string(v.type));
        skin.expect_inside(what + " open", bitmap, CRect(0, 0, 306, v.open_height), true);
        skin.expect_inside(what + " folded", bitmap, CRect(0, v.open_height, 306, v.open_height + 18), true);
    }
}

} // namespace
