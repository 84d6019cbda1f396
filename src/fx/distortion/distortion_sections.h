#pragma once
// Small signal pieces the distortion family shares: a first-order low/high-pass section, the
// soft clipper, the tube shapes and a per-instance random generator.
#include <cmath>
#include <cstdint>

namespace dsp::sampler::distortion {

// A first-order section (trapezoidal integrator): low() and its complement x - low() sum back
// to the input exactly, which the band split relies on.
class first_order {
public:
    void set(double frequency, double sample_rate) noexcept {
        const double limit = 0.49 * sample_rate;
        const double f = frequency < 1.0 ? 1.0 : (frequency > limit ? limit : frequency);
        const double g = std::tan(3.14159265358979323846 * f / sample_rate);
        g_ = float(g / (1.0 + g));
    }
    float low(float x) noexcept {
        const float v = (x - s_) * g_;
        const float y = v + s_;
        s_ = y + v;
        return y;
    }
    float high(float x) noexcept { return x - low(x); }
    void reset() noexcept { s_ = 0.0f; }
    // Keeps decays out of denormals after a block.
    void flush() noexcept {
        if (std::fabs(s_) < 1e-15f) s_ = 0.0f;
    }

private:
    float g_ = 0.5f;
    float s_ = 0.0f;
};

// tanh by its rational approximation, exact in slope at 0 and reaching +-1 with zero slope at
// +-3: linear for small signals, odd, bounded by 1 for any input, and several times cheaper.
inline float soft_clip(float x) noexcept {
    if (x >= 3.0f) return 1.0f;
    if (x <= -3.0f) return -1.0f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

enum tube_shape : int32_t { symmetric = 0, asymmetric_1 = 1, asymmetric_2 = 2 };

// The tube curves; each maps 0 to 0 and stays within -1..1 for every input (the clipper
// saturates instead of overflowing).
inline float tube_curve(int32_t shape, float x) noexcept {
    switch (shape) {
    case asymmetric_1: {
        // A biased curve: the positive half clips earlier than the negative one.
        constexpr float bias = 0.3f;
        const float t0 = soft_clip(bias);
        return (soft_clip(x + bias) - t0) / (1.0f + t0);
    }
    case asymmetric_2:
        // Full drive on the positive half, a quarter on the negative one.
        return x >= 0.0f ? soft_clip(x) : 0.5f * soft_clip(0.5f * x);
    default: return soft_clip(x);
    }
}

// xorshift32: one per instance, so instances never share or contend for state.
class random_generator {
public:
    explicit random_generator(uint32_t seed = 0x9E3779B9u) noexcept : state_(seed != 0 ? seed : 1u) {}
    uint32_t next() noexcept {
        uint32_t x = state_;
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        state_ = x;
        return x;
    }
    // Uniform in [-1, 1).
    float bipolar() noexcept { return float(int32_t(next())) * (1.0f / 2147483648.0f); }
    // Uniform in [0, 1).
    float unipolar() noexcept { return float(next() >> 8) * (1.0f / 16777216.0f); }

private:
    uint32_t state_;
};

// Limits a stored value to its range; not-a-number counts as the minimum.
inline float clamp_value(float value, float min, float max) noexcept {
    if (!(value > min)) return min;
    return value > max ? max : value;
}
inline int32_t clamp_int(int32_t value, int32_t min, int32_t max) noexcept {
    return value < min ? min : (value > max ? max : value);
}

} // namespace dsp::sampler::distortion
