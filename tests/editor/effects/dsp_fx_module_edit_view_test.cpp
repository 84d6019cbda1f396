// The effect list as the user drives it, as scripted mouse sequences on the driver's fake
// clock: scrolling, selection by plain, Shift and Ctrl clicks, dragging a module to another
// place with the drop marker and the auto-scroll, file drops; and the list following a chain
// that changed behind its back.
#include "editor/effects/dsp_fx_module_edit_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "base/chunks/chunk_test_support.h"
#include "effect_view_fixture.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;
using dsp::sampler::fx_selected;
using platform::gui::kControl;
using platform::gui::kLButton;
using platform::gui::kShift;

// n x filters, open or folded; the views shown and drawn.
void fill(effect_list_fixture& f, int n, bool open) {
    for (int i = 0; i < n; ++i) f.add(x_filter(200.0f + float(i) * 100.0f, 0, 0, open ? uint32_t(fx_open) : 0u));
    f.show();
    f.settle();
}

// The title strip of view i, free of controls.
CPoint title_of(effect_list_fixture& f, std::size_t i) {
    const CRect r = f.view(i)->getViewSize();
    return CPoint(150, r.top + 9);
}

std::set<int32_t> selected_ids(effect_list_fixture& f) {
    std::set<int32_t> ids;
    f.chain.for_each_module([&](dsp_fx_module& m) {
        if (m.is_selected()) ids.insert(m.get_id());
    });
    return ids;
}

TEST(DspFxModuleEditView, AFreshListHasOneScrollPosition) {
    effect_list_fixture f;
    const VST::Controls::slider_info& info = f.list->get_scroll_bar().info;
    EXPECT_EQ(info.first_position, 0);
    EXPECT_EQ(info.end_position, 343);
    EXPECT_EQ(info.positions_per_page, 343);
    EXPECT_EQ(info.position_count, 1);
    EXPECT_TRUE(f.list->get_views().empty());
    EXPECT_EQ(f.list->get_anchor(), nullptr);
}

TEST(DspFxModuleEditView, ShortListsDoNotScroll) {
    effect_list_fixture f;
    fill(f, 3, true);  // 292 rows of 343
    EXPECT_EQ(f.list->get_scroll_bar().info.position_count, 1);
    for (const float turn : {-3.0f, 3.0f, -100.0f}) {
        EXPECT_TRUE(f.driver.wheel(100, 100, turn));
        EXPECT_EQ(f.list->get_scroll_position(), 0);
        EXPECT_EQ(f.view(0)->getViewSize().top, 0);
    }
}

TEST(DspFxModuleEditView, TheWheelScrollsNinePixelsAStepAndIgnoresWhatIsNoTurn) {
    effect_list_fixture f;
    fill(f, 6, true);  // 583 rows: positions 0 to 240
    struct row {
        float distance;
        int64_t position;
    };
    const row rows[] = {{-2.0f, 18},  {-1.5f, 31},  {std::numeric_limits<float>::quiet_NaN(), 31},
                        {1e30f, 31},  {-1e30f, 31}, {std::numeric_limits<float>::infinity(), 31},
                        {-100.0f, 240}, {1.0f, 231},  {50.0f, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.distance);
        EXPECT_TRUE(f.driver.wheel(100, 100, r.distance));
        EXPECT_EQ(f.list->get_scroll_position(), r.position);
        EXPECT_EQ(f.view(0)->getViewSize().top, -r.position);
    }
}

