// The module rack as its constructor builds it and as the user drives it, as scripted mouse
// sequences on the driver's fake clock: the views of a scope's modules, scrolling, selection by
// plain, Shift and Ctrl clicks, dragging a module to another place in the layer with the drop
// line and the auto-scroll, file drags; and the rack following a layer that changed behind its
// back (AddressSanitizer sees any view that reached a module or a view that went).
#include "editor/modulation/dsp_module_edit_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <vector>

#include "base/chunks/chunk_test_support.h"
#include "gui/drag_container.h"
#include "engine/selected_layer.h"
#include "module_rack_fixture.h"
#include "modulation/placeholder_dsp_module.h"
#include "modulation/step_modulator_module.h"

namespace dsp_module_edit_view_tests {

using namespace module_rack_test;
using platform::gui::kControl;
using platform::gui::kLButton;
using platform::gui::kShift;

// n AHDSR envelopes, open or folded, all used by the layer section; the views shown and drawn.
void fill(rack_fixture& f, int n, bool open) {
    for (int i = 0; i < n; ++i) f.add(ahdsr("AHDSR " + std::to_string(i + 1), open));
    f.show();
    f.settle();
}

std::set<int32_t> selected_ids(rack_fixture& f) {
    std::set<int32_t> ids;
    for (const dsp_module& m : f.layer->get_modules())
        if (m.has_flag(module_selected)) ids.insert(m.get_module_id());
    return ids;
}

// A view of the tests: its open height as the test sets it, and an answer to file drops.
class probe_module_view : public module_edit_view {
public:
    static inline int32_t open_height_of_next = 60;
    static inline bool takes_drops = true;
    static inline int throw_after = -1;  // views made before the next one throws; -1 never

