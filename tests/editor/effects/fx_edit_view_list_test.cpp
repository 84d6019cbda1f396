// The view factory and the view list: which modules get views, stacking and heights, hit
// search, selection, rebuilding, and a view constructor that fails part-way.
#include "editor/effects/fx_edit_view_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "effect_view_fixture.h"

namespace {

using namespace effect_test;
using dsp::sampler::fx_open;
using dsp::sampler::fx_selected;

struct probe_defaults {
    probe_defaults() {
        probe_view::open_height_of_next = 60;
        probe_view::throw_after = -1;
    }
    ~probe_defaults() { probe_view::throw_after = -1; }
};

std::vector<CRect> rects_of(effect_list_fixture& f) {
    std::vector<CRect> out;
    for (module_fx_edit_view* v : f.views()) out.push_back(v->getViewSize());
    return out;
}

TEST(FxEditViewList, ChainsToViews) {
    struct row {
        const char* name;
        std::vector<std::pair<int32_t, uint32_t>> modules;  // type, flags
        std::vector<CRect> views;
        int32_t total;
    };
    const uint32_t open = fx_open;
    const row rows[] = {
        {"x filter, hd-drp, x filter: two views stacked directly",
         {{1, open}, {55, open}, {1, open}},
         {CRect(0, 0, 306, 97), CRect(0, 97, 306, 194)},
         195},
        {"hd-drp alone: no view", {{55, open}}, {}, 1},
        {"three folded views",
         {{1, 0}, {1, 0}, {1, 0}},
         {CRect(0, 0, 306, 18), CRect(0, 18, 306, 36), CRect(0, 36, 306, 54)},
         55},
        {"a type no table has, between two",
         {{1, 0}, {99, open}, {1, open}},
         {CRect(0, 0, 306, 18), CRect(0, 18, 306, 115)},
         116},
        {"types without a view yet", {{4, open}, {72, open}, {0, open}, {-3, open}}, {}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        effect_list_fixture f;
        for (auto [type, flags] : r.modules)
            f.add(type == 1 ? std::unique_ptr<dsp_fx_module>(x_filter(200, 0, 0, flags))
                            : std::unique_ptr<dsp_fx_module>(std::make_unique<typed_module>(type, flags)));
        f.show();
        EXPECT_EQ(rects_of(f), r.views);
        EXPECT_EQ(f.list->get_views().total_height(), r.total);
        EXPECT_EQ(f.list->get_views().current_height(), r.total);
        for (module_fx_edit_view* v : f.views()) {
            EXPECT_EQ(v->get_module()->get_type_id(), 1);
            EXPECT_EQ(v->getFrame(), f.frame);
            EXPECT_EQ(v->getParentView(), f.list);
        }
    }
}

TEST(FxEditViewList, GroupOperations) {
    effect_list_fixture f;
    f.add(x_filter(200, 0, 0, 0));
    f.add(x_filter(300));
    f.add(x_filter(400, 0, 0, 0));
    f.show();
    VST::quendel::fx_edit_view_list& list = f.list->get_views();
    EXPECT_EQ(list.find_view_at(CPoint(10, 10))->get_module()->get_id(), 1);
    EXPECT_EQ(list.find_view_at(CPoint(305, 18))->get_module()->get_id(), 2);
    EXPECT_EQ(list.find_view_at(CPoint(10, 114))->get_module()->get_id(), 2);
    EXPECT_EQ(list.find_view_at(CPoint(10, 115))->get_module()->get_id(), 3);
    EXPECT_TRUE(list.find_view_at(CPoint(10, 133)) == list.views().end());
    EXPECT_TRUE(list.find_view_at(CPoint(306, 10)) == list.views().end());
    list.stack_views(-20);
    EXPECT_EQ(rects_of(f), (std::vector<CRect>{CRect(0, -20, 306, -2), CRect(0, -2, 306, 95), CRect(0, 95, 306, 113)}));
    EXPECT_EQ(list.count_selected(), 0);
    f.view(0)->set_selected(true);
    f.view(2)->set_selected(true);
    EXPECT_EQ(list.count_selected(), 2);
    list.deselect_all();
    EXPECT_EQ(list.count_selected(), 0);
    // refresh_all re-reads every view.
    f.chain.set_module_parameter(2, 0, 1.0f);
    list.refresh_all();
    EXPECT_FLOAT_EQ(f.view(1)->get_controls()[4]->getValue(), 1.0f);
}

// A rebuild makes new views; what the views showed lives in the modules and stays.
TEST(FxEditViewList, BuildingTwiceKeepsTheModulesFlags) {
    effect_list_fixture f;
    f.add(x_filter(200, 0, 0, 0));
    f.add(x_filter(300, 0, 0, fx_open | fx_selected | dsp::sampler::fx_bypassed));
    f.show();
    // Held, so that the second build cannot reuse their memory: new objects are new addresses.
    const std::vector<module_fx_edit_view*> first = f.views();
    for (module_fx_edit_view* v : first) v->remember();
    f.show();
    const std::vector<module_fx_edit_view*> second = f.views();
    ASSERT_EQ(second.size(), 2u);
    for (module_fx_edit_view* v : second) EXPECT_EQ(std::count(first.begin(), first.end(), v), 0);
    for (module_fx_edit_view* v : first) EXPECT_EQ(v->getNbReference(), 1) << "the list let go of it";
    for (module_fx_edit_view* v : first) v->forget();
    EXPECT_EQ(f.list->get_views().get_built_count(), f.chain.get_structure_count());
    EXPECT_EQ(second[0]->get_height(), 18);
    EXPECT_EQ(second[1]->get_height(), 97);
    EXPECT_TRUE(second[1]->is_selected());
    EXPECT_EQ(second[1]->get_bypass_button()->getValue(), 1.0f);
    EXPECT_EQ(second[1]->get_fold_button()->getValue(), 1.0f);
    EXPECT_EQ(second[0]->get_fold_button()->getValue(), 0.0f);
}

// The third view's constructor fails: the first two stay, laid out, and the error reaches the
// caller; nothing of the third is left.
TEST(FxEditViewList, AFailingViewConstructorLeavesTheViewsBeforeIt) {
    probe_defaults reset;
    effect_list_fixture f;
    f.list->get_views().use_type_table(&probe_types());
    for (int i = 0; i < 4; ++i) f.add(std::make_unique<typed_module>(probe_type));
    probe_view::throw_after = 2;
    EXPECT_THROW(f.show(), err::runtime_error);
    EXPECT_EQ(rects_of(f), (std::vector<CRect>{CRect(0, 0, 306, 60), CRect(0, 60, 306, 120)}));
    EXPECT_EQ(f.list->get_views().total_height(), 121);
    EXPECT_EQ(f.view_ids(), (std::vector<int32_t>{1, 2}));
    f.settle();
    f.driver.render();
    // The list shows them, and rebuilds the whole chain once views can be built again.
    probe_view::throw_after = -1;
    f.show();
    EXPECT_EQ(f.views().size(), 4u);
}

TEST(FxEditViewList, TheBitmapTableAndRowOne) {
    EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[0], 48u);
    EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[39], 89u);
    EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[67], 130u);
    EXPECT_EQ(VST::quendel::fx_view_bitmap_numbers[72], 67u);
    std::set<std::size_t> unused;
    for (std::size_t s = 0; s < VST::quendel::fx_view_bitmap_numbers.size(); ++s)
        if (VST::quendel::fx_view_bitmap_numbers[s] == 0) unused.insert(s);
    EXPECT_EQ(unused, (std::set<std::size_t>{9, 35, 58, 59, 70, 71, 73}));
    // The types whose views have come, with the slot, second slot and extras of each.
    using R = VST::quendel::fx_view_type_row;
    struct expected {
        int32_t slot, second_slot;
        uint32_t extras;
    };
    const std::map<int32_t, expected> rows = {
        {1, {0, -1, R::no_bitmap_c}},   {5, {4, -1, 0}},    {6, {5, -1, 0}},   {7, {6, -1, 0}},
        {8, {7, -1, 0}},                {9, {8, -1, 0}},    {34, {32, -1, 0}}, {38, {36, -1, 0}},
        {39, {39, -1, R::no_bitmap_c}},
        // The first effect panels.
        {2, {1, -1, R::no_bitmap_c | R::colour_5}},
        {3, {2, -1, 0}},
        {16, {15, -1, R::colour_3}},
        {22, {19, -1, 0}},
        {27, {24, 42, R::second_bitmap}},
        {28, {25, -1, 0}},
        {29, {26, -1, 0}},
        {33, {31, -1, R::no_bitmap_c}},
        {35, {33, -1, 0}},
        {37, {35, -1, R::no_address}},
        {59, {62, -1, 0}},
        {60, {64, -1, 0}},
        {62, {66, -1, 0}},
        // The dynamics views.
        {4, {3, -1, 0}},
        {11, {10, -1, R::no_address}},
        {12, {11, -1, R::colour_3}},
        {13, {12, -1, R::no_address | R::colour_3}},
        {14, {13, -1, R::colour_3}},
        {15, {14, -1, R::no_address}},
        // The modulation effect panels.
        {17, {16, -1, 0}},
        {18, {17, -1, 0}},
        {19, {67, -1, 0}},
        {20, {18, -1, 0}},
        {21, {63, -1, 0}},
        {40, {41, -1, 0}},
        {58, {61, -1, 0}},
        {63, {68, -1, R::colour_3}},
        {64, {69, -1, R::colour_3}},
        {65, {40, -1, 0}},
        // The amplifier, cabinet and microphone panels.
        {46, {46, 48, R::second_bitmap}},
        {47, {47, 49, R::second_bitmap}},
        {50, {52, 53, R::second_bitmap}},
        {66, {72, -1, R::colour_5}},
        {67, {72, -1, R::colour_5}},
        {68, {72, -1, R::colour_5}},
        {69, {72, -1, R::colour_5}},
        {70, {72, -1, R::colour_5}},
        {71, {72, -1, R::colour_5}},
        {72, {72, -1, R::colour_5}},
        // The delay and reverb panels and the sibling product's three.
        {23, {20, 21, R::second_bitmap | R::colour_5}},
        {24, {37, 38, R::second_bitmap | R::colour_5}},
        {25, {22, -1, 0}},
        {26, {23, 43, R::second_bitmap}},
        {30, {28, -1, 0}},
        {31, {27, -1, 0}},
        {41, {25, -1, 0}},
        {42, {20, 21, R::second_bitmap}},
        {43, {27, -1, 0}},
        // The meter and tool panels.
        {32, {29, -1, R::colour_3}},
        {44, {44, -1, R::no_bitmap_c | R::colour_3 | R::colour_5}},
        {45, {45, -1, R::no_bitmap_c | R::colour_5}},
        {51, {54, -1, R::no_bitmap_c | R::colour_3 | R::colour_5}},
        {56, {30, -1, R::colour_3}},
        {61, {65, -1, R::colour_3}},
        // The convolution reverb panels.
        {36, {34, -1, R::file_services | R::more_colour_1}},
        {49, {51, -1, R::file_services | R::more_colour_1}},
        // The surround panels.
        {48, {50, 50, R::second_bitmap | R::colour_5}},
        {52, {55, -1, 0}},
        {53, {56, -1, 0}},
        {54, {57, -1, 0}},
        {57, {60, -1, 0}},
    };
    for (std::size_t i = 0; i < VST::quendel::fx_view_types.size(); ++i) {
        const VST::quendel::fx_view_type_row& row = VST::quendel::fx_view_types[i];
        EXPECT_EQ(row.type, int32_t(i + 1));
        const auto found = rows.find(row.type);
        EXPECT_EQ(row.create != nullptr, found != rows.end()) << "type " << i + 1;
        if (found == rows.end()) continue;
        EXPECT_EQ(row.slot, found->second.slot) << "type " << row.type;
        EXPECT_EQ(row.second_slot, found->second.second_slot) << "type " << row.type;
        EXPECT_EQ(row.extras, found->second.extras) << "type " << row.type;
    }
    // The x filter's view: slot 0 (bitmap 48), its knobs from bitmap 45, no bitmap 47.
    effect_list_fixture f;
    f.add(x_filter());
    f.show();
    module_fx_edit_view* v = f.view(0);
    EXPECT_EQ(v->getBackground(), (*f.bitmaps)[48]);
    EXPECT_EQ(v->get_header_bitmap(), (*f.bitmaps)[44]);
    EXPECT_EQ(v->get_controls()[7]->getBackground(), (*f.bitmaps)[45]);
}

} // namespace
