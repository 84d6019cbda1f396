#pragma once
// The guitar amp's tube-stage model: an input low-pass, a shaping curve, a supply smoother
// whose state sets the grid bias of the next step, and (as a preamp stage) an output low-pass
// whose state is taken off the output. The shaping curves are here too.
#include <cstdint>

#include "fx/amp/amp_filters.h"

namespace dsp::sampler {

namespace amp {

// The preamp curve: 0 below 0, s^2 (2 - s^2) up to 1, 1 above.
inline double tube_g(double s) noexcept {
    if (s < 0.0) return 0.0;
    if (s > 1.0) return 1.0;
    const double s2 = s * s;
    return s2 * (2.0 - s2);
}

// The power curve: 0 above 0, t^3 (2 - t^3) with t = -x down to -1, 1 below.
inline double tube_h(double x) noexcept {
    if (x > 0.0) return 0.0;
    if (x < -1.0) return 1.0;
    const double t3 = -x * x * x;
    return t3 * (2.0 - t3);
}

} // namespace amp

class tube_stage {
public:
    enum mode_id : uint8_t { preamp = 0, power = 1 };
    static constexpr int32_t settle_steps = 2048;

    tube_stage() noexcept;

    void set_mode(mode_id m) noexcept { mode_ = m; }
    void set_rate(double rate) noexcept;
    // Supply V, swing magnitude K, bias factor k = numerator / denominator and the smoother
    // frequencies of the input (A), output (O), supply (S) and second low-pass (B).
    void configure(double supply, double swing, double bias_numerator, double bias_denominator, double f_input,
                   double f_output, double f_supply, double f_second) noexcept;
    // Runs settle_steps silent steps in the stage's mode (after zeroing the states when asked),
    // so bias and supply reach their resting values.
    void settle(bool clear) noexcept;
    // The push-pull stage's sagged supply, set every sample.
    void set_supply(double v) noexcept { supply_ = v; }

    double preamp_step(double u) noexcept {
        const double a = a_.low_pass(u - bias_);
        const double b = b_.low_pass(a);
        const double s = (2.0 * a - b) * -0.5;
        const double y = swing_ * amp::tube_g(s);
        o_.low_pass(y);
        bias_ = s_.low_pass(supply_ - y) * bias_factor_;
        return y - o_.state();
    }
    double power_step(double u) noexcept {
        const double a = a_.low_pass(u - bias_);
        const double y = swing_ * amp::tube_h(a);
        bias_ = s_.low_pass(supply_ - y) * bias_factor_;
        return y;
    }
    // Flushes smoother states on their way to subnormal values.
    void tidy() noexcept;

    mode_id mode() const noexcept { return mode_; }
    double rate() const noexcept { return rate_; }
    double bias() const noexcept { return bias_; }
    double swing() const noexcept { return swing_; }
    double supply() const noexcept { return supply_; }
    double bias_factor() const noexcept { return bias_factor_; }
    const amp_one_pole& input_smoother() const noexcept { return a_; }
    const amp_one_pole& second_smoother() const noexcept { return b_; }
    const amp_one_pole& supply_smoother() const noexcept { return s_; }
    const amp_one_pole& output_smoother() const noexcept { return o_; }

private:
    mode_id mode_ = preamp;
    double rate_ = 44100.0;
    double bias_ = 0.0;
    double swing_ = -100.0;
    double supply_ = 230.0;
    double bias_factor_ = 0.0023;
    amp_one_pole a_, b_, s_, o_;
};

} // namespace dsp::sampler
