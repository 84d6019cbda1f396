#pragma once
// The mixer page's row of channel strips: a scrolling row that holds one strip per shown
// channel of the project's mixer, side by side, with a horizontal scroll bar along its bottom.
// It is one control: the strips and the scroll bar are not toolkit subviews; the row draws
// them and hands them the mouse.
//
// The row keeps, in its child context, everything a strip is built from, its own effect column
// included. It is the shared scrolling column (scrolling_item_list.h) laid sideways: strips are
// selected with plain, Shift and Command clicks and dragged to reorder the mixer's channels
// (a yellow bar marks where, the row scrolls by itself while the mouse is held beyond an
// edge), and the row rebuilds every strip when the mixer's changed mark is raised. GUI thread
// only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/containers/item_list.h"
#include "controls/slider.h"
#include "editor/core/scrolling_item_list.h"
#include "editor/core/scrolling_view_parts.h"
#include "editor/core/view_bindings.h"
#include "editor/effects/dsp_fx_module_edit_view.h"

class sampler_engine;

namespace dsp::mixer {
class mixer;
}

namespace VST::quendel {

class channel_edit_view;

using VST::Controls::CBitmap;
using VST::Controls::CColor;
using VST::Controls::CCoord;
using VST::Controls::CDrawContext;
using VST::Controls::CMouseEventResult;
using VST::Controls::CPoint;
using VST::Controls::CRect;

// What the row asks of a channel strip to lay it out, select it and drag it: a strip is wide
// while its effect panel is open. The mixer's channel strip is one.
class channel_strip : public VST::Controls::CVSTControl {
public:
    static constexpr CCoord open_width = 382;
    static constexpr CCoord folded_width = 63;

    using CVSTControl::CVSTControl;
    virtual bool effect_panel_open() const = 0;
    CCoord layout_width() const { return effect_panel_open() ? open_width : folded_width; }
    CCoord get_center() const { return (size_.left + size_.right) / 2; }
    // Whether the point (row coordinates) lies on a child the strip shows.
    virtual bool hit_child(const CPoint&) { return false; }
    virtual bool is_selected() const { return false; }
    virtual void set_selected(bool) {}
    virtual int32_t get_channel_id() const { return 0; }
};

// A node holds its strip by a reference of the toolkit: it lets go by forgetting it.
struct channel_strip_release {
    void operator()(channel_strip* strip) const noexcept;
};
using channel_strip_holder = std::unique_ptr<channel_strip, channel_strip_release>;
using channel_strip_node = Container::item_node<channel_strip, channel_strip_holder>;
using channel_strip_nodes =
    Container::item_list_ex<channel_strip, channel_strip_node, view_node_pool<channel_strip_node>>;

// What every strip is built from, in the order the row keeps it.
struct channel_strip_parameters {
    CRect strip_rect{0, 0, 63, 408};
    VST::Controls::CVSTControlListener* listener = nullptr;
    CBitmap* ground = nullptr;   // bitmap 33
    CBitmap* buttons = nullptr;  // bitmap 32
    int32_t flags = 0;
    int32_t font_size = 8;
    CColor label_colour;
    CColor send_off_colour;
    std::string font_name = "DAZEvorAderizezu";
    // The strip's menus (send targets and output): bitmap and image height each.
    std::array<CBitmap*, 4> menu_bitmaps{};
    std::array<int32_t, 4> menu_heights{};
    void* menu_owner = nullptr;
    CBitmap* knob = nullptr;  // bitmap 47
    int32_t knob_frames = 127;
    // The output counts a strip's output menu offers.
    int32_t mono_outputs = 0;
    int32_t stereo_outputs = 1;
    sampler_engine* engine = nullptr;
    CBitmap* meters = nullptr;  // bitmap 34
    CPoint meter_origin{0, 129};
    int32_t meter_segment = 8;
    // The label colour and the name colours of layer, custom, bus and output channels, and the
    // second send display colour.
    std::array<CColor, 6> name_colours{};
    // Each strip's own effect column: its ground, where it draws from, its views' context and
    // its scroll bar (the strip gives the listener).
    CBitmap* effect_ground = nullptr;  // bitmap 12
    CPoint effect_ground_origin;
    fx_view_context effect_views;
    fx_scroll_bar_setup effect_scroll_bar;
};

// The child context: the strips, what they are built from, and the row that owns it.
struct channel_strip_context {
    explicit channel_strip_context(const channel_strip_parameters& p) : parameters(p) {}
    channel_strip_context(const channel_strip_context&) = delete;
    channel_strip_context& operator=(const channel_strip_context&) = delete;

