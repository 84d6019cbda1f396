#include "fx/eq/dsp_eq_item.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/chunks/byte_order.h"

namespace dsp::sampler {

namespace {

constexpr float frequency_span = 19980.0f; // 20..20000 Hz
constexpr double ln_25 = 3.2188758248682006;
constexpr uint32_t history_floats = dsp_eq_item::history_size;

float float_at(const uint8_t* p) noexcept { return std::bit_cast<float>(chunks::read_be32(p)); }
void put_float(uint8_t* p, float v) noexcept { chunks::write_be32(p, std::bit_cast<uint32_t>(v)); }

// Not-a-number counts as 0, like every control value.
float clamp01(float v) noexcept { return values::clamp_control(v); }
// The bandwidth's ramp position, bandwidth / 5, formed in double precision.
float bandwidth_position(float bandwidth) noexcept {
    const double p = double(bandwidth) * 0.2;
    return float(p > 0.0 ? (p < 1.0 ? p : 1.0) : 0.0);
}

// The coefficient curves of one block, read at index i * step.
struct curve_set {
    const float* b0;
    const float* b1;
    const float* b2;
    const float* a;
};

bool tiny(float y) noexcept { return y < dsp_eq_item::flush_threshold && y > -dsp_eq_item::flush_threshold; }

// Section state per channel slot: x1 x2 y1 y2 of the first section, then of the second.
// Two tiny outputs in a row end a decay at exactly 0, sample by sample: it would go on into
// subnormal numbers. (Flushing single samples would not do: at each zero crossing it feeds a
// resonant band a small error, which then rings on at the flush level.)
struct section {
    float x1, x2, y1, y2;

