#include "editor/effects/fx_view_pairs.h"

#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "editor/effects/fx_edit_view_list.h"
#include "editor/menus/standard_presets_menu.h"

namespace VST::quendel {

float fx_control_input(float value) {
    if (!std::isfinite(value) || !(value > 0.0f)) return 0.0f;
    return value >= 1.0f ? 1.0f : value;
}

float fx_knob_of(float position, double taper) {
    const float p = fx_control_input(position);
    return taper == 1.0 ? p : float(std::pow(double(p), 1.0 / taper));
}

float fx_position_of_knob(float knob, double taper) {
    const float k = fx_control_input(knob);
    return taper == 1.0 ? k : float(std::pow(double(k), taper));
}

VST::Controls::CVSTControl* make_pair_control(const module_fx_edit_view& view, const filter_view_looks& looks,
                                              const fx_pair_base_row& row) {
    if (row.kind == fx_pair_base_row::knob)
        return make_knob(view, looks,
                         {CPoint(row.rect.left, row.rect.top), row.tag, row.parameter, row.steps, row.curve});
    display_spec spec;
    spec.rect = row.rect;
    spec.tag = row.tag;
    spec.parameter = row.parameter;
    spec.scale = row.scale;
    spec.offset = row.offset;
    spec.steps = row.steps;
    spec.format = row.format;
    spec.curve = row.curve;
    spec.drag_multiple = row.coarse_steps;
    spec.style = row.display_style;
    return make_value_display(view, looks, spec);
}

VST::Controls::vst_option_menu* make_fx_menu_control(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                                    platform::option_menu::menu* menu,
                                                    const std::string& initial_text) {
    constexpr CColor black{0, 0, 0, 255};
    const CPoint normal(335, 30), pressed(335, 41);
    CBitmap* header = view.get_header_bitmap();
    return new VST::Controls::vst_option_menu(rect, const_cast<module_fx_edit_view*>(&view), tag, header, header,
                                              normal, 0x100000, black, black, view.get_font_name(),
                                              view.get_colour_a(), CPoint(-3, 0), 8, 2, menu, initial_text, false, 1,
                                              normal, pressed, view.get_colour_b(), pressed, CPoint(), CRect());
}

VST::Controls::dynamic_option_menu_ex* make_fx_preset_control(const module_fx_edit_view& view,
                                                             const fx_view_args& args, const char* folder,
                                                             int32_t category) {
    memory::intrusive_ptr<standard_presets_menu_ex> presets;
    if (args.sampler && args.chain)
        presets = new standard_presets_menu_ex(*args.sampler, *args.chain, args.module->get_id(),
                                               const_cast<module_fx_edit_view*>(&view), folder, args.preset_context,
                                               "", category, "qwp", chunks::make_tag("dfxm"), message_preset_loaded);
    return make_preset_control(view, presets.get());
}

} // namespace VST::quendel
