#pragma once
// Generated signals and the double-precision reference of the convolution tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace convolution_test {

inline std::vector<float> noise(uint64_t n, uint32_t seed, uint64_t nonzero = ~uint64_t(0)) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> x(n, 0.0f);
    for (uint64_t i = 0; i < std::min(n, nonzero); ++i) x[i] = dist(rng);
    return x;
}

// Exponentially decaying noise, as a reverb tail would look.
inline std::vector<float> decaying_impulse(uint64_t n, uint32_t seed) {
    std::vector<float> h = noise(n, seed);
    for (uint64_t i = 0; i < n; ++i) h[i] *= float(std::exp(-3.0 * double(i) / double(n)));
    if (n) h[0] = 1.0f;
    return h;
}

// y[t] = sum h[m] x[t − m] for t < out_frames, in double, skipping the silent input.
inline std::vector<double> direct_convolution(const std::vector<float>& x, const std::vector<float>& h,
                                              uint64_t out_frames) {
    std::vector<double> y(out_frames, 0.0);
    // Plain pointers: the unoptimised test build spends its time here otherwise.
    const float* taps = h.data();
    for (uint64_t m = 0; m < x.size(); ++m) {
        if (x[m] == 0.0f) continue;
        const double xm = double(x[m]);
        double* out = y.data() + m;
        const uint64_t end = std::min<uint64_t>(h.size(), out_frames > m ? out_frames - m : 0);
        for (uint64_t k = 0; k < end; ++k) out[k] += xm * double(taps[k]);
    }
    return y;
}

inline double peak(const std::vector<double>& y) {
    double p = 0.0;
    for (double v : y) p = std::max(p, std::abs(v));
    return p;
}

// Largest |output[t + delay] − reference[t]| over the reference.
inline double max_error(const std::vector<float>& output, const std::vector<double>& reference, uint64_t delay) {
    double e = 0.0;
    for (uint64_t t = 0; t + delay < output.size() && t < reference.size(); ++t)
        e = std::max(e, std::abs(double(output[t + delay]) - reference[t]));
    for (uint64_t t = 0; t < delay && t < output.size(); ++t) e = std::max(e, std::abs(double(output[t])));
    return e;
}

// Host block sizes: a fixed size, or (size 0) a repeating run of irregular sizes.
inline uint64_t block_at(uint64_t pattern, uint64_t call) {
    static constexpr uint64_t irregular[] = {7, 300, 1, 33, 127, 129, 64, 2000, 5, 96, 4097, 31};
    return pattern ? pattern : irregular[call % (sizeof(irregular) / sizeof(irregular[0]))];
}

} // namespace convolution_test