    channel_strip_nodes strips;
    channel_strip_parameters parameters;
    platform::gui::CFrame* frame = nullptr;
    channel_edit_view* owner = nullptr;
};

// The scroll bar, in the row's coordinates.
struct channel_scroll_bar_setup {
    CRect rect;
    VST::Controls::CControlListener* listener = nullptr;
    CBitmap* background = nullptr;
    CBitmap* handle = nullptr;
    CPoint background_offset;
    uint32_t style = VST::Controls::slider_style::horizontal;
    int32_t cap_width = 7;
    int32_t cap_height = 9;
};

class channel_edit_view
    : public scrolling_item_list<channel_edit_view, channel_strip, channel_strip_nodes>,
      public mixer_view_binding {
public:
    static constexpr int32_t tag_scroll_bar = 1;
    static constexpr CPoint handle_origin{425, 1};
    // The strips start this far in; the range ends this far short of the row's width.
    static constexpr CCoord strip_inset = 4;
    static constexpr CCoord end_inset = 6;
    static constexpr int32_t message_selection_changed = 0x10022;
    static constexpr int32_t message_mixer_changed = 0x10029;

    // The control (no listener, tag 0), its child context and its scroll bar, each member torn
    // down again in reverse order when a later one fails. The engine is the row's own.
    channel_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin, uint32_t style,
                      const channel_strip_parameters& parameters, const channel_scroll_bar_setup& scroll_bar,
                      sampler_engine* engine);
    ~channel_edit_view() override;

    // ---- what the editor asks ---------------------------------------------------------------
    // One strip for every channel of the mixer that is not hidden, in mixer order; null empties
    // the row (as clear). Every press, mark and anchor lets go first.
    void set_mixer(dsp::mixer::mixer* mixer) override;
    void clear();
    dsp::mixer::mixer* get_mixer() const { return mixer_; }

    // The strips side by side: content width 1 + 382 per open and 63 per folded strip; the
    // scroll range ends at the larger of that and the row's width - 6 (never below a page);
    // the strips start at 4 - the position.
    void relayout();
    // 1 + the strips' widths as they lay out.
    int64_t content_width() const;
    // The end the last layout asked the scroll range for.
    int64_t get_layout_end() const { return layout_end_; }

    // ---- what the strips and their listeners ask ---------------------------------------------
    void refresh_levels();
    // Layer and custom strips in the silenced look while a layer or custom channel solos, buses
    // while a bus does.
    void refresh_mute_looks();
    void refresh_solo_buttons();
    void refresh_peak_readouts();
    // The editor's listener (the strips' parameters hold it).
    VST::Controls::CVSTControlListener* get_listener() const { return context.parameters.listener; }

    // ---- the control ---------------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    // The strip whose effect panel lies under the point first, then the row by 9 pixels a unit.
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    // Skipped while a mouse action of the row runs (a modal menu's idle calls it): then the
    // strips, a rebuild when the mixer changed, one auto-scroll step.
    void update(CDrawContext* context) override;

    // ---- inspection ------------------------------------------------------------------------------
    const channel_strip_context& get_context() const { return context; }
    channel_strip_nodes& get_strips() { return context.strips; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar; }
    // The window layouts move the row: where its background is drawn from moves with it.
    void set_background_origin(const CPoint& origin) {
        background_origin_ = origin;
        setDirty(true);
    }
    sampler_engine* get_engine() const { return engine_; }
    // No strip captured, pressed or marked, no drag, no anchor.
    bool cursors_at_head() const { return gestures_idle(); }
    bool is_busy() const { return busy_; }

private:
    friend class scrolling_item_list<channel_edit_view, channel_strip, channel_strip_nodes>;
    static constexpr const char* rebuild_failure_text = "channel_edit_view: a channel strip could not be built: ";
    // The strips' effect panels draw straight onto the frame's picture.
    static constexpr bool draws_offscreen = false;
    static constexpr bool horizontal = true;

    // Marks a mouse action of the row running, for its whole length and every way out.
    class busy_scope {
    public:
        explicit busy_scope(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
        ~busy_scope() { flag_ = was_; }
        busy_scope(const busy_scope&) = delete;
        busy_scope& operator=(const busy_scope&) = delete;

    private:
        bool& flag_;
        bool was_;
    };

    // ---- what the column asks ----------------------------------------------------------------
    channel_strip_nodes& item_nodes() { return context.strips; }
    // The mixer's changed mark, taken and cleared in one step, rebuilds the strips; never while
    // a mouse action of the row runs.
    bool follow();
    void rebuild_items();
    uint64_t structure_generation() const { return generation_; }
    uint64_t built_count() const { return 0; }
    void set_built_count(uint64_t) {}
    bool item_selected(const channel_strip& s) const { return s.is_selected(); }
    int32_t count_selected_items() const;
    void deselect_all_items();
    void select_only(channel_strip& s, bool many);
    void drop_item(node_iterator target, bool after);
    void update_items(CDrawContext* context);
    void update_layout() { relayout(); }
    void selection_changed() { tell(message_selection_changed); }
    void tell(int32_t id);

    channel_strip_context context;
    VST::Controls::dynamic_slider scroll_bar;
    sampler_engine* engine_;
    dsp::mixer::mixer* mixer_ = nullptr;
    uint64_t generation_ = 0;
    int64_t layout_end_ = 0;
    bool busy_ = false;
};

} // namespace VST::quendel
