#pragma once
// The surround panner's view (type 52): the speaker circle of the chain's layout with one
// source (mono and surround mode) or two on two circles (stereo mode), the displays of all
// thirteen parameters, the mode and type menus, the presets and a meter with one bar per
// output channel. A change of the module (automation, its layout, a preset) shows at the next
// idle pass through the module's changed flag; the menus tell the view with 0x1004A.
#include <cstdint>

#include "controls/multi_vu_meter.h"
#include "editor/effects/filter_view_controls.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/effects/surround_panner_circle.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"

namespace VST::Controls {
class dynamic_option_menu_ex;
class vst_option_menu;
class CVSTImageControl;
}

namespace VST::quendel {

class surround_panner_mode;
class surround_panner_type;

// One bar per output channel (at most nine), each offered its channel's held peak when the
// module's meter has a new one.
class surround_panner_vu_meter : public VST::Controls::multi_vu_meter_ex {
public:
    surround_panner_vu_meter(const CRect& size, CBitmap* bitmap, const dsp::sampler::surround_panner_dsp_fx_module& m);
    void update(CDrawContext* context) override;

private:
    const dsp::sampler::surround_panner_dsp_fx_module* module;
};

class surround_panner_module_edit_view : public module_fx_edit_view {
public:
    static constexpr int32_t effect_type = dsp::sampler::surround_panner_dsp_fx_module::type_id;
    static constexpr int32_t open_height_pixels = 275;
    static constexpr int32_t changed_event = 0x1004A;
    static constexpr CPoint single_handle{259, 1557};
    static constexpr CPoint surround_handle{274, 1557};
    static constexpr CPoint left_handle{229, 1557};
    static constexpr CPoint right_handle{244, 1557};
    enum tag : int32_t {
        tag_single = 11,
        tag_left = 12,
        tag_right = 13,
        tag_angle_l = 14,
        tag_angle_r = 15,
        tag_distance_l = 16,
        tag_distance_r = 17,
        tag_single_angle = 18,
        tag_single_distance = 19,
        tag_mode = 20,
        tag_type = 21,
        tag_center_amount = 22,
        tag_lfe = 23,
        tag_output = 24,
        tag_front_max = 25,
        tag_front_min = 26,
        tag_rear_max = 27,
        tag_rear_min = 28,
        tag_center_volume = 29,
        tag_meter = 30,
        tag_attenuance = 31,
    };
    // The meter's height for a channel count.
    static int32_t meter_height(int32_t channels);

    static module_fx_edit_view* create(const fx_view_args& args);
    surround_panner_module_edit_view(const fx_view_args& args, dsp::sampler::surround_panner_dsp_fx_module& panner);
    ~surround_panner_module_edit_view() override;

    bool isDirty() const override;
    // A redraw inside a circle copies what stays under its handle from a kept picture.
    void draw(CDrawContext* context) override;
    bool paints_whole_clip(CDrawContext* context) override;
    void update_controls() override;
    int32_t message(int32_t id, void* data) override;
    // Shows what the fold state, the mode and the layout ask for, and sizes the meter.
    void relayout();

    VST::Controls::CVSTControl* find(int32_t tag) const;
    circle_2d_control* get_circle(int32_t tag) const;
    surround_panner_vu_meter* get_meter() const { return meter; }
    // Whether circle i (0 single, 1 left, 2 right) has its still picture kept, and how many
    // such pictures were made so far.
    bool circle_kept(int i) const { return kept_circles[i].picture != nullptr; }
    bool meter_kept() const { return meter_pictures.look != nullptr; }
    // The open look covers the whole view opaquely (tested once per look, size and fold state).
    bool look_opaque();
    int32_t circle_pictures_made() const { return circle_pictures; }
    VST::Controls::CVSTControl* get_line() const { return line; }
    surround_panner_mode* get_mode_menu() const { return mode_menu; }
    surround_panner_type* get_type_menu() const { return type_menu; }

protected:
    void control_changed(platform::gui::CControl* control) override;
    void fold_changed() override { relayout(); }

private:
    void copy_configuration() const;
    void announce(int32_t index);
    // What relayout() lays out from: the fold state, the mode and the layout.
    struct layout_key {
        bool open = false;
        int32_t mode = -1;
        int32_t layout = -2;
        int32_t channels = -1;
        friend bool operator==(const layout_key&, const layout_key&) = default;
    };
    layout_key current_layout() const;
    // The changed children's parts to the frame: false when that is all the view needs.
    bool dirty_parts() const;
    layout_key laid_out;
    // The panel's look under a circle with the circle's still layer over it, kept while both
    // stay; only an opaque picture is kept (a copy of it is then what drawing them gives).
    struct kept_circle {
        circle_2d_control::still_look still;
        CBitmap* look = nullptr;
        uint32_t look_changes = 0;
        CRect view;
        CPoint origin;
        bool tried = false;
        platform::gui::COffscreenContext* picture = nullptr;
    };
    // The circle whose kept picture a drawing in the clip copies (made first where needed), -1
    // where the view draws as usual.
    int kept_circle_for(CDrawContext* context);
    void drop_kept_circles();
    // The same for the meter: the look under it and the bitmap's rectangles its bars and its
    // separators read, each opaque, while the look, the layout and the bitmap stay.
    struct kept_meter_key : kept_look_key {
        CRect meter;  // view coordinates
        CPoint bars;
        CPoint separators;
        int32_t separator_width = 0;
        int32_t lit_offset = 0;
        bool transparent = false;
        friend bool operator==(const kept_meter_key&, const kept_meter_key&) = default;
    };
    struct kept_meter {
        kept_meter_key key;
        bool tried = false;
        CRect rects[2];  // the bitmap's rectangles in pictures 1 and 2
        platform::gui::COffscreenContext* look = nullptr;
        platform::gui::COffscreenContext* pictures[2] = {};
    };
    bool kept_meter_ready(CDrawContext* context);
    void draw_meter_from_kept(CDrawContext* context);
    void drop_kept_meter();
    kept_meter meter_pictures;
    struct look_test {
        CBitmap* look = nullptr;
        uint32_t look_changes = 0;
        CRect view;
        CPoint origin;
        bool open = false;
        bool tried = false;
        bool opaque = false;
    };
    look_test whole_look;
    kept_circle kept_circles[3];
    int32_t circle_pictures = 0;

    dsp::sampler::surround_panner_dsp_fx_module* module;
    VST::Controls::dynamic_option_menu_ex* preset_menu = nullptr;
    circle_2d_control* circles[3] = {};
    surround_panner_vu_meter* meter = nullptr;
    VST::Controls::CVSTControl* line = nullptr;
    // Held by their controls.
    surround_panner_mode* mode_menu = nullptr;
    surround_panner_type* type_menu = nullptr;
};

} // namespace VST::quendel
