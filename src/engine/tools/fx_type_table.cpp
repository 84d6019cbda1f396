#include "fx/core/fx_factory.h"

#include "fx/core/dsp_fx_module.h"
// The type table lives above the effect families so that the framework below never includes them.
#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/amp/grovik_cinderly_dsp_fx_module.h"
#include "fx/amp/grovik_dunmar_dsp_fx_module.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/convolution/hd_drp_dsp_fx_module.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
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
#include "fx/modulation/analog_clipper_dsp_fx_module.h"
#include "fx/modulation/auto_filter_dsp_fx_module.h"
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"
#include "fx/modulation/metalizer_dsp_fx_module.h"
#include "fx/modulation/phaser_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/rotary_dsp_fx_module.h"
#include "fx/modulation/tremolo_vibrato_dsp_fx_module.h"
#include "fx/modulation/wah_wah_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/utility/chromatic_tuner_dsp_fx_module.h"
#include "engine/tools/calibration_dsp_fx_module.h"
#include "fx/utility/level_meter_dsp_fx_module.h"
#include "engine/tools/metronome_dsp_fx_module.h"
#include "fx/utility/level_meter_pro_dsp_fx_module.h"
#include "fx/utility/panorama_dsp_fx_module.h"
#include "fx/utility/phase_invert_dsp_fx_module.h"
#include "fx/utility/positioner_dsp_fx_module.h"
#include "fx/utility/reference_tone_dsp_fx_module.h"
#include "fx/utility/noise_reduction_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"
#include "fx/utility/spread_dsp_fx_module.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace dsp::sampler {

