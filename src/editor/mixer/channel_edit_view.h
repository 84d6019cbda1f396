#pragma once
// The mixer page's row of channel strips: a scrolling row that holds one strip per shown
// channel of the project's mixer, side by side, with a horizontal scroll bar along its bottom.
// It is one control: the strips and the scroll bar are not toolkit subviews; the row draws
// them and hands them the mouse.
//
// The row keeps, in its child context, everything a strip is built from, its own effect column
// included; the strips themselves, their gestures and the row's rebuild from the mixer come
// with the mixer views. Until then the row draws its ground and its bar, and lays out the
// strips its list holds. GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/containers/item_list.h"
#include "controls/slider.h"
#include "editor/core/scrolling_view_parts.h"
#include "editor/effects/dsp_fx_module_edit_view.h"

class sampler_engine;

namespace platform::gui {
class COffscreenContext;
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

// What the row asks of a channel strip to lay it out: a strip is wide while its effect panel
// is open. The mixer's channel strip is one.
class channel_strip : public VST::Controls::CVSTControl {
public:
    static constexpr CCoord open_width = 382;
    static constexpr CCoord folded_width = 63;

    using CVSTControl::CVSTControl;
    virtual bool effect_panel_open() const = 0;
    CCoord layout_width() const { return effect_panel_open() ? open_width : folded_width; }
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

class channel_edit_view : public VST::Controls::CVSTControl {
public:
    static constexpr int32_t tag_scroll_bar = 1;
    static constexpr CPoint handle_origin{425, 1};
    // The strips start this far in; the range ends this far short of the row's width.
    static constexpr CCoord strip_inset = 4;
    static constexpr CCoord end_inset = 6;
    static constexpr int32_t wheel_pixels = 9;

    // The control (no listener, tag 0), its child context and its scroll bar, each member torn
    // down again in reverse order when a later one fails. The engine is the row's own.
    channel_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin, uint32_t style,
                      const channel_strip_parameters& parameters, const channel_scroll_bar_setup& scroll_bar,
                      sampler_engine* engine);
    ~channel_edit_view() override;

    // The strips side by side: content width 1 + 382 per open and 63 per folded strip; the
    // scroll range ends at the larger of that and the row's width - 6 (never below a page);
    // the strips start at 4 - the position.
    void relayout();
    // 1 + the strips' widths as they lay out.
    int64_t content_width() const;
    // The end the last layout asked the scroll range for.
    int64_t get_layout_end() const { return layout_end_; }

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    void update(CDrawContext* context) override;

    // ---- inspection ------------------------------------------------------------------------------
    const channel_strip_context& get_context() const { return context; }
    channel_strip_nodes& get_strips() { return context.strips; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar; }
    const CPoint& get_background_origin() const { return background_origin_; }
    // The window layouts move the row: where its background is drawn from moves with it.
    void set_background_origin(const CPoint& origin) {
        background_origin_ = origin;
        setDirty(true);
    }
    sampler_engine* get_engine() const { return engine_; }
    // No strip captured, pressed or marked, the drop cursors at the list head.
    bool cursors_at_head() const;

private:
    using node_iterator = channel_strip_nodes::iterator;

    CPoint relative(const CPoint& where) const { return CPoint(where.x - size_.left, where.y - size_.top); }

    channel_strip_context context;
    VST::Controls::dynamic_slider scroll_bar;
    // The state of the gestures that come with the strips: all cleared.
    struct gesture_state {
        std::unique_ptr<platform::gui::COffscreenContext> offscreen;
        VST::Controls::CVSTControl* capture_child = nullptr;
        node_iterator insert_before;
        node_iterator insert_after;
        void* mixer = nullptr;
        channel_strip* anchor = nullptr;
        channel_strip* pressed = nullptr;
        int32_t pressed_channel = 0;
        bool drag_armed = false;
        bool deselect_on_up = false;
        CPoint last_point;
        int32_t scroll_direction = 0;
        int32_t scroll_time = 0;
        platform::gui::CView* drag_child = nullptr;
    };
    gesture_state state;
    sampler_engine* engine_;
    int32_t scroll_capture = 0;
    int64_t layout_end_ = 0;
    CPoint background_origin_;
};

} // namespace VST::quendel
