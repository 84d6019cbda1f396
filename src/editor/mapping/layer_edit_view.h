#pragma once
// The layer strip's list: one slot for every layer of the selected layer set, in the set's
// order, with a scroll bar and one free row below the last slot. The mouse selects layers (a
// click, Command to toggle, Shift for a range), mutes one (Option), drags a slot to another
// place (a yellow bar shows where it lands), makes an empty layer with a double click on the
// free row, and scrolls (the wheel, or dragging past either end). Files dropped on a slot go to
// that slot; dropped on the free area they make a new layer (layer_edit_drop.cpp).
//
// The slots are no views of the frame's: the list draws them and hands them their events, and
// every rebuild or clear first makes the frame and the list let go of any slot they point at
// (focus, capture, drag target, anchor, markers), so nothing reaches a slot that is gone.
//
// Locks, each held only for its step and never across a question, a dialog or a menu: the
// list's own region while its slots are rebuilt, cleared or updated; inside it, the layer
// set's region while the set's layers are read; the engine's region for each layer lookup,
// taken after the set's is left. GUI thread only.
#include <cstdint>
#include <vector>

#include "base/sync/locks.h"
#include "controls/vst_control.h"
#include "editor/core/event_views.h"
#include "editor/mapping/layer_edit.h"

namespace VST::Controls {
class dynamic_slider;
}

namespace VST::quendel {

// What the construction hands the list's scroll bar.
struct layer_list_scroll_setup {
    platform::gui::CRect rect{175, 1, 184, 482};  // list coordinates
    platform::gui::CBitmap* background = nullptr;  // editor bitmap 1
    platform::gui::CPoint background_offset{305, 159};
    platform::gui::CBitmap* handle = nullptr;      // editor bitmap 2
    platform::gui::CPoint handle_offset{415, 1};
    platform::gui::CControlListener* listener = nullptr;
};

class layer_edit_view : public Controls::CVSTControl, public layer_list_binding {
public:
    static constexpr int32_t event_update_controls = 0x1000F;
    static constexpr int32_t event_rebuild_slots = 0x10019;
    static constexpr int32_t event_zones_changed = 0x10000;
    static constexpr int32_t event_loading_begins = 0x10023;
    static constexpr int32_t event_loading_ends = 0x10024;
    static constexpr int32_t event_clear_audio_editor = 0x1003B;
    static constexpr int32_t free_row = 42;
    static constexpr int32_t double_click_ms = 400;
    static constexpr int32_t wheel_pixels = 9;
    static constexpr int32_t auto_scroll_ms = 5;
    static constexpr int32_t drag_scroll_zone = 20;
    static constexpr platform::gui::CColor marker_colour{255, 255, 0, 255};
    static constexpr platform::gui::CCoord marker_left = -1;
    static constexpr platform::gui::CCoord marker_right = 166;
    static constexpr const char* new_layer_name = "new layer";

    // The list at size (its parent's coordinates), its background from the bitmap at the
    // origin. The shared menu rebuilds its items when the list is made.
    layer_edit_view(const platform::gui::CRect& size, platform::gui::CBitmap* background,
                    const platform::gui::CPoint& background_origin, const layer_strip_setup& setup,
                    const layer_list_scroll_setup& scroll);
    ~layer_edit_view() override;

    // ---- the editor's side ----
    // The slots of the set's layers; a null set clears.
    void set_layer_set(project* shown, dsp::sampler::multi* set);
    void clear() override;
    void scroll_to_end();
    void relayout();
    void set_multi(project* shown, dsp::sampler::multi* set) override { set_layer_set(shown, set); }
    // A layer was added at the end: the new free row comes into view.
    void update_scroll_range() override { scroll_to_end(); }
    // The slots go, and the list keeps no shared menu: it makes no slot after this.
    void release_shared_menus() override;

