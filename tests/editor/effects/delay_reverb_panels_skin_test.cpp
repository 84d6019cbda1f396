// The pictures the delay and reverb panels and the sibling product's three read: each lies
// inside a region drawn for it in the catalogue, with the frames and images the control steps
// through, and each background holds every look its view draws.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/page_skin_check.h"
#include "editor/effects/fx_edit_view_list.h"

namespace {

using platform::gui::CRect;

TEST(DelayReverbPanelsSkin, EveryPictureTheyReadIsDrawn) {
    construction_test::skin_regions skin;
    // The tall displays: the ground, dragged 56 and typed 112 columns to the right.
    const struct {
        int32_t x, y;
    } tall[] = {{1, 644},   {1, 671},   {1, 698},   {1, 725},  {247, 665}, {247, 692}, {247, 719},
                {247, 746}, {247, 557}, {247, 584}, {247, 611}, {247, 638}, {247, 476}, {247, 503},
                {247, 530}, {1, 1429},  {170, 1429}, {1, 1320}, {170, 1320}};
    for (const auto& t : tall)
        for (int32_t dx : {0, 56, 112})
            skin.expect_inside("tall display at " + std::to_string(t.x) + ", " + std::to_string(t.y), 44,
                               CRect(t.x + dx, t.y, t.x + dx + 56, t.y + 26));
    // The tall note menus and their pressed looks.
    const struct {
        int32_t x, y, pressed_x;
    } notes[] = {{1, 752, 57}, {1, 779, 57}, {1, 806, 57}, {130, 563, 186}, {130, 590, 186}, {130, 617, 186}};
    for (const auto& n : notes) {
        skin.expect_inside("note menu", 44, CRect(n.x, n.y, n.x + 56, n.y + 26));
        skin.expect_inside("note menu pressed", 44, CRect(n.pressed_x, n.y, n.pressed_x + 56, n.y + 26));
    }
    struct part {
        const char* what;
        CRect rect;
    };
    const part header[] = {
        {"row label", CRect(1, 1456, 57, 1469)},
        {"row display", CRect(57, 1456, 113, 1469)},
        {"row display dragged", CRect(57, 1469, 113, 1482)},
        {"row note menu", CRect(113, 1456, 169, 1469)},
        {"list link, off and on", CRect(170, 1456, 195, 1484)},
        {"list sync, off and on", CRect(196, 1456, 225, 1484)},
        {"sample delay link", CRect(171, 476, 227, 504)},
        {"sibling delay sync", CRect(114, 476, 170, 504)},
        {"sync switches", CRect(349, 1568, 405, 1596)},
        {"band bar, its four images", CRect(1, 1350, 177, 1406)},
        {"model menu", CRect(238, 172, 354, 186)},
        {"model menu pressed", CRect(238, 186, 354, 200)},
        {"early reflection menu", CRect(1, 577, 86, 591)},
        {"early reflection menu pressed", CRect(1, 591, 86, 605)},
        {"reverb two switches", CRect(315, 30, 324, 48)},
        {"dry/wet bars, unlit and lit", CRect(1, 505, 177, 533)},
        {"selection frame", CRect(1, 240, 307, 283)},
    };
    for (const part& p : header) skin.expect_inside(p.what, 44, p.rect);
    // The backgrounds by their bitmaps: every look their views draw.
    const struct {
        uint32_t bitmap;
        CRect look;
    } looks[] = {
        {77, CRect(0, 0, 306, 88)},   {77, CRect(0, 88, 306, 106)},  {77, CRect(0, 106, 306, 285)},
        {77, CRect(0, 285, 306, 286)}, {78, CRect(0, 0, 306, 54)},   {87, CRect(0, 0, 306, 126)},
        {87, CRect(0, 126, 306, 144)}, {87, CRect(0, 144, 306, 359)}, {87, CRect(0, 359, 306, 360)},
        {88, CRect(0, 0, 306, 92)},   {54, CRect(0, 0, 306, 65)},    {54, CRect(0, 65, 306, 83)},
        {100, CRect(0, 0, 306, 65)},  {100, CRect(0, 65, 306, 83)},  {74, CRect(0, 0, 306, 122)},
        {74, CRect(0, 122, 306, 140)}, {70, CRect(0, 0, 306, 142)},  {70, CRect(0, 142, 306, 160)},
        {75, CRect(0, 0, 306, 198)},  {75, CRect(0, 198, 306, 216)}, {55, CRect(0, 0, 306, 65)},
        {55, CRect(0, 65, 306, 83)},
    };
    for (const auto& l : looks) skin.expect_inside("background", l.bitmap, l.look, true);
    // The type table's slots hold those bitmaps.
    const struct {
        int32_t type;
        uint32_t bitmap, second;
    } slots[] = {{23, 77, 78}, {24, 87, 88}, {25, 74, 0}, {26, 54, 100}, {30, 75, 0},
                 {31, 70, 0},  {41, 55, 0},  {42, 77, 78}, {43, 70, 0}};
    for (const auto& s : slots) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[std::size_t(s.type - 1)];
        EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[std::size_t(row.slot)], s.bitmap) << s.type;
        if (s.second) {
            EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[std::size_t(row.second_slot)], s.second) << s.type;
        }
    }
}

} // namespace
