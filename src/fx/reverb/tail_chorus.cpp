#include "fx/reverb/tail_chorus.h"

#include <algorithm>
#include <cmath>

#include "fx/core/wave_tables.h"
#include "fx/modulation/modulated_tap.h"

namespace dsp::sampler {

void tail_chorus::set_sample_rate(float rate) {
    rate_ = rate > 0.0f && rate < 2e6f ? rate : 44100.0f;
    const double longest = double(base_ms + sweep_ms) * 0.001 * double(rate_) + 8.0;
    uint32_t size = 16;
    while (double(size) < longest) size *= 2;
    mask_ = size - 1;
    lines_.assign(std::size_t(size) * 2, 0.0f);
    clear();
}

void tail_chorus::clear() noexcept {
    std::fill(lines_.begin(), lines_.end(), 0.0f);
    write_ = 0;
    phase_ = 0;
}

void tail_chorus::process(float* left, float* right, uint32_t n, float hz, float depth_percent) noexcept {
    const uint32_t step = oscillator_step(double(hz), double(rate_));
    const float base = base_ms * 0.001f * rate_;
    const float sweep = sweep_ms * 0.001f * rate_ * std::clamp(depth_percent * 0.01f, 0.0f, 1.0f);
    const float longest = float(mask_ - 3);
    const float* table = dsp::get_wave_tables().sine;
    float* lines[2] = {lines_.data(), lines_.data() + mask_ + 1};
    float* tails[2] = {left, right};
    for (int c = 0; c < 2; ++c) {
        float* line = lines[c];
        float* x = tails[c];
        uint32_t phase = phase_ + (c == 1 ? quarter_turn : 0u);
        uint32_t p = write_;
        for (uint32_t i = 0; i < n; ++i) {
            float r = base + sweep * dsp::read_wave_table(table, phase);
            r = std::clamp(r, 0.0f, longest);
            const float tap = modulated_tap(line, mask_, p, r);
            line[p & mask_] = x[i];
            x[i] = tap;
            phase += step;
            ++p;
        }
    }
    write_ = (write_ + n) & mask_;
    phase_ += step * n;
}

} // namespace dsp::sampler