    explicit probe_module_view(const VST::quendel::module_view_args& args)
        : module_edit_view(args, open_height_of_next, true, 9) {}
    static module_edit_view* create(const VST::quendel::module_view_args& args) {
        if (throw_after == 0) throw err::runtime_error("probe_module_view::probe_module_view() refused");
        if (throw_after > 0) --throw_after;
        return new probe_module_view(args);
    }
    bool onDrop(platform::gui::CDrawContext*, platform::gui::CDragContainer*, const CPoint&) override {
        ++drops;
        return takes_drops;
    }
    int drops = 0;
};

// The step modulator's type (4) gets the probe view.
const VST::quendel::module_view_type_table& probe_types() {
    static const VST::quendel::module_view_type_table table = [] {
        VST::quendel::module_view_type_table t = VST::quendel::module_view_types;
        t[4] = {4, &probe_module_view::create, 4, 0};
        return t;
    }();
    return table;
}

// The rack's table with type 4 left without a view, as the types whose views have not come yet are.
const VST::quendel::module_view_type_table& viewless_step_types() {
    static const VST::quendel::module_view_type_table table = [] {
        VST::quendel::module_view_type_table t = VST::quendel::module_view_types;
        t[4] = {4, nullptr, 4, 0};
        return t;
    }();
    return table;
}

std::unique_ptr<dsp_module> step_modulator(bool open = true) {
    auto m = dsp::sampler::step_sequenzer_modifier_module::create_for_rack("STEP 1", false, nullptr);
    m->set_flag(module_open, open);
    return m;
}

TEST(DspModuleEditView, TheConstructorBuildsTheControlTheListAndTheScrollBar) {
    rack_fixture f;
    dsp_module_edit_view& rack = *f.rack;
    EXPECT_EQ(rack.getTag(), 0);
    EXPECT_EQ(rack.getListener(), nullptr);
    EXPECT_EQ(rack.getBackground(), (*f.bitmaps)[79]);
    EXPECT_EQ(rack.get_background_origin(), CPoint(229, 233));
    EXPECT_EQ(rack.style, 0u);
    // The list record: empty, no module list, no filter, the rack its owner.
    const VST::quendel::module_edit_view_list& list = rack.get_context();
    EXPECT_TRUE(list.children.empty());
    EXPECT_EQ(list.owner, &rack);
    EXPECT_EQ(list.get_modules(), nullptr);
    EXPECT_EQ(list.get_filter(), nullptr);
    EXPECT_EQ(list.parameters.header_rect, CRect(0, 0, 334, 18));
    EXPECT_EQ(list.parameters.listener, &f.listener);
    // The bitmap numbers: the builder's 73 in order, then 0; entry 70 the step sequencer pro's.
    const auto& numbers = list.parameters.module_bitmaps.numbers;
    EXPECT_TRUE(std::equal(VST::quendel::module_view_bitmap_numbers.begin(),
                           VST::quendel::module_view_bitmap_numbers.end(), numbers.begin()));
    EXPECT_EQ((std::array<uint32_t, 6>{numbers[0], numbers[9], numbers[70], numbers[72], numbers[73], numbers[75]}),
              (std::array<uint32_t, 6>{48, 0, 40, 67, 0, 0}));
    // The scroll bar: tag 1, over the rack's height, its parent the rack.
    VST::Controls::dynamic_slider& bar = rack.get_scroll_bar();
    EXPECT_EQ(bar.getTag(), 1);
    EXPECT_EQ(bar.getListener(), &f.scroll_listener);
    EXPECT_EQ(bar.getParentView(), &rack);
    EXPECT_EQ(bar.getViewSize(), CRect(334, 1, 343, 358));
    EXPECT_FALSE(bar.is_horizontal());
    EXPECT_EQ((std::array<int64_t, 4>{bar.info.first_position, bar.info.end_position, bar.info.positions_per_page,
                                      bar.info.position}),
              (std::array<int64_t, 4>{0, 359, 359, 0}));
    EXPECT_EQ((std::array<int32_t, 2>{bar.cap_width, bar.cap_height}), (std::array<int32_t, 2>{9, 7}));
    EXPECT_EQ(bar.bitmap_offsets[0], CPoint(563, 234));
    EXPECT_EQ(bar.bitmap_offsets[1], CPoint(415, 1));
    EXPECT_TRUE(rack.cursors_at_head());
}

// A member that fails to build takes down the members before it and reaches the caller; the
// next rack builds whole.
TEST(DspModuleEditView, AMemberThatFailsLeavesNothingBehind) {
    rack_fixture f;
    for (const VST::quendel::view_member m : {VST::quendel::view_member::child_context,
                                              VST::quendel::view_member::scroll_bar, VST::quendel::view_member::state}) {
        SCOPED_TRACE(int(m));
        VST::quendel::failing_view_member = m;
        EXPECT_THROW(new dsp_module_edit_view(rack_fixture::rack_rect, (*f.bitmaps)[79], CPoint(229, 233), 0,
                                              f.parameters(), f.scroll_bar()),
                     err::runtime_error);
        EXPECT_EQ(VST::quendel::failing_view_member, VST::quendel::view_member::none);
    }
    (new dsp_module_edit_view(rack_fixture::rack_rect, (*f.bitmaps)[79], CPoint(229, 233), 0, f.parameters(),
                              f.scroll_bar()))
        ->forget();
}

// The rack's nodes come from a pool of its own kind, which outlives every rack: each view takes
// one block and gives it back when the rack goes.
TEST(DspModuleEditView, ItsViewsNodesComeFromItsOwnPool) {
    using VST::quendel::module_view_node;
    using VST::quendel::view_node_pool;
    memory::quick_allocator_impl& pool = view_node_pool<module_view_node>::pool();
    EXPECT_NE(&pool, &memory::static_quick_allocator<module_view_node>::pool());
    EXPECT_EQ(pool.get_blocks_per_chunk(), 256u);
    const int64_t in_use = pool.get_bytes_in_use();
    {
        rack_fixture f;
        fill(f, 3, true);
        ASSERT_EQ(f.views().size(), 3u);
        EXPECT_EQ(pool.get_bytes_in_use(), in_use + 3 * int64_t(pool.get_block_size()));
        f.show();
        EXPECT_EQ(pool.get_bytes_in_use(), in_use + 3 * int64_t(pool.get_block_size()));
    }
    EXPECT_EQ(pool.get_bytes_in_use(), in_use);
}

// Nothing to show: no view, one scroll position, a click that nobody takes gives the rack the
// focus, and the rack draws its ground and its scroll bar only.
TEST(DspModuleEditView, AnEmptyScopeShowsNoViewAndTakesTheFocus) {
    struct row {
        const char* name;
        bool modules;
        bool filter;
    };
    for (const row& r : {row{"an empty module list", false, true}, row{"a filter that names no module", true, true},
                         row{"no module list at all", false, false}}) {
        SCOPED_TRACE(r.name);
        rack_fixture f;
        if (r.modules) {
            f.add(ahdsr(), false);
            f.add(lfo(), false);
        }
        dsp::sampler::dsp_modifier_list none;
        f.rack->set_modules(r.filter ? &none : nullptr, r.modules || r.filter ? &f.layer->get_modules() : nullptr);
        f.settle();
        EXPECT_TRUE(f.views().empty());
        const VST::Controls::slider_info& info = f.rack->get_scroll_bar().info;
        EXPECT_EQ(info.end_position, 359);
        EXPECT_EQ(info.position_count, 1);
        f.driver.advance_ms(600);
        const CPoint p = rack_fixture::at(100, 100);
        EXPECT_EQ(f.driver.mouse_down(p.x, p.y), platform::gui::kMouseEventNotHandled);
        f.driver.mouse_up(p.x, p.y);
        EXPECT_EQ(f.frame->getFocusView(), f.rack);
        f.driver.render();
        EXPECT_EQ(f.driver.source_at(p.x, p.y), p);  // the page ground from the rack's corner
    }
}

TEST(DspModuleEditView, ViewsShorterThanTheRackDoNotScroll) {
    rack_fixture f;
    fill(f, 2, true);  // 237 rows of 359
    EXPECT_EQ(f.rack->get_scroll_bar().info.position_count, 1);
    for (const float turn : {-3.0f, 3.0f, -100.0f}) {
        const CPoint p = rack_fixture::at(100, 100);
        EXPECT_TRUE(f.driver.wheel(p.x, p.y, turn));
        EXPECT_EQ(f.rack->get_scroll_position(), 0);
        EXPECT_EQ(f.view(0)->getViewSize().top, 0);
    }
}

TEST(DspModuleEditView, TheWheelScrollsNinePixelsAStepAndIgnoresWhatIsNoTurn) {
    rack_fixture f;
    fill(f, 4, true);  // 473 rows: positions 0 to 114
    struct row {
        float distance;
        int64_t position;
    };
    const row rows[] = {{-2.0f, 18},  {-1.5f, 31},   {std::numeric_limits<float>::quiet_NaN(), 31},
                        {1e30f, 31},  {-1e30f, 31},  {std::numeric_limits<float>::infinity(), 31},
                        {-100.0f, 114}, {1.0f, 105}, {50.0f, 0}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.distance);
        const CPoint p = rack_fixture::at(100, 100);
        EXPECT_TRUE(f.driver.wheel(p.x, p.y, r.distance));
        EXPECT_EQ(f.rack->get_scroll_position(), r.position);
        EXPECT_EQ(f.view(0)->getViewSize().top, -r.position);
    }
}

