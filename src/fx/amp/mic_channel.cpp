#include "fx/amp/mic_channel.h"

#include <algorithm>
#include <cmath>

namespace dsp::sampler {

namespace {
constexpr mic_channel::model_row k_models[mic_channel::model_count] = {
    {{1200, 70, 7000, 11000}, {4.0, 1.9, 2.1, 1.3}, {1, 2.0f, 1.1f, 3.5f}, 0.25f, 19.0f},
    {{1300, 140, 5800, 10500}, {4.0, 1.1, 0.9, 0.25}, {1, 1.2f, 1.8f, 1.1f}, 0.5f, 8.9f},
    {{1100, 90, 4500, 12000}, {5.0, 1.9, 1.0, 0.2}, {1, 1.6f, 2.1f, 2.1f}, 0.5f, 10.0f},
};
constexpr float k_max_delay_samples = 11520000.0f;
} // namespace

const mic_channel::model_row& mic_channel::model_table(int32_t m) noexcept {
    return k_models[std::clamp(m, 0, model_count - 1)];
}

mic_channel::mic_channel() {
    line_.set_tap_delay(0, 1.0f);
    set_model(0);
}

void mic_channel::set_rate(float rate) {
    rate_ = rate;
    line_.reserve(float(max_delay_ms * 0.001 * double(rate)) + 2.0f);
    for (int32_t t = 0; t < tap_delay_line::tap_count; ++t) line_.tap_smoother(t).set(glide_frequency, rate);
    set_model(model_);
    set_delay_ms(delay_ms_);
}

void mic_channel::set_model(int32_t m) noexcept {
    if (m < 0 || m >= model_count) return;
    const model_row& row = k_models[m];
    for (std::size_t i = 0; i < 4; ++i) {
        sections_[i].set(amp_biquad::band_pass, row.frequency[i], std::max(row.bandwidth[i], 1e-5), rate_);
        sections_[i].design();
    }
    mix_ = row.mix;
    drive_ = row.drive;
    makeup_ = row.makeup;
    model_ = m;
}

void mic_channel::set_delay_ms(float ms) noexcept {
    delay_ms_ = ms;
    const double d = double(ms) * 0.001 * double(rate_);
    line_.set_tap_delay(0, !(d > 1.0) ? 1.0f : std::min(float(d), k_max_delay_samples));
}

void mic_channel::reset() noexcept {
    for (amp_biquad& s : sections_) s.clear();
    line_.clear();
}

void mic_channel::tidy() noexcept {
    for (amp_biquad& s : sections_) s.tidy();
}

void mic_channel::process(const float* in, float* out, uint32_t n) noexcept {
    amp_one_pole& glide = line_.tap_smoother(0);
    const double target = line_.tap_delay(0);
    const int32_t length = line_.length();
    const float* buffer = line_.data();
    const double drive = double(drive_) / 16.0, makeup = double(makeup_) * 8.0;
    const float g1 = mix_[1], g2 = mix_[2], g3 = mix_[3];
    for (uint32_t i = 0; i < n; ++i) {
        const double m = glide.low_pass(target);
        const float r = line_.position_behind(m);
        const int32_t k = line_.index_of(r);
        const int32_t next = k + 1 < length ? k + 1 : 0;
        const float v = buffer[k] + (buffer[next] - buffer[k]) * (r - float(k));
        line_.write(in[i]);
        const float y = amp::to_float(sections_[0].process(amp::clip(double(v) * drive)));
        const float sum = y + g1 * amp::to_float(sections_[1].process(y)) +
                          g2 * amp::to_float(sections_[2].process(y)) + g3 * amp::to_float(sections_[3].process(y));
        out[i] = amp::to_float(double(sum) * makeup);
    }
}

} // namespace dsp::sampler
