#include "modulation/curve_multi_step_matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "fx/core/parameter_values.h"
#include "modulation/module_chunk.h"

namespace dsp::modifier {

using dsp::sampler::chunk_view;
using dsp::values::clamp_control;

namespace {
constexpr uint32_t tag = chunks::make_tag("cmsm");
constexpr uint32_t version_offset = 8;
constexpr uint32_t steps_offset = 12;
constexpr uint32_t values_offset = 16;

float between(float lower, float upper, float v) noexcept { return lower + (upper - lower) * clamp_control(v); }
} // namespace

curve_multi_step_matrix::curve_multi_step_matrix(int32_t steps) : steps_(min_steps) {
    set_step_count(steps);
    for (int32_t i = 0; i < max_steps; ++i) values_[std::size_t(i)] = i < steps_ ? float(i) / float(steps_ - 1) : 1.0f;
}

curve_multi_step_matrix::~curve_multi_step_matrix() = default;

void curve_multi_step_matrix::set_step_count(int32_t steps) noexcept { steps_ = std::clamp<int32_t>(steps, min_steps, max_steps); }

float curve_multi_step_matrix::get_step_count_normalized() const noexcept {
    return float(steps_ - 2) * 0.016129032f;
}

void curve_multi_step_matrix::set_step_count_normalized(float x) noexcept {
    set_step_count(int32_t(clamp_control(x) * 62.0f + 2.5f));
}

uint32_t curve_multi_step_matrix::get_chunk_size() const {
    return fixed_size + uint32_t(chunks::string_chunk::framed_size(name_));
}

bool curve_multi_step_matrix::save_chunk(void* buffer, uint32_t capacity) const {
    if (!dsp::sampler::begin_chunk(buffer, capacity, tag, get_chunk_size())) return false;
    auto* chunk = static_cast<uint8_t*>(buffer);
    dsp::sampler::dfxm::put_word(chunk, version_offset, chunk_version);
    dsp::sampler::dfxm::put_int(chunk, steps_offset, steps_);
    for (int32_t i = 0; i < max_steps; ++i)
        dsp::sampler::dfxm::put_float(chunk, values_offset + 4 * uint32_t(i), values_[std::size_t(i)]);
    dsp::sampler::put_string_chunk(chunk, fixed_size, 0, name_);
    return true;
}

void curve_multi_step_matrix::load_chunk(const chunks::chunk& chunk) {
    const chunk_view view(chunk);
    if (chunk.get_tag() != tag || !view.holds(fixed_size)) return;
    if (view.word(version_offset) > chunk_version) return;
    set_step_count(view.int_at(steps_offset));
    for (int32_t i = 0; i < max_steps; ++i) values_[std::size_t(i)] = view.float_at(values_offset + 4 * uint32_t(i));
    dsp::sampler::for_each_sub_chunk(chunk, fixed_size, [&](const chunks::chunk& sub) {
        if (auto text = dsp::sampler::string_chunk_text(sub, 0)) name_ = std::move(*text);
    });
}

float curve_multi_step_matrix::polyline(float x, float lower, float upper) const noexcept {
    // One read of the count: the editor may change it meanwhile.
    const int32_t n = steps_;
    const float position = float(n - 1) * clamp_control(x);
    const int32_t i = int32_t(position);
    // At the last step there is no next one to lean towards.
    if (i >= n - 1) return between(lower, upper, values_[std::size_t(n - 1)]);
    const float f = clamp_control(position - float(i));
    const float a = values_[std::size_t(i)];
    const float b = values_[std::size_t(i + 1)];
    return between(lower, upper, a + (b - a) * f);
}

float curve_multi_step_matrix::steps(float x, float lower, float upper) const noexcept {
    const int32_t n = steps_;
    const int32_t k = std::min(int32_t(float(n) * clamp_control(x)), n - 1);
    return between(lower, upper, values_[std::size_t(k)]);
}

float curve_multi_step_matrix::smoothed_steps(float x, float lower, float upper, float amount,
                                              float bend) const noexcept {
    const int32_t n = steps_;
    // 2n half-steps: step k is reached at the centre of its cell, (2k + 1) / 2n.
    const float cells = 2.0f * float(n);
    const float position = cells * clamp_control(x);
    const int32_t u = int32_t(position);
    if (u < 1) return between(lower, upper, values_[0]);
    if (u >= 2 * n - 1) return between(lower, upper, values_[std::size_t(n - 1)]);
    const int32_t k = (u - 1) / 2;
    const double p = values_[std::size_t(k)];
    const double q = values_[std::size_t(k + 1)];
    const double mid = p + (q - p) / 2.0;
    double f = clamp_control(position - float(u));
    const double a = amount;
    const double b = bend;
    constexpr double pi = std::numbers::pi;
    double v;
    if (u % 2 == 1) {
        // First half of the transition, from p towards the midpoint.
        if (b < 0.0)
            f = std::pow(f, 1.0 - 9.0 * b);
        else if (b > 0.0)
            f = 1.0 - std::pow(1.0 - f, 1.0 + 9.0 * b);
        v = p + a * (mid - p) * (1.0 + std::cos(f * pi / 2.0 + pi));
    } else {
        // Second half, from the midpoint to q, bent the other way.
        if (b > 0.0)
            f = std::pow(f, 1.0 + 9.0 * b);
        else if (b < 0.0)
            f = 1.0 - std::pow(1.0 - f, 1.0 - 9.0 * b);
        v = q - a * (q - mid) * (1.0 + std::cos(f * (-pi / 2.0) + 3.0 * pi / 2.0));
    }
    return between(lower, upper, float(v));
}

void curve_multi_step_matrix::exchange(curve_multi_step_matrix& other) noexcept {
    const int32_t steps = steps_;
    steps_ = other.steps_.load();
    other.steps_ = steps;
    name_.swap(other.name_);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const float v = values_[i];
        values_[i] = other.values_[i].load();
        other.values_[i] = v;
    }
}

} // namespace dsp::modifier
