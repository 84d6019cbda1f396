#pragma once
// The effect list: a scrolling column with one effect view per module of an insert chain, in
// chain order, each folded to its title strip or open: the shared scrolling column
// (scrolling_item_list.h). It draws and feeds its views and its scroll bar itself (neither is a
// toolkit subview), selects modules with plain, Shift and Ctrl
// clicks on a view's title, moves a module to another place in the chain by dragging it (a
// yellow line marks where it lands, and the column scrolls by itself while the mouse is held
// beyond its top or bottom), scrolls with the wheel, and hands file drags to the view under
// the mouse.
//
// The list does not observe its chain, but it never reaches a module the chain no longer
// holds: every pass (idle, drawing, mouse, wheel, drags) first compares the chain's structure
// count with the one the views were built from and rebuilds them when it moved, which also
// ends any press or drag in progress. GUI thread only.
#include <cstdint>

#include "controls/slider.h"
#include "editor/core/insert_effect_list.h"
#include "editor/core/scrolling_item_list.h"
#include "editor/effects/fx_edit_view_list.h"

namespace VST::quendel {

class dsp_fx_module_edit_view;

// The scroll bar's listener: lays the owner's views out at the new position.
class dsp_fx_module_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(CDrawContext* context, platform::gui::CControl* control) override;

    dsp_fx_module_edit_view* owner = nullptr;
};

// The scroll bar, in the list's coordinates.
struct fx_scroll_bar_setup {
    CRect rect;
    VST::Controls::CControlListener* listener = nullptr;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CPoint background_offset;
    uint32_t style = 0;
    int32_t cap_width = 9;
    int32_t cap_height = 7;
};

class dsp_fx_module_edit_view
    : public scrolling_item_list<dsp_fx_module_edit_view, module_fx_edit_view, fx_view_nodes>,
      public insert_effect_list {
public:
    static constexpr CCoord drop_marker_width = 306;

    dsp_fx_module_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin, uint32_t style,
                            const fx_view_context& views, const fx_scroll_bar_setup& scroll_bar);
    ~dsp_fx_module_edit_view() override;

    // ---- what the editor asks -------------------------------------------------------------------
    // Rebuilds the views from the chain and lays them out; the scroll position stays where it
    // can. An error of a view's constructor leaves the views before it laid out and goes to
    // the caller.
    void set_modules(dsp::sampler::dsp_fx_chain* chain, const automation_item& address, uint8_t flag) override;
    void clear_modules() override;
    void refresh_views() override;
    void clamp_scroll() override;
    void set_list_dirty() override { setDirty(true); }

    // The scroll end from the views' heights (which clamps the position), and the views stacked
    // from -position.
    void layout_views();

    // ---- the control ---------------------------------------------------------------------------
    // A view folded or unfolded and not yet resized counts too.
    bool isDirty() const override;
    void setParentFrame(platform::gui::CFrame* frame) override;

    // ---- inspection ------------------------------------------------------------------------------
    fx_edit_view_list& get_views() { return views; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar; }
    dsp::sampler::dsp_fx_chain* get_modules() const { return modules; }
    bool is_dragging() const { return is_reorder_armed(); }

private:
    friend class scrolling_item_list<dsp_fx_module_edit_view, module_fx_edit_view, fx_view_nodes>;
    static constexpr const char* rebuild_failure_text = "dsp_fx_module_edit_view: an effect view could not be built: ";
    // The effect panels draw straight onto the frame's picture.
    static constexpr bool draws_offscreen = false;

    void build(dsp::sampler::dsp_fx_chain* chain, const automation_item& address, uint8_t flag);

    // ---- what the column asks ----------------------------------------------------------------
    fx_view_nodes& item_nodes() { return views.views(); }
    // Rebuilds when the chain's structure moved on since the views were built.
    bool follow();
    void rebuild_items() { build(modules, address_, flag_); }
    uint64_t structure_generation() const { return generation; }
    uint64_t built_count() const { return views.get_built_count(); }
    void set_built_count(uint64_t count) { views.set_built_count(count); }
    bool item_selected(const module_fx_edit_view& v) const { return v.is_selected(); }
    int32_t count_selected_items() const { return views.count_selected(); }
    void deselect_all_items() { views.deselect_all(); }
    void select_only(module_fx_edit_view& v, bool many);
    void drop_item(node_iterator target, bool after);
    void update_items(CDrawContext* context) { views.update_all(context); }
    // Every view in sight re-reads its controls before the drawing, and the column is laid out.
    void prepare_content();
    // A view that holds the clip and paints all of it from its kept pictures hides the ground.
    bool ground_hidden(CDrawContext* context, const CRect& clip);
    void update_layout() { layout_views(); }

    fx_edit_view_list views;
    VST::Controls::dynamic_slider scroll_bar;
    dsp::sampler::dsp_fx_chain* modules = nullptr;
    // What the views were built with, for a rebuild the list makes itself.
    automation_item address_;
    uint8_t flag_ = 0;
    uint64_t generation = 0;
};

} // namespace VST::quendel