    float first_order(float v, float b0, float b1, float a) noexcept {
        float y = (b0 * v + b1 * x1) - a * y1;
        if (tiny(y) && tiny(y1)) y = 0.0f;
        x1 = v;
        y1 = y;
        return y;
    }
    // b1 (x1 - y1) is split so that only one multiply and one subtraction wait for the
    // previous output: the recursion, not the arithmetic, bounds the speed.
    float biquad(float v, float b0, float b1, float b2, float a) noexcept {
        float y = (b0 * v + b1 * x1 + b2 * x2 - a * y2) - b1 * y1;
        x2 = x1;
        x1 = v;
        if (tiny(y) && tiny(y1)) y = y1 = 0.0f;
        y2 = y1;
        y1 = y;
        return y;
    }
};

template <bool Moving, int Sections, bool Biquad>
void filter(float* x, uint32_t n, const curve_set& c, float* h) noexcept {
    section s1{h[0], h[1], h[2], h[3]};
    section s2{h[4], h[5], h[6], h[7]};
    // Constant coefficients are held in registers, not read again after every store to x.
    float b0 = c.b0[0], b1 = c.b1[0], b2 = c.b2[0], a = c.a[0];
    for (uint32_t i = 0; i < n; ++i) {
        if constexpr (Moving) {
            b0 = c.b0[i];
            b1 = c.b1[i];
            b2 = c.b2[i];
            a = c.a[i];
        }
        float v = x[i];
        if constexpr (Biquad) {
            v = s1.biquad(v, b0, b1, b2, a);
            if constexpr (Sections == 2) v = s2.biquad(v, b0, b1, b2, a);
        } else {
            v = s1.first_order(v, b0, b1, a);
            if constexpr (Sections == 2) v = s2.first_order(v, b0, b1, a);
        }
        x[i] = v;
    }
    const float out[history_floats] = {s1.x1, s1.x2, s1.y1, s1.y2, s2.x1, s2.x2, s2.y1, s2.y2};
    std::memcpy(h, out, sizeof out);
}

template <bool Moving>
void filter_kind(int32_t kind, float* x, uint32_t n, const curve_set& c, float* h) noexcept {
    switch (kind) {
    case dsp_eq_item::low_shelf:
    case dsp_eq_item::high_shelf: filter<Moving, 1, false>(x, n, c, h); break;
    case dsp_eq_item::low_shelf_2:
    case dsp_eq_item::high_shelf_2: filter<Moving, 2, false>(x, n, c, h); break;
    case dsp_eq_item::peak: filter<Moving, 1, true>(x, n, c, h); break;
    case dsp_eq_item::peak_2: filter<Moving, 2, true>(x, n, c, h); break;
    default: break;
    }
}

bool filters(int32_t kind) noexcept { return kind >= dsp_eq_item::low_shelf && kind <= dsp_eq_item::high_shelf_2; }

} // namespace

dsp_eq_item::dsp_eq_item(int32_t kind, uint32_t flags, float frequency, float gain_db, float bandwidth,
                         float sample_rate)
    : kind_(kind), frequency_(frequency), gain_(gain_db), bandwidth_(bandwidth), flags_(flags),
      sample_rate_(sample_rate), frequency_ramp_(frequency_position(frequency_.get())),
      gain_ramp_(gain_.get_gain()), bandwidth_ramp_(bandwidth_position(bandwidth_.get())) {}

dsp_eq_item::dsp_eq_item(const uint8_t* record, float sample_rate)
    : dsp_eq_item(int32_t(chunks::read_be32(record)), chunks::read_be32(record + 16), float_at(record + 4),
                  float_at(record + 8), float_at(record + 12), sample_rate) {}

dsp_eq_item::dsp_eq_item(const dsp_eq_item& other)
    : kind_(other.kind_), frequency_(other.frequency_), gain_(other.gain_), bandwidth_(other.bandwidth_),
      flags_(other.flags_), sample_rate_(other.sample_rate_), frequency_ramp_(other.frequency_ramp_),
      gain_ramp_(other.gain_ramp_), bandwidth_ramp_(other.bandwidth_ramp_) {}

dsp_eq_item& dsp_eq_item::operator=(const dsp_eq_item& other) noexcept {
    kind_ = other.kind_;
    frequency_ = other.frequency_;
    gain_ = other.gain_;
    bandwidth_ = other.bandwidth_;
    flags_ = other.flags_;
    sample_rate_ = other.sample_rate_;
    frequency_ramp_ = other.frequency_ramp_;
    gain_ramp_ = other.gain_ramp_;
    bandwidth_ramp_ = other.bandwidth_ramp_;
    return *this;
}

dsp_eq_item::~dsp_eq_item() = default;

void dsp_eq_item::write_record(uint8_t* destination) const noexcept {
    std::memset(destination, 0, record_size);
    chunks::write_be32(destination, uint32_t(kind_));
    put_float(destination + 4, frequency_.get());
    put_float(destination + 8, gain_.get());
    put_float(destination + 12, bandwidth_.get());
    chunks::write_be32(destination + 16, flags_.load());
}

void dsp_eq_item::set_frequency_normalized(float x) noexcept {
    frequency_.set_normalized(x); // whole hertz
    frequency_ramp_.set_target(frequency_position(frequency_.get()));
}

void dsp_eq_item::set_gain_normalized(float x) noexcept {
    if (x == gain_.get_normalized()) return;
    gain_.set_normalized(x);
    gain_ramp_.set_target(gain_.get_gain());
}

void dsp_eq_item::set_gain_db(float db) noexcept {
    if (db == gain_.get()) return;
    gain_.set(db);
    gain_ramp_.set_target(gain_.get_gain());
}

void dsp_eq_item::set_bandwidth_normalized(float x) noexcept {
    bandwidth_.set_normalized(x); // tenths, 0 to 5
    bandwidth_ramp_.set_target(bandwidth_position(bandwidth_.get()));
}

void dsp_eq_item::add_frequency_modifier(std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    frequency_modifiers_.add(std::move(modifier));
}

void dsp_eq_item::add_gain_modifier(std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    gain_modifiers_.add(std::move(modifier));
}

void dsp_eq_item::add_bandwidth_modifier(std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    bandwidth_modifiers_.add(std::move(modifier));
}

void dsp_eq_item::clear_modifiers() noexcept {
    frequency_modifiers_.clear();
    gain_modifiers_.clear();
    bandwidth_modifiers_.clear();
}

void dsp_eq_item::clear_state() noexcept { std::memset(history_, 0, sizeof history_); }

void dsp_eq_item::assign_keeping_rate(const dsp_eq_item& other) noexcept {
    const float rate = sample_rate_;
    const uint64_t glide = gain_ramp_.get_length();
    *this = other;
    sample_rate_ = rate;
    set_ramp_length(glide);
}

void dsp_eq_item::set_ramp_length(uint64_t frames) noexcept {
    frequency_ramp_.set_length(frames);
    gain_ramp_.set_length(frames);
    bandwidth_ramp_.set_length(frames);
}

float dsp_eq_item::frequency_position(float hz) noexcept {
    // The linear position rounded to single precision, its cube root formed in double.
    const double ratio = (double(hz) - 20.0) * (1.0 / 19980.0);
    const float position = float(ratio > 0.0 ? (ratio < 1.0 ? ratio : 1.0) : 0.0);
    return float(std::pow(double(position), 1.0 / 3.0));
}

float dsp_eq_item::frequency_of_position(float position) noexcept {
    const float p = clamp01(position);
    return p * p * p * frequency_span + 20.0f;
}

double dsp_eq_item::q_of_position(float position) noexcept { return 0.2 * std::exp(ln_25 * double(position)); }

dsp_eq_item::coefficients dsp_eq_item::low_shelf_coefficients(float f, float g, float fs) noexcept {
    const float k = 2.0f * fs;
    const float w = float(2.0 * std::numbers::pi * double(f));
    g = std::max(g, min_shelf_gain);
    const float e = g > 1.0f ? g * w : w;
    const float d = g > 1.0f ? w : w / g;
    return {(k + e) / (k + d), (e - k) / (k + d), 0.0f, (d - k) / (k + d)};
}

dsp_eq_item::coefficients dsp_eq_item::high_shelf_coefficients(float f, float g, float fs) noexcept {
    const float k = 2.0f * fs;
    const float wc = float(2.0 * double(fs) * std::atan(std::numbers::pi * double(f) / double(fs)));
    g = std::max(g, min_shelf_gain);
    const float u = g > 1.0f ? g * k : k;
    const float d = g > 1.0f ? k : k / g;
    return {(wc + u) / (wc + d), (wc - u) / (wc + d), 0.0f, (wc - d) / (wc + d)};
}

dsp_eq_item::coefficients dsp_eq_item::peak_coefficients(float f, float g, float p, float fs) noexcept {
    const double k = 2.0 * double(fs);
    const double w = 2.0 * std::numbers::pi * double(f);
    const double wk_q = w * k / q_of_position(p);
    const double kk_ww = k * k + w * w;
    const double den = wk_q + kk_ww;
    return {float((kk_ww + double(g) * wk_q) / den), float(2.0 * (w * w - k * k) / den),
            float((kk_ww - double(g) * wk_q) / den), float((kk_ww - wk_q) / den)};
}

dsp_eq_item::coefficients dsp_eq_item::coefficients_of(int32_t kind, float frequency_position, float gain,
                                                       float bandwidth_position, float fs) noexcept {
    const float f = frequency_of_position(frequency_position);
    const float g = gain == gain ? gain : 0.0f; // a not-a-number modulation reads as 0
    switch (kind) {
    case low_shelf:
    case low_shelf_2: return low_shelf_coefficients(f, g, fs);
    case peak:
    case peak_2: return peak_coefficients(f, g, clamp01(bandwidth_position), fs);
    case high_shelf:
    case high_shelf_2: return high_shelf_coefficients(f, g, fs);
    default: return {1.0f, 0.0f, 0.0f, 0.0f};
    }
}

void dsp_eq_item::process(float* const* channels, uint32_t frames, uint32_t channel_count,
                          render_buffers& ctx) {
    if (!is_on() || frames == 0) return;
    const uint32_t piece = uint32_t(std::min<uint64_t>(ctx[render_buffers::effect_curves].size(), frames));
    if (piece == 0) return;
    const uint32_t m = std::min(channel_count, max_channels);
    float* part[max_channels];
    for (uint32_t done = 0; done < frames; done += piece) {
        for (uint32_t c = 0; c < m; ++c) part[c] = channels[c] + done;
        process_piece(part, std::min(piece, frames - done), m, ctx);
    }
}

void dsp_eq_item::process_piece(float* const* channels, uint32_t n, uint32_t m, render_buffers& ctx) {
    memory::buffers<float>& set = ctx[render_buffers::effect_curves];
    float* const out[4] = {set.get(0), set.get(1), set.get(2), set.get(3)};
    float* const fm = set.get(4);
    float* const gm = set.get(5);
    float* const bm = set.get(6);

    float mf = 0.0f, mg = 1.0f, mb = 0.0f;
    const bool fc = dsp::modifier::modulate_adding(frequency_modifiers_, fm, mf, n, ctx);
    const bool gc = dsp::modifier::modulate_multiply_factor(gain_modifiers_, gm, mg, n, ctx);
    const bool bc = dsp::modifier::modulate_adding(bandwidth_modifiers_, bm, mb, n, ctx);
    const value_ramp::segment sf = frequency_ramp_.next_block(n);
    const value_ramp::segment sg = gain_ramp_.next_block(n);
    const value_ramp::segment sb = bandwidth_ramp_.next_block(n);
    const int32_t kind = kind_;
    if (!filters(kind)) return; // the ramps ran; the signal passes
    const float fs = sample_rate_;

    bool moving = true;
    if (fc || gc || bc) {
        float rf = sf.start, rg = sg.start, rb = sb.start;
        const float df = sf.step(n), dg = sg.step(n), db = sb.step(n);
        for (uint32_t t = 0; t < n; ++t) {
            const coefficients c = coefficients_of(kind, rf + (fc ? fm[t] : mf), (gc ? gm[t] : mg) * rg,
                                                   rb + (bc ? bm[t] : mb), fs);
            out[0][t] = c.b0;
            out[1][t] = c.b1;
            out[2][t] = c.b2;
            out[3][t] = c.a;
            rf += df;
            rg += dg;
            rb += db;
        }
    } else {
        const coefficients c0 = coefficients_of(kind, sf.start + mf, mg * sg.start, sb.start + mb, fs);
        const coefficients c1 = coefficients_of(kind, sf.end + mf, mg * sg.end, sb.end + mb, fs);
        const float v0[4] = {c0.b0, c0.b1, c0.b2, c0.a};
        if (c0 == c1) {
            for (int k = 0; k < 4; ++k) out[k][0] = v0[k];
            moving = false;
        } else {
            const float v1[4] = {c1.b0, c1.b1, c1.b2, c1.a};
            for (int k = 0; k < 4; ++k) {
                const float step = (v1[k] - v0[k]) / float(n);
                for (uint32_t t = 0; t < n; ++t) out[k][t] = v0[k] + float(t) * step;
            }
        }
    }

    const curve_set curves{out[0], out[1], out[2], out[3]};
    for (uint32_t c = 0; c < m; ++c) {
        if (moving) filter_kind<true>(kind, channels[c], n, curves, history_[c]);
        else filter_kind<false>(kind, channels[c], n, curves, history_[c]);
    }
    settle_history();
}

void dsp_eq_item::settle_history() noexcept {
    bool finite = true;
    for (float(&slot)[history_size] : history_)
        for (uint32_t i = 0; i < history_size; ++i)
            if (!std::isfinite(slot[i])) finite = false;
    // One bad sample must not silence the band for good.
    if (!finite) clear_state();
}

} // namespace dsp::sampler
