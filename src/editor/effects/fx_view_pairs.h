#pragma once
// The automated value displays and knobs of an effect view, one table row each: the control
// is made with its own automation address, set from the module in update_controls (a knob
// shows the taper root of the clamped position), and an edit goes through the module's setter
// (a knob's value first raised to its taper power), after which every control is read back and
// the position the module now holds is sent on with 0x10031. The view keeps no value of its own.
#include <cmath>
#include <cstdint>
#include <vector>

#include "controls/value_formatters.h"
#include "editor/effects/filter_view_controls.h"

namespace VST::quendel {

// A control value as a setter may take it: not a number, or infinite, counts as 0; then 0..1.
float fx_control_input(float value);
// A knob's value for a position p: p^(1 / taper), p held to 0..1; and back.
float fx_knob_of(float position, double taper);
float fx_position_of_knob(float knob, double taper);

struct fx_pair_base_row {
    // A dry/wet bar drags as its display does; a sync button sends 1.0 only for exactly 1.0.
    enum kind_t : int32_t { display, knob, bar, sync_button };
    int32_t tag = 0;
    kind_t kind = display;
    // Its rectangle in the view; a knob is 40 x 40 from the corner.
    CRect rect;
    int32_t parameter = 0;
    float curve = 0.0f;
    double steps = 1.0;
    double coarse_steps = 10.0;
    // What a display shows: position x scale + offset.
    double scale = 1.0;
    double offset = 0.0;
    float default_value = 0.0f;
    // The knob shows position^(1 / taper): 3 a cube root, 1/3 a cube.
    double taper = 1.0;
    VST::Controls::string_convert format = nullptr;
    uint32_t display_style = 0x100000;
};

template <class Module>
struct fx_pair_row : fx_pair_base_row {
    // The position 0..1 into the module, and the position the module holds (clamped by the table).
    void (*set)(Module&, float) = nullptr;
    double (*get)(const Module&) = nullptr;
};

// A display row (coarse drag factor 10) and a knob row (40 x 40 from the corner).
template <class Module>
fx_pair_row<Module> fx_display_row(int32_t tag, CRect rect, int32_t parameter, double scale, double offset,
                                   double steps, float default_value, VST::Controls::string_convert format,
                                   void (*set)(Module&, float), double (*get)(const Module&), float curve = 0.0f) {
    fx_pair_row<Module> r;
    r.tag = tag;
    r.rect = rect;
    r.parameter = parameter;
    r.scale = scale;
    r.offset = offset;
    r.steps = steps;
    r.default_value = default_value;
    r.format = format;
    r.set = set;
    r.get = get;
    r.curve = curve;
    return r;
}
template <class Module>
fx_pair_row<Module> fx_knob_row(int32_t tag, CPoint corner, int32_t parameter, double steps, float default_value,
                                double taper, void (*set)(Module&, float), double (*get)(const Module&),
                                float curve = 0.0f) {
    fx_pair_row<Module> r;
    r.tag = tag;
    r.kind = fx_pair_base_row::knob;
    r.rect = CRect(corner.x, corner.y, corner.x + 40, corner.y + 40);
    r.parameter = parameter;
    r.steps = steps;
    r.default_value = default_value;
    r.taper = taper;
    r.set = set;
    r.get = get;
    r.curve = curve;
    return r;
}

// A dry/wet bar (lit from (1, 505) of the header sheet, 1000 steps) and a sync button (the
// header sheet's at (349, 1568), frames of 14 rows), both in their given rectangles.
template <class Module>
fx_pair_row<Module> fx_bar_row(int32_t tag, CRect rect, int32_t parameter, float default_value,
                               void (*set)(Module&, float), double (*get)(const Module&)) {
    fx_pair_row<Module> r;
    r.tag = tag;
    r.kind = fx_pair_base_row::bar;
    r.rect = rect;
    r.parameter = parameter;
    r.steps = 1000;
    r.default_value = default_value;
    r.set = set;
    r.get = get;
    return r;
}
template <class Module>
fx_pair_row<Module> fx_sync_row(int32_t tag, CRect rect, int32_t parameter, void (*set)(Module&, float),
                                double (*get)(const Module&)) {
    fx_pair_row<Module> r;
    r.tag = tag;
    r.kind = fx_pair_base_row::sync_button;
    r.rect = rect;
    r.parameter = parameter;
    r.set = set;
    r.get = get;
    return r;
}

// The made control of a row, in the order of the rows.
VST::Controls::CVSTControl* make_pair_control(const module_fx_edit_view& view, const filter_view_looks& looks,
                                              const fx_pair_base_row& row);

template <class Module>
class fx_view_pairs {
public:
    using row = fx_pair_row<Module>;

