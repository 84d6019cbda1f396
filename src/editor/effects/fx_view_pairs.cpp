#include "editor/effects/fx_view_pairs.h"

#include "base/chunks/chunk.h"
#include "base/memory/intrusive_ptr.h"
#include "controls/automation_controls.h"
#include "controls/option_menu_control.h"
#include "controls/vu_meter.h"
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
    auto* listener = const_cast<module_fx_edit_view*>(&view);
    if (row.kind == fx_pair_base_row::bar) {
        // Horizontal, lit one segment per pixel over 0..1; it carries no address of its own.
        constexpr CPoint bar_look{1, 505};
        constexpr int32_t bar_lit_offset = 14;
        auto* bar = new VST::Controls::vu_meter_edit(row.rect, row.tag, view.get_header_bitmap(), bar_look,
                                                     bar_lit_offset, 1.0f, 0.0f, 1,
                                                     VST::Controls::meter_style::horizontal, listener);
        bar->value_scale = row.steps;
        return bar;
    }
    if (row.kind == fx_pair_base_row::sync_button) {
        constexpr CPoint sync_look{349, 1568};
        constexpr uint32_t sync_style = 0x40000000;
        return new automation_on_off_button(row.rect, listener, row.tag, view.get_engine(),
                                            VST::Controls::menu_ref(view.get_automation_menu()), CPoint(),
                                            control_address(view, row.parameter, 0.0f), view.get_header_bitmap(),
                                            nullptr, sync_style, sync_look, 14, true, view.get_menu_flag() != 0,
                                            false);
    }
    display_form form;
    form.rect = row.rect;
    form.tag = row.tag;
    form.parameter = row.parameter;
    form.scale = row.scale;
    form.offset = row.offset;
    form.steps = row.steps;
    form.format = row.format;
    form.curve = row.curve;
    form.drag_multiple = row.coarse_steps;
    form.style = row.display_style;
    return make_value_display(view, looks, form);
}

VST::Controls::vst_option_menu* make_fx_menu_control(const module_fx_edit_view& view, const CRect& rect, int32_t tag,
                                                    platform::option_menu::menu* menu,
                                                    const std::string& initial_text, CPoint normal,
                                                    CPoint pressed) {
    constexpr CColor black{0, 0, 0, 255};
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
