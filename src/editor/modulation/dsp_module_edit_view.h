#pragma once
// The module rack of the modulation page: a scrolling column with one editor view per module
// of the selected layer that the edited scope's modulation list uses (envelopes, LFOs, glide,
// step modulators, the MIDI generators), in the layer's module order. It is one control: the
// views and the scroll bar are not toolkit subviews; the rack lays them out, draws them through
// an offscreen picture of its own size and hands them the mouse, the wheel and file drags. It
// selects modules with plain, Shift and Ctrl clicks on a view's header, moves a module to
// another place in the layer by dragging it (a yellow line marks where, and the rack scrolls
// by itself while the mouse is held beyond its top or bottom), and scrolls with the wheel.
//
// The rack does not observe the layer, but it never reaches a module the layer no longer holds:
// every pass (idle, drawing, mouse, wheel, drags, the editor's calls) first compares the module
// list's structure count with the one the views were built from and rebuilds them when it
// moved, which also ends any press or drag in progress. GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/containers/item_list.h"
#include "controls/bitmap_cache.h"
#include "controls/slider.h"
#include "editor/core/module_rack.h"
#include "editor/core/scrolling_view_parts.h"
#include "editor/modulation/module_edit_view.h"
#include "editor/core/scrolling_item_list.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_module_list.h"

class sampler_engine;

namespace platform::gui {
class CFrame;
}

namespace VST::quendel {

class dsp_module_edit_view;
class editor_shared_menus;

using VST::Controls::CControl;

// The rack's scroll bar listener: lays the rack out at the new position.
class dsp_module_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(CDrawContext* context, CControl* control) override;

    dsp_module_edit_view* rack = nullptr;
};

// The module views' bitmaps by number: the cache and the table of bitmap numbers the views
// read (entry 70: the step sequencer pro's ground). The builder's table has 73 numbers; the
// record holds 76 entries, the numbers first and 0 after them.
struct module_view_bitmaps {
    static constexpr std::size_t slot_count = 76;
    VST::Controls::bitmap_cache* cache = nullptr;
    std::array<uint32_t, slot_count> numbers{};
};
inline constexpr std::size_t module_view_bitmap_count = 73;
extern const std::array<uint32_t, module_view_bitmap_count> module_view_bitmap_numbers;
// The cache and the builder's numbers, the entries after them 0.
module_view_bitmaps make_module_view_bitmaps(VST::Controls::bitmap_cache* cache);

// What every module view is built from, in the order the rack keeps it. The colours are the
// editor's palette values; the views read the ones their rows pass.
struct module_view_parameters {
    // The rectangle of the first view; each further one lies 18 rows below the one before.
    CRect header_rect{0, 0, 334, 18};
    VST::Controls::CVSTControlListener* listener = nullptr;
    // The grounds of the nine kinds of module view (AHDSR, LFO, glide, flexible AHDSR, step
    // modulator, step sequencer 2, arpeggiator, arranger, note off) and the shared view bitmap.
    std::array<CBitmap*, 10> bitmaps{};
    // The views' background offset and a second one; both (0, 0) in the editor.
    std::array<CPoint, 2> origins{};
    int32_t flags = 0;
    // Colours 1 and 2: the font size and the value text colour.
    int32_t font_size = 8;
    CColor text_colour;
    std::string font_name = "DAZEvorAderizezu";
    // Colours 3 and 4: the envelope colours A and B.
    CColor curve_colour;
    CColor curve_highlight_colour;
    void* menu_owner = nullptr;
    // Colours 5 and 6: the display colour and the name colour.
    std::array<CColor, 2> label_colours{};
    CBitmap* handle_bitmap = nullptr;  // bitmap 2
    // Colours 7 to 10; 10 is the envelope colour C.
    std::array<CColor, 4> field_colours{};
    sampler_engine* engine = nullptr;
    CColor grid_colour;  // colour 11
    // The automation record: the shared menus give the automation and its menu unless these
    // are set; the colours of an assigned, a bypassed and a learning target.
    editor_shared_menus* shared_menus = nullptr;
    automation_access* automation = nullptr;
    automation_options_ex* automation_menu = nullptr;
    std::array<CColor, 3> automation_colours{};
    int32_t layout_origin = 0;
    module_view_settings* settings = nullptr;
    void* midi_view = nullptr;  // a member of the process-wide state
    std::array<CColor, 2> step_colours{};  // colours 12 and 13
    // The colour table's entries 0 to 6: the step sequencer's bars, beat and step grid, the
    // step modulator's bars, beat and step grid, and its zero line.
    std::array<CColor, 7> step_table{};
    // The MIDI-file controls' text: normal, and while the file is bypassed.
    std::array<CColor, 2> midi_file_colours{};
    module_view_bitmaps module_bitmaps;
};

