#pragma once
// Helpers for the distortion tests: signals, level and harmonic measures, and the run helpers
// of the dynamics tests.
#include <cmath>
#include <numbers>
#include <vector>

#include "fx/core/chunk_bytes.h"
#include "fx/core/fx_factory.h"
#include "fx/dynamics/dynamics_test_support.h"

namespace distortion_test {

using dynamics_test::run;
using dynamics_test::run_mono;
using dynamics_test::samples;
using dynamics_test::sine;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::saved;

inline double rms(const samples& x, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t i = from; i < x.size(); ++i) sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(x.size() - from));
}

// The amplitude of the component at hz over whole periods of x from 'from' on.
inline double amplitude_at(const samples& x, double hz, double rate, std::size_t from = 0) {
    double re = 0, im = 0;
    const std::size_t n = x.size() - from;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2 * std::numbers::pi * hz * double(i) / rate;
        re += x[from + i] * std::cos(w);
        im += x[from + i] * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / double(n);
}

// Saves m, loads the bytes through the factory and saves the result again.
template <class Module>
bytes factory_round_trip(const Module& m, const dsp::sampler::fx_load_context& context = {}) {
    const bytes first = saved(m);
    auto loaded = dsp::sampler::create_fx_module(chunk_of(first), context);
    if (!loaded || !dynamic_cast<Module*>(loaded.get())) return {};
    return saved(*loaded);
}

} // namespace distortion_test