    // Makes the controls of the rows in order and hands each to adopt (the view's add_control);
    // a further call adds more rows after them.
    template <class Adopt>
    void build(const module_fx_edit_view& view, const filter_view_looks& looks, const std::vector<row>& table,
               Adopt&& adopt) {
        for (const row& r : table) {
            rows_.push_back(r);
            VST::Controls::CVSTControl* c = adopt(make_pair_control(view, looks, r));
            c->setDefaultValue(r.kind == row::knob ? fx_knob_of(r.default_value, r.taper) : r.default_value);
            controls_.push_back(c);
        }
    }
    void update(const Module& module) const {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const float p = fx_control_input(float(rows_[i].get(module)));
            controls_[i]->setValue(rows_[i].kind == row::knob ? fx_knob_of(p, rows_[i].taper) : p);
        }
    }
    // False for a tag no row has. The view's update_controls runs between setter and message.
    template <class Refresh, class Send>
    bool handle(Module& module, platform::gui::CControl* control, Refresh&& refresh, Send&& send) const {
        for (const row& r : rows_) {
            if (r.tag != control->getTag()) continue;
            const float v = fx_control_input(control->getValue());
            r.set(module, r.kind == row::knob ? fx_position_of_knob(v, r.taper) : v);
            refresh();
            send(r.parameter, fx_control_input(float(r.get(module))));
            return true;
        }
        return false;
    }
    void set_visible(bool visible) const {
        for (VST::Controls::CVSTControl* c : controls_) c->setVisible(visible);
    }
    VST::Controls::CVSTControl* control(int32_t tag) const {
        for (std::size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].tag == tag) return controls_[i];
        return nullptr;
    }
    const std::vector<VST::Controls::CVSTControl*>& controls() const { return controls_; }

private:
    std::vector<row> rows_;
    std::vector<VST::Controls::CVSTControl*> controls_;
};

} // namespace VST::quendel

namespace VST::Controls {
class dynamic_option_menu_ex;
class vst_option_menu;
}

namespace VST::quendel {

struct fx_view_args;

// The option menus' looks in the header sheet, a pair (normal, pressed) for each size of
// control: 54 x 11 (the default), 56 x 13 and 56 x 26.
inline constexpr CPoint menu_look_56x13{432, 2};
inline constexpr CPoint menu_look_56x13_pressed{432, 15};
inline constexpr CPoint menu_look_56x26{432, 28};
inline constexpr CPoint menu_look_56x26_pressed{432, 54};

// A plain option-menu control (no automation of its own) over a menu that reads and writes its
// parameter itself, showing initial_text until the menu first answers.
VST::Controls::vst_option_menu* make_fx_menu_control(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                                    platform::option_menu::menu* menu,
                                                    const std::string& initial_text,
                                                    CPoint normal = CPoint(335, 30), CPoint pressed = CPoint(335, 41));

// Tag 2: the effect's preset menu over its folder ("com.files.main/presets/..."), its category
// the effect type, "qwp" files of "dfxm" chunks; without an engine the control pops nothing.
VST::Controls::dynamic_option_menu_ex* make_fx_preset_control(const module_fx_edit_view& view,
                                                             const fx_view_args& args, const char* folder,
                                                             int32_t category);

} // namespace VST::quendel