namespace {
// The factory of a type that takes nothing from the load context.
template <class Module>
std::unique_ptr<dsp_fx_module> plain(const chunks::chunk& chunk, const fx_load_context&) {
    return Module::create_from_chunk(chunk);
}

// The panorama's synced LFO follows the instance's clock.
std::unique_ptr<dsp_fx_module> panorama(const chunks::chunk& chunk, const fx_load_context& context) {
    return panorama_dsp_fx_module::create_from_chunk(chunk, context.host_time);
}

// The surround manager takes the host time for its synchronised delays.
std::unique_ptr<dsp_fx_module> surround_manager(const chunks::chunk& chunk, const fx_load_context& context) {
    return surround_manager_dsp_fx_module::create_from_chunk(chunk, context.host_time);
}

// The VST slot finds its plug-in through the instance's master, the plug-in list and the
// editor-window host. A stored slot whose plug-in fails is kept without it.
std::unique_ptr<dsp_fx_module> vst_slot(const chunks::chunk& chunk, const fx_load_context& context) {
    return vst_dsp_fx_module::create_from_chunk(context.plugin_master, context.plugin_library_pool,
                                                context.plugin_gui_host, chunk);
}

// A type that takes what it needs from the whole load context.
template <class Module>
std::unique_ptr<dsp_fx_module> with_context(const chunks::chunk& chunk, const fx_load_context& context) {
    return Module::create_from_chunk(chunk, context);
}

// The delays follow the instance's clock with their synced times.
template <class Module>
std::unique_ptr<dsp_fx_module> clocked(const chunks::chunk& chunk, const fx_load_context& context) {
    return Module::create_from_chunk(chunk, context.host_time);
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
    case grovik_guitar_amp_dsp_fx_module::type_id: return &plain<grovik_guitar_amp_dsp_fx_module>;
    case grovik_cab_simulation_dsp_fx_module::type_id: return &plain<grovik_cab_simulation_dsp_fx_module>;
    case six_band_parametric_eq_dsp_fx_module::type_id: return &plain<six_band_parametric_eq_dsp_fx_module>;
    case four_band_parametric_eq_dsp_fx_module::type_id: return &plain<four_band_parametric_eq_dsp_fx_module>;
    case vintage_eq_dsp_fx_module::type_id: return &plain<vintage_eq_dsp_fx_module>;
    case compressor_dsp_fx_module::type_id: return &plain<compressor_dsp_fx_module>;
    case auto_compressor_dsp_fx_module::type_id: return &plain<auto_compressor_dsp_fx_module>;
    case limiter_dsp_fx_module::type_id: return &plain<limiter_dsp_fx_module>;
    case auto_gain_limiter_dsp_fx_module::type_id: return &plain<auto_gain_limiter_dsp_fx_module>;
    case gate_dsp_fx_module::type_id: return &plain<gate_dsp_fx_module>;
    case sc_gate_dsp_fx_module::type_id: return &plain<sc_gate_dsp_fx_module>;
    case volume_dsp_fx_module::type_id: return &plain<volume_dsp_fx_module>;
    case level_meter_dsp_fx_module::type_id: return &plain<level_meter_dsp_fx_module>;
    case phase_invert_dsp_fx_module::type_id: return &plain<phase_invert_dsp_fx_module>;
    case panorama_dsp_fx_module::type_id: return &panorama;
    case xy_panorama_dsp_fx_module::type_id: return &plain<xy_panorama_dsp_fx_module>;
    case positioner_dsp_fx_module::type_id: return &plain<positioner_dsp_fx_module>;
    case saro_volume_dsp_fx_module::type_id: return &plain<saro_volume_dsp_fx_module>;
    case reference_tone_dsp_fx_module::type_id: return &plain<reference_tone_dsp_fx_module>;
    case level_meter_pro_dsp_fx_module::type_id: return &plain<level_meter_pro_dsp_fx_module>;
    case surround_manager_dsp_fx_module::type_id: return &surround_manager;
    case surround_panner_dsp_fx_module::type_id: return &plain<surround_panner_dsp_fx_module>;
    case vst_dsp_fx_module::type_id: return &vst_slot;
    case lfe_filter_dsp_fx_module::type_id:
    case satellites_filter_dsp_fx_module::type_id: return &plain<crossover_filter_dsp_fx_module>;
    // The lofi keeps the engine's audio pools for a later package source.
    case lofi_dsp_fx_module::type_id: return &with_context<lofi_dsp_fx_module>;
    case dual_distortion_dsp_fx_module::type_id: return &plain<dual_distortion_dsp_fx_module>;
    case tube_distortion_dsp_fx_module::type_id: return &plain<tube_distortion_dsp_fx_module>;
    case bit_reduction_dsp_fx_module::type_id: return &plain<bit_reduction_dsp_fx_module>;
    case auto_filter_dsp_fx_module::type_id: return &plain<auto_filter_dsp_fx_module>;
    case noise_reduction_dsp_fx_module::type_id: return &plain<noise_reduction_dsp_fx_module>;
    case metalizer_dsp_fx_module::type_id: return &plain<metalizer_dsp_fx_module>;
    case chromatic_tuner_dsp_fx_module::type_id: return &plain<chromatic_tuner_dsp_fx_module>;
    case spread_dsp_fx_module::type_id: return &plain<spread_dsp_fx_module>;
    case tremolo_dsp_fx_module::type_id: return &plain<tremolo_dsp_fx_module>;
    case vibrato_dsp_fx_module::type_id: return &plain<vibrato_dsp_fx_module>;
    case wah_wah_dsp_fx_module::type_id: return &plain<wah_wah_dsp_fx_module>;
    case ring_modulator_dsp_fx_module::type_id: return &plain<ring_modulator_dsp_fx_module>;
    // The rotary and the modulation effects built on its parts follow the clock with synced speeds.
    case rotary_dsp_fx_module::type_id: return &clocked<rotary_dsp_fx_module>;
    case analog_clipper_dsp_fx_module::type_id: return &clocked<analog_clipper_dsp_fx_module>;
    case chorus_dsp_fx_module::type_id: return &clocked<chorus_dsp_fx_module>;
    case flanger_dsp_fx_module::type_id: return &clocked<flanger_dsp_fx_module>;
    case phaser_dsp_fx_module::type_id: return &clocked<phaser_dsp_fx_module>;
    case saro_delay_dsp_fx_module::type_id: return &clocked<saro_delay_dsp_fx_module>;
    case doubler_dsp_fx_module::type_id: return &clocked<doubler_dsp_fx_module>;
    case delay_dsp_fx_module::type_id: return &clocked<delay_dsp_fx_module>;
    case filter_delay_dsp_fx_module::type_id: return &clocked<filter_delay_dsp_fx_module>;
    case echo_dsp_fx_module::type_id: return &clocked<echo_dsp_fx_module>;
    case sample_delay_dsp_fx_module::type_id: return &clocked<sample_delay_dsp_fx_module>;
    case saro_reverb_one_dsp_fx_module::type_id: return &plain<saro_reverb_one_dsp_fx_module>;
    case reverb_one_dsp_fx_module::type_id: return &plain<reverb_one_dsp_fx_module>;
    case reverb_two_dsp_fx_module::type_id: return &plain<reverb_two_dsp_fx_module>;
    // The convolution reverbs load their impulse through the engine's pools; the pro edition
    // follows the instance's clock for tempo sync.
    case pleatra_dsp_fx_module::type_id: return &pleatra_dsp_fx_module::create_from_chunk;
    case pleatra_pro_dsp_fx_module::type_id: return &pleatra_pro_dsp_fx_module::create_from_chunk;
    // The impulse models load their impulse through the engine's pools and the loading context.
    case cabinet_dsp_fx_module::type_id: return &with_context<cabinet_dsp_fx_module>;
    case mic_dsp_fx_module::type_id: return &with_context<mic_dsp_fx_module>;
    case bass_preamp_dsp_fx_module::type_id: return &with_context<bass_preamp_dsp_fx_module>;
    // hd-drp reads its set file through the engine member and its impulses through the pools.
    case hd_drp_dsp_fx_module::type_id: return &with_context<hd_drp_dsp_fx_module>;
    // The calibration and the metronome load their sample files through the engine's audio pools.
    case calibration_dsp_fx_module::type_id: return &with_context<calibration_dsp_fx_module>;
    case metronome_dsp_fx_module::type_id: return &with_context<metronome_dsp_fx_module>;
    default: return nullptr;
    }
}

} // namespace dsp::sampler
