#pragma once
// The chorus of the reverb two: each tail is read back through a modulated tap of its own
// line, the tap swinging around a base delay with the shared sine table; the right tail's LFO
// runs a quarter turn ahead of the left one. Depth 100 % swings the tap by sweep_ms either way.
#include <cstdint>
#include <vector>

namespace dsp::sampler {

class tail_chorus {
public:
    static constexpr float base_ms = 8.0f;
    static constexpr float sweep_ms = 4.0f;
    static constexpr uint32_t quarter_turn = 0x40000000u;

    tail_chorus() { set_sample_rate(44100.0f); }

    // Sizes both lines for base + sweep at the rate (allocates) and clears them.
    void set_sample_rate(float rate);
    void clear() noexcept;
    // Both tails in place, the LFO at hz with depth 0..100 %.
    void process(float* left, float* right, uint32_t n, float hz, float depth_percent) noexcept;

    uint32_t line_length() const noexcept { return mask_ + 1; }
    uint32_t phase() const noexcept { return phase_; }

private:
    float rate_ = 44100.0f;
    std::vector<float> lines_; // left line, then right line
    uint32_t mask_ = 0;
    uint32_t write_ = 0;
    uint32_t phase_ = 0;
};

} // namespace dsp::sampler
