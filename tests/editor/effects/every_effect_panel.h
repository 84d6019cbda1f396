#pragma once
// A module of every effect type that has a panel, as a new insert starts: through the insert
// menu's start values where the chooser offers the type, through the module's own start values
// for the types only presets, layers and older projects bring.
#include <memory>
#include <vector>

#include "editor/effects/fx_edit_view_list.h"
#include "fx/core/fx_factory.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"

namespace effect_test {

inline std::unique_ptr<dsp::sampler::dsp_fx_module> new_panel_module(int32_t type,
                                                                      const dsp::sampler::fx_load_context& context) {
    using namespace dsp::sampler;
    std::unique_ptr<dsp_fx_module> made;
    switch (type) {
    case 11: made = std::make_unique<auto_compressor_dsp_fx_module>("auto compressor", 0, fx_open); break;
    case 13:
        made = std::make_unique<auto_gain_limiter_dsp_fx_module>("auto gain limiter", 0, fx_open,
                                                                 auto_gain_limiter_settings{0.0f, -3.0f, 500.0f, 20.0f});
        break;
    case 15: made = std::make_unique<sc_gate_dsp_fx_module>("sc gate", 0, fx_open); break;
    case 37: made = std::make_unique<positioner_dsp_fx_module>("positioner", 0, fx_open, 0.0f, 0.0f); break;
    case 41: made = std::make_unique<saro_volume_dsp_fx_module>("filter gain", 0, fx_open, 0.0f); break;
    case 42:
        made = std::make_unique<saro_delay_dsp_fx_module>("delay", 0, fx_open, saro_delay_dsp_fx_module::settings{},
                                                          nullptr);
        break;
    case 43:
        made = std::make_unique<saro_reverb_one_dsp_fx_module>("reverb", 0, fx_open, 0, 0.0f, 4000.0f, 100.0f, 20000.0f,
                                                               20.0f, 100.0f, 50.0f);
        break;
    case 58: made = auto_filter_dsp_fx_module::create_default(); break;
    case 59: made = noise_reduction_dsp_fx_module::create_default(); break;
    case 60: made = metalizer_dsp_fx_module::create_default(); break;
    case 61: made = chromatic_tuner_dsp_fx_module::create_default(); break;
    case 62: made = spread_dsp_fx_module::create_default(); break;
    case 63: made = tremolo_dsp_fx_module::create_default(); break;
    case 64: made = vibrato_dsp_fx_module::create_default(); break;
    case 65: made = wah_wah_dsp_fx_module::create_default(); break;
    default: made = make_default_fx_module(type, false, context); break;
    }
    if (made) made->set_flags(fx_open);
    return made;
}

// The types whose panel the effect list builds.
inline std::vector<int32_t> panel_types() {
    std::vector<int32_t> types;
    for (const VST::quendel::fx_view_type_row& row : VST::quendel::fx_view_types)
        if (row.create) types.push_back(row.type);
    return types;
}

} // namespace effect_test
