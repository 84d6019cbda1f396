// The routing list: its rows for a scope, its scroll range, selection by plain, Shift and Ctrl
// clicks with the module rack in step, the reorder of the scope's modulation list by dragging,
// and the rebuilds that keep it from reaching an assignment the layer let go.
#include "editor/modulation/dsp_modifier_edit_view.h"

#include <gtest/gtest.h>

#include <limits>

#include "modifier_row_fixture.h"

namespace {

using namespace modrow_test;
using platform::gui::kControl;
using platform::gui::kLButton;
using platform::gui::kShift;

class RoutingList : public ::testing::Test {
protected:
    modrow_fixture f;
    // n routings, each fed by an LFO of its own (closed in the rack).
    std::vector<int32_t> lfo_rows(int n) {
        std::vector<int32_t> ids;
        for (int i = 0; i < n; ++i) {
            const int32_t m = f.add_module(module_rack_test::lfo("LFO " + std::to_string(i + 1), false));
            modules.push_back(m);
            ids.push_back(f.add({dsp::sampler::source_lfo, 17, 0, m}));
        }
        f.show();
        return ids;
    }
    bool module_selected(std::size_t i) {
        return f.layer->get_modules().find_by_id(modules[i])->has_flag(dsp::sampler::module_selected);
    }
    std::vector<bool> selection() {
        std::vector<bool> out;
        for (dsp_modifier_edit* r : f.rows()) out.push_back(r->get_modifier()->is_selected());
        return out;
    }
    // A press on row i's free part, a drag to the point and a release there.
    void drag_row(std::size_t i, CCoord to_y) {
        const CPoint from = f.at(f.free_part_of(i).x, f.free_part_of(i).y);
        const CPoint to = f.at(114, to_y);
        f.driver.advance_ms(600);
        f.driver.mouse_down(from.x, from.y, kLButton);
        f.driver.mouse_move(to.x, to.y, kLButton);
        f.driver.mouse_up(to.x, to.y, kLButton);
    }
    std::vector<int32_t> modules;
};

TEST_F(RoutingList, AnEmptyScopeShowsNoRowsAndNoRangeBeyondTheList) {
    f.show();
    EXPECT_TRUE(f.rows().empty());
    EXPECT_EQ(f.list->get_scroll_end(), 359);
    f.settle();
    EXPECT_EQ(f.list->get_scroll_position(), 0);
}

TEST_F(RoutingList, RowsStackAndScroll) {
    const std::vector<int32_t> ids = lfo_rows(12);
    EXPECT_EQ(f.row_ids(), ids);
    EXPECT_EQ(f.list->total_height(), 1 + 12 * 37);
    EXPECT_EQ(f.list->get_scroll_end(), 1 + 12 * 37);
    // The last row: only as far as the range allows.
    f.list->scroll_to_row(ids.back());
    EXPECT_EQ(f.list->get_scroll_position(), 1 + 12 * 37 - 359);
    EXPECT_EQ(f.row(11)->getViewSize().bottom, 358);
    f.list->scroll_to_row(4711);
    EXPECT_EQ(f.list->get_scroll_position(), 1 + 12 * 37 - 359);
    // The wheel: 9 pixels a step; nothing for a distance that is no number or beyond any wheel.
    f.list->onWheel(CPoint(), 0, 1.0f, 0);
    EXPECT_EQ(f.list->get_scroll_position(), 1 + 12 * 37 - 359 - 9);
    for (float d : {std::numeric_limits<float>::quiet_NaN(), 1e30f, -std::numeric_limits<float>::infinity()}) {
        f.list->onWheel(CPoint(), 0, d, 0);
        EXPECT_EQ(f.list->get_scroll_position(), 1 + 12 * 37 - 359 - 9) << d;
    }
    f.list->clear();
    EXPECT_TRUE(f.rows().empty());
    EXPECT_EQ(f.list->get_scroll_position(), 0);
    EXPECT_EQ(f.list->get_modifiers(), nullptr);
}

TEST_F(RoutingList, PlainShiftAndCtrlClicksWithTheRackInStep) {
    lfo_rows(4);
    f.click_row(0);
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false, false}));
    EXPECT_TRUE(module_selected(0));
    // A module selected in the rack itself stays when one row is selected and another clicked.
    f.rack->select_module(modules[3], true);
    f.click_row(1);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false, false}));
    EXPECT_FALSE(module_selected(0));
    EXPECT_TRUE(module_selected(1));
    EXPECT_TRUE(module_selected(3));
    // Shift: the range from the anchor; Ctrl toggles one.
    f.click_row(2, kLButton | kShift);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, true, false}));
    f.click_row(0, kLButton | kControl);
    EXPECT_EQ(selection(), (std::vector<bool>{true, true, true, false}));
    // With several selected, a plain click also deselects every module of the rack.
    f.click_row(3);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(module_selected(3));
    for (std::size_t i : {0u, 1u, 2u}) EXPECT_FALSE(module_selected(i)) << i;
    // A plain click on the only selected row deselects it at the release.
    f.click_row(3);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(f.list->count_selected(), 0);
    EXPECT_EQ(f.list->get_anchor(), nullptr);
    EXPECT_TRUE(f.list->cursors_at_head());
}

