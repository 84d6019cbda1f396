#include "fx/reverb/early_reflections.h"

#include <algorithm>
#include <cmath>

#include "fx/core/pan_law.h"

namespace dsp::sampler {

namespace {

constexpr float L = -1.0f, R = 1.0f;

// Our reflection patterns: growing gaps and falling weights, alternating sides.
constexpr std::array<early_reflections::tap_row, early_reflections::model_count - 1> k_taps = {{
    // hall
    {{{7.1f, 0.84f, L}, {11.3f, 0.71f, R}, {17.9f, 0.65f, L}, {23.5f, 0.58f, R},
      {31.7f, 0.5f, L}, {38.3f, 0.43f, R}, {47.1f, 0.37f, L}, {59.9f, 0.3f, R}}},
    // cathedral
    {{{11.7f, 0.8f, L}, {19.3f, 0.72f, R}, {29.9f, 0.66f, L}, {41.3f, 0.6f, R},
      {53.9f, 0.52f, L}, {67.1f, 0.45f, R}, {83.3f, 0.38f, L}, {101.9f, 0.31f, R}}},
    // room
    {{{2.3f, 0.9f, L}, {3.7f, 0.82f, R}, {5.3f, 0.74f, L}, {7.9f, 0.66f, R},
      {10.1f, 0.58f, L}, {13.3f, 0.5f, R}, {16.7f, 0.42f, L}, {21.1f, 0.34f, R}}},
    // plate
    {{{1.1f, 0.95f, L}, {1.9f, 0.9f, R}, {3.1f, 0.85f, L}, {4.3f, 0.8f, R},
      {5.9f, 0.75f, L}, {7.3f, 0.7f, R}, {9.1f, 0.65f, L}, {11.3f, 0.6f, R}}},
}};

// The room's elements E0..E7 in ms: left branch E4, E0, E5, E1; right branch E6, E2, E7, E3.
constexpr float k_room_ms[CDSPModule_Figure8reverb::element_count] = {7.3f, 11.9f, 7.9f, 12.7f, 4.7f, 9.1f, 5.3f, 9.7f};
constexpr double k_room_damping_hz = 9000.0;
constexpr double k_room_high_pass_hz = 100.0;

float room_frames(float ms, float rate) noexcept { return std::max(1.0f, std::round(ms * rate * 0.001f)); }

} // namespace

int32_t early_reflections::clamp_model(int32_t model) noexcept { return std::clamp(model, 0, model_count - 1); }

const early_reflections::tap_row* early_reflections::taps_of(int32_t model) noexcept {
    const int32_t m = clamp_model(model);
    return m == 0 ? nullptr : &k_taps[std::size_t(m - 1)];
}

float early_reflections::longest_tap_ms() noexcept {
    float longest = 0.0f;
    for (const tap_row& row : k_taps)
        for (const tap& t : row) longest = std::max(longest, t.ms);
    return longest;
}

void early_reflections::configure_room(CDSPModule_Figure8reverb& room, float rate) {
    room.set_rate(rate);
    for (int32_t e = 0; e < CDSPModule_Figure8reverb::element_count; ++e) {
        const float d = room_frames(k_room_ms[e], rate);
        room.reserve(e, d);
        room.set_delay(e, d);
    }
    room.set_damping(std::min(k_room_damping_hz, 0.45 * double(rate)));
    room.set_high_pass(std::min(k_room_high_pass_hz, 0.45 * double(rate)));
    room.set_tank_gain(0.2f);
    room.set_allpass_gain(0.6f);
}

float early_reflections::tap_frames(float pre_delay_ms, float tap_ms, float rate) noexcept {
    return std::max(1.0f, std::round((pre_delay_ms + tap_ms) * rate * 0.001f));
}

early_reflections::early_reflections() { set_sample_rate(44100.0f); }

void early_reflections::set_sample_rate(float rate) {
    rate_ = rate > 0.0f && rate < 2e6f ? rate : 44100.0f;
    line_.reserve(tap_frames(max_pre_delay_ms, longest_tap_ms(), rate_) + 1.0f);
    configure_room(room_, rate_);
    set_taps(model_, pre_delay_ms_);
    clear();
}

void early_reflections::clear() noexcept {
    line_.clear();
    room_.clear();
    input_sum_ = 0.0f;
}

void early_reflections::set_taps(int32_t model, float pre_delay_ms) noexcept {
    model_ = clamp_model(model);
    pre_delay_ms_ = std::clamp(pre_delay_ms == pre_delay_ms ? pre_delay_ms : 0.0f, 0.0f, max_pre_delay_ms);
    const tap_row* row = taps_of(model_);
    if (row == nullptr) return;
    for (int32_t k = 0; k < tap_count; ++k)
        line_.set_tap_delay_within(k, tap_frames(pre_delay_ms_, (*row)[std::size_t(k)].ms, rate_));
}

void early_reflections::process(const float* in0, const float* in1, uint32_t n, float spread_percent, float* left,
                                float* right) noexcept {
    const tap_row* row = taps_of(model_);
    if (row == nullptr) {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
    } else {
        const float s = std::clamp(spread_percent * 0.01f, 0.0f, 1.0f);
        std::array<float, tap_count> gl{}, gr{};
        for (int32_t k = 0; k < tap_count; ++k) {
            const tap& t = (*row)[std::size_t(k)];
            float a = 0.0f, b = 0.0f;
            equal_power_gains(t.side * s, a, b);
            gl[std::size_t(k)] = 0.7f * a * t.weight;
            gr[std::size_t(k)] = 0.7f * b * t.weight;
        }
        float sum = input_sum_;
        for (uint32_t i = 0; i < n; ++i) {
            float l = 0.0f, r = 0.0f;
            for (int32_t k = 0; k < tap_count; ++k) {
                const float v = line_.read_tap(k);
                l += gl[std::size_t(k)] * v;
                r += gr[std::size_t(k)] * v;
            }
            const float x = (in0[i] + in1[i]) * 0.5f;
            sum += x;
            line_.write(x);
            left[i] = l;
            right[i] = r;
        }
        input_sum_ = sum;
    }
    room_.process(left, right, left, right, n);
}

bool early_reflections::finish_block() noexcept {
    // Before tidying, which would quietly zero a smoother that is not finite.
    const bool finite = std::isfinite(input_sum_) && std::isfinite(room_.feedback_p()) &&
                        std::isfinite(room_.feedback_q()) && std::isfinite(room_.damping(0).state()) &&
                        std::isfinite(room_.damping(1).state());
    room_.tidy();
    input_sum_ = 0.0f;
    if (!finite) clear();
    return finite;
}

} // namespace dsp::sampler
