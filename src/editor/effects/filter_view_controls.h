#pragma once
// What the effect views share (the filters', the EQs' and the others that follow their
// conventions): each automated control's own address, the value display, the knob, the
// automated option-menu control and the preset control as the views build them, and the law
// between a frequency, its display position and its knob. Every builder returns a control in
// view coordinates (the view's top-left at the origin) for the view to adopt.
#include <cstdint>
#include <optional>

#include "controls/value_formatters.h"
#include "editor/effects/module_fx_edit_view.h"

namespace platform::option_menu {
class menu;
}

namespace VST::Controls {
class dynamic_option_menu_ex;
}

namespace VST::quendel {

class automation_knob;
class automation_param_display;
class automation_vst_option_menu;
struct fx_view_args;

// The pictures and colours a filter view builds its controls with.
struct filter_view_looks {
    CBitmap* background = nullptr;  // the view's own, behind its displays
    CBitmap* knob_strip = nullptr;
    // The text colours of an assigned, a bypassed and a learning target.
    CColor assigned, bypassed, learn;
};
filter_view_looks filter_looks_of(const fx_view_args& args);

// The view's address with the module, the parameter, the range 0 to 1 and, where given, the
// automation curve.
automation_item control_address(const module_fx_edit_view& view, int32_t parameter,
                                std::optional<float> curve = std::nullopt);

struct display_form {
    CRect rect;
    int32_t tag = 0;
    int32_t parameter = 0;
    // What it shows: value x scale + offset; typed text comes back the same way.
    double scale = 1.0;
    double offset = 0.0;
    // Units over 0..1: the size of its drag and arrow steps.
    double steps = 1.0;
    VST::Controls::string_convert format = nullptr;
    std::optional<float> curve;
    // A drag moves the value by whole multiples of this many steps.
    double drag_multiple = 10.0;
    CPoint text_inset{-3, 0};
    // Replaces the plain step of the arrow keys and drags (the frequency displays of the EQs).
    VST::Controls::step_function step = nullptr;
    uint32_t style = 0x100000;
};
automation_param_display* make_value_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                             const display_form& form);

struct knob_spec {
    CPoint corner;  // 40 x 40 from here, unless a view gives another width
    int32_t tag = 0;
    int32_t parameter = 0;
    double steps = 1.0;
    std::optional<float> curve;
    CCoord width = 40;
};
automation_knob* make_knob(const module_fx_edit_view& view, const filter_view_looks& looks, const knob_spec& form);

// Shows the short label of the menu's selected item; the menu reads and writes its parameter
// itself, so the view never sets its value.
automation_vst_option_menu* make_menu_control(const module_fx_edit_view& view, const filter_view_looks& looks,
                                              const CRect& rect, int32_t tag, platform::option_menu::menu* menu,
                                              const automation_item& address, CPoint normal_look = CPoint(335, 30),
                                              CPoint pressed_look = CPoint(335, 41));

// Tag 2 in the title strip, visible folded too; a null menu shows the control and pops nothing.
VST::Controls::dynamic_option_menu_ex* make_preset_control(const module_fx_edit_view& view,
                                                          platform::option_menu::menu* menu);
// The same with the module presets of a folder ("com.files.main/presets/..."), listed under the
// effect type as category, which reach the module by its id through the chain: loaded into it
// under the chain's lock, so that no block is rendering it meanwhile. Without an engine or a
// chain the control pops nothing.
VST::Controls::dynamic_option_menu_ex* make_chain_preset_control(const module_fx_edit_view& view,
                                                                const fx_view_args& args, const char* folder,
                                                                int32_t category);

// A frequency's display position: (f - fmin) / (fmax - fmin) held to 0..1 (NaN gives 0).
double frequency_position(double hz, double fmin, double fmax);
// The knob shows p^(1/n); a knob value k stands for the position k^n.
double knob_of_position(double position, int32_t n);
double position_of_knob(double knob, int32_t n);

} // namespace VST::quendel
