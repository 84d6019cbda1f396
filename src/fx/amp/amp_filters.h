#pragma once
// The two filter sections every amplifier model is built from: a biquad with one coefficient
// designer for eleven kinds, and a one-pole low-pass. Coefficients are designed outside the
// sample loop; states are doubles so that long decays stay clear of denormal values.
#include <cstdint>

namespace dsp::sampler {

class amp_biquad {
public:
    enum kind_id : int32_t {
        low_pass = 0,          // bandwidth form
        band_pass = 1,         // constant skirt, bandwidth form
        high_pass = 2,         // bandwidth form
        low_shelf = 3,         // Q form
        peaking = 4,           // q read as a bandwidth
        high_shelf = 5,        // Q form
        bilinear_low_pass = 6, // Q form
        notch = 7,             // bandwidth form
        all_pass = 8,          // Q form
        bilinear_high_pass = 9,
        bilinear_band_pass = 10,
    };
    static constexpr int32_t kind_count = 11;
    // Design rates outside this range are taken at its ends.
    static constexpr double min_rate = 11025.0;
    static constexpr double max_rate = 384000.0;

    amp_biquad() noexcept { design(); }

    // Kind outside 0..10 designs a pass-through; rate and frequency are clamped at design time.
    void set(int32_t kind, double frequency, double q, double rate) noexcept;
    void set_frequency(double frequency) noexcept { frequency_ = frequency; }
    void set_gain(double gain) noexcept { gain_ = gain; }
    // For the shelves: the gain is the linear amplitude A itself instead of dB.
    void set_linear_gain(bool on) noexcept { linear_gain_ = on; }
    void design() noexcept;

    // Transposed direct form II. A decay ends at 0 once both states are far below hearing:
    // inside a long block it would otherwise reach subnormal numbers.
    double process(double x) noexcept {
        const double y = b0_ * x + s1_;
        s1_ = b1_ * x + s2_ - a1_ * y;
        s2_ = b2_ * x - a2_ * y;
        if (s1_ < floor && s1_ > -floor && s2_ < floor && s2_ > -floor) s1_ = s2_ = 0.0;
        return y;
    }
    static constexpr double floor = 1e-30;
    void clear() noexcept { s1_ = s2_ = 0.0; }
    // Flushes states that are tiny (on their way to denormal values) or not finite.
    void tidy() noexcept;

    int32_t kind() const noexcept { return kind_; }
    double frequency() const noexcept { return frequency_; }
    double q() const noexcept { return q_; }
    double gain() const noexcept { return gain_; }
    double rate() const noexcept { return rate_; }
    double b0() const noexcept { return b0_; }
    double b1() const noexcept { return b1_; }
    double b2() const noexcept { return b2_; }
    double a1() const noexcept { return a1_; }
    double a2() const noexcept { return a2_; }
    double s1() const noexcept { return s1_; }
    double s2() const noexcept { return s2_; }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    int32_t kind_ = low_shelf;
    double frequency_ = 1000.0;
    double q_ = 1.0;
    double rate_ = 44100.0;
    double inv_rate_ = 1.0 / 44100.0;
    bool linear_gain_ = false;
    double gain_ = 0.0;
    double s1_ = 0.0, s2_ = 0.0;
};

class amp_one_pole {
public:
    // Rates outside this range are taken at its ends.
    static constexpr double min_rate = 1.0;
    static constexpr double max_rate = 192000.0;

    amp_one_pole() noexcept { set(1000.0, 44100.0); }

    // g := 1 - (1 - 2F / rate)^2 with the rate clamped and F to 0.1 .. 0.499999 rate.
    void set(double frequency, double rate) noexcept;

    double low_pass(double x) noexcept {
        y_ += (x - y_) * g_;
        if (y_ < amp_biquad::floor && y_ > -amp_biquad::floor) y_ = 0.0;
        return y_;
    }
    double high_pass(double x) noexcept { return x - low_pass(x); }
    void clear() noexcept { y_ = 0.0; }
    void tidy() noexcept;

    double coefficient() const noexcept { return g_; }
    double frequency() const noexcept { return frequency_; }
    double rate() const noexcept { return fs_; }
    double state() const noexcept { return y_; }

private:
    double g_ = 0.0;
    double y_ = 0.0;
    double frequency_ = 1000.0;
    double fs_ = 44100.0;
};

namespace amp {

// A value clamped to lo..hi; not-a-number gives lo.
inline double clamp(double x, double lo, double hi) noexcept { return !(x > lo) ? lo : x > hi ? hi : x; }

// A percent parameter as 0..1.
inline float unit(float percent) noexcept { return float(clamp(percent / 100.0f, 0.0, 1.0)); }

// The family's soft-clip polynomial: slope 0 and value 0.8 at 1.
inline double soft(double u) noexcept {
    const double u2 = u * u;
    return u - 0.2 * u2 * u2 * u;
}

// The quadratic clipper (2 - |x|) x, limited to -1..1 outside.
inline double clip(double x) noexcept {
    if (x > 1.0) return 1.0;
    if (x < -1.0) return -1.0;
    return (2.0 - (x < 0 ? -x : x)) * x;
}

// scale P(x) inside -1..1, +-limit outside (the limit is P's value 0.8 at 1, scaled).
inline double soft_clip(double x, double scale, double limit) noexcept {
    if (x > 1.0) return limit;
    if (x < -1.0) return -limit;
    return scale * soft(x);
}

// A finite input sample, else 0: non-finite input must not poison the filter states.
inline float finite_input(float x) noexcept { return x - x == 0.0f ? x : 0.0f; }

// A sample for the float buffers between the stages: tiny values (far below hearing) become 0,
// so that a decay does not turn into subnormal floats inside a long block.
inline float to_float(double v) noexcept { return v < 1e-30 && v > -1e-30 ? 0.0f : float(v); }

// Flushes a state that is tiny (on its way to denormal values) or not finite.
inline void tidy(double& s) noexcept {
    const double a = s < 0 ? -s : s;
    if (!(a > 1e-25 && a < 1e300)) s = 0.0;
}

} // namespace amp

} // namespace dsp::sampler
