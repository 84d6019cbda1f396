#pragma once
// Helpers for the amplifier-model tests: the five models as a table (maker, type, stored
// values), generated signals, and runs of a module block by block.
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fx/amp/grovik_bass_distortion_dsp_fx_module.h"
#include "fx/amp/grovik_cinderly_dsp_fx_module.h"
#include "fx/amp/grovik_dunmar_dsp_fx_module.h"
#include "fx/amp/grovik_fuzz_dsp_fx_module.h"
#include "fx/amp/grovik_sul_vera_dsp_fx_module.h"
#include "fx/core/render_buffers.h"
#include "fx/filters/filter_test_support.h"

namespace amp_test {

using dsp::sampler::amp_model_dsp_fx_module;
using model_ptr = std::unique_ptr<amp_model_dsp_fx_module>;

struct model_kind {
    const char* name;
    int32_t type_id;
    model_ptr (*make)(); // as the insert menu makes it
    std::vector<const char*> parameters;
    std::vector<float> defaults;
    std::vector<float> minimums;
};

inline const std::vector<model_kind>& models() {
    using namespace dsp::sampler;
    static const std::vector<model_kind> k = {
        {"Fuzz", 66, [] { return model_ptr(grovik_fuzz_dsp_fx_module::create_default()); }, {"drive", "tone", "level"},
         {12, 43, 35}, {0, 0, 0}},
        {"Sul Vera", 67, [] { return model_ptr(grovik_sul_vera_dsp_fx_module::create_default()); },
         {"drive", "tone", "level"}, {43, 30, 17}, {4, 0, 0}},
        {"Dunmar Preamp Overdrive", 68, [] { return model_ptr(grovik_dunmar_dsp_fx_module::create_default()); },
         {"drive", "level"}, {70, 25}, {3, 0}},
        {"Cinderly Distortion", 69, [] { return model_ptr(grovik_cinderly_dsp_fx_module::create_default()); },
         {"drive", "bass", "mid", "high", "level"}, {13, 50, 50, 33, 35}, {0, 0, 0, 0, 0}},
        {"Bass Distortion", 70, [] { return model_ptr(grovik_bass_distortion_dsp_fx_module::create_default()); },
         {"drive", "mix", "level", "pre", "post"}, {0, 100, 50, 70, 50}, {0, 0, 0, 0, 0}},
    };
    return k;
}

// White noise of the given amplitude, the same for the same seed.
inline std::vector<float> noise(std::size_t n, float amplitude, uint32_t seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> x(n);
    for (float& v : x) v = d(rng);
    return x;
}

// A module with a stereo layout at a rate.
inline void prepare(dsp::sampler::dsp_fx_module& m, float rate, int32_t channels = 2) {
    m.set_channel_info(dsp::sampler::audio_channel_info::from_channel_count(channels));
    m.set_sample_rate(rate);
}

// Parameter i in its natural unit, through the module's parameter table.
inline float natural(const dsp::sampler::dsp_fx_module& m, std::size_t i) {
    const auto& table = dynamic_cast<const dsp::sampler::dsp_fx_module_ex&>(m).get_parameters();
    return dynamic_cast<const dsp::values::dsp_parameter_ex&>(*table[i].parameter).get();
}

// A module with its stored values, a channel layout and a rate.
template <class Module>
std::unique_ptr<Module> make_prepared(float rate, int32_t channels, const typename Module::settings& s = {}) {
    auto m = std::make_unique<Module>("", 0, 0, s);
    prepare(*m, rate, channels);
    return m;
}

// Whether a block of three channels comes back as it went in.
inline bool leaves_three_channels_alone(dsp::sampler::dsp_fx_module& m) {
    m.set_channel_info(dsp::sampler::audio_channel_info::from_channel_count(3));
    dsp::sampler::render_buffers ctx(64);
    std::vector<std::vector<float>> x(3, noise(64, 0.5f));
    const auto before = x;
    filter_test::run(m, x, 64, ctx);
    return x == before;
}

// Parameter index by name, through the module's table; -1 when it has none of that name.
inline int32_t index_of(const dsp::sampler::dsp_fx_module& m, const std::string& name) {
    for (int32_t i = 0; i < m.get_parameter_count(); ++i)
        if (name == m.get_parameter_name(i)) return i;
    return -1;
}

// RMS of n samples from a position.
inline double block_rms(const std::vector<float>& x, std::size_t from, std::size_t n) {
    double s = 0;
    for (std::size_t i = from; i < from + n; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / double(n));
}

inline bool is_subnormal(double v) { return std::fpclassify(v) == FP_SUBNORMAL; }
inline bool is_subnormal(float v) { return std::fpclassify(v) == FP_SUBNORMAL; }

} // namespace amp_test