TEST(DspModuleEditView, ScrollToAModuleAndToTheEnd) {
    rack_fixture f;
    fill(f, 5, true);  // 591 rows: positions 0 to 232
    const int32_t hidden = f.add(lfo(), false);  // in the layer, used by no assignment
    f.show();
    f.settle();
    f.rack->scroll_to_module(hidden);
    EXPECT_EQ(f.rack->get_scroll_position(), 0);
    f.rack->scroll_to_module(f.view_ids()[2]);
    EXPECT_EQ(f.rack->get_scroll_position(), 232);  // the third view's top (236) clamped
    f.rack->get_scroll_bar().info.set_position(0);
    f.rack->update_layout();
    f.rack->scroll_to_module(f.view_ids()[1]);
    EXPECT_EQ(f.rack->get_scroll_position(), 118);
    EXPECT_EQ(f.view(1)->getViewSize().top, 0);
    f.rack->scroll_to_end();
    EXPECT_EQ(f.rack->get_scroll_position(), 232);
    EXPECT_EQ(f.view(4)->getViewSize().bottom, 358);
}

// Click sequences on five folded views and the selection they leave.
TEST(DspModuleEditView, SelectionByPlainShiftAndControlClicks) {
    struct click {
        std::size_t view;
        int32_t modifiers;
    };
    struct row {
        const char* name;
        std::vector<click> clicks;
        std::vector<std::size_t> selected;  // views
    };
    const row rows[] = {
        {"plain", {{1, 0}}, {1}},
        {"shift downwards", {{1, 0}, {3, kShift}}, {1, 2, 3}},
        {"shift upwards", {{3, 0}, {1, kShift}}, {1, 2, 3}},
        {"shift on the anchor changes nothing", {{2, 0}, {2, kShift}}, {2}},
        {"shift without an anchor selects and anchors", {{2, kShift}, {4, kShift}}, {2, 3, 4}},
        {"shift keeps other selections", {{0, kControl}, {2, kControl}, {4, kShift}}, {0, 2, 3, 4}},
        {"control toggles", {{0, kControl}, {2, kControl}}, {0, 2}},
        {"control twice", {{0, kControl}, {2, kControl}, {2, kControl}}, {0}},
        {"the only selected one, clicked again, deselects at release", {{2, 0}, {2, 0}}, {}},
        {"one of several selected: only that one", {{0, kControl}, {2, kControl}, {2, 0}}, {2}},
        {"a plain click after a range", {{0, 0}, {3, kShift}, {1, 0}}, {1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rack_fixture f;
        fill(f, 5, false);
        for (const click& c : r.clicks) {
            const CPoint p = f.header_of(c.view);
            f.click(60, p.y, kLButton | c.modifiers);
        }
        std::set<int32_t> expected;
        for (std::size_t v : r.selected) expected.insert(f.view_ids()[v]);
        EXPECT_EQ(selected_ids(f), expected);
        EXPECT_EQ(f.rack->get_views().count_selected(), int32_t(expected.size()));
        EXPECT_FALSE(f.rack->is_reorder_armed());
    }
}

// Shift with no anchor on a layer whose other modules (with no view) were selected: they go.
TEST(DspModuleEditView, ShiftWithoutAnAnchorDeselectsEveryModuleOfTheLayer) {
    rack_fixture f;
    fill(f, 3, false);
    const int32_t unseen = f.add(lfo(), false);
    f.module(unseen)->set_flag(module_selected, true);
    f.click(60, f.header_of(1).y, kLButton | kShift);
    EXPECT_EQ(selected_ids(f), (std::set<int32_t>{f.view_ids()[1]}));
    EXPECT_EQ(f.rack->get_anchor(), f.view(1));
}

TEST(DspModuleEditView, DraggingMovesTheModuleInTheLayerAndTheRack) {
    struct row {
        const char* name;
        std::size_t from, onto;
        std::vector<std::size_t> order;
    };
    const row rows[] = {
        {"first below the third", 0, 2, {1, 2, 0}},
        {"third above the first", 2, 0, {2, 0, 1}},
        {"second below the third", 1, 2, {0, 2, 1}},
        {"first onto the second", 0, 1, {1, 0, 2}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rack_fixture f;
        fill(f, 3, false);
        const std::vector<int32_t> ids = f.view_ids();
        const std::vector<module_edit_view*> before = f.views();
        const CPoint from = rack_fixture::at(60, f.header_of(r.from).y);
        const CPoint onto = rack_fixture::at(60, f.header_of(r.onto).y);
        f.driver.advance_ms(600);
        f.driver.drag({from, CPoint(from.x, (from.y + onto.y) / 2), onto});
        std::vector<int32_t> order;
        for (std::size_t i : r.order) order.push_back(ids[i]);
        EXPECT_EQ(f.layer_ids(), order);
        EXPECT_EQ(f.view_ids(), order);
        // The rack moved its own node: the same views, restacked.
        const std::set<module_edit_view*> same(before.begin(), before.end());
        CCoord top = 0;
        for (module_edit_view* v : f.views()) {
            EXPECT_TRUE(same.count(v));
            EXPECT_EQ(v->getViewSize().top, top);
            top = v->getViewSize().bottom;
        }
        EXPECT_EQ(f.rack->get_views().get_built_count(), f.layer->get_modules().get_structure_count());
        EXPECT_EQ(f.rack->get_drop_before(), nullptr);
        EXPECT_EQ(f.rack->get_drop_after(), nullptr);
        // A rebuild from the layer shows the same order.
        f.show();
        EXPECT_EQ(f.view_ids(), order);
        EXPECT_TRUE(f.layer->is_modified());
    }
}

// Only open views in a rack of four: view 1 dragged after view 3, by way of the scroll.
TEST(DspModuleEditView, ADragOfTheSecondViewAfterTheFourthReordersTheLayer) {
    rack_fixture f;
    for (int i = 0; i < 4; ++i) f.add(i % 2 ? lfo() : glide());
    f.show();
    f.settle();
    const std::vector<int32_t> ids = f.view_ids();
    const CPoint from = rack_fixture::at(60, f.header_of(1).y);
    const CPoint onto = rack_fixture::at(60, f.header_of(3).y + 20);
    f.driver.advance_ms(600);
    f.driver.drag({from, onto});
    EXPECT_EQ(f.layer_ids(), (std::vector<int32_t>{ids[0], ids[2], ids[3], ids[1]}));
    EXPECT_EQ(f.view_ids(), f.layer_ids());
}

TEST(DspModuleEditView, DraggingTheFirstViewAboveTheTopNeverTargetsItself) {
    rack_fixture f;
    fill(f, 3, false);
    const std::vector<int32_t> ids = f.view_ids();
    const CPoint from = rack_fixture::at(60, f.header_of(0).y);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    // Below every view and then above the top: the last view's bottom, then no new target.
    f.driver.mouse_move(from.x, rack_fixture::at(0, 200).y, kLButton);
    EXPECT_EQ(f.rack->get_drop_after(), f.view(2));
    f.driver.mouse_move(from.x, from.y, kLButton);
    EXPECT_EQ(f.rack->get_drop_after(), nullptr);
    EXPECT_EQ(f.rack->get_drop_before(), nullptr);
    f.driver.mouse_move(from.x, rack_fixture::at(0, -4).y, kLButton);
    EXPECT_EQ(f.rack->get_drop_before(), nullptr);
    EXPECT_EQ(f.rack->get_drop_after(), nullptr);
    // A release with no target changes no order; the press selected the view.
    f.driver.mouse_up(from.x, rack_fixture::at(0, -4).y);
    EXPECT_EQ(f.layer_ids(), ids);
    EXPECT_EQ(f.view_ids(), ids);
    EXPECT_EQ(selected_ids(f), (std::set<int32_t>{ids[0]}));
    EXPECT_EQ(f.rack->get_scroll_direction(), 0);
}

// The drop line: two rows of yellow at the target's edge over x 0 to 333.
TEST(DspModuleEditView, TheDropLineIsTwoYellowRowsAtTheTargetsEdge) {
    rack_fixture f;
    fill(f, 4, false);
    const CColor yellow{255, 255, 0, 255};
    const CPoint from = rack_fixture::at(60, f.header_of(0).y);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(from.x, rack_fixture::at(0, f.header_of(2).y).y, kLButton);  // below the third (36 to 54)
    ASSERT_EQ(f.rack->get_drop_after(), f.view(2));
    f.driver.idle();
    f.driver.render();
    for (CCoord x : {0, 150, 333}) {
        EXPECT_EQ(f.driver.pixel(229 + x, 233 + 53), yellow) << x;
        EXPECT_EQ(f.driver.pixel(229 + x, 233 + 54), yellow) << x;
        EXPECT_NE(f.driver.pixel(229 + x, 233 + 52), yellow) << x;
        EXPECT_NE(f.driver.pixel(229 + x, 233 + 55), yellow) << x;
    }
    EXPECT_NE(f.driver.pixel(229 + 334, 233 + 54), yellow);
    f.driver.mouse_up(from.x, rack_fixture::at(0, f.header_of(2).y).y);
    // Above the second view from the fourth: the line at its top.
    const CPoint last = rack_fixture::at(60, f.header_of(3).y);
    f.driver.advance_ms(600);
    f.driver.mouse_down(last.x, last.y);
    f.driver.mouse_move(last.x, rack_fixture::at(0, f.header_of(1).y).y, kLButton);
    ASSERT_EQ(f.rack->get_drop_before(), f.view(1));
    f.driver.idle();
    f.driver.render();
    const CCoord edge = 233 + f.view(1)->getViewSize().top;
    EXPECT_EQ(f.driver.pixel(300, edge - 1), yellow);
    EXPECT_EQ(f.driver.pixel(300, edge), yellow);
    EXPECT_NE(f.driver.pixel(300, edge + 1), yellow);
    EXPECT_NE(f.driver.pixel(300, edge - 2), yellow);
    f.driver.mouse_up(last.x, rack_fixture::at(0, f.header_of(1).y).y);
}

// Held above the rack's top: one pixel per 5 ms, never past the range, the target following.
TEST(DspModuleEditView, HeldAboveTheTopTheRackScrollsAPixelEveryFiveMilliseconds) {
    for (const int32_t start : {100000, 2147483647 - 650}) {  // also across the wrap of the clock
        SCOPED_TRACE(start);
        rack_fixture f(false, start);
        fill(f, 4, true);  // 473 rows: positions 0 to 114
        f.rack->get_scroll_bar().info.set_position(100);
        f.rack->update_layout();
        const CPoint from = rack_fixture::at(60, f.header_of(3).y);  // the fourth view, rows 254 to 372
        f.driver.advance_ms(600);
        f.driver.mouse_down(from.x, from.y);
        f.driver.mouse_move(from.x, rack_fixture::at(0, -2).y, kLButton);
        EXPECT_EQ(f.rack->get_scroll_direction(), 1);
        EXPECT_EQ(f.rack->get_drop_before(), f.view(0));  // above every view: before the first
        f.driver.advance_ms(100);
        f.driver.idle();
        EXPECT_EQ(f.rack->get_scroll_position(), 80);
        f.driver.advance_ms(5);  // not more than five: no step
        f.driver.idle();
        EXPECT_EQ(f.rack->get_scroll_position(), 80);
        f.driver.advance_ms(37);
        f.driver.idle();
        EXPECT_EQ(f.rack->get_scroll_position(), 72);
        f.driver.advance_ms(1000);
        f.driver.idle();
        EXPECT_EQ(f.rack->get_scroll_position(), 0);
        f.driver.mouse_up(from.x, rack_fixture::at(0, -2).y);
        EXPECT_EQ(f.rack->get_scroll_direction(), 0);
        const std::vector<int32_t> ids = f.layer_ids();
        EXPECT_EQ(f.view_ids(), ids);
        EXPECT_EQ(ids.front(), f.view_ids()[0]);
    }
    // Held below the bottom: down to the end and no further.
    rack_fixture f;
    fill(f, 4, true);
    const CPoint from = rack_fixture::at(60, f.header_of(0).y);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(from.x, rack_fixture::at(0, 400).y, kLButton);
    EXPECT_EQ(f.rack->get_scroll_direction(), 2);
    f.driver.advance_ms(3000);
    f.driver.idle();
    EXPECT_EQ(f.rack->get_scroll_position(), 114);
    f.driver.mouse_up(from.x, rack_fixture::at(0, 400).y);
}

TEST(DspModuleEditView, ClearShowsNothingScrollsHomeAndTouchesNoModule) {
    rack_fixture f;
    fill(f, 5, true);
    f.driver.wheel(rack_fixture::at(100, 100).x, rack_fixture::at(100, 100).y, -10.0f);
    ASSERT_GT(f.rack->get_scroll_position(), 0);
    f.rack->clear();
    EXPECT_TRUE(f.views().empty());
    EXPECT_EQ(f.rack->get_views().get_modules(), nullptr);
    EXPECT_EQ(f.rack->get_scroll_position(), 0);
    EXPECT_EQ(f.rack->get_scroll_bar().info.end_position, 359);
    EXPECT_EQ(f.layer->get_modules().size(), 5u);
    // The layer's modules go; the rack reaches none of them any more.
    f.layer->get_modules().clear();
    f.settle();
    f.driver.render();
    f.driver.wheel(rack_fixture::at(100, 100).x, rack_fixture::at(100, 100).y, -1.0f);
    EXPECT_EQ(f.rack->get_scroll_position(), 0);
}

// A module whose type has no view (types 3, 6, 7 and 9 until theirs come, types beyond 9, a kept
// chunk of a newer version) gets none and moves no rectangle.
TEST(DspModuleEditView, ModulesWithoutAViewAreLeftOut) {
    rack_fixture f;
    f.rack->get_views().use_type_table(&viewless_step_types());
    const int32_t first = f.add(ahdsr("A", false));
    f.add(step_modulator());
    // A newer AHDSR chunk: the layer keeps it as a placeholder of type 1.
    std::vector<uint8_t> bytes(f.module(first)->get_chunk_size());
    ASSERT_TRUE(f.module(first)->save_chunk(bytes.data(), uint32_t(bytes.size())));
    bytes[16 + 2] = 0x07;  // data version 1001 -> 1799
    const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
    auto kept = dsp::sampler::placeholder_dsp_module::create(
        chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)), nullptr);
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->get_type_id(), 1);
    f.add(std::move(kept));
    const int32_t last = f.add(note_off("N", false));
    f.show();
    f.settle();
    EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{first, last}));
    EXPECT_EQ(f.view(1)->getViewSize(), CRect(0, 18, 334, 36));
    // With the test's view for type 4, the step modulator has one, in its place.
    f.rack->get_views().use_type_table(&probe_types());
    f.show();
    ASSERT_EQ(f.views().size(), 3u);
    EXPECT_NE(dynamic_cast<probe_module_view*>(f.view(1)), nullptr);
}

