#pragma once
// One modulation routing of the modulation page: a row of the routing editor with the
// assignment's off switch, source and destination menus, its start and end values in the
// destination's units, the learn button and controller number of automation sources, and the
// curve panel below (the response curve with its amount and linear switch, two halves for
// pitchbend, or the step table with its count, presets and smoothing).
//
// The row is one control that owns its children outside any container: it lays them out, draws
// them, routes the mouse to them and listens to them. What it shows follows from the
// assignment's source, destination, value kind and flags at every pass, so changes made
// elsewhere show at the next idle. The start and end values go through the selected layer; every
// other field is one of the assignment's shared fields, written here directly. The assignment
// and its node are not owned: the routing editor drops its rows before the layer lets the
// assignment go. GUI thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "controls/vst_control.h"
#include "editor/modulation/module_edit_view.h"
#include "modulation/dsp_modifier_list.h"

class sampler_engine;

namespace VST::Controls {
class CVSTOnOffButton;
class CVSTParamDisplayDeluxe;
class curve_display;
class dynamic_option_menu_ex;
class vst_option_menu;
}

namespace VST::quendel {

class automation_on_off_button;
class dsp_free_matrix_edit;
class dsp_modifier_edit_view;
class dsp_module_edit_view;

// The messages of the learn button: the editor adds (removes) a learn request of the layer.
inline constexpr int32_t message_modifier_learn_on = 0x1002E;
inline constexpr int32_t message_modifier_learn_off = 0x1002F;
// What both carry.
struct modifier_learn_record {
    int32_t kind = 0;  // 0 MIDI controller, 1 host automation, 2 custom control
    int32_t zero = 0;
    int32_t section_id = 0;
    int32_t assignment_id = 0;
};

// The page's colours a row uses, by what it paints.
struct modifier_row_colours {
    CColor text{216, 221, 227, 255};        // the values and the menus' texts
    CColor amount_text{110, 200, 130, 255}; // the curve amounts and the step settings
    CColor curve_fill{40, 90, 60, 255};
    CColor curve_line{120, 220, 150, 255};
    CColor active_text{240, 244, 248, 255};
    CColor bars{60, 110, 160, 255};
    CColor line{255, 220, 90, 255};
    CColor line_outline{20, 24, 30, 255};
};

// What the routing editor hands every row.
struct modifier_row_args {
    dsp::sampler::dsp_modifier* modifier = nullptr;
    dsp::sampler::dsp_modifier_list::node_type* node = nullptr;
    dsp::sampler::dsp_module_list* modules = nullptr;
    void* menu_owner = nullptr;
    CRect rect{0, 0, 216, 37};
    VST::Controls::CVSTControlListener* listener = nullptr;
    CBitmap* background = nullptr;    // bitmap 13: the row's four looks
    CBitmap* shared_bitmap = nullptr; // bitmap 37: the controls' looks and the selection look
    CPoint background_offset;
    std::string font_name = "DAZEvorAderizezu";
    int32_t font_size = 8;
    modifier_row_colours colours;
    dsp_modifier_edit_view* list = nullptr;
    dsp_module_edit_view* rack = nullptr;
    int32_t section_id = -1;
    sampler_engine* engine = nullptr;
    module_view_automation automation;
    module_view_settings* settings = nullptr;
};

class dsp_modifier_edit : public VST::Controls::CVSTControl, public VST::Controls::CVSTControlListener {
public:
    // Tags of the children.
    enum tag : int32_t {
        tag_source = 1,
        tag_destination = 2,
        tag_controller = 3,
        tag_off = 13,
        tag_open = 14,
        tag_curve = 15,
        tag_response = 16,
        tag_lower_curve = 17,
        tag_upper_half = 18,
        tag_linear = 19,
        tag_key_range = 26,
        tag_learn = 27,
        tag_end_key = 28,
        tag_start_key = 29,
        tag_step_table = 40,
        tag_step_count = 41,
        tag_step_presets = 42,
        tag_smooth_steps = 43,
        tag_step_smoothing = 44,
        tag_step_curve = 45,
        tag_custom_control = 46,
    };
    static constexpr int32_t closed_height = 37;
    static constexpr int32_t curve_height = 85;
    static constexpr int32_t step_table_height = 101;
    // The looks in the row's bitmap, by vertical offset.
    static constexpr CCoord look_step_table = 0;
    static constexpr CCoord look_closed = 101;
    static constexpr CCoord look_closed_with_start = 138;
    static constexpr CCoord look_curve = 175;
    static constexpr CPoint selection_look{0, 240};
    // The LFO cannot take the volume below -12 dB.
    static constexpr float lfo_volume_floor = 0.8181818f;

    // The children in their order, each set from the assignment. A child that cannot be made
    // frees the ones before it and the error passes on.
    explicit dsp_modifier_edit(const modifier_row_args& args);
    ~dsp_modifier_edit() override;
    dsp_modifier_edit(const dsp_modifier_edit&) = delete;
    dsp_modifier_edit& operator=(const dsp_modifier_edit&) = delete;

    // ---- what the routing editor asks ------------------------------------------------------------
    int32_t get_height() const;
    CCoord get_center() const;
    // A shown child that takes the mouse lies under the point.
    bool hit_child(const CPoint& where);
    // The assignment's selected flag, with the feeding module selected (and opened, with the
    // layer's option) in the rack and scrolled to.
    void set_selected(bool on);

