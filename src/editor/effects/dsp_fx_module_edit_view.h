#pragma once
// The effect list: a scrolling column with one effect view per module of an insert chain, in
// chain order, each folded to its title strip or open. It draws and feeds its views and its
// scroll bar itself (neither is a toolkit subview), selects modules with plain, Shift and Ctrl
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
#include "editor/effects/fx_edit_view_list.h"

namespace platform::gui {
class CDragContainer;
}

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

class dsp_fx_module_edit_view : public VST::Controls::CVSTControl, public insert_effect_list {
public:
    static constexpr int32_t tag_scroll_bar = 1;
    static constexpr CPoint handle_origin{415, 1};
    static constexpr CColor drop_marker_colour{255, 255, 0, 255};
    static constexpr int32_t wheel_pixels = 9;
    static constexpr int32_t auto_scroll_ms = 5;
    static constexpr CCoord drag_scroll_zone = 20;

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
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    void onDragEnter(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragMove(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void onDragLeave(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    bool onDrop(CDrawContext* context, platform::gui::CDragContainer* drag, const CPoint& where) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    // The views' and the scroll bar's update, then one auto-scroll step.
    void update(CDrawContext* context) override;

    // ---- inspection ------------------------------------------------------------------------------
    fx_edit_view_list& get_views() { return views; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar; }
    int64_t get_scroll_position() const { return scroll_bar.info.position; }
    dsp::sampler::dsp_fx_chain* get_modules() const { return modules; }
    module_fx_edit_view* get_anchor() const { return anchor_view; }
    // The views where a dragged module would land: above the first, below the second.
    module_fx_edit_view* get_drop_before() const { return view_at(drop_before); }
    module_fx_edit_view* get_drop_after() const { return view_at(drop_after); }
    bool is_dragging() const { return dragging; }
    int32_t get_scroll_direction() const { return scroll_direction; }

private:
    using node_iterator = fx_view_nodes::iterator;

    CPoint relative(const CPoint& where) const { return CPoint(where.x - size_.left, where.y - size_.top); }
    bool in_view(const module_fx_edit_view& v) const;
    bool poll();
    module_fx_edit_view* view_at(node_iterator it) const;
    // Rebuilds when the chain's structure moved on since the views were built.
    bool follow_chain();
    void rebuild_logging();
    // Every pointer into the views and every gesture, back to idle.
    void reset_press_state();
    void clear_focus();
    void focus_list();
    void start_auto_scroll(int32_t direction);
    void update_drop_target(const CPoint& point);
    void drop_module(node_iterator target, bool after);
    void select_range(module_fx_edit_view* anchor, module_fx_edit_view* pressed);
    platform::gui::CView* drag_target_at(const CPoint& point);

    fx_edit_view_list views;
    VST::Controls::dynamic_slider scroll_bar;
    module_fx_edit_view* anchor_view = nullptr;
    node_iterator drop_before;
    node_iterator drop_after;
    dsp::sampler::dsp_fx_chain* modules = nullptr;
    int32_t scroll_direction = 0;
    int32_t scroll_time = 0;
    platform::gui::CView* drag_target = nullptr;
    bool dragging = false;
    int32_t scroll_capture = 0;
    module_fx_edit_view* mouse_view = nullptr;
    int32_t mouse_view_active = 0;
    CPoint last_point;
    bool deselect_on_release = false;
    module_fx_edit_view* pressed_view = nullptr;
    node_iterator pressed_node;
    // What the views were built with, for a rebuild the list makes itself.
    automation_item address_;
    uint8_t flag_ = 0;
    CPoint background_origin_;
};

} // namespace VST::quendel
