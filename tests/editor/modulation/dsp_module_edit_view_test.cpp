// The module rack as its constructor builds it: the control, the child context with what the
// module editors are built from, the scroll bar over the rack's height; the rack's own pool of
// nodes; a member that fails to build leaves nothing behind; editors in its list lay out and
// scroll by their heights.
#include "editor/modulation/dsp_module_edit_view.h"

#include <gtest/gtest.h>

#include <memory>

#include "gui/bitmap.h"
#include "editor/mixer/channel_edit_view.h"

namespace module_rack_tests {

using namespace VST::quendel;
using platform::gui::CPoint;
using platform::gui::CRect;

struct counting_listener : VST::Controls::CVSTControlListener {
    void valueChanged(platform::gui::CDrawContext*, platform::gui::CControl*) override { ++changes; }
    int changes = 0;
};

// A rack at its place on page 1, with pictures of its own.
struct rack_bench {
    rack_bench() {
        ground = new platform::gui::CBitmap(573, 592);
        handle = new platform::gui::CBitmap(20, 30);
        parameters.listener = &editor_listener;
        parameters.header_rect = CRect(0, 0, 334, 18);
        parameters.module_bitmaps = make_module_view_bitmaps(nullptr);
        bar.rect = CRect(334, 1, 343, 358);
        bar.listener = &bar_listener;
        bar.background = ground;
        bar.handle = handle;
        bar.background_offset = CPoint(563, 234);
        bar.style = VST::Controls::slider_style::hit_across;
    }
    ~rack_bench() {
        ground->forget();
        handle->forget();
    }
    dsp_module_edit_view* make() {
        return new dsp_module_edit_view(CRect(229, 233, 572, 592), ground, CPoint(229, 233), 0, parameters, bar);
    }

    platform::gui::CBitmap* ground;
    platform::gui::CBitmap* handle;
    counting_listener editor_listener;
    counting_listener bar_listener;
    module_view_parameters parameters;
    module_scroll_bar_setup bar;
};

TEST(DspModuleEditView, TheConstructorBuildsTheControlTheContextAndTheScrollBar) {
    rack_bench b;
    std::unique_ptr<dsp_module_edit_view, void (*)(dsp_module_edit_view*)> rack(b.make(),
                                                                                 [](dsp_module_edit_view* v) { v->forget(); });
    // The control: no listener, tag 0, its ground.
    EXPECT_EQ(rack->getTag(), 0);
    EXPECT_EQ(rack->getListener(), nullptr);
    EXPECT_EQ(rack->getBackground(), b.ground);
    EXPECT_EQ(rack->get_background_origin(), CPoint(229, 233));
    EXPECT_EQ(rack->style, 0u);
    // The context: an empty list, what the editors are built from, the rack as its owner.
    const module_view_context& c = rack->get_context();
    EXPECT_TRUE(c.children.empty());
    EXPECT_EQ(c.owner, rack.get());
    EXPECT_EQ(c.parameters.header_rect, CRect(0, 0, 334, 18));
    EXPECT_EQ(c.parameters.listener, &b.editor_listener);
    EXPECT_EQ(c.modules, nullptr);
    EXPECT_EQ(c.filter, nullptr);
    // The record of 76 entries: the builder's 73 numbers in order, then 0.
    const std::array<uint32_t, 76>& numbers = c.parameters.module_bitmaps.numbers;
    EXPECT_TRUE(std::equal(module_view_bitmap_numbers.begin(), module_view_bitmap_numbers.end(), numbers.begin()));
    EXPECT_EQ((std::array<uint32_t, 3>{numbers[73], numbers[74], numbers[75]}), (std::array<uint32_t, 3>{}));
    EXPECT_EQ((std::array<uint32_t, 4>{numbers[0], numbers[9], numbers[70], numbers[72]}),
              (std::array<uint32_t, 4>{48, 0, 40, 67}));
    // The scroll bar: tag 1, over the rack's height, its parent the rack.
    VST::Controls::dynamic_slider& bar = rack->get_scroll_bar();
    EXPECT_EQ(bar.getTag(), 1);
    EXPECT_EQ(bar.getListener(), &b.bar_listener);
    EXPECT_EQ(bar.getParentView(), rack.get());
    EXPECT_EQ(bar.getViewSize(), CRect(334, 1, 343, 358));
    EXPECT_FALSE(bar.is_horizontal());
    EXPECT_EQ((std::array<int64_t, 4>{bar.info.first_position, bar.info.end_position, bar.info.positions_per_page,
                                      bar.info.position}),
              (std::array<int64_t, 4>{0, 359, 359, 0}));
    EXPECT_EQ((std::array<int32_t, 2>{bar.cap_width, bar.cap_height}), (std::array<int32_t, 2>{9, 7}));
    EXPECT_EQ(bar.bitmap_offsets[0], CPoint(563, 234));
    EXPECT_EQ(bar.bitmap_offsets[1], CPoint(415, 1));
    EXPECT_TRUE(rack->cursors_at_head());
}

// A member that fails to build takes down the members before it and reaches the caller; the
// next rack builds whole.
TEST(DspModuleEditView, AMemberThatFailsLeavesNothingBehind) {
    rack_bench b;
    for (const view_member m : {view_member::child_context, view_member::scroll_bar, view_member::state}) {
        SCOPED_TRACE(int(m));
        failing_view_member = m;
        EXPECT_THROW(b.make(), err::runtime_error);
        EXPECT_EQ(failing_view_member, view_member::none);
    }
    b.make()->forget();
}

// The rack's nodes come from a pool of its own kind, which outlives every rack; editors in the
// list stack by their heights from the scroll position.
TEST(DspModuleEditView, EditorsInItsListLayOutByTheirHeightsFromItsOwnPool) {
    memory::quick_allocator_impl& pool = view_node_pool<module_view_node>::pool();
    EXPECT_NE(&pool, &view_node_pool<channel_strip_node>::pool());
    EXPECT_NE(&pool, &memory::static_quick_allocator<module_view_node>::pool());
    EXPECT_EQ(pool.get_blocks_per_chunk(), 256u);
    const int64_t in_use = pool.get_bytes_in_use();
    rack_bench b;
    dsp_module_edit_view* rack = b.make();
    for (const int height : {100, 200, 150})
        rack->get_children().push_back(
            module_view_holder(new VST::Controls::CVSTControl(CRect(0, 0, 334, height), nullptr, 0)));
    EXPECT_EQ(pool.get_bytes_in_use(), in_use + 3 * int64_t(pool.get_block_size()));
    EXPECT_EQ(rack->total_height(), 451);
    rack->update_layout();
    VST::Controls::slider_info& info = rack->get_scroll_bar().info;
    EXPECT_EQ(info.end_position, 451);
    info.set_position(50);
    rack->update_layout();
    std::vector<CRect> places;
    for (VST::Controls::CVSTControl& v : rack->get_children()) places.push_back(v.getViewSize());
    EXPECT_EQ(places, (std::vector<CRect>{{0, -50, 334, 50}, {0, 50, 334, 250}, {0, 250, 334, 400}}));
    // The listener lays it out from the bar's position.
    dsp_module_listener listener;
    info.set_position(0);
    listener.valueChanged(nullptr, nullptr);
    listener.rack = rack;
    listener.valueChanged(nullptr, nullptr);
    EXPECT_EQ(rack->get_children().front().getViewSize().top, 0);
    rack->forget();
    EXPECT_EQ(pool.get_bytes_in_use(), in_use);
}

} // namespace module_rack_tests