TEST_F(RoutingList, DraggingReordersTheScopesModulationList) {
    const std::vector<int32_t> ids = lfo_rows(4);
    // Onto itself: no order changes.
    drag_row(1, f.row(1)->get_center());
    EXPECT_EQ(f.layer_ids(), ids);
    EXPECT_EQ(f.row_ids(), ids);
    // The first row below the third: the layer's list and the rows in the same order.
    drag_row(0, f.row(2)->get_center() + 2);
    const std::vector<int32_t> moved{ids[1], ids[2], ids[0], ids[3]};
    EXPECT_EQ(f.layer_ids(), moved);
    EXPECT_EQ(f.row_ids(), moved);
    EXPECT_EQ(f.row(2)->getViewSize().top, 74);
    // The last above the first.
    drag_row(3, f.row(0)->get_center() - 2);
    const std::vector<int32_t> again{ids[3], ids[1], ids[2], ids[0]};
    EXPECT_EQ(f.layer_ids(), again);
    EXPECT_EQ(f.row_ids(), again);
    EXPECT_FALSE(f.list->is_reorder_armed());
    EXPECT_EQ(f.list->get_drop_before(), nullptr);
    EXPECT_EQ(f.list->get_drop_after(), nullptr);
}

TEST_F(RoutingList, ARemovedAssignmentRebuildsTheRowsBeforeAnyIsReached) {
    const std::vector<int32_t> ids = lfo_rows(3);
    f.click_row(1);
    ASSERT_TRUE(f.row(1)->get_modifier()->is_selected());
    f.layer->remove_selected_section_modifiers(keygroup::layer_section_id);
    // Every pass first follows the list: the mouse, drawing and the idle.
    f.click_row(1);
    EXPECT_EQ(f.row_ids(), (std::vector<int32_t>{ids[0], ids[2]}));
    f.settle();
    EXPECT_EQ(f.rows().size(), 2u);
    // A reorder whose assignment went meanwhile changes nothing in the layer; the rows follow it.
    const CPoint from = f.at(114, f.row(0)->get_center());
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y, kLButton);
    f.driver.mouse_move(from.x, f.at(0, f.row(1)->get_center() + 2).y, kLButton);
    f.layer_assignments().erase(f.layer_assignments().begin());
    f.driver.mouse_up(from.x, f.at(0, 40).y, kLButton);
    EXPECT_EQ(f.layer_ids(), (std::vector<int32_t>{ids[2]}));
    EXPECT_EQ(f.row_ids(), (std::vector<int32_t>{ids[2]}));
    EXPECT_TRUE(f.list->cursors_at_head());
}

TEST_F(RoutingList, OpeningARowGrowsItAndKeepsItInView) {
    std::vector<int32_t> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(f.add({dsp::sampler::source_velocity, 2, 0}));
    f.show();
    dsp_modifier_edit& last = *f.row(11);
    set_by_user(last, *last.child(dsp_modifier_edit::tag_open), 1.0f);
    EXPECT_EQ(last.get_height(), 85);
    EXPECT_EQ(f.list->total_height(), 1 + 11 * 37 + 85);
    EXPECT_EQ(f.list->get_scroll_position(), f.list->total_height() - 359);
    EXPECT_EQ(last.getViewSize().bottom, 358);
}

TEST_F(RoutingList, TheEditedScopeDecidesWhatIsShown) {
    dsp::sampler::keygroup_settings settings;
    settings.name = "section";
    const int32_t section = f.layer->add_keygroup(std::make_unique<keygroup>(settings));
    const int32_t in_layer = f.add({dsp::sampler::source_velocity, 2, 0});
    const int32_t in_section = f.add({dsp::sampler::source_mod_wheel, 2, 0}, section);
    for (keygroup& s : f.layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
    const auto select = [&](std::initializer_list<int32_t> ids) {
        for (keygroup& s : f.layer->get_sections()) s.set_flag(keygroup::flag_edit_selected, false);
        for (int32_t id : ids) f.layer->find_section(id)->set_flag(keygroup::flag_edit_selected, true);
        VST::quendel::show_edited_routings(f.engine, *f.list);
    };
    select({keygroup::layer_section_id});
    EXPECT_EQ(f.row_ids(), std::vector<int32_t>{in_layer});
    select({section});
    EXPECT_EQ(f.row_ids(), std::vector<int32_t>{in_section});
    EXPECT_EQ(f.list->get_section_id(), section);
    select({section, keygroup::layer_section_id});
    EXPECT_TRUE(f.rows().empty());
    select({keygroup::layer_section_id});
    f.layer->set_selected(false);
    VST::quendel::show_edited_routings(f.engine, *f.list);
    EXPECT_TRUE(f.rows().empty());
    EXPECT_EQ(f.list->get_modifiers(), nullptr);
}

} // namespace
