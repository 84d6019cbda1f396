#include "fx/core/fx_types.h"

namespace dsp::sampler {

namespace {

constexpr fx_type_info k_types[fx_type_count] = {
    {1, "filter", "x filter", "x filter", 1001, 31},
    {2, "lofi", "lofi", "lofi", 1001, 31},
    {3, "dual_distortion", "dual distortion", "dual dist.", 1001, 31},
    {4, "compressor", "compressor", "compressor", 1001, 31},
    {5, "six_band_parametric_eq", "6 band parametric eq", "6 b. eq", 1001, 63},
    {6, "vintage_eq", "vintage eq", "vin. eq", 1001, 63},
    {7, "low_cut_filter", "low cut filter", "l. c. filter", 1001, 63},
    {8, "hi_cut_filter", "hi cut filter", "h. c. filter", 1001, 63},
    {9, "multi_mode_filter", "multi mode filter", "m. m. filter", 1001, 63},
    {11, "auto_compressor", "auto compressor", "auto comp.", 1001, 63},
    {12, "limiter", "limiter", "limiter", 1001, 63},
    {13, "auto_gain_limiter", "auto gain limiter", "auto lim.", 1001, 63},
    {14, "gate", "gate", "gate", 1001, 63},
    {15, "sc_gate", "sc gate", "sc gate", 1001, 63},
    {16, "analog_clipper", "analog clipper", "analog clip.", 1001, 63},
    {17, "chorus", "chorus", "chorus", 1001, 63},
    {18, "flanger", "flanger", "flanger", 1001, 63},
    {19, "ring_modulator", "ring modulator", "ring mod.", 1001, 63},
    {20, "phaser", "phaser", "phaser", 1001, 63},
    {21, "rotary", "rotary", "rotary", 1011, 63},
    {22, "tube_distortion", "tube distortion", "tube dist.", 1001, 63},
    {23, "delay", "delay", "delay", 1101, 63},
    {24, "filter_delay", "filter delay", "f. delay", 1101, 63},
    {25, "echo", "echo", "echo", 1001, 63},
    {26, "sample_delay", "sample delay", "sample delay", 1002, 63},
    {27, "phase_invert", "phase invert", "phase inv.", 1002, 63},
    {28, "volume", "volume", "volume", 1001, 63},
    {29, "panorama", "panorama", "panorama", 1001, 63},
    {30, "reverb_two", "reverb two", "reverb 2", 1001, 63},
    {31, "reverb_one", "reverb", "reverb", 1001, 63},
    {32, "level_meter", "level meter", "level meter", 1001, 63},
    {33, "bit_reduction", "bit reduction", "bit red.", 1002, 31},
    {34, "four_band_parametric_eq", "4 band parametric eq", "4 b. eq", 1001, 63},
    {35, "xy_panorama", "xy panorama", "xy pan", 1001, 63},
    {36, "pleatra", "pleatra le", "pleatra le", 1012, 63},
    {37, "positioner", "positioner", "positioner", 1001, 63},
    {38, "filter_follower", "filter follower", "f. follower", 1001, 31},
    {39, "filter2", "filter", "filter", 1011, 31},
    {40, "doubler", "doubler", "doubler", 1001, 63},
    {41, "saro_volume", "volume", "volume", 1001, 63},
    {42, "saro_delay", "delay", "delay", 1001, 63},
    {43, "saro_reverb_one", "reverb one", "reverb", 1001, 63},
    {44, "calibration", "calibration", "calibration", 1001, 31},
    {45, "metronome", "metronome", "metronome", 1001, 31},
    {46, "cabinet", "cabinet modeler", "cabinet", 1012, 63},
    {47, "mic", "mic modeler", "mic", 1011, 63},
    {48, "surround_manager", "surround manager", "surr. manager", 1001, 63},
    {49, "pleatra_pro", "pleatra", "pleatra", 1024, 63},
    {50, "bass_preamp", "bass preamp modeler", "bass preamp", 1012, 63},
    {51, "reference_tone", "reference tone", "ref. tone", 1001, 31},
    {52, "surround_panner", "surround panner", "surr. pan", 1002, 63},
    {53, "lfe_filter", "lfe filter", "lfe filter", 1001, 63},
    {54, "satellites_filter", "satellites filter", "sat. filter", 1001, 63},
    {55, "hd_drp", "hd-drp", "hd-drp", 1012, 63},
    {56, "level_meter_pro", "level meter pro", "level meter pro", 1001, 63},
    {57, "vst", "vst fx", "vst fx", 1001, 63},
    {58, "auto_filter", "auto filter", "auto filter", 1001, 63},
    {59, "noise_reduction", "noise reduction", "noise red.", 1001, 63},
    {60, "metalizer", "metalizer", "metalizer", 1001, 63},
    {61, "chromatic_tuner", "chromatic tuner", "chrom. tuner", 1001, 63},
    {62, "spread", "spread", "spread", 1001, 63},
    {63, "tremolo", "tremolo", "tremolo", 1001, 63},
    {64, "vibrato", "vibrato", "vibrato", 1001, 63},
    {65, "wah_wah", "wah wah", "wah wah", 1001, 63},
    {66, "grovik_fuzz", "Fuzz", "fuzz", 1001, 63},
    {67, "grovik_sul_vera", "Sul Vera", "sul vera", 1001, 63},
    {68, "grovik_dunmar", "Dunmar Preamp Overdrive", "dunmar", 1001, 63},
    {69, "grovik_cinderly", "Cinderly Distortion", "cinderly", 1001, 63},
    {70, "grovik_bass_distortion", "Bass Distortion", "bass distortion", 1001, 63},
    {71, "grovik_guitar_amp", "Guitar Amp", "Guitar Amp", 1001, 63},
    {72, "grovik_cab_simulation", "Cabinet Simulation", "Cabinet Simulation", 1001, 63},
};

// Index of each id in k_types, -1 for ids without a type.
struct id_index {
    int8_t of[fx_type_id_max + 1];
    constexpr id_index() : of() {
        for (auto& i : of) i = -1;
        for (int8_t i = 0; i < fx_type_count; ++i) of[k_types[i].id] = i;
    }
};
constexpr id_index k_index;

} // namespace

const fx_type_info* find_fx_type(int32_t type_id) noexcept {
    if (type_id < fx_type_id_min || type_id > fx_type_id_max) return nullptr;
    const int8_t i = k_index.of[type_id];
    return i < 0 ? nullptr : &k_types[i];
}

const fx_type_info* fx_types_begin() noexcept { return k_types; }
const fx_type_info* fx_types_end() noexcept { return k_types + fx_type_count; }

} // namespace dsp::sampler
