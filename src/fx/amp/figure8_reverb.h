#pragma once
// The cabinet simulation's room: two chains of four allpass sections on tap delay lines,
// with a damping low-pass and a high-pass between the second and the third, whose ends feed
// each other's starts crosswise (a figure eight). Each output mixes four taps along its
// branch with weights the owner sets from a microphone's distance.
#include <array>
#include <cstdint>
#include <memory>

#include "fx/amp/amp_filters.h"
#include "fx/amp/tap_delay_line.h"

// The base of the small DSP building blocks that an owner configures directly.
class CDSPModule_Base {
public:
    CDSPModule_Base() = default;
    CDSPModule_Base(const CDSPModule_Base&) = delete;
    CDSPModule_Base& operator=(const CDSPModule_Base&) = delete;
    virtual ~CDSPModule_Base();
};

class CDSPModule_Figure8reverb : public CDSPModule_Base {
public:
    static constexpr int32_t element_count = 8;
    static constexpr double offset = 1e-10; // keeps the damping smoothers out of denormal values

    CDSPModule_Figure8reverb();
    ~CDSPModule_Figure8reverb() override;

    // Every element's delay (growing lines that are too short) and the rate.
    void set_all_delays(float samples, float rate);
    void set_delay(int32_t element, float samples);
    // Sizes element i for delays up to samples (allocates: not on the audio thread).
    void reserve(int32_t element, float samples);
    void set_rate(float rate) noexcept { rate_ = rate; }
    void set_damping(double frequency) noexcept;
    void set_high_pass(double frequency) noexcept;
    // Set 2 weights the left output's taps, set 3 the right one's; sets 0 and 1 are kept only.
    void set_weights(int32_t set, const std::array<float, 4>& w) noexcept { weights_[std::size_t(set & 3)] = w; }
    void set_tank_gain(float b) noexcept { tank_ = b; }
    void set_allpass_gain(float g) noexcept { allpass_ = g; }
    void clear() noexcept;
    // Flushes smoother states on their way to subnormal values.
    void tidy() noexcept;

    // Two input blocks to two output blocks, sample by sample.
    void process(const float* in_left, const float* in_right, float* out_left, float* out_right,
                 uint32_t n) noexcept;

    float rate() const noexcept { return rate_; }
    const dsp::sampler::tap_delay_line& element(int32_t i) const noexcept { return *elements_[std::size_t(i)]; }
    const std::array<float, 4>& weights(int32_t set) const noexcept { return weights_[std::size_t(set & 3)]; }
    float tank_gain() const noexcept { return tank_; }
    float allpass_gain() const noexcept { return allpass_; }
    float feedback_p() const noexcept { return p_; }
    float feedback_q() const noexcept { return q_; }
    const dsp::sampler::amp_one_pole& damping(int32_t side) const noexcept { return damping_[std::size_t(side & 1)]; }
    const dsp::sampler::amp_one_pole& high_pass(int32_t side) const noexcept { return high_[std::size_t(side & 1)]; }

private:
    // A Schroeder allpass on an element's tap 0.
    float allpass(int32_t element, float x) noexcept {
        dsp::sampler::tap_delay_line& e = *elements_[std::size_t(element)];
        const float y = e.read_tap0();
        const float v = x + allpass_ * y;
        e.write(v);
        return y - allpass_ * v;
    }

    float rate_ = 44100.0f;
    std::array<std::unique_ptr<dsp::sampler::tap_delay_line>, element_count> elements_;
    std::array<dsp::sampler::amp_one_pole, 2> damping_;
    std::array<dsp::sampler::amp_one_pole, 2> high_;
    std::array<std::array<float, 4>, 4> weights_{};
    float tank_ = 0.2f;
    float allpass_ = 0.6f;
    float p_ = 0.0f, q_ = 0.0f;
};