    // ---- own operations ----------------------------------------------------------------------
    void update_range_values();
    void update_controls();
    void update_curves();
    // Target type 11: the selected layer set, the selected layer (0 without), the section and
    // the assignment; parameter 0 the off switch, 1 the start, 2 the end.
    dsp::sampler::automation_item make_automation_address(int32_t parameter) const;
    // The look's vertical offset in the row's bitmap.
    CCoord look_offset() const;

    // ---- the control ---------------------------------------------------------------------------
    void draw(CDrawContext* context) override;
    bool isDirty() const override;
    CMouseEventResult onMouseDown(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const int32_t& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const int32_t& buttons) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void setParentView(platform::gui::CView* view) override;
    void setParentFrame(platform::gui::CFrame* frame) override;
    void update(CDrawContext* context) override;
    // Nothing calls it.
    virtual void after_control_slots() {}

    // ---- the listener of its children ------------------------------------------------------------
    void valueChanged(CDrawContext* context, platform::gui::CControl* control) override;
    // Numbered messages of the children (the preset menu's) are ignored.
    int32_t message(int32_t, void*) override { return 0; }

    // ---- inspection --------------------------------------------------------------------------------
    dsp::sampler::dsp_modifier* get_modifier() const { return modifier; }
    dsp::sampler::dsp_modifier_list::node_type* get_node() const { return node; }
    // The child with the tag (the current kind's box for shared tags), or null.
    VST::Controls::CVSTControl* child(int32_t tag) const;
    // The end and start box of a value kind.
    VST::Controls::CVSTControl* end_box(int32_t kind) const;
    VST::Controls::CVSTControl* start_box(int32_t kind) const;
    dsp_free_matrix_edit* get_step_editor() const { return step_editor; }
    VST::Controls::curve_display* get_response_curve() const { return response; }
    VST::Controls::curve_display* get_upper_half() const { return upper_half; }
    // Whether draw paints the child now (its condition holds).
    bool draws(const platform::gui::CView* child) const;
    // Whether the mouse reaches the child now.
    bool takes_mouse(const platform::gui::CView* child) const;
    platform::gui::CView* get_mouse_target() const { return mouse_target; }

    // The value kind's neutral level: 0 dB, 0 keys, 100 %, or the middle.
    static float neutral_level(int32_t kind);

private:
    struct box_pair {
        VST::Controls::CVSTControl* end = nullptr;
        VST::Controls::CVSTControl* start = nullptr;
    };

    template <class Control>
    Control* own(Control* control);
    void make_children(const modifier_row_args& args);
    void make_value_boxes(const modifier_row_args& args, int32_t kind);
    automation_param_display* make_box(const modifier_row_args& args, int32_t tag, int32_t kind, bool end);
    VST::Controls::CVSTParamDisplayDeluxe* make_plain(const modifier_row_args& args, const CRect& rect, int32_t tag,
                                                      double range, double minimum, double steps,
                                                      VST::Controls::string_convert format, bool amount_text);
    VST::Controls::CVSTOnOffButton* make_switch(const CRect& rect, int32_t tag, const CPoint& look, int32_t height);
    void layout_children();
    void sync_visibility();
    // The boxes of kinds 7 and 10 share their tags: their texts follow the kind.
    void set_shared_box_texts();
    void set_switch(VST::Controls::CVSTControl* control, bool on);
    void set_unit(VST::Controls::CVSTControl* control, double value);
    void end_value_changed(VST::Controls::CVSTControl* control);
    void start_value_changed(VST::Controls::CVSTControl* control);
    void routing_changed();
    void send_learn(bool on);
    void relayout_list(bool scroll_here);
    bool is_open_panel() const;
    bool step_mode() const;
    bool smooth_mode() const;
    // The children in the mouse's order with the condition each takes it under.
    std::vector<platform::gui::CView*> mouse_order() const;

    dsp::sampler::dsp_modifier* const modifier;
    dsp::sampler::dsp_modifier_list::node_type* const node;
    sampler_engine* const engine;
    const int32_t section_id;
    dsp::sampler::dsp_module_list* const modules;
    VST::Controls::CVSTControlListener* const row_listener;
    CBitmap* const shared_bitmap;
    CPoint background_origin;
    std::string font_name;
    int32_t font_size;
    modifier_row_colours colours;
    module_view_automation automation;

    // Every child in its creation order; the destructor lets them go in reverse.
    std::vector<platform::gui::CView*> children;
    std::array<box_pair, 12> boxes{};
    automation_on_off_button* off_switch = nullptr;
    VST::Controls::vst_option_menu* source_menu = nullptr;
    VST::Controls::vst_option_menu* destination_menu = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* controller = nullptr;
    VST::Controls::CVSTOnOffButton* open_switch = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* curve_amount = nullptr;
    VST::Controls::curve_display* response = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* lower_curve_amount = nullptr;
    VST::Controls::curve_display* upper_half = nullptr;
    VST::Controls::CVSTOnOffButton* linear_switch = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* key_range = nullptr;
    VST::Controls::CVSTOnOffButton* learn_button = nullptr;
    VST::Controls::CVSTOnOffButton* step_table_switch = nullptr;
    dsp_free_matrix_edit* step_editor = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* step_count = nullptr;
    VST::Controls::dynamic_option_menu_ex* step_presets = nullptr;
    VST::Controls::CVSTOnOffButton* smooth_switch = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* step_smoothing = nullptr;
    VST::Controls::CVSTParamDisplayDeluxe* step_curve = nullptr;
    VST::Controls::vst_option_menu* custom_control = nullptr;

    dsp_module_edit_view* const module_rack;
    dsp_modifier_edit_view* const modifier_list;
    platform::gui::CView* mouse_target = nullptr;
};

} // namespace VST::quendel
