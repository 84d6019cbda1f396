// The insert menu's start values of every type it offers, beside the factory table so that the
// chooser and anything else that makes a default effect share them. Each row passes the
// constructor's integers and reals in the order the constructor declares them.
#include <string>

#include "engine/tools/calibration_dsp_fx_module.h"
#include "engine/tools/metronome_dsp_fx_module.h"
#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"
#include "fx/amp/grovik_cab_simulation_dsp_fx_module.h"
#include "fx/amp/grovik_cinderly_dsp_fx_module.h"
#include "fx/amp/grovik_dunmar_dsp_fx_module.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/amp/grovik_guitar_amp_dsp_fx_module.h"
#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"
#include "fx/convolution/impulse_model_dsp_fx_module.h"
#include "fx/convolution/pleatra_dsp_fx_module.h"
#include "fx/convolution/pleatra_pro_dsp_fx_module.h"
#include "fx/core/fx_factory.h"
#include "fx/delay/delay_dsp_fx_module.h"
#include "fx/delay/doubler_dsp_fx_module.h"
#include "fx/delay/echo_dsp_fx_module.h"
#include "fx/delay/filter_delay_dsp_fx_module.h"
#include "fx/delay/sample_delay_dsp_fx_module.h"
#include "fx/distortion/bit_reduction_dsp_fx_module.h"
#include "fx/distortion/dual_distortion_dsp_fx_module.h"
#include "fx/distortion/lofi_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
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
#include "fx/modulation/chorus_flanger_dsp_fx_module.h"
#include "fx/modulation/phaser_dsp_fx_module.h"
#include "fx/modulation/ring_modulator_dsp_fx_module.h"
#include "fx/modulation/rotary_dsp_fx_module.h"
#include "fx/reverb/reverb_dsp_fx_module.h"
#include "fx/surround/lfe_filter_dsp_fx_module.h"
#include "fx/surround/surround_manager_dsp_fx_module.h"
#include "fx/surround/surround_panner_dsp_fx_module.h"
#include "fx/utility/level_meter_dsp_fx_module.h"
#include "fx/utility/level_meter_pro_dsp_fx_module.h"
#include "fx/utility/panorama_dsp_fx_module.h"
#include "fx/utility/phase_invert_dsp_fx_module.h"
#include "fx/utility/reference_tone_dsp_fx_module.h"
#include "fx/utility/volume_dsp_fx_module.h"
#include "fx/utility/xy_panorama_dsp_fx_module.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace dsp::sampler {

