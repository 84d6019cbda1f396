#include "fx/reverb/saro_reverb_network.h"

#include <algorithm>
#include <cmath>

#include "fx/core/pan_law.h"
#include "fx/core/parameter_values.h"

namespace dsp::sampler {

namespace {

constexpr double pi = 3.14159265358979323846;

constexpr std::array<saro_reverb_network::room_model, saro_reverb_network::model_count> k_models = {{
    {4000, 20, 20000, 20000, -9},
    {3900, 22, 20000, 20000, -18},
    {4000, 20, 7000, 20000, -15},
    {7000, 60, 14000, 19000, -12},
    {7500, 70, 7000, 15000, -18},
    {1800, 2, 15000, 4000, -30},
    {1200, 6, 10000, 10000, -24},
    {1100, 2, 10000, 10000, -120},
    {2100, 5, 20000, 2000, -54},
}};

constexpr std::array<int32_t, saro_reverb_network::comb_count> k_comb_bases = {
    644, 690, 722, 736, 759, 782, 806, 828, 851, 912, 965, 971, 987, 1044, 1126, 1197};

constexpr std::array<float, saro_reverb_network::comb_count> k_left = {
    -0.75f, -0.76f, -0.77f, 0.8f, -0.76f, 0.8f, 0.79f, -0.9f, 0.76f, -0.96f, -0.75f, 0.75f, -1.0f, 1.0f, 1.0f, 1.0f};
constexpr std::array<float, saro_reverb_network::comb_count> k_right = {
    -0.75f, 0.767f, -0.77f, -0.8f, -0.76f, -0.8f, -0.79f, 0.95f, -0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

constexpr float k_stage_gains[saro_reverb_network::stage_count] = {0.623f, 0.6f, 0.25f};

// Rates are taken in 1 Hz .. 1.536 MHz for sizing, so a nonsensical rate cannot ask for
// gigabytes; a rate that is not a number counts as 44100.
double sizing_rate(double rate) noexcept { return rate == rate ? std::clamp(rate, 1.0, 1536000.0) : 44100.0; }

uint32_t at_least_one(double frames) noexcept { return frames >= 1.0 ? uint32_t(frames) : 1u; }

// The bilinear one-pole of an analogue corner w (rad/s): b0 = w / (w + 2 fs), a1 = (w - 2 fs) / (w + 2 fs).
void one_pole(double w, double rate, float& b0, float& a1) noexcept {
    const double d = w + 2.0 * rate;
    b0 = float(w / d);
    a1 = float((w - 2.0 * rate) / d);
}

float flushed(float v) noexcept { return std::fabs(v) < saro_reverb_network::flush_below ? 0.0f : v; }

} // namespace

int32_t saro_reverb_network::clamp_model(int32_t model) noexcept { return std::clamp(model, 0, model_count - 1); }

parameter_reading saro_reverb_network::read_common_value(int32_t index, float level_db, float size_ms, float spread,
                                                         float hf_cut, float pre_delay_ms, float x) noexcept {
    switch (index) {
    case 0: return parameter_reading::of(level_db, 1, "dB");
    case 1: return parameter_reading::of_time(size_ms);
    case 2: return parameter_reading::of(spread, 1, "%");
    case 3: return parameter_reading::of(hf_cut, 0, "Hz");
    case 4: return parameter_reading::of_time(pre_delay_ms);
    default: return parameter_reading::of_control(x);
    }
}

parameter_reading saro_reverb_network::read_model(int32_t model) noexcept {
    const int32_t m = clamp_model(model);
    return parameter_reading::of_text(model_host_texts[m], m);
}

int32_t saro_reverb_network::model_of_control(float x, int32_t last) noexcept {
    return int32_t(std::floor(values::clamp_control(x) * float(last) + 0.5f));
}

const saro_reverb_network::room_model& saro_reverb_network::model(int32_t index) noexcept {
    return k_models[std::size_t(clamp_model(index))];
}

uint32_t saro_reverb_network::comb_length_at(int32_t comb, double rate) noexcept {
    const double r = sizing_rate(rate) * (1.0 / 44100.0);
    return at_least_one(std::floor(r * double(k_comb_bases[std::size_t(comb)]) + 0.001));
}

float saro_reverb_network::comb_feedback(float size_ms) noexcept {
    return float(std::exp(-186.5093925325177 / double(size_ms)));
}

float saro_reverb_network::damping_amount(int32_t model) noexcept {
    return float(std::exp2(double(saro_reverb_network::model(model).damping_db) / 6.0));
}

const std::array<float, saro_reverb_network::comb_count>& saro_reverb_network::left_weights() noexcept { return k_left; }
const std::array<float, saro_reverb_network::comb_count>& saro_reverb_network::right_weights() noexcept {
    return k_right;
}

saro_reverb_network::saro_reverb_network() { set_sample_rate(44100.0f); }

void saro_reverb_network::set_sample_rate(float rate) {
    const double fs = sizing_rate(rate);
    rate_ = float(fs);
    uint32_t total = 0;
    for (int32_t k = 0; k < comb_count; ++k) {
        comb_state& c = combs_[std::size_t(k)];
        c.length = comb_length_at(k, fs);
        c.start = total;
        total += c.length;
    }
    comb_memory_.assign(total, 0.0f);

    const double r = fs * (1.0 / 44100.0);
    total = 0;
    for (int32_t row = 0; row < row_count; ++row) {
        row_state& w = rows_[std::size_t(row)];
        const double l = row == 0 ? 1.0 : 1.15;
        const uint32_t lengths[stage_count] = {at_least_one(std::trunc(732.0 * r / l)),
                                               at_least_one(std::trunc(323.0 * l * r)),
                                               at_least_one(std::trunc(272.0 * l * r))};
        for (int32_t s = 0; s < stage_count; ++s) {
            w.stages[std::size_t(s)].length = lengths[s];
            w.stages[std::size_t(s)].start = total;
            total += lengths[s];
        }
        w.pre_start = total;
        total += pre_delay_limit;
    }
    row_memory_.assign(total, 0.0f);
    clear();
}

void saro_reverb_network::clear() noexcept {
    std::fill(comb_memory_.begin(), comb_memory_.end(), 0.0f);
    std::fill(row_memory_.begin(), row_memory_.end(), 0.0f);
    for (comb_state& c : combs_) {
        c.position = 0;
        c.previous = c.damped = 0.0f;
    }
    for (row_state& w : rows_) {
        for (allpass_state& s : w.stages) s.position = 0;
        w.pre_position = 0;
        w.low_pass_in = w.low_pass_out = 0.0f;
    }
    in_x1_ = in_y1_ = in_x2_ = in_y2_ = 0.0f;
    input_sum_ = 0.0f;
}

void saro_reverb_network::recalculate(int32_t model_index, float hf_cut_hz) noexcept {
    const double fs = rate_;
    const double fd = model(model_index).damping_cutoff_hz;
    one_pole(2.0 * fs * std::atan(pi * fd / fs), fs, damping_b0_, damping_a1_);
    one_pole(2.0 * fs * std::atan(pi * double(hf_cut_hz) / fs), fs, output_b0_, output_a1_);
}

void saro_reverb_network::run_combs(const float* in0, const float* in1, uint32_t n, float* left, float* right,
                                    int32_t model_index, float size_ms) noexcept {
    const room_model& m = model(model_index);
    const float g = comb_feedback(size_ms);
    const float e = damping_amount(model_index);
    const float keep = 1.0f - e;
    const float b0 = damping_b0_, a1 = damping_a1_;
    const bool input_low_pass = m.input_cutoff_hz < 20000.0f;
    float lb = 0.0f, la = 0.0f;
    if (input_low_pass) one_pole(2.0 * pi * double(m.input_cutoff_hz), rate_, lb, la);

    // The comb states in locals for the block, so that writes to the lines cannot alias them.
    float* line[comb_count];
    uint32_t length[comb_count], position[comb_count];
    float previous[comb_count], damped[comb_count];
    for (int32_t k = 0; k < comb_count; ++k) {
        const comb_state& c = combs_[std::size_t(k)];
        line[k] = comb_memory_.data() + c.start;
        length[k] = c.length;
        position[k] = c.position;
        previous[k] = c.previous;
        damped[k] = c.damped;
    }
    float sum = input_sum_;
    for (uint32_t i = 0; i < n; ++i) {
        float x = (in0[i] + in1[i]) * 0.5f - offset;
        sum += x;
        if (input_low_pass) {
            const float y1 = (x + in_x1_) * lb - in_y1_ * la;
            in_x1_ = x;
            in_y1_ = y1;
            const float y2 = (y1 + in_x2_) * lb - in_y2_ * la;
            in_x2_ = y1;
            in_y2_ = y2;
            x = y2 + offset;
        }
        float l = 0.0f, r = 0.0f;
        for (int32_t k = 0; k < comb_count; ++k) {
            if (++position[k] >= length[k]) position[k] = 0;
            float& slot = line[k][position[k]];
            const float o = slot;
            const float t = (previous[k] + o) * b0 - damped[k] * a1;
            previous[k] = o;
            damped[k] = t;
            slot = (t * e + o * keep) * g + x;
            l += k_left[std::size_t(k)] * o;
            r += k_right[std::size_t(k)] * o;
        }
        left[i] = l;
        right[i] = r;
    }
    for (int32_t k = 0; k < comb_count; ++k) {
        comb_state& c = combs_[std::size_t(k)];
        c.position = position[k];
        c.previous = previous[k];
        c.damped = damped[k];
    }
    input_sum_ = sum;
    in_y1_ = flushed(in_y1_);
    in_y2_ = flushed(in_y2_);
}

void saro_reverb_network::spread(float* left, float* right, uint32_t n, float spread_percent) noexcept {
    float e = 0.0f, f = 0.0f;
    equal_power_gains(spread_percent * 0.01f, f, e);
    e *= 0.7f;
    f *= 0.7f;
    for (uint32_t i = 0; i < n; ++i) {
        const float l = left[i], r = right[i];
        left[i] = e * l + f * r;
        right[i] = e * r + f * l;
    }
}

void saro_reverb_network::run_row(int32_t row, float* x, const float* tail, uint32_t n, uint64_t pre_delay,
                                  const mix& m) noexcept {
    row_state& w = rows_[std::size_t(row)];
    float* memory = row_memory_.data();
    const auto p = uint32_t(pre_delay_frames(pre_delay));
    if (w.pre_position >= p) w.pre_position = 0;
    float* pre = memory + w.pre_start;
    float* line[stage_count];
    uint32_t length[stage_count], position[stage_count];
    for (int32_t s = 0; s < stage_count; ++s) {
        const allpass_state& a = w.stages[std::size_t(s)];
        line[s] = memory + a.start;
        length[s] = a.length;
        position[s] = a.position;
    }
    uint32_t pp = w.pre_position;
    float x1 = w.low_pass_in, y1 = w.low_pass_out;
    const float b0 = output_b0_, a1 = output_a1_;
    for (uint32_t i = 0; i < n; ++i) {
        float v = tail[i];
        if (p > 0) {
            const float delayed = pre[pp];
            pre[pp] = v;
            if (++pp >= p) pp = 0;
            v = delayed;
        }
        for (int32_t s = 0; s < stage_count; ++s) {
            float& slot = line[s][position[s]];
            const float b = slot;
            const float u = b * k_stage_gains[s] + v;
            slot = u;
            v = b - u * k_stage_gains[s];
            if (++position[s] >= length[s]) position[s] = 0;
        }
        const float y = (x1 + v) * b0 - y1 * a1;
        x1 = v;
        y1 = y;
        const float f = float(i);
        const float wet = (m.wet + f * m.wet_step) * m.scale[i * m.scale_step];
        x[i] = x[i] * (m.dry + f * m.dry_step) + offset + y * wet;
    }
    for (int32_t s = 0; s < stage_count; ++s) w.stages[std::size_t(s)].position = position[s];
    w.pre_position = pp;
    w.low_pass_in = x1;
    w.low_pass_out = flushed(y1);
}

bool saro_reverb_network::finish_block() noexcept {
    bool finite = std::isfinite(input_sum_) && std::isfinite(in_y2_);
    input_sum_ = 0.0f;
    for (const comb_state& c : combs_) finite = finite && std::isfinite(c.damped) && std::isfinite(c.previous);
    for (const row_state& w : rows_) finite = finite && std::isfinite(w.low_pass_out) && std::isfinite(w.low_pass_in);
    if (!finite) clear();
    return finite;
}

} // namespace dsp::sampler
