#include "editor/effects/modulated_delay_view_rows.h"

namespace VST::quendel {

namespace {

using dsp::sampler::modulated_delay_dsp_fx_module;
using modulated_delay_module = modulated_delay_dsp_fx_module;

constexpr float modulated_delay_views_curve = -2.0f; // "slower 3x", as their cube-root knobs

struct modulated_delay_setting {
    void (*set)(modulated_delay_module&, float);
    double (*get)(const modulated_delay_module&);
    double scale, offset, steps;
    VST::Controls::string_convert format;
    bool tapered;
};

modulated_delay_setting modulated_delay_setting_of(modulated_delay_role r) {
    using namespace VST::Controls;
    switch (r) {
    case modulated_delay_role::amount:
        return {[](modulated_delay_module& m, float x) { m.set_amount_normalized(x); },
                [](const modulated_delay_module& m) { return double(m.amount.get_normalized()); },
                100,
                0,
                1000,
                format_percent_one_decimal,
                true};
    case modulated_delay_role::frequency:
        return {[](modulated_delay_module& m, float x) { m.frequency.set_normalized(x); },
                [](const modulated_delay_module& m) { return double(m.frequency.get_normalized()); },
                10,
                0,
                1000,
                format_hertz_two_decimals,
                true};
    case modulated_delay_role::hf_damp:
        return {[](modulated_delay_module& m, float x) { m.hf_damp.set_normalized(x); },
                [](const modulated_delay_module& m) { return double(m.hf_damp.get_normalized()); },
                19000,
                1000,
                19000,
                format_hertz,
                true};
    case modulated_delay_role::feedback:
        return {[](modulated_delay_module& m, float x) { m.feedback.set_normalized(x); },
                [](const modulated_delay_module& m) { return double(m.feedback.get_normalized()); },
                100,
                0,
                1000,
                format_percent_one_decimal,
                false};
    case modulated_delay_role::dry_wet_mix:
        return {[](modulated_delay_module& m, float x) { m.set_dry_wet_mix_normalized(x); },
                [](const modulated_delay_module& m) { return double(m.dry_wet_mix.get_normalized()); },
                100,
                0,
                1000,
                format_percent_one_decimal,
                false};
    case modulated_delay_role::spread:
    default:
        return {[](modulated_delay_module& m, float x) { m.spread.set_normalized(x); },
                [](const modulated_delay_module& m) { return double(m.spread.get_normalized()); },
                100,
                0,
                1000,
                format_percent_one_decimal,
                false};
    }
}

} // namespace

modulated_delay_row modulated_delay_display(modulated_delay_role r, int32_t tag, CRect rect,
                                            int32_t parameter, float default_position) {
    const modulated_delay_setting s = modulated_delay_setting_of(r);
    return fx_display_row<modulated_delay_module>(tag, rect, parameter, s.scale, s.offset, s.steps,
                                                  default_position, s.format, s.set, s.get,
                                                  s.tapered ? modulated_delay_views_curve : 0.0f);
}

modulated_delay_row modulated_delay_knob(modulated_delay_role r, int32_t tag, CPoint corner,
                                         int32_t parameter, float default_position) {
    const modulated_delay_setting s = modulated_delay_setting_of(r);
    return fx_knob_row<modulated_delay_module>(tag, corner, parameter, s.steps, default_position,
                                               s.tapered ? 3.0 : 1.0, s.set, s.get,
                                               s.tapered ? modulated_delay_views_curve : 0.0f);
}

modulated_delay_row modulated_delay_bar(int32_t tag, int32_t parameter, float default_position) {
    const modulated_delay_setting s = modulated_delay_setting_of(modulated_delay_role::dry_wet_mix);
    return fx_bar_row<modulated_delay_module>(tag, CRect(65, 101, 181, 115), parameter, default_position,
                                              s.set, s.get);
}

modulated_delay_row modulated_delay_sync(int32_t tag, int32_t parameter) {
    return fx_sync_row<modulated_delay_module>(
        tag, CRect(245, 101, 301, 115), parameter,
        [](modulated_delay_module& m, float x) {
            m.option_word.set_bits(modulated_delay_module::option_sync, x == 1.0f);
        },
        [](const modulated_delay_module& m) {
            return m.option_word.has_bits(modulated_delay_module::option_sync) ? 1.0 : 0.0;
        });
}

} // namespace VST::quendel
