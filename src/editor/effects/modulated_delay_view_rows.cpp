#include "editor/effects/modulated_delay_view_rows.h"

namespace VST::quendel {

namespace {

using dsp::sampler::modulated_delay_dsp_fx_module;
using M = modulated_delay_dsp_fx_module;
using role = modulated_delay_role;

constexpr float delay_views_curve = -2.0f; // "slower 3x", as their cube-root knobs

struct delay_setting {
    void (*set)(M&, float);
    double (*get)(const M&);
    double scale, offset, steps;
    VST::Controls::string_convert format;
    bool tapered;
};

delay_setting setting_of(role r) {
    using namespace VST::Controls;
    switch (r) {
    case role::amount:
        return {[](M& m, float x) { m.set_amount_normalized(x); },
                [](const M& m) { return double(m.amount.get_normalized()); }, 100, 0, 1000, format_percent_one_decimal,
                true};
    case role::frequency:
        return {[](M& m, float x) { m.frequency.set_normalized(x); },
                [](const M& m) { return double(m.frequency.get_normalized()); }, 10, 0, 1000,
                format_hertz_two_decimals, true};
    case role::hf_damp:
        return {[](M& m, float x) { m.hf_damp.set_normalized(x); },
                [](const M& m) { return double(m.hf_damp.get_normalized()); }, 19000, 1000, 19000, format_hertz,
                true};
    case role::feedback:
        return {[](M& m, float x) { m.feedback.set_normalized(x); },
                [](const M& m) { return double(m.feedback.get_normalized()); }, 100, 0, 1000,
                format_percent_one_decimal, false};
    case role::dry_wet_mix:
        return {[](M& m, float x) { m.set_dry_wet_mix_normalized(x); },
                [](const M& m) { return double(m.dry_wet_mix.get_normalized()); }, 100, 0, 1000,
                format_percent_one_decimal, false};
    case role::spread:
    default:
        return {[](M& m, float x) { m.spread.set_normalized(x); },
                [](const M& m) { return double(m.spread.get_normalized()); }, 100, 0, 1000,
                format_percent_one_decimal, false};
    }
}

} // namespace

modulated_delay_row modulated_delay_display(role r, int32_t tag, CRect rect, int32_t parameter,
                                            float default_position) {
    const delay_setting s = setting_of(r);
    return fx_display_row<M>(tag, rect, parameter, s.scale, s.offset, s.steps, default_position, s.format, s.set,
                             s.get, s.tapered ? delay_views_curve : 0.0f);
}

modulated_delay_row modulated_delay_knob(role r, int32_t tag, CPoint corner, int32_t parameter,
                                         float default_position) {
    const delay_setting s = setting_of(r);
    return fx_knob_row<M>(tag, corner, parameter, s.steps, default_position, s.tapered ? 3.0 : 1.0, s.set, s.get,
                          s.tapered ? delay_views_curve : 0.0f);
}

modulated_delay_row modulated_delay_bar(int32_t tag, int32_t parameter, float default_position) {
    const delay_setting s = setting_of(role::dry_wet_mix);
    return fx_bar_row<M>(tag, CRect(65, 101, 181, 115), parameter, default_position, s.set, s.get);
}

modulated_delay_row modulated_delay_sync(int32_t tag, int32_t parameter) {
    return fx_sync_row<M>(
        tag, CRect(245, 101, 301, 115), parameter,
        [](M& m, float x) { m.option_word.set_bits(M::option_sync, x == 1.0f); },
        [](const M& m) { return m.option_word.has_bits(M::option_sync) ? 1.0 : 0.0; });
}

} // namespace VST::quendel
