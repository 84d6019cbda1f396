#include "editor/effects/filter_view_controls.h"

#include <cmath>

#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/automation_controls.h"
#include "controls/automation_option_menu.h"
#include "controls/option_menu_control.h"
#include "editor/effects/display_looks.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/menus/standard_presets_menu.h"

namespace VST::quendel {

namespace {

constexpr uint32_t filter_control_style = 0x100000;
constexpr int32_t filter_font_size = 8;
constexpr CColor opaque_black{0, 0, 0, 255};
// The header sheet's looks of a display: dragged or highlighted, and typed into.
constexpr CPoint preset_look{330, 1};
constexpr CPoint preset_pressed_look{330, 15};

VST::Controls::menu_ref shared_menu_of(const module_fx_edit_view& view) {
    return VST::Controls::menu_ref(view.get_automation_menu());
}

} // namespace

filter_view_looks filter_looks_of(const fx_view_args& args) {
    filter_view_looks looks;
    looks.background = args.background;
    looks.knob_strip = args.bitmap_b;
    looks.assigned = args.colour_values[3];
    looks.bypassed = args.colour_values[4];
    looks.learn = args.colour_values[5];
    return looks;
}

automation_item control_address(const module_fx_edit_view& view, int32_t parameter, std::optional<float> curve) {
    automation_item a = view.get_address();
    a.group_id = view.get_module()->get_id();
    a.parameter = parameter;
    a.minimum = 0.0f;
    a.maximum = 1.0f;
    if (curve) a.curve = *curve;
    return a;
}

automation_param_display* make_value_display(const module_fx_edit_view& view, const filter_view_looks& looks,
                                             const display_form& form) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    CBitmap* header = view.get_header_bitmap();
    // The view's own look behind the text, from the display's own corner.
    const CPoint corner(form.rect.left, form.rect.top);
    const display_looks at = display_looks_for(form.rect);
    auto* display = new automation_param_display(
        form.rect, listener, form.tag, view.get_engine(), shared_menu_of(view), CPoint(),
        control_address(view, form.parameter, form.curve), looks.background, header, form.scale, form.offset,
        form.steps, 0.0, form.drag_multiple, header, form.style, 2, 3, view.get_font_name(),
        view.get_colour_a(), looks.assigned, looks.bypassed, looks.learn, opaque_black, opaque_black, form.text_inset,
        filter_font_size, 2, form.format, true, corner, at.look, at.look, view.get_colour_b(), header,
        at.typing, nullptr, CPoint(), "", 32, opaque_black, 0, 0, 0, nullptr, view.get_menu_flag() != 0,
        false);
    display->step_callback = form.step;
    return display;
}

automation_knob* make_knob(const module_fx_edit_view& view, const filter_view_looks& looks, const knob_spec& form) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    const CRect rect(form.corner.x, form.corner.y, form.corner.x + form.width, form.corner.y + 40);
    // The narrow knob's frames stand beside the 40-pixel ones in the strip.
    const CPoint frames = form.width == 38 ? CPoint(40, 0) : CPoint();
    return new automation_knob(rect, listener, form.tag, view.get_engine(), shared_menu_of(view), CPoint(),
                               control_address(view, form.parameter, form.curve), 53, 40, float(form.steps), 0.0f,
                               looks.knob_strip, looks.knob_strip, -150, 150, frames, false, filter_control_style,
                               view.get_menu_flag() != 0, false);
}

automation_vst_option_menu* make_menu_control(const module_fx_edit_view& view, const filter_view_looks& looks,
                                              const CRect& rect, int32_t tag, platform::option_menu::menu* menu,
                                              const automation_item& address, CPoint normal_look,
                                              CPoint pressed_look) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    CBitmap* header = view.get_header_bitmap();
    auto* control = new automation_vst_option_menu(
        rect, listener, tag, header, header, normal_look, filter_control_style, opaque_black, opaque_black,
        view.get_font_name(), view.get_colour_a(), CPoint(-3, 0), filter_font_size, 2, menu, "", false, 1,
        normal_look, pressed_look, view.get_colour_b(), pressed_look, CPoint(), view.get_engine(),
        view.get_automation_menu(), address, looks.assigned, looks.bypassed, looks.learn, view.get_menu_flag() != 0,
        false, true);
    return control;
}

VST::Controls::dynamic_option_menu_ex* make_preset_control(const module_fx_edit_view& view,
                                                          platform::option_menu::menu* menu) {
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    CBitmap* header = view.get_header_bitmap();
    return new VST::Controls::dynamic_option_menu_ex(
        CRect(246, 2, 297, 16), listener, module_fx_edit_view::tag_preset, menu, header, header, preset_look,
        filter_control_style, opaque_black, opaque_black, view.get_font_name(), opaque_black, CPoint(),
        filter_font_size, 2, preset_pressed_look, preset_pressed_look, opaque_black, preset_pressed_look, CPoint());
}

VST::Controls::dynamic_option_menu_ex* make_chain_preset_control(const module_fx_edit_view& view,
                                                                const fx_view_args& args, const char* folder,
                                                                int32_t category) {
    memory::intrusive_ptr<standard_presets_menu_ex> presets;
    if (args.sampler && args.chain)
        presets = new standard_presets_menu_ex(*args.sampler, *args.chain, view.get_module()->get_id(),
                                               const_cast<module_fx_edit_view*>(&view), folder, args.preset_context,
                                               "", category, "qwp", chunks::make_tag("dfxm"),
                                               message_preset_loaded);
    return make_preset_control(view, presets.get());
}

double frequency_position(double hz, double fmin, double fmax) {
    const double p = (hz - fmin) * (1.0 / (fmax - fmin));
    if (!(p > 0.0)) return 0.0;
    return p > 1.0 ? 1.0 : p;
}

double knob_of_position(double position, int32_t n) { return std::pow(position, 1.0 / double(n)); }

double position_of_knob(double knob, int32_t n) { return std::pow(knob, double(n)); }

} // namespace VST::quendel
