#pragma once
// The reverb's view (type 31): the model menu, the level, size, spread, hf cut and pre-delay
// displays over their knobs (level on a cube knob, size, hf cut and pre delay on cube-root
// knobs) and the dry/wet bar with its display. Spread shows on a stereo chain only. The reverb
// two's view has the same upper block.
#include <vector>

#include "editor/effects/modulation_view_controls.h"
#include "fx/reverb/reverb_dsp_fx_module.h"

namespace VST::quendel {

// The upper block of both reverbs' views, for their module type; the dry/wet display and bar
// at their rows' tops, the size display's own curve.
template <class Module>
std::vector<fx_pair_row<Module>> reverb_upper_rows(CCoord dry_wet_top, CCoord bar_top, float size_display_curve);
// The hf-cut displays' steps: 1 Hz below 1200 Hz, 10 Hz from 1210 Hz.
void reverb_step_hf_cut(VST::Controls::CVSTControl* display);

class reverb_one_module_edit_view : public fx_paired_view<dsp::sampler::reverb_one_dsp_fx_module> {
public:
    static constexpr int32_t open_height_pixels = 142;
    static constexpr int32_t effect_type = dsp::sampler::reverb_one_dsp_fx_module::type_id;
    enum tag : int32_t {
        tag_model_menu = 11,
        tag_level_display = 12,
        tag_size_display = 13,
        tag_spread_display = 14,
        tag_hf_cut_display = 15,
        tag_pre_delay_display = 16,
        tag_dry_wet_display = 17,
        tag_level_knob = 22,
        tag_size_knob = 23,
        tag_spread_knob = 24,
        tag_hf_cut_knob = 25,
        tag_pre_delay_knob = 26,
        tag_dry_wet_bar = 27,
    };

    static module_fx_edit_view* create(const fx_view_args& args);
    reverb_one_module_edit_view(const fx_view_args& args, dsp::sampler::reverb_one_dsp_fx_module& reverb);
};

// ---- the rows, for either reverb -----------------------------------------------------------------

template <class Module>
std::vector<fx_pair_row<Module>> reverb_upper_rows(CCoord dry_wet_top, CCoord bar_top, float size_display_curve) {
    using namespace VST::Controls;
    using M = Module;
    constexpr float up = 2.0f, down = -2.0f; // "faster 3x", "slower 3x"
    const auto level = [](const M& m) { return (double(m.get_level().get_db()) + 120.0) / 120.0; };
    const auto size = [](const M& m) {
        const auto& s = m.get_size();
        return (double(s.get_ms()) - s.get_minimum()) / (double(s.get_maximum()) - s.get_minimum());
    };
    const auto spread = [](const M& m) { return double(m.get_spread()) * 0.01; };
    const auto hf_cut = [](const M& m) { return (double(m.get_hf_cut()) - 200.0) / 19800.0; };
    const auto pre_delay = [](const M& m) {
        const auto& p = m.get_pre_delay();
        return (double(p.get_ms()) - p.get_minimum()) / (double(p.get_maximum()) - p.get_minimum());
    };
    const auto dry_wet = [](const M& m) { return double(m.get_dry_wet()) * 0.01; };
    const auto set_level = [](M& m, float x) { m.set_level_normalized(x); };
    const auto set_size = [](M& m, float x) { m.set_size_normalized(x); };
    const auto set_spread = [](M& m, float x) { m.set_spread_normalized(x); };
    const auto set_hf_cut = [](M& m, float x) { m.set_hf_cut_normalized(x); };
    const auto set_pre_delay = [](M& m, float x) { m.set_pre_delay_normalized(x); };
    const auto set_dry_wet = [](M& m, float x) { m.set_dry_wet_normalized(x); };
    return {
        fx_display_row<M>(12, CRect(6, 55, 60, 66), 0, 120, -120, 1200, 1.0f, format_decibel, set_level, level, up),
        fx_display_row<M>(13, CRect(66, 55, 120, 66), 1, 39600, 400, 39600, 0.0f, format_time, set_size, size,
                          size_display_curve),
        fx_display_row<M>(14, CRect(126, 55, 180, 66), 2, 100, 0, 1000, 1.0f, format_percent_one_decimal, set_spread,
                          spread),
        fx_display_row<M>(15, CRect(186, 55, 240, 66), 3, 19800, 200, 19800, 1.0f, format_hertz, set_hf_cut, hf_cut,
                          down),
        fx_display_row<M>(16, CRect(246, 55, 300, 66), 4, 300, 0, 3000, 0.0f, format_time, set_pre_delay, pre_delay,
                          down),
        fx_display_row<M>(17, CRect(246, dry_wet_top, 300, dry_wet_top + 12), 5, 100, 0, 1000, 1.0f,
                          format_percent_one_decimal, set_dry_wet, dry_wet),
        fx_knob_row<M>(22, CPoint(13, 71), 0, 1200, 1.0f, 1.0 / 3.0, set_level, level, up),
        fx_knob_row<M>(23, CPoint(73, 71), 1, 39600, 0.0f, 3, set_size, size, down),
        fx_knob_row<M>(24, CPoint(133, 71), 2, 1000, 1.0f, 1, set_spread, spread),
        fx_knob_row<M>(25, CPoint(193, 71), 3, 19800, 1.0f, 3, set_hf_cut, hf_cut, down),
        fx_knob_row<M>(26, CPoint(253, 71), 4, 3000, 0.0f, 3, set_pre_delay, pre_delay, down),
        fx_bar_row<M>(27, CRect(65, bar_top, 241, bar_top + 14), 5, 1.0f, set_dry_wet, dry_wet),
    };
}

} // namespace VST::quendel
