#pragma once
// A module of an effect type as a new insert starts: through the insert menu's start values
// where the chooser offers the type, through the module's own start values for the types only
// presets, layers and older projects bring. The hosted-plug-in slot (57) starts with no plug-in
// (id 0) in the context's plug-in master; null for an id no type has.
#include <memory>

#include "fx/convolution/hd_drp_dsp_fx_module.h"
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

inline std::unique_ptr<dsp::sampler::dsp_fx_module> new_effect_module(int32_t type,
                                                                       const dsp::sampler::fx_load_context& context) {
    using namespace dsp::sampler;
    switch (type) {
    case 11: return std::make_unique<auto_compressor_dsp_fx_module>("auto compressor", 0, fx_open);
    case 13:
        return std::make_unique<auto_gain_limiter_dsp_fx_module>("auto gain limiter", 0, fx_open,
                                                                 auto_gain_limiter_settings{0.0f, -3.0f, 500.0f, 20.0f});
    case 15: return std::make_unique<sc_gate_dsp_fx_module>("sc gate", 0, fx_open);
    case 37: return std::make_unique<positioner_dsp_fx_module>("positioner", 0, fx_open, 0.0f, 0.0f);
    case 41: return std::make_unique<saro_volume_dsp_fx_module>("filter gain", 0, fx_open, 0.0f);
    case 42:
        return std::make_unique<saro_delay_dsp_fx_module>("delay", 0, fx_open, saro_delay_dsp_fx_module::settings{},
                                                          nullptr);
    case 43:
        return std::make_unique<saro_reverb_one_dsp_fx_module>("reverb", 0, fx_open, 0, 0.0f, 4000.0f, 100.0f, 20000.0f,
                                                               20.0f, 100.0f, 50.0f);
    case 55:
        return std::make_unique<hd_drp_dsp_fx_module>("hd-drp", 0, fx_open, hd_drp_dsp_fx_module::settings{},
                                                      context.engine, nullptr);
    case 58: return auto_filter_dsp_fx_module::create_default();
    case 59: return noise_reduction_dsp_fx_module::create_default();
    case 60: return metalizer_dsp_fx_module::create_default();
    case 61: return chromatic_tuner_dsp_fx_module::create_default();
    case 62: return spread_dsp_fx_module::create_default();
    case 63: return tremolo_dsp_fx_module::create_default();
    case 64: return vibrato_dsp_fx_module::create_default();
    case 65: return wah_wah_dsp_fx_module::create_default();
    default: return make_default_fx_module(type, false, context);
    }
}

} // namespace effect_test