    // ---- the toolkit's side ----
    void draw(platform::gui::CDrawContext* context) override;
    void drawRect(platform::gui::CDrawContext* context, const platform::gui::CRect& rect) override;
    bool isDirty() const override;
    Controls::CMouseEventResult onMouseDown(Controls::CPoint& where, const int32_t& buttons) override;
    Controls::CMouseEventResult onMouseMoved(Controls::CPoint& where, const int32_t& buttons) override;
    Controls::CMouseEventResult onMouseUp(Controls::CPoint& where, const int32_t& buttons) override;
    bool onWheel(const Controls::CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    void onDragEnter(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                     const Controls::CPoint& where) override;
    void onDragMove(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                    const Controls::CPoint& where) override;
    void onDragLeave(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                     const Controls::CPoint& where) override;
    // Files dropped on a slot go to it; on the free area they make a new layer
    // (layer_edit_drop.cpp).
    bool onDrop(platform::gui::CDrawContext* context, platform::gui::CDragContainer* drag,
                const Controls::CPoint& where) override;
    void update(platform::gui::CDrawContext* context) override;
    void setParentFrame(platform::gui::CFrame* frame) override;

    // ---- inspection ----
    const std::vector<layer_edit*>& get_slots() const { return slots_; }
    int64_t get_scroll_position() const;
    int64_t get_content_height() const;
    layer_edit* get_anchor() const { return anchor_; }
    layer_edit* get_before_marker() const { return slot_at_index(before_marker_); }
    layer_edit* get_after_marker() const { return slot_at_index(after_marker_); }
    bool is_reordering() const { return reordering_; }
    int32_t get_scroll_direction() const { return scroll_direction_; }
    layer_edit* get_capture() const { return capture_active_ ? capture_ : nullptr; }
    Controls::dynamic_slider* get_scroll_bar() const { return scroll_bar_; }
    dsp::sampler::multi* get_layer_set() const { return set_; }
    const layer_strip_setup& get_setup() const { return setup_; }

private:
    // The shared part of rebuild and clear: focus gone, gestures ended, slots destroyed.
    void end_slot_focus();
    void drop_slots();
    void destroy_slots();
    layer_edit* slot_at_index(int32_t index) const;
    int32_t index_of(const layer_edit* slot) const;
    int32_t slot_index_at(const Controls::CPoint& where) const;
    Controls::CPoint relative(const Controls::CPoint& where) const;
    int64_t page() const;
    void set_position(int64_t position);
    void set_auto_scroll(int32_t direction);
    void track_reorder(const Controls::CPoint& point);
    void click_slot(layer_edit& slot, int32_t buttons);
    void select_range(int32_t from, int32_t to);
    int32_t count_selected() const;
    void deselect_all();
    void new_empty_layer();
    void send(int32_t id);
    bool slot_dirty(const layer_edit& slot) const;
    bool in_view(const layer_edit& slot) const;
    platform::gui::CView* drag_target_at(const Controls::CPoint& where);
    // Free-area drops (layer_edit_drop.cpp).
    bool drop_on_free_area(platform::gui::CDragContainer* drag);

    layer_strip_setup setup_;
    memory::intrusive_ptr<platform::option_menu::menu> layer_options_;
    std::vector<layer_edit*> slots_;  // each holds one reference
    Controls::dynamic_slider* scroll_bar_ = nullptr;
    platform::gui::CPoint background_origin_;
    layer_edit* anchor_ = nullptr;
    int32_t before_marker_ = -1;
    int32_t after_marker_ = -1;
    project* project_ = nullptr;
    dsp::sampler::multi* set_ = nullptr;
    synchronization::critical_section region_;
    bool have_free_click_ = false;
    int32_t last_free_click_ = 0;
    int32_t scroll_direction_ = 0;
    int32_t scroll_time_ = 0;
    platform::gui::CView* drag_target_ = nullptr;
    layer_edit* capture_ = nullptr;
    bool capture_active_ = false;
    int32_t scroll_capture_ = 0;
    bool reordering_ = false;
    Controls::CPoint last_point_;
    layer_edit* clicked_ = nullptr;
    int32_t clicked_index_ = -1;
    platform::gui::CFrame* attach_frame_ = nullptr;

    friend class layer_edit_drop;
};

} // namespace VST::quendel
