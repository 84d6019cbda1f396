#include "editor/effects/ring_modulator_module_edit_view.h"

#include "base/memory/intrusive_ptr.h"
#include "controls/automated_menus.h"

namespace VST::quendel {

namespace {

using dsp::sampler::ring_modulator_dsp_fx_module;
using ring_row = fx_pair_row<ring_modulator_dsp_fx_module>;

constexpr float ring_frequency_curve = -2.0f; // "slower 3x", as the knob's cube root

std::vector<ring_row> ring_rows(bool display) {
    using V = ring_modulator_module_edit_view;
    using M = ring_modulator_dsp_fx_module;
    // Without the changed flag; the ramp glides to the new position.
    const auto set = [](M& m, float x) { m.set_frequency_normalized(x); };
    const auto get = [](const M& m) { return (double(m.get_frequency()) - 10.0) / 19990.0; };
    // 1000 Hz, where a new ring modulator starts.
    const float frequency_default = 990.0f / 19990.0f;
    if (display)
        return {fx_display_row<M>(V::tag_frequency_display, CRect(154, 40, 208, 51), 0, 19990, 10, 19990,
                                  frequency_default, VST::Controls::format_hertz, set, get,
                                  ring_frequency_curve)};
    return {fx_knob_row<M>(V::tag_frequency_knob, CPoint(215, 19), 0, 19990, frequency_default, 3, set, get,
                           ring_frequency_curve)};
}

} // namespace

module_fx_edit_view* ring_modulator_module_edit_view::create(const fx_view_args& args) {
    auto* ring = dynamic_cast<ring_modulator_dsp_fx_module*>(args.module);
    return ring ? new ring_modulator_module_edit_view(args, *ring) : nullptr;
}

ring_modulator_module_edit_view::ring_modulator_module_edit_view(const fx_view_args& args,
                                                                 ring_modulator_dsp_fx_module& ring)
    : fx_paired_view(args, ring, open_height_pixels) {
    preset_menu = add_control(
        make_fx_preset_control(*this, args, "com.files.main/presets/Ring Modulator", effect_type));
    add_rows(ring_rows(true));
    // "sinus", "square", "saw" over a range of 2.
    const automation_item shape = control_address(*this, 1, 0.0f);
    memory::intrusive_ptr<ring_modulator_shape_ex> shapes(
        new ring_modulator_shape_ex(engine, args.preset_context, shape, 0));
    add_menu(make_menu_control(*this, looks, CRect(51, 40, 105, 51), tag_shape_menu, shapes.get(), shape));
    add_rows(ring_rows(false));
    finish();
}

} // namespace VST::quendel