// Click sequences on five folded views and the selection they leave.
TEST(DspFxModuleEditView, SelectionByPlainShiftAndControlClicks) {
    struct click {
        std::size_t view;
        int32_t modifiers;
    };
    struct row {
        const char* name;
        std::vector<click> clicks;
        std::set<int32_t> selected;
    };
    const row rows[] = {
        {"plain", {{1, 0}}, {2}},
        {"shift downwards", {{1, 0}, {3, kShift}}, {2, 3, 4}},
        {"shift upwards", {{3, 0}, {1, kShift}}, {2, 3, 4}},
        {"shift on the anchor changes nothing", {{2, 0}, {2, kShift}}, {3}},
        {"shift without an anchor selects and anchors", {{2, kShift}, {4, kShift}}, {3, 4, 5}},
        {"shift keeps other selections", {{0, kControl}, {2, kControl}, {4, kShift}}, {1, 3, 4, 5}},
        {"control toggles", {{0, kControl}, {2, kControl}}, {1, 3}},
        {"control twice", {{0, kControl}, {2, kControl}, {2, kControl}}, {1}},
        {"the only selected one, clicked again, deselects at release", {{2, 0}, {2, 0}}, {}},
        {"one of several selected: only that one", {{0, kControl}, {2, kControl}, {2, 0}}, {3}},
        {"a plain click after a range", {{0, 0}, {3, kShift}, {1, 0}}, {2}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        effect_list_fixture f;
        fill(f, 5, false);
        for (const click& c : r.clicks) {
            const CPoint p = title_of(f, c.view);
            f.click(p.x, p.y, kLButton | c.modifiers);
        }
        EXPECT_EQ(selected_ids(f), r.selected);
        EXPECT_EQ(f.list->get_views().count_selected(), int32_t(r.selected.size()));
        EXPECT_FALSE(f.list->is_dragging());
    }
}

TEST(DspFxModuleEditView, DraggingAViewOntoItselfMovesNothing) {
    effect_list_fixture f;
    fill(f, 3, false);
    const CPoint p = title_of(f, 0);
    f.driver.advance_ms(600);
    f.driver.mouse_down(p.x, p.y);
    f.driver.mouse_move(p.x + 30, p.y + 5, kLButton);
    EXPECT_EQ(f.list->get_drop_before(), nullptr);
    EXPECT_EQ(f.list->get_drop_after(), nullptr);
    f.driver.mouse_up(p.x + 30, p.y + 5);
    EXPECT_EQ(f.chain_ids(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(selected_ids(f), (std::set<int32_t>{1}));
}

TEST(DspFxModuleEditView, DraggingMovesTheModuleInTheChainAndTheList) {
    struct row {
        const char* name;
        std::size_t from, onto;
        std::vector<int32_t> order;
    };
    const row rows[] = {
        {"first below the third", 0, 2, {2, 3, 1}},
        {"third above the first", 2, 0, {3, 1, 2}},
        {"second below the third", 1, 2, {1, 3, 2}},
        {"first onto the second", 0, 1, {2, 1, 3}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        effect_list_fixture f;
        fill(f, 3, false);
        const std::vector<module_fx_edit_view*> before = f.views();
        const CPoint from = title_of(f, r.from);
        const CPoint onto = title_of(f, r.onto);
        f.driver.advance_ms(600);
        f.driver.drag({from, CPoint(from.x, (from.y + onto.y) / 2), onto});
        EXPECT_EQ(f.chain_ids(), r.order);
        EXPECT_EQ(f.view_ids(), r.order);
        // The list moved its own node: the same views, restacked.
        std::set<module_fx_edit_view*> same(before.begin(), before.end());
        for (module_fx_edit_view* v : f.views()) EXPECT_TRUE(same.count(v));
        CCoord top = 0;
        for (module_fx_edit_view* v : f.views()) {
            EXPECT_EQ(v->getViewSize().top, top);
            top = v->getViewSize().bottom;
        }
        EXPECT_EQ(f.list->get_views().get_built_count(), f.chain.get_structure_count());
        EXPECT_EQ(f.list->get_drop_before(), nullptr);
        EXPECT_EQ(f.list->get_drop_after(), nullptr);
    }
}

// The marker: two rows of yellow at the target's edge, while the button is held.
TEST(DspFxModuleEditView, TheDropMarkerIsTwoYellowRowsAtTheTargetsEdge) {
    effect_list_fixture f;
    fill(f, 4, false);
    const CColor yellow{255, 255, 0, 255};
    const CPoint from = title_of(f, 0);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(from.x, title_of(f, 2).y, kLButton);  // below the third view (rows 36 to 54)
    ASSERT_EQ(f.list->get_drop_after(), f.view(2));
    f.driver.idle();
    f.driver.render();
    for (CCoord x : {0, 150, 305}) {
        EXPECT_EQ(f.driver.pixel(x, 53), yellow) << x;
        EXPECT_EQ(f.driver.pixel(x, 54), yellow) << x;
        EXPECT_NE(f.driver.pixel(x, 52), yellow) << x;
        EXPECT_NE(f.driver.pixel(x, 55), yellow) << x;
    }
    EXPECT_NE(f.driver.pixel(306, 54), yellow);
    // Above the second view: the marker at its top edge.
    f.driver.mouse_up(from.x, title_of(f, 2).y);
    const CPoint last = title_of(f, 3);
    f.driver.advance_ms(600);
    f.driver.mouse_down(last.x, last.y);
    f.driver.mouse_move(last.x, title_of(f, 1).y, kLButton);
    ASSERT_EQ(f.list->get_drop_before(), f.view(1));
    f.driver.idle();
    f.driver.render();
    const CCoord edge = f.view(1)->getViewSize().top;
    EXPECT_EQ(f.driver.pixel(150, edge - 1), yellow);
    EXPECT_EQ(f.driver.pixel(150, edge), yellow);
    EXPECT_NE(f.driver.pixel(150, edge + 1), yellow);
    f.driver.mouse_up(last.x, title_of(f, 1).y);
}

// Held above the list's top: one pixel per 5 ms, and the target follows the content.
TEST(DspFxModuleEditView, HeldAboveTheTopTheListScrollsAndTheMarkerFollows) {
    for (const int32_t start : {100000, 2147483647 - 650}) {  // also across the wrap of the clock
        SCOPED_TRACE(start);
        effect_list_fixture f(false, start);
        fill(f, 5, true);  // 486 rows: positions 0 to 143
        f.list->get_scroll_bar().info.set_position(100);
        f.list->layout_views();
        const CPoint from = title_of(f, 3);  // the fourth view, rows 191 to 288
        f.driver.advance_ms(600);
        f.driver.mouse_down(from.x, from.y);
        f.driver.mouse_move(from.x, -2, kLButton);
        EXPECT_EQ(f.list->get_scroll_direction(), 1);
        EXPECT_EQ(f.list->get_drop_before(), f.view(1));  // rows -3 to 94 lie under the mouse
        f.driver.advance_ms(100);
        f.driver.idle();
        EXPECT_EQ(f.list->get_scroll_position(), 80);
        EXPECT_EQ(f.list->get_drop_before(), f.view(0));  // now rows -80 to 17
        // Five more milliseconds are not more than five: no step yet.
        f.driver.advance_ms(5);
        f.driver.idle();
        EXPECT_EQ(f.list->get_scroll_position(), 80);
        f.driver.advance_ms(400);
        f.driver.idle();
        EXPECT_EQ(f.list->get_scroll_position(), 0);
        f.driver.mouse_up(from.x, -2);
        EXPECT_EQ(f.list->get_scroll_direction(), 0);
        EXPECT_EQ(f.chain_ids(), (std::vector<int32_t>{4, 1, 2, 3, 5}));
    }
}

TEST(DspFxModuleEditView, ClampScrollAfterAnAppendShowsTheEnd) {
    effect_list_fixture f;
    fill(f, 5, true);
    f.add(x_filter(999));
    f.list->set_modules(&f.chain, effect_list_fixture::section_address(), 1);
    f.list->clamp_scroll();
    EXPECT_EQ(f.list->get_scroll_position(), 583 - 343);
    EXPECT_EQ(f.view(5)->getViewSize().bottom, 342);
    // Unfolding the last view of a list at its end keeps the position; folding shrinks it.
    f.view(5)->get_module()->set_flag(fx_open, false);
    f.settle();
    EXPECT_EQ(f.list->get_scroll_position(), 504 - 343);
    f.view(5)->get_module()->set_flag(fx_open, true);
    f.settle();
    EXPECT_EQ(f.list->get_scroll_position(), 504 - 343);
}

TEST(DspFxModuleEditView, ClearModulesShowsNothingAndScrollsHome) {
    effect_list_fixture f;
    fill(f, 6, true);
    f.driver.wheel(100, 100, -10.0f);
    ASSERT_GT(f.list->get_scroll_position(), 0);
    f.list->clear_modules();
    EXPECT_TRUE(f.list->get_views().empty());
    EXPECT_EQ(f.list->get_modules(), nullptr);
    EXPECT_EQ(f.list->get_scroll_position(), 0);
    EXPECT_EQ(f.list->get_scroll_bar().info.end_position, 343);
    // The chain and its modules are untouched.
    EXPECT_EQ(f.chain.size(), 6u);
    f.settle();
    f.driver.wheel(100, 100, -1.0f);
    EXPECT_EQ(f.list->get_scroll_position(), 0);
}

TEST(DspFxModuleEditView, AFileDropGoesToTheViewUnderThePoint) {
    probe_view::open_height_of_next = 60;
    probe_view::throw_after = -1;
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        probe_view::takes_drops = takes;
        effect_list_fixture f;
        f.list->get_views().use_type_table(&probe_types());
        f.add(std::make_unique<typed_module>(probe_type));
        f.add(std::make_unique<typed_module>(probe_type));
        f.show();
        f.settle();
        EXPECT_EQ(f.driver.drop({"/tmp/impulse.wav"}, 150, 90), takes);
        auto* second = dynamic_cast<probe_view*>(f.view(1));
        auto* first = dynamic_cast<probe_view*>(f.view(0));
        EXPECT_EQ(second->drops, 1);
        EXPECT_EQ(first->drops, 0);
        // Below every view: no target.
        EXPECT_FALSE(f.driver.drop({"/tmp/impulse.wav"}, 150, 300));
        EXPECT_EQ(second->drops + first->drops, 1);
    }
    probe_view::takes_drops = true;
}

// ---- lifetime -----------------------------------------------------------------------------------

// The chain changed behind the list's back: the next pass rebuilds before it asks any view
// (AddressSanitizer would see a view that reached a destroyed module).
TEST(DspFxModuleEditView, AChainChangedBehindTheListIsFollowedAtTheNextPass) {
    struct row {
        const char* name;
        std::function<void(effect_list_fixture&)> change;
        std::vector<int32_t> views;
    };
    const row rows[] = {
        {"an append", [](effect_list_fixture& f) { f.add(x_filter(5000)); }, {1, 2, 3, 4}},
        {"the chain's remove_selected",
         [](effect_list_fixture& f) {
             f.chain.find_by_id(2, [](dsp_fx_module& m) { m.set_flag(fx_selected, true); });
             f.chain.remove_selected();
         },
         {1, 3}},
        {"a chain load",
         [](effect_list_fixture& f) {
             dsp_fx_chain other;
             other.add_module(x_filter(7000));
             std::vector<uint8_t> bytes(other.get_chunk_size());
             ASSERT_TRUE(other.save_chunk(bytes.data(), uint32_t(bytes.size())));
             const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
             f.chain.clear();
             f.chain.load_chunk(chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)),
                                dsp::sampler::fx_load_context());
         },
         {1}},
        {"a clear", [](effect_list_fixture& f) { f.chain.clear(); }, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        effect_list_fixture f;
        fill(f, 3, true);
        r.change(f);
        f.settle();
        EXPECT_EQ(f.view_ids(), r.views);
        f.driver.render();
    }
}

// A rebuild in the middle of a drag ends it: the release moves nothing and reaches no view.
TEST(DspFxModuleEditView, ARebuildMidDragEndsThePress) {
    effect_list_fixture f;
    fill(f, 4, false);
    const CPoint from = title_of(f, 0);
    const CPoint onto = title_of(f, 2);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(onto.x, onto.y, kLButton);
    ASSERT_NE(f.list->get_drop_after(), nullptr);
    // The press selected the first module; only the fourth goes.
    f.chain.deselect_all();
    f.chain.find_by_id(4, [](dsp_fx_module& m) { m.set_flag(fx_selected, true); });
    f.chain.remove_selected();
    f.driver.mouse_move(onto.x, onto.y + 3, kLButton);
    f.driver.mouse_up(onto.x, onto.y + 3);
    EXPECT_EQ(f.chain_ids(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_FALSE(f.list->is_dragging());
    EXPECT_EQ(f.list->get_drop_after(), nullptr);
    EXPECT_EQ(f.list->get_anchor(), nullptr);
    // The same before the move event: the release alone finds the chain changed.
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(onto.x, onto.y, kLButton);
    f.add(x_filter(123));
    f.driver.mouse_up(onto.x, onto.y);
    EXPECT_EQ(f.chain_ids(), (std::vector<int32_t>{1, 2, 3, 5}));
    EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{1, 2, 3, 5}));
}

// A move the chain refuses (here: two modules with one id) changes nothing, and the list
// shows the chain as it is.
TEST(DspFxModuleEditView, ARefusedMoveLeavesListAndChainAlike) {
    effect_list_fixture f;
    f.chain.append_module(std::make_unique<filter_dsp_fx_module>(" 1", 5, 0, 0, 300.0f, 0.0f, 0.0f));
    f.chain.append_module(std::make_unique<filter_dsp_fx_module>(" 2", 6, 0, 0, 400.0f, 0.0f, 0.0f));
    f.chain.append_module(std::make_unique<filter_dsp_fx_module>(" 3", 5, 0, 0, 500.0f, 0.0f, 0.0f));
    f.show();
    f.settle();
    const std::vector<module_fx_edit_view*> before = f.views();
    const CPoint from = title_of(f, 0);
    const CPoint onto = title_of(f, 2);
    f.driver.advance_ms(600);
    f.driver.drag({from, onto});
    std::vector<float> chain_hz, view_hz;
    f.chain.for_each_module([&](dsp_fx_module& m) {
        chain_hz.push_back(static_cast<filter_dsp_fx_module&>(m).get_frequency());
    });
    for (module_fx_edit_view* v : f.views())
        view_hz.push_back(static_cast<filter_dsp_fx_module*>(v->get_module())->get_frequency());
    EXPECT_EQ(chain_hz, (std::vector<float>{300, 400, 500}));
    EXPECT_EQ(view_hz, chain_hz);
    EXPECT_EQ(f.list->get_views().get_built_count(), f.chain.get_structure_count());
    EXPECT_FALSE(f.list->is_dragging());
}

} // namespace