// A node lets go of its view by forgetting it, so that a view whose own handler runs while the
// list is rebuilt lives until the handler returns.
struct module_view_release {
    void operator()(module_edit_view* view) const noexcept;
};
using module_view_holder = std::unique_ptr<module_edit_view, module_view_release>;
using module_view_node = Container::item_node<module_edit_view, module_view_holder>;
// The nodes come from the rack's own pool, which outlives every rack.
using module_view_nodes = Container::item_list_ex<module_edit_view, module_view_node,
                                                  view_node_pool<module_view_node>>;

using module_view_creator = module_edit_view* (*)(const module_view_args& args);

// One row of the factory's table: the view of a module type and what it is built from.
struct module_view_type_row {
    enum extra : uint32_t {
        envelope_colours = 0x1,  // colours 3 and 4
        envelope_colour_c = 0x2, // colour 10
    };
    int32_t type = 0;
    module_view_creator create = nullptr;  // none: modules of the type get no view
    // Its ground: an entry of the parameters' bitmaps, or (-1) entry 70 of the bitmap numbers.
    int32_t bitmap = -1;
    uint32_t extras = 0;
};
inline constexpr std::size_t module_view_type_count = 10;
using module_view_type_table = std::array<module_view_type_row, module_view_type_count>;
// Row t for module type t.
extern const module_view_type_table module_view_types;

// The views of the rack together with what they are built from.
class module_edit_view_list {
public:
    module_edit_view_list(const module_view_parameters& p, dsp_module_edit_view* owner_view);
    ~module_edit_view_list();
    module_edit_view_list(const module_edit_view_list&) = delete;
    module_edit_view_list& operator=(const module_edit_view_list&) = delete;

    // The factory: the old views go, then one view per module of the list that the filter uses
    // (every module without a filter), in list order, for the types that have a creator. A
    // creator that throws leaves the views made before it and the error goes to the caller.
    void build(const dsp::sampler::dsp_modifier_list* filter, dsp::sampler::dsp_module_list* modules);
    // Again with what the last build was given, laid out at the last origin.
    void rebuild();
    // Every view goes; no module is touched.
    void clear();
    // Top to bottom from origin, in list order; left and right stay.
    void layout(CCoord origin);
    // 1 + the views' heights.
    int64_t total_height() const;
    // The first view whose hit test holds the point, or end().
    module_view_nodes::iterator find_at(const CPoint& where);
    int32_t count_selected() const;
    // Through the shown list: every module of it, views or not.
    void deselect_all();
    void fold_all();
    void set_module_selected(int32_t module_id, bool on);
    void open_module(int32_t module_id);
    void update(CDrawContext* context);
    void set_parent_frame(platform::gui::CFrame* frame);

    module_view_nodes& views() { return children; }
    const module_view_nodes& views() const { return children; }
    bool empty() const { return children.empty(); }
    dsp::sampler::dsp_module_list* get_modules() const { return modules; }
    const dsp::sampler::dsp_modifier_list* get_filter() const { return filter; }
    // The module list's structure count the views were built from.
    uint64_t get_built_count() const { return built_count; }
    // Counts every build and clearing.
    uint64_t get_generation() const { return generation; }
    // After a move the rack made in the list and mirrored in its own nodes.
    void set_built_count(uint64_t count) { built_count = count; }
    // The table the factory reads; tests give their own.
    void use_type_table(const module_view_type_table* table) { types = table ? table : &module_view_types; }

