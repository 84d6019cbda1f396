#pragma once
// The routing editor of the modulation page: a scrolling column with one routing row per
// assignment of the edited scope's modulation list (the whole layer, an alternate or a
// section), in the list's order. Like the module rack it is one control: the rows and the
// scroll bar are not toolkit subviews; the list lays them out, draws them through an offscreen
// picture of its own size and hands them the mouse, the wheel and file drags. It selects rows
// with plain, Shift and Ctrl clicks (a selected row selects the module that feeds it in the
// rack), and reorders the modulation list by dragging a row.
//
// The list does not observe the layer, but it never reaches an assignment the layer no longer
// holds: every pass first compares the modulation list's structure count with the one the rows
// were built from and rebuilds them when it moved, which also ends any press or drag in
// progress. GUI thread only.
#include <cstdint>
#include <memory>

#include "base/containers/item_list.h"
#include "controls/slider.h"
#include "editor/core/scroll_listeners.h"
#include "editor/core/scrolling_view_parts.h"
#include "editor/core/view_bindings.h"
#include "editor/modulation/dsp_modifier_edit.h"
#include "editor/core/scrolling_item_list.h"

namespace platform::gui {
class CFrame;
}

namespace VST::quendel {

class dsp_module_edit_view;

// A node lets go of its row by forgetting it, so that a row whose own handler runs while the
// list is rebuilt lives until the handler returns.
struct modifier_row_release {
    void operator()(dsp_modifier_edit* row) const noexcept;
};
using modifier_row_holder = std::unique_ptr<dsp_modifier_edit, modifier_row_release>;
using modifier_row_node = Container::item_node<dsp_modifier_edit, modifier_row_holder>;
// The nodes come from the list's own pool, apart from the rack's, which outlives every list.
using modifier_row_nodes = Container::item_list_ex<dsp_modifier_edit, modifier_row_node,
                                                   view_node_pool<modifier_row_node>>;

// The scroll bar, in the list's coordinates.
struct modifier_scroll_bar_setup {
    CRect rect{216, 1, 225, 358};
    VST::Controls::CControlListener* listener = nullptr;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CPoint background_offset{216, 234};
    uint32_t style = 0;
    int32_t cap_width = 9;
    int32_t cap_height = 7;
};

class dsp_modifier_edit_view
    : public scrolling_item_list<dsp_modifier_edit_view, dsp_modifier_edit, modifier_row_nodes>,
      public modifier_view_layout,
      public modifier_list_binding {
public:
    static constexpr CCoord drop_marker_width = 216;

    // row: what every row is built from (its rectangle that of the first row, its list and
    // rack filled in here).
    dsp_modifier_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin,
                           const modifier_row_args& row, const modifier_scroll_bar_setup& scroll_bar);
    ~dsp_modifier_edit_view() override;

    // ---- what the editor asks -------------------------------------------------------------------
    // One row per assignment of the list, laid out; the anchor forgotten. Both lists are
    // borrowed: clear the editor before either can go. A row that cannot be built leaves the
    // rows before it and the error goes to the caller.
    void set_modifiers(dsp::sampler::dsp_modifier_list* modifiers, dsp::sampler::dsp_module_list* modules,
                       int32_t section_id) override;
    // Every row goes, no assignment touched, and no pointer into the layer stays.
    void clear() override;
    void update_layout();
    void relayout() override { update_layout(); }
    void scroll_to_end();
    // Nothing when no row shows the assignment.
    void scroll_to_row(int32_t assignment_id);
    void deselect_all_rows();
    int32_t count_selected() const;

    // ---- the control ---------------------------------------------------------------------------
    void setParentFrame(platform::gui::CFrame* frame) override;

    // ---- inspection ------------------------------------------------------------------------------
    modifier_row_nodes& get_rows() { return rows; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar; }
    int64_t get_scroll_end() const { return scroll_bar.info.end_position; }
    dsp::sampler::dsp_modifier_list* get_modifiers() const { return modifiers; }
    int32_t get_section_id() const { return section_id; }
    // No row captured, pressed or marked, no drag child, no gesture.
    bool cursors_at_head() const { return gestures_idle(); }
    // 1 + the rows' heights.
    int64_t total_height() const;
    // The row at the point (list coordinates), or null.
    dsp_modifier_edit* row_at(const CPoint& where);

private:
    friend class scrolling_item_list<dsp_modifier_edit_view, dsp_modifier_edit, modifier_row_nodes>;
    static constexpr const char* rebuild_failure_text = "dsp_modifier_edit_view: a routing row could not be built: ";

    void build(dsp::sampler::dsp_modifier_list* modifiers, dsp::sampler::dsp_module_list* modules, int32_t section_id);
    void destroy_rows();
    bool option_open_feeding_module();

    // ---- what the column asks ----------------------------------------------------------------
    modifier_row_nodes& item_nodes() { return rows; }
    // Rebuilds when the list's structure moved on since the rows were built.
    bool follow();
    void rebuild_items() { build(modifiers, modules, section_id); }
    uint64_t structure_generation() const { return generation; }
    uint64_t built_count() const { return built_count_; }
    void set_built_count(uint64_t count) { built_count_ = count; }
    bool item_selected(const dsp_modifier_edit& row) const;
    int32_t count_selected_items() const { return count_selected(); }
    void deselect_all_items() { deselect_all_rows(); }
    void select_only(dsp_modifier_edit& row, bool many);
    void drop_item(node_iterator target, bool after);
    void update_items(CDrawContext* context);
    // File drops reach the rows only, never the scroll bar.
    platform::gui::CView* drop_target_at(const CPoint& where);
    // The press is over; the anchor stays for the next Shift click.
    void after_release();

    modifier_row_nodes rows;
    VST::Controls::dynamic_slider scroll_bar;
    dsp_module_edit_view* rack;
    dsp::sampler::dsp_modifier_list* modifiers = nullptr;
    dsp::sampler::dsp_module_list* modules = nullptr;
    int32_t section_id = 0;

    modifier_row_args row_args;
    uint64_t built_count_ = 0;
    uint64_t generation = 0;
};

// What the editor shows after 0x10014 and in its full updates: with exactly one edit-selected
// entry of the selected layer's section list, the rows of that entry's modulation list;
// otherwise (several, none, no layer) no rows.
void show_edited_routings(sampler_engine& engine, dsp_modifier_edit_view& list);

} // namespace VST::quendel
