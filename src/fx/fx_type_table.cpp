#include "fx/core/fx_factory.h"

#include "fx/core/dsp_fx_module.h"
// The type table lives above the effect families so that the framework below never includes them.
#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"
#include "fx/amp/grovik_cinderly_dsp_fx_module.h"
#include "fx/amp/grovik_dunmar_dsp_fx_module.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx/dynamics/auto_compressor_dsp_fx_module.h"
#include "fx/dynamics/auto_gain_limiter_dsp_fx_module.h"
#include "fx/dynamics/compressor_dsp_fx_module.h"
#include "fx/dynamics/gate_dsp_fx_module.h"
#include "fx/dynamics/limiter_dsp_fx_module.h"
#include "fx/eq/parametric_eq_dsp_fx_module.h"
#include "fx/eq/vintage_eq_dsp_fx_module.h"
#include "fx/filters/cut_filter_dsp_fx_module.h"
#include "fx/filters/filter2_dsp_fx_module.h"
#include "fx/filters/filter_dsp_fx_module.h"
#include "fx/filters/filter_follower_dsp_fx_module.h"
#include "fx/filters/multi_mode_filter_dsp_fx_module.h"

namespace dsp::sampler {

namespace {
// The factory of a type that takes nothing from the load context.
template <class Module>
std::unique_ptr<dsp_fx_module> plain(const chunks::chunk& chunk, const fx_load_context&) {
    return Module::create_from_chunk(chunk);
}

std::unique_ptr<dsp_fx_module> lofi(const chunks::chunk& chunk, const fx_load_context& context) {
    return lofi_dsp_fx_module::create_from_chunk(chunk, context);
}
} // namespace

fx_factory find_fx_factory(int32_t type_id) noexcept {
    // Each effect type adds its case here when its module is built, passing the items of the
    // load context that it takes (see the header).
    switch (type_id) {
    case filter_dsp_fx_module::type_id: return &plain<filter_dsp_fx_module>;
    case low_cut_filter_dsp_fx_module::type_id:
    case hi_cut_filter_dsp_fx_module::type_id: return &plain<cut_filter_dsp_fx_module>;
    case multi_mode_filter_dsp_fx_module::type_id: return &plain<multi_mode_filter_dsp_fx_module>;
    case filter_follower_dsp_fx_module::type_id: return &plain<filter_follower_dsp_fx_module>;
    case filter2_dsp_fx_module::type_id: return &plain<filter2_dsp_fx_module>;
    // The amplifier models are handed the host time but have no use for it.
    case grovik_fuzz_dsp_fx_module::type_id: return &plain<grovik_fuzz_dsp_fx_module>;
    case grovik_sul_vera_dsp_fx_module::type_id: return &plain<grovik_sul_vera_dsp_fx_module>;
    case grovik_dunmar_dsp_fx_module::type_id: return &plain<grovik_dunmar_dsp_fx_module>;
    case grovik_cinderly_dsp_fx_module::type_id: return &plain<grovik_cinderly_dsp_fx_module>;
    case grovik_bass_distortion_dsp_fx_module::type_id: return &plain<grovik_bass_distortion_dsp_fx_module>;
    case six_band_parametric_eq_dsp_fx_module::type_id: return &plain<six_band_parametric_eq_dsp_fx_module>;
    case four_band_parametric_eq_dsp_fx_module::type_id: return &plain<four_band_parametric_eq_dsp_fx_module>;
    case vintage_eq_dsp_fx_module::type_id: return &plain<vintage_eq_dsp_fx_module>;
    case compressor_dsp_fx_module::type_id: return &plain<compressor_dsp_fx_module>;
    case auto_compressor_dsp_fx_module::type_id: return &plain<auto_compressor_dsp_fx_module>;
    case limiter_dsp_fx_module::type_id: return &plain<limiter_dsp_fx_module>;
    case auto_gain_limiter_dsp_fx_module::type_id: return &plain<auto_gain_limiter_dsp_fx_module>;
    case gate_dsp_fx_module::type_id: return &plain<gate_dsp_fx_module>;
    case sc_gate_dsp_fx_module::type_id: return &plain<sc_gate_dsp_fx_module>;
    // The lofi keeps the engine's audio pools for a later package source.
    case lofi_dsp_fx_module::type_id: return &lofi;
    case dual_distortion_dsp_fx_module::type_id: return &plain<dual_distortion_dsp_fx_module>;
    case tube_distortion_dsp_fx_module::type_id: return &plain<tube_distortion_dsp_fx_module>;
    case bit_reduction_dsp_fx_module::type_id: return &plain<bit_reduction_dsp_fx_module>;
    default: return nullptr;
    }
}

} // namespace dsp::sampler