    module_view_nodes children;
    const module_view_parameters parameters;
    platform::gui::CFrame* frame = nullptr;
    dsp_module_edit_view* const owner;

private:
    module_view_args args_for(const module_view_type_row& row, dsp::sampler::dsp_module_list::node_type* node) const;
    CBitmap* ground_of(const module_view_type_row& row) const;
    module_view_automation automation_of() const;

    dsp::sampler::dsp_module_list* modules = nullptr;
    const dsp::sampler::dsp_modifier_list* filter = nullptr;
    CCoord origin = 0;
    uint64_t built_count = 0;
    // Counts every build and clearing.
    uint64_t generation = 0;
    const module_view_type_table* types = &module_view_types;
};
// The name the section page's construction knows the record by.
using module_view_context = module_edit_view_list;

// The scroll bar, in the rack's coordinates.
struct module_scroll_bar_setup {
    CRect rect;
    VST::Controls::CControlListener* listener = nullptr;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CPoint background_offset;
    uint32_t style = 0;
    int32_t cap_width = 9;
    int32_t cap_height = 7;
};

class dsp_module_edit_view : public scrolling_item_list<dsp_module_edit_view, module_edit_view, module_view_nodes>,
                             public module_rack {
public:
    static constexpr CCoord drop_marker_width = 334;

    // The control (no listener, tag 0), its list of views (empty: no module list, no filter)
    // and its scroll bar over the rack's height, each member torn down again in reverse order
    // when a later one fails.
    dsp_module_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin, uint32_t style,
                         const module_view_parameters& parameters, const module_scroll_bar_setup& scroll_bar);
    ~dsp_module_edit_view() override;

    // ---- what the editor asks -------------------------------------------------------------------
    // Rebuilds the views and lays them out; the scroll position stays where it can. An error
    // of a view's constructor leaves the views before it laid out and goes to the caller.
    void set_modules(const dsp::sampler::dsp_modifier_list* filter, dsp::sampler::dsp_module_list* modules) override;
    void clear() override;
    void scroll_to_end() override;
    // Nothing when no view shows the module.
    void scroll_to_module(int32_t module_id) override;
    void set_rack_dirty() override { setDirty(true); }
    // The scroll end from the views' heights (which clamps the position), and the views
    // stacked from -position.
    void update_layout();
    void deselect_all_modules();
    void fold_all_modules();
    void open_module(int32_t module_id);
    void select_module(int32_t module_id, bool on);
    // The scroll bar when its hit test holds the point (rack coordinates), else the first
    // view whose does, else none.
    platform::gui::CView* view_at(const CPoint& where);

    // ---- the control ---------------------------------------------------------------------------
    void setParentFrame(platform::gui::CFrame* frame) override;

    // ---- inspection ------------------------------------------------------------------------------
    module_edit_view_list& get_views() { return views; }
    const module_edit_view_list& get_context() const { return views; }
    module_view_nodes& get_children() { return views.children; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar; }
    // No view captured, pressed or marked, no drag child, no gesture: the state of a new rack.
    bool cursors_at_head() const { return gestures_idle() && !offscreen; }

private:
    friend class scrolling_item_list<dsp_module_edit_view, module_edit_view, module_view_nodes>;
    static constexpr const char* rebuild_failure_text = "dsp_module_edit_view: a module view could not be built: ";

    // ---- what the column asks ----------------------------------------------------------------
    module_view_nodes& item_nodes() { return views.children; }
    // Rebuilds when the list's structure moved on since the views were built.
    bool follow();
    void rebuild_items() {
        reset_press_state();
        views.rebuild();
    }
    uint64_t structure_generation() const { return views.get_generation(); }
    uint64_t built_count() const { return views.get_built_count(); }
    void set_built_count(uint64_t count) { views.set_built_count(count); }
    bool item_selected(const module_edit_view& view) const { return view.is_selected(); }
    int32_t count_selected_items() const { return views.count_selected(); }
    void deselect_all_items() { views.deselect_all(); }
    void select_only(module_edit_view& view, bool many);
    void drop_item(node_iterator target, bool after);
    void update_items(CDrawContext* context) { views.update(context); }
    // Heights may have changed since the last layout (a view folded or opened).
    void prepare_content();

    module_edit_view_list views;
    VST::Controls::dynamic_slider scroll_bar;
};

} // namespace VST::quendel
