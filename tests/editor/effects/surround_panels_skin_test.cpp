// The pictures the surround and VST slot panels read lie inside regions drawn for them: their
// switches' frames and the menus' and displays' looks in the header sheet, and each background
// open and folded (the manager's also at its closing row, the slot's below page 4).
#include <gtest/gtest.h>

#include "editor/core/page_skin_check.h"
#include "editor/effects/fx_edit_view_list.h"

namespace {

using platform::gui::CRect;

TEST(SurroundPanelsSkin, EveryPictureTheyReadIsDrawn) {
    construction_test::skin_regions skin;
    struct part {
        const char* what;
        CRect rect;
    };
    const part header[] = {
        {"downmix, off and on", CRect(1, 1557, 59, 1585)},
        {"manager link, off and on", CRect(60, 1557, 116, 1583)},
        {"manager solo, off and on", CRect(117, 1557, 139, 1583)},
        {"manager mute, off and on", CRect(140, 1557, 167, 1583)},
        {"manager phase, off and on", CRect(168, 1557, 200, 1583)},
        {"manager sync, off and on", CRect(349, 1568, 405, 1596)},
        {"row label", CRect(201, 1557, 224, 1571)},
        {"row display", CRect(57, 1456, 113, 1469)},
        {"row display dragged", CRect(57, 1469, 113, 1482)},
        {"panner circle", CRect(133, 1611, 264, 1742)},
        {"panner lit speakers", CRect(1, 1611, 132, 1742)},
        {"panner left handle", CRect(229, 1557, 243, 1571)},
        {"panner right handle", CRect(244, 1557, 258, 1571)},
        {"panner single handle", CRect(259, 1557, 273, 1571)},
        {"panner surround handle", CRect(274, 1557, 288, 1571)},
        {"panner meter, unlit and lit", CRect(406, 1557, 462, 1611)},
        {"panner line", CRect(406, 1612, 462, 1614)},
        {"row note menu", CRect(113, 1456, 169, 1469)},
        {"slot editor button, off and on", CRect(292, 1568, 348, 1596)},
    };
    for (const part& p : header) skin.expect_inside(p.what, 44, p.rect);
    const struct {
        int32_t type;
        int32_t top;
        int32_t open_height;
    } views[] = {{48, 0, 191}, {52, 0, 275}, {53, 0, 65}, {54, 0, 65}, {57, 592, 43}};
    for (const auto& v : views) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(v.type - 1)];
        ASSERT_NE(row.create, nullptr) << v.type;
        const uint32_t bitmap = VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)];
        const std::string what = std::string("type ").append(std::to_string(v.type));
        skin.expect_inside(what + " open", bitmap, CRect(0, v.top, 306, v.top + v.open_height), true);
        skin.expect_inside(what + " folded", bitmap,
                           CRect(0, v.top + v.open_height, 306, v.top + v.open_height + 18), true);
    }
}

} // namespace