// A view's constructor that fails: the views before it stay, laid out, and the error passes on.
TEST(DspModuleEditView, AViewThatFailsToBuildLeavesTheViewsBeforeIt) {
    rack_fixture f;
    f.rack->get_views().use_type_table(&probe_types());
    for (int i = 0; i < 3; ++i) f.add(step_modulator());
    probe_module_view::throw_after = 1;
    EXPECT_THROW(f.show(), err::runtime_error);
    probe_module_view::throw_after = -1;
    ASSERT_EQ(f.views().size(), 1u);
    EXPECT_EQ(f.view(0)->getViewSize(), CRect(0, 0, 334, 60));
    f.settle();
}

TEST(DspModuleEditView, AFileDropGoesToTheViewUnderThePoint) {
    probe_module_view::open_height_of_next = 60;
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        probe_module_view::takes_drops = takes;
        rack_fixture f;
        f.rack->get_views().use_type_table(&probe_types());
        f.add(step_modulator());
        f.add(step_modulator());
        f.show();
        f.settle();
        const CPoint second = rack_fixture::at(150, 90);
        EXPECT_EQ(f.driver.drop({"/tmp/pattern.mid"}, second.x, second.y), takes);
        EXPECT_EQ(dynamic_cast<probe_module_view*>(f.view(1))->drops, 1);
        EXPECT_EQ(dynamic_cast<probe_module_view*>(f.view(0))->drops, 0);
        // Below every view: no target.
        const CPoint below = rack_fixture::at(150, 300);
        EXPECT_FALSE(f.driver.drop({"/tmp/pattern.mid"}, below.x, below.y));
        EXPECT_EQ(f.rack->get_scroll_direction(), 0);
        // Near the top a drag scrolls up, near the bottom down; leaving stops it.
        auto* drag = new platform::gui::CDragContainer;
        f.frame->dispatchDragEnter(drag, rack_fixture::at(150, 10));
        EXPECT_EQ(f.rack->get_scroll_direction(), 1);
        f.frame->dispatchDragMove(drag, rack_fixture::at(150, 345));
        EXPECT_EQ(f.rack->get_scroll_direction(), 2);
        f.frame->dispatchDragLeave(drag, rack_fixture::at(150, 345));
        EXPECT_EQ(f.rack->get_scroll_direction(), 0);
        drag->forget();
    }
    probe_module_view::takes_drops = true;
}

