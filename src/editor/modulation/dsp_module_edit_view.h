#pragma once
// The module rack of page 1: a scrolling column that will hold one editor per module of the
// selection (envelopes, LFOs, glide, step modulators, the MIDI generators), with its vertical
// scroll bar. It is one control: the editors and the scroll bar are not toolkit subviews; the
// rack draws them and hands them the mouse.
//
// The rack keeps, in its child context, everything the module editors are built from (their
// listener, bitmaps, colours, the engine, the shared menus, the bitmap numbers of the module
// editors); the editors themselves, the view factory and the selection and drag gestures come
// with the modulation editors. Until then the rack draws its ground and its scroll bar, and lays
// out what its list holds. GUI thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "base/containers/item_list.h"
#include "controls/bitmap_cache.h"
#include "controls/slider.h"
#include "editor/core/scrolling_view_parts.h"

class sampler_engine;

namespace platform::gui {
class COffscreenContext;
}

namespace VST::quendel {

class dsp_module_edit_view;
class editor_shared_menus;

using VST::Controls::CBitmap;
using VST::Controls::CColor;
using VST::Controls::CControl;
using VST::Controls::CCoord;
using VST::Controls::CDrawContext;
using VST::Controls::CMouseEventResult;
using VST::Controls::CPoint;
using VST::Controls::CRect;

// The rack's scroll bar listener: lays the rack out at the new position.
class dsp_module_listener : public VST::Controls::CVSTControlListener {
public:
    void valueChanged(CDrawContext* context, CControl* control) override;

    dsp_module_edit_view* rack = nullptr;
};

// The editor's module-view settings: integer entries that the module editors and the routing
// rows keep between openings.
struct module_view_settings {
    std::array<int32_t, 12> entries{};
};

// The module editors' bitmaps: the cache and the table of bitmap numbers. The builder's table
// has 73 numbers; the record holds 76 entries, the numbers first and 0 after them.
struct module_view_bitmaps {
    static constexpr std::size_t slot_count = 76;
    VST::Controls::bitmap_cache* cache = nullptr;
    std::array<uint32_t, slot_count> numbers{};
};
inline constexpr std::size_t module_view_bitmap_count = 73;
extern const std::array<uint32_t, module_view_bitmap_count> module_view_bitmap_numbers;
// The cache and the builder's numbers, the entries after them 0.
module_view_bitmaps make_module_view_bitmaps(VST::Controls::bitmap_cache* cache);

// A node holds its editor by a reference of the toolkit: it lets go by forgetting it.
struct module_view_release {
    void operator()(VST::Controls::CVSTControl* view) const noexcept;
};
using module_view_holder = std::unique_ptr<VST::Controls::CVSTControl, module_view_release>;
using module_view_node = Container::item_node<VST::Controls::CVSTControl, module_view_holder>;
using module_view_nodes = Container::item_list_ex<VST::Controls::CVSTControl, module_view_node,
                                                  view_node_pool<module_view_node>>;

// What every module editor is built from, in the order the rack keeps it.
struct module_view_parameters {
    // The rectangle the first editor gets; each further one lies below the one before.
    CRect header_rect{0, 0, 334, 18};
    VST::Controls::CVSTControlListener* listener = nullptr;
    // The grounds of the nine kinds of module editor (AHDSR, LFO, glide, flexible AHDSR, step
    // modulator, step sequencer 2, arpeggiator, arranger, note off) and the shared view bitmap.
    std::array<CBitmap*, 10> bitmaps{};
    // The editors' background offset and a second one; both (0, 0) in the editor.
    std::array<CPoint, 2> origins{};
    int32_t flags = 0;
    int32_t font_size = 8;
    CColor text_colour;
    std::string font_name = "DAZEvorAderizezu";
    // The envelope greens.
    CColor curve_colour;
    CColor curve_highlight_colour;
    void* menu_owner = nullptr;
    std::array<CColor, 2> label_colours{};
    CBitmap* handle_bitmap = nullptr;  // bitmap 2
    std::array<CColor, 4> field_colours{};
    sampler_engine* engine = nullptr;
    CColor grid_colour;
    editor_shared_menus* shared_menus = nullptr;
    int32_t layout_origin = 0;
    module_view_settings* settings = nullptr;
    void* midi_view = nullptr;  // a member of the process-wide state
    std::array<CColor, 2> step_colours{};
    module_view_bitmaps module_bitmaps;
};

// The child context: the editors' list, what they are built from, and the rack that owns it.
struct module_view_context {
    explicit module_view_context(const module_view_parameters& p) : parameters(p) {}
    module_view_context(const module_view_context&) = delete;
    module_view_context& operator=(const module_view_context&) = delete;

    module_view_nodes children;
    module_view_parameters parameters;
    // The frame the editors get as their parent frame; the rack is their parent view.
    platform::gui::CFrame* frame = nullptr;
    dsp_module_edit_view* owner = nullptr;
    // The module list shown and the modulation list that filters it: none until set.
    void* modules = nullptr;
    void* filter = nullptr;
};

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

class dsp_module_edit_view : public VST::Controls::CVSTControl {
public:
    static constexpr int32_t tag_scroll_bar = 1;
    static constexpr CPoint handle_origin{415, 1};
    static constexpr int32_t wheel_pixels = 9;

    // The control (no listener, tag 0), its child context and its scroll bar, each member torn
    // down again in reverse order when a later one fails.
    dsp_module_edit_view(const CRect& size, CBitmap* background, const CPoint& background_origin, uint32_t style,
                         const module_view_parameters& parameters, const module_scroll_bar_setup& scroll_bar);
    ~dsp_module_edit_view() override;

    // The scroll range from the editors' heights (which clamps the position), and the editors
    // stacked from -position.
    void update_layout();
    // 1 + the editors' heights; 0 with none.
    int64_t total_height() const;

    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    bool onWheel(const CPoint& where, int32_t axis, float distance, int32_t buttons) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    void update(CDrawContext* context) override;

    // ---- inspection ------------------------------------------------------------------------------
    const module_view_context& get_context() const { return context; }
    module_view_nodes& get_children() { return context.children; }
    VST::Controls::dynamic_slider& get_scroll_bar() { return scroll_bar; }
    const CPoint& get_background_origin() const { return background_origin_; }
    // No editor captured, pressed or marked, the three cursors at the list head.
    bool cursors_at_head() const;

private:
    using node_iterator = module_view_nodes::iterator;

    CPoint relative(const CPoint& where) const { return CPoint(where.x - size_.left, where.y - size_.top); }
    int64_t page() const;

    module_view_context context;
    VST::Controls::dynamic_slider scroll_bar;
    // The state of the gestures that come with the editors: all cleared.
    struct gesture_state {
        std::unique_ptr<platform::gui::COffscreenContext> offscreen;
        VST::Controls::CVSTControl* anchor = nullptr;
        node_iterator drop_before;
        node_iterator drop_after;
        node_iterator pressed_node;
        int32_t scroll_direction = 0;
        int32_t scroll_time = 0;
        platform::gui::CView* drag_child = nullptr;
        bool reorder_armed = false;
        VST::Controls::CVSTControl* capture_view = nullptr;
        bool capture_active = false;
        CPoint last_point;
        bool deselect_on_release = false;
    };
    gesture_state state;
    int32_t scroll_capture = 0;
    CPoint background_origin_;
};

} // namespace VST::quendel