std::unique_ptr<dsp_fx_module> make_default_fx_module(int32_t type_id, bool surround_target,
                                                      const fx_load_context& context,
                                                      int32_t plugin_unique_id) {
    constexpr uint32_t open = fx_open;
    media_synchronization* clock = context.host_time;
    quendel::filez::audio_pools* pools = context.engine;
    switch (type_id) {
    case 1:
        return std::make_unique<filter_dsp_fx_module>("x filter", 0, open, 0, 200.0f, 0.0f, 0.0f);
    case 2:
        return std::make_unique<lofi_dsp_fx_module>("vinylizer", 0, open, lofi_dsp_fx_module::settings{},
                                                    pools);
    case 3:
        return dual_distortion_dsp_fx_module::create_default();
    case 4:
        return std::make_unique<compressor_dsp_fx_module>("compressor", 0, open, compressor_settings{});
    case 5:
        return std::make_unique<six_band_parametric_eq_dsp_fx_module>("six band parametric eq", 0, open);
    case 6:
        return std::make_unique<vintage_eq_dsp_fx_module>("vintage eq", 0, open);
    case 7:
        return std::make_unique<low_cut_filter_dsp_fx_module>("low cut filter", 0, open, 0, 10.0f);
    case 8:
        return std::make_unique<hi_cut_filter_dsp_fx_module>("hi cut filter", 0, open, 0, 20000.0f);
    case 9:
        return std::make_unique<multi_mode_filter_dsp_fx_module>("multi mode filter", 0, open, 0, 100.0f,
                                                                 0.0f, 0.0f, -120.0f, -120.0f);
    case 12:
        return std::make_unique<limiter_dsp_fx_module>("limiter", 0, open, limiter_settings{});
    case 14:
        return std::make_unique<gate_dsp_fx_module>("gate", 0, open, gate_settings{});
    case 16:
        return analog_clipper_dsp_fx_module::create_default(clock);
    case 17:
        return chorus_dsp_fx_module::create_default(clock);
    case 18:
        return flanger_dsp_fx_module::create_default(clock);
    case 19:
        return ring_modulator_dsp_fx_module::create_default();
    case 20:
        return phaser_dsp_fx_module::create_default(clock);
    case 21:
        return rotary_dsp_fx_module::create_default(clock);
    case 22:
        return tube_distortion_dsp_fx_module::create_default();
    // A surround target starts the delays with shorter times on both sides.
    case 23:
        return delay_dsp_fx_module::create_default(surround_target, clock);
    case 24:
        return filter_delay_dsp_fx_module::create_default(surround_target, clock);
    case 25:
        return echo_dsp_fx_module::create_default(clock);
    case 26:
        return sample_delay_dsp_fx_module::create_default(clock);
    case 27:
        return std::make_unique<phase_invert_dsp_fx_module>("phase invert", 0, open, 0u);
    case 28:
        return std::make_unique<volume_dsp_fx_module>("volume", 0, open, 0.0f);
    case 29:
        return std::make_unique<panorama_dsp_fx_module>("panorama", 0, open, 15, 1u, 0.0f, 100.0f, 0.0f, 1.0f,
                                                        clock);
    case 30:
        return reverb_two_dsp_fx_module::create_default();
    case 31:
        return reverb_one_dsp_fx_module::create_default();
    case 32:
        return std::make_unique<level_meter_dsp_fx_module>("level meter", 0, open);
    case 33:
        return bit_reduction_dsp_fx_module::create_default();
    case 34:
        return std::make_unique<four_band_parametric_eq_dsp_fx_module>("four band parametric eq", 0, open);
    case 35:
        return std::make_unique<xy_panorama_dsp_fx_module>("xy panorama", 0, open, -100.0f, 100.0f);
    case 36:
        return pleatra_dsp_fx_module::create_insert(pools);
    case 38:
        return std::make_unique<filter_follower_dsp_fx_module>("f. follower", 0, open, 1, 6600.0f, 90.0f,
                                                               0.0f, 90.0f, 18.0f, 22.0f, 0.0f);
    case 39:
        return std::make_unique<filter2_dsp_fx_module>("filter", 0, open, 0, std::string(), 200.0f, 0.0f);
    case 40:
        return doubler_dsp_fx_module::create_default(clock);
    case 44:
        return calibration_dsp_fx_module::create_default(pools, context.loading);
    case 45:
        return metronome_dsp_fx_module::create_default(pools, clock, context.loading);
    case 46:
        return cabinet_dsp_fx_module::create_default(pools);
    case 47:
        return mic_dsp_fx_module::create_default(pools);
    case 48:
        return std::make_unique<surround_manager_dsp_fx_module>(
            "Channel manager", 0, open, 0u, clock, surround_manager_dsp_fx_module::default_items());
    case 49:
        return pleatra_pro_dsp_fx_module::create_insert(pools, clock);
    case 50:
        return bass_preamp_dsp_fx_module::create_default(pools);
    case 51:
        return std::make_unique<reference_tone_dsp_fx_module>("reference tone", 0, open, 69, -24.0f, 440.0f);
    case 52:
        return std::make_unique<surround_panner_dsp_fx_module>("surround panner", 0, open,
                                                               surround_panner_settings{});
    case 53:
        return std::make_unique<lfe_filter_dsp_fx_module>("lfe filter", 0, open, 3, 1u, 300.0f, 0.0f);
    case 54:
        return std::make_unique<satellites_filter_dsp_fx_module>("satellites filter", 0, open, 3, 120.0f,
                                                                 0.0f);
    case 56:
        return std::make_unique<level_meter_pro_dsp_fx_module>("level meter pro", 0, open);
    // Opens the plug-in: an id no longer listed, or a plug-in that cannot be opened, throws.
    case 57:
        return std::make_unique<vst_dsp_fx_module>("vst fx", 0, open, context.plugin_master,
                                                   context.plugin_library_pool, context.plugin_gui_host,
                                                   plugin_unique_id, 0, std::string(), std::string());
    case 66:
        return grovik_fuzz_dsp_fx_module::create_default();
    case 67:
        return grovik_sul_vera_dsp_fx_module::create_default();
    case 68:
        return grovik_dunmar_dsp_fx_module::create_default();
    case 69:
        return grovik_cinderly_dsp_fx_module::create_default();
    case 70:
        return grovik_bass_distortion_dsp_fx_module::create_default();
    case 71:
        return grovik_guitar_amp_dsp_fx_module::create_default();
    case 72:
        return grovik_cab_simulation_dsp_fx_module::create_default();
    default:
        return nullptr;
    }
}

} // namespace dsp::sampler