// ---- lifetime -----------------------------------------------------------------------------------

// The layer's modules changed behind the rack's back: the next pass rebuilds before it asks any
// view.
TEST(DspModuleEditView, AModuleListChangedBehindTheRackIsFollowedAtTheNextPass) {
    struct row {
        const char* name;
        std::function<void(rack_fixture&, const std::vector<int32_t>&)> change;
        std::vector<std::size_t> views;  // of the first ids; 3 is the new module
    };
    const row rows[] = {
        {"an added module", [](rack_fixture& f, const std::vector<int32_t>&) { f.add(glide()); }, {0, 1, 2, 3}},
        {"a removed module",
         [](rack_fixture& f, const std::vector<int32_t>& ids) {
             auto& list = f.layer->get_modules();
             list.erase(list.find_position(ids[1]));
         },
         {0, 2}},
        {"a cleared list", [](rack_fixture& f, const std::vector<int32_t>&) { f.layer->get_modules().clear(); }, {}},
        {"a list read from a chunk",
         [](rack_fixture& f, const std::vector<int32_t>&) {
             std::vector<uint8_t> bytes(f.layer->get_modules().chunk_size());
             ASSERT_TRUE(f.layer->get_modules().write_chunk(bytes.data(), uint32_t(bytes.size())));
             const std::vector<uint8_t> payload(bytes.begin() + 8, bytes.end());
             f.layer->get_modules().clear();
             f.layer->get_modules().read_chunk(
                 chunks::chunk(chunks::load_tag(bytes.data()), chunk_test::exact_buffer(payload)), nullptr);
         },
         {0, 1, 2}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rack_fixture f;
        for (int i = 0; i < 3; ++i) f.add(ahdsr("AHDSR " + std::to_string(i + 1)));
        f.show();
        f.settle();
        std::vector<int32_t> ids = f.view_ids();
        r.change(f, ids);
        if (f.layer->get_modules().size() == 4) ids.push_back(f.layer_ids().back());
        f.settle();
        std::vector<int32_t> expected;
        for (std::size_t i : r.views) expected.push_back(ids[i]);
        EXPECT_EQ(f.view_ids(), expected);
        f.driver.render();
    }
}

// Each of the rack's own calls follows the list first too.
TEST(DspModuleEditView, EveryCallOfTheEditorFollowsTheListFirst) {
    const std::function<void(rack_fixture&, int32_t)> calls[] = {
        [](rack_fixture& f, int32_t id) { f.rack->scroll_to_module(id); },
        [](rack_fixture& f, int32_t) { f.rack->scroll_to_end(); },
        [](rack_fixture& f, int32_t) { f.rack->fold_all_modules(); },
        [](rack_fixture& f, int32_t id) { f.rack->open_module(id); },
        [](rack_fixture& f, int32_t id) { f.rack->select_module(id, true); },
        [](rack_fixture& f, int32_t) { f.rack->deselect_all_modules(); },
        [](rack_fixture& f, int32_t) { (void)f.rack->view_at(CPoint(10, 10)); },
        [](rack_fixture& f, int32_t) { (void)f.rack->isDirty(); },
    };
    for (std::size_t i = 0; i < std::size(calls); ++i) {
        SCOPED_TRACE(i);
        rack_fixture f;
        fill(f, 3, true);
        const std::vector<int32_t> ids = f.view_ids();
        auto& list = f.layer->get_modules();
        list.erase(list.find_position(ids[2]));
        calls[i](f, ids[2]);
        EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{ids[0], ids[1]}));
    }
}

// A rebuild in the middle of a drag ends it: the release moves nothing and reaches no view.
TEST(DspModuleEditView, ARebuildMidDragEndsThePress) {
    rack_fixture f;
    fill(f, 4, false);
    std::vector<int32_t> ids = f.view_ids();
    const CPoint from = rack_fixture::at(60, f.header_of(0).y);
    const CPoint onto = rack_fixture::at(60, f.header_of(2).y);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(onto.x, onto.y, kLButton);
    ASSERT_NE(f.rack->get_drop_after(), nullptr);
    auto& list = f.layer->get_modules();
    list.erase(list.find_position(ids[3]));
    f.driver.mouse_move(onto.x, onto.y + 3, kLButton);
    f.driver.mouse_up(onto.x, onto.y + 3);
    EXPECT_EQ(f.layer_ids(), (std::vector<int32_t>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(f.view_ids(), f.layer_ids());
    EXPECT_FALSE(f.rack->is_reorder_armed());
    EXPECT_EQ(f.rack->get_drop_after(), nullptr);
    EXPECT_EQ(f.rack->get_anchor(), nullptr);
    // The same before the move event: the release alone finds the list changed.
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(onto.x, onto.y, kLButton);
    const int32_t added = f.add(lfo());
    f.driver.mouse_up(onto.x, onto.y);
    EXPECT_EQ(f.layer_ids(), (std::vector<int32_t>{ids[0], ids[1], ids[2], added}));
    EXPECT_EQ(f.view_ids(), f.layer_ids());
    EXPECT_TRUE(f.rack->cursors_at_head() || f.rack->offscreens_made() == 1);
}

// set_modules and clear end a press as a rebuild does.
TEST(DspModuleEditView, SetModulesAndClearEndAPress) {
    for (const bool clearing : {false, true}) {
        SCOPED_TRACE(clearing);
        rack_fixture f;
        fill(f, 3, false);
        const std::vector<int32_t> ids = f.view_ids();
        const CPoint from = rack_fixture::at(60, f.header_of(0).y);
        f.driver.advance_ms(600);
        f.driver.mouse_down(from.x, from.y);
        f.driver.mouse_move(from.x, rack_fixture::at(0, f.header_of(2).y).y, kLButton);
        ASSERT_TRUE(f.rack->is_reorder_armed());
        if (clearing)
            f.rack->clear();
        else
            f.show();
        EXPECT_EQ(f.rack->get_drop_after(), nullptr);
        EXPECT_EQ(f.rack->get_anchor(), nullptr);
        EXPECT_FALSE(f.rack->is_reorder_armed());
        f.driver.mouse_up(from.x, from.y);
        EXPECT_EQ(f.layer_ids(), ids);
    }
}

// A drop whose layer is not the one the rack shows (another layer selected meanwhile) moves
// nothing; the rack then shows the list as it is.
TEST(DspModuleEditView, AReorderTheLayerDoesNotTakeChangesNothing) {
    rack_fixture f;
    fill(f, 3, false);
    const std::vector<int32_t> ids = f.view_ids();
    const std::vector<module_edit_view*> before = f.views();
    const CPoint from = rack_fixture::at(60, f.header_of(0).y);
    const CPoint onto = rack_fixture::at(60, f.header_of(2).y);
    f.driver.advance_ms(600);
    f.driver.mouse_down(from.x, from.y);
    f.driver.mouse_move(onto.x, onto.y, kLButton);
    // Another layer becomes the selected one.
    f.layer->set_selected(false);
    f.engine.new_layer();
    f.driver.mouse_up(onto.x, onto.y);
    EXPECT_EQ(f.layer_ids(), ids);
    EXPECT_EQ(f.view_ids(), ids);
    EXPECT_NE(f.view(0), before[0]);  // rebuilt
    EXPECT_FALSE(f.rack->is_reorder_armed());
}

// The layer's reorder itself: ids that are not both in the list, or the same, move nothing.
TEST(DspModuleEditView, TheLayersReorderRefusesWhatItDoesNotHold) {
    rack_fixture f;
    fill(f, 3, false);
    const std::vector<int32_t> ids = f.view_ids();
    const uint64_t count = f.layer->get_modules().get_structure_count();
    struct row {
        int32_t moving, other;
        bool after, moved;
        std::vector<int32_t> order;
    };
    const row rows[] = {
        {ids[0], 999, false, false, ids},
        {999, ids[0], true, false, ids},
        {ids[1], ids[1], false, false, ids},
        {ids[0], ids[1], false, true, ids},  // already in place: moved, not relinked
        {ids[1], ids[0], true, true, ids},
    };
    for (const row& r : rows) {
        const auto outcome = r.after ? f.layer->move_module_after(r.moving, r.other)
                                     : f.layer->move_module_before(r.moving, r.other);
        EXPECT_EQ(outcome.moved, r.moved);
        EXPECT_EQ(outcome.count_before, count);
        EXPECT_EQ(outcome.count_after, count);
        EXPECT_EQ(f.layer_ids(), r.order);
    }
    const auto moved = f.layer->move_module_after(ids[0], ids[2]);
    EXPECT_TRUE(moved.moved);
    EXPECT_EQ(moved.count_after, count + 1);
    EXPECT_EQ(f.layer_ids(), (std::vector<int32_t>{ids[1], ids[2], ids[0]}));
}

// The scroll bar's listener lays the rack out at the bar's new position.
TEST(DspModuleEditView, TheScrollBarListenerLaysTheRackOut) {
    rack_fixture f;
    fill(f, 4, true);
    VST::Controls::slider_info& info = f.rack->get_scroll_bar().info;
    info.set_position(50);
    VST::quendel::dsp_module_listener nobody;
    nobody.valueChanged(nullptr, nullptr);
    EXPECT_EQ(f.view(0)->getViewSize().top, 0);
    f.scroll_listener.valueChanged(nullptr, nullptr);
    EXPECT_EQ(f.view(0)->getViewSize().top, -50);
    EXPECT_EQ(f.view(1)->getViewSize().top, 68);
}

// Drawing goes through one offscreen of the rack's size, made at the first drawing.
TEST(DspModuleEditView, OneOffscreenServesEveryDrawing) {
    rack_fixture f;
    fill(f, 3, true);
    for (int i = 0; i < 3; ++i) {
        f.driver.wheel(rack_fixture::at(100, 100).x, rack_fixture::at(100, 100).y, -1.0f);
        f.driver.render();
    }
    EXPECT_EQ(f.rack->offscreens_made(), 1);
}

} // namespace dsp_module_edit_view_tests
