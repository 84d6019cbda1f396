#include "fx/utility/panorama_dsp_fx_module.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/pan_law.h"
#include "fx/core/render_buffers.h"
#include "fx/core/tempo_sync.h"
#include "fx/utility/position_curve.h"
#include "modulation/lfo_waveforms.h"
#include "modulation/media_synchronization.h"

namespace dsp::sampler {

namespace {

constexpr const char* k_names[] = {"balance", "spread", "amount", "frequency", "speed"};
constexpr const char* k_short_names[] = {"bal.", "spread", "amount", "freq.", "speed"};

// The width coefficients of a spread 0..1: what each output keeps of its own input (near)
// and takes of the other (cross).
struct width {
    float cross;
    float near;
};
width width_of(float s) noexcept { return {0.7f * std::sqrt(1.0f - s), 0.7f * std::sqrt(1.0f + s)}; }

// One block of the pan law on a stereo pair: the width coefficients move linearly from w0
// to w1; the balance gains are constant (gains) or come from a place per frame (place).
template <class Gains>
void pan_block(float* left, float* right, uint32_t n, width w0, width w1, Gains gains) noexcept {
    const float cross_step = (w1.cross - w0.cross) / float(n);
    const float near_step = (w1.near - w0.near) / float(n);
    for (uint32_t i = 0; i < n; ++i) {
        const float cross = w0.cross + float(i) * cross_step;
        const float near = w0.near + float(i) * near_step;
        float gl, gr;
        gains(i, gl, gr);
        const float l = left[i];
        const float r = right[i];
        left[i] = (l * near + r * cross) * gl;
        right[i] = (r * near + l * cross) * gr;
    }
}

float clamp_place(float x) noexcept { return (std::fabs(x + 1.0f) - std::fabs(x - 1.0f)) * 0.5f; }

} // namespace

panorama_dsp_fx_module::panorama_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                               int32_t speed_index, uint32_t sync_flags, float balance, float spread,
                                               float amount, float frequency, const media_synchronization* host_time)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), balance_(balance), spread_(spread),
      amount_(amount), frequency_(frequency), speed_index_(clamp_tempo_index(speed_index)), sync_flags_(sync_flags),
      balance_ramp_(position_of_place(balance_.get())), spread_ramp_(spread_.get() * 0.01f), host_time_(host_time) {
    lfo_.init(frequency_.get(), default_sample_rate, 0.0);
    reset();
}

std::unique_ptr<panorama_dsp_fx_module> panorama_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk, const media_synchronization* host_time) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<panorama_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->int_at(112),
                                                      r->word(116), r->float_at(96), r->float_at(100),
                                                      r->float_at(104), r->float_at(108), host_time);
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool panorama_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, balance_.get());
    dfxm::put_float(chunk, 100, spread_.get());
    dfxm::put_float(chunk, 104, amount_.get());
    dfxm::put_float(chunk, 108, frequency_.get());
    dfxm::put_int(chunk, 112, speed_index_.load());
    dfxm::put_word(chunk, 116, sync_flags_.load());
    return true;
}

void panorama_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    std::unique_ptr<panorama_dsp_fx_module> loaded = create_from_chunk(chunk, host_time_);
    if (loaded) take_settings(*loaded);
}

bool panorama_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<panorama_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    balance_ = other->balance_;
    spread_ = other->spread_;
    amount_ = other->amount_;
    frequency_ = other->frequency_;
    speed_index_ = other->speed_index_.load();
    sync_flags_ = other->sync_flags_.load();
    const uint64_t length = balance_ramp_.get_length();
    balance_ramp_ = other->balance_ramp_;
    spread_ramp_ = other->spread_ramp_;
    balance_ramp_.set_length(length);
    spread_ramp_.set_length(length);
    set_lfo_rate(frequency_.get());
    take_preset_url(*other);
    reset();
    return true;
}

void panorama_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    lfo_.sample_rate = rate;
    set_lfo_rate(lfo_.frequency);
    balance_ramp_.set_length(value_ramp::tenth_of(rate));
    spread_ramp_.set_length(value_ramp::tenth_of(rate));
}

void panorama_dsp_fx_module::set_lfo_rate(double hz) noexcept {
    lfo_.frequency = hz;
    // A rate that is not a positive number would run the phase to infinity.
    lfo_.increment = lfo_.sample_rate > 0.0 ? hz / lfo_.sample_rate : 0.0;
}

double panorama_dsp_fx_module::lfo_rate() const noexcept {
    if ((sync_flags_.load() & sync_tempo) == 0) return frequency_.get();
    return tempo_sync_rate(speed_index_.load(), host_time_ ? host_time_->get_tempo() : default_tempo);
}

void panorama_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    if (frames == 0 || get_channel_info().get_channel_count() != 2) return;
    const block_curve q = place_curve(modifiers_, balance_ramp_, 0, frames, ctx);

    set_lfo_rate(lfo_rate());
    const value_ramp::segment s = spread_ramp_.next_block(frames);
    const float depth = amount_.get() * 0.01f;
    const width w0 = width_of(s.start);
    const width w1 = width_of(s.end);
    float* left = channels[0];
    float* right = channels[1];

    if (depth == 0.0f) {
        // Nothing to render, but the LFO runs on so its phase is where it would be.
        lfo_.phase += lfo_.increment * double(frames);
        dsp::lfo_random_step(lfo_);
        if (q.step == 0) {
            float gl, gr;
            dsp::equal_power_gains(clamp_place(q.values[0]), gl, gr);
            pan_block(left, right, frames, w0, w1, [gl, gr](uint32_t, float& a, float& b) {
                a = gl;
                b = gr;
            });
            return;
        }
    }
    // The LFO goes to a channel of the scratch, sized with the block: nothing is allocated.
    float* lfo = ctx[render_buffers::effect_curves].get(1);
    if (depth != 0.0f) dsp::render_sine(lfo_, lfo, frames, depth, float(lfo_.increment), 0.0f);
    else std::fill(lfo, lfo + frames, 0.0f);
    const float* qv = q.values;
    const uint32_t qs = q.step;
    pan_block(left, right, frames, w0, w1, [qv, qs, lfo](uint32_t i, float& a, float& b) {
        dsp::equal_power_gains(clamp_place(qv[i * qs] + lfo[i]), a, b);
    });
}

float panorama_dsp_fx_module::get_parameter(int32_t index) const {
    switch (index) {
    case 0: return balance_.get_normalized();
    case 1: return spread_.get_normalized();
    case 2: return amount_.get_normalized();
    case 3: return frequency_.get_normalized();
    case 4: return tempo_control_of_index(speed_index_.load());
    default: return -1.0f;
    }
}

void panorama_dsp_fx_module::set_parameter(int32_t index, float value) {
    switch (index) {
    case 0: set_balance(value); break;
    case 1: set_spread(value); break;
    case 2: set_amount(value); break;
    case 3: frequency_.set_normalized(value); break;
    case 4: speed_index_ = tempo_index_of_control(value); break;
    default: break;
    }
    set_changed();
}

void panorama_dsp_fx_module::set_balance(float x) noexcept {
    balance_.set_normalized(x);
    balance_ramp_.set_target(position_of_place(balance_.get()));
}

void panorama_dsp_fx_module::set_spread(float x) noexcept {
    spread_.set_normalized(x);
    spread_ramp_.set_target(spread_.get() * 0.01f);
}

void panorama_dsp_fx_module::set_speed_index(int32_t index) noexcept { speed_index_ = clamp_tempo_index(index); }

void panorama_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (index == 0) modifiers_.add(std::move(modifier));
}

const char* panorama_dsp_fx_module::get_parameter_name(int32_t index) const { return name_at(k_names, index); }

const char* panorama_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    return name_at(k_short_names, index);
}

parameter_reading panorama_dsp_fx_module::read_parameter(int32_t index) const {
    switch (index) {
    case 0: return parameter_reading::of_pan(balance_.get());
    case 1: return parameter_reading::of(spread_.get(), 1, "%");
    case 2: return parameter_reading::of(amount_.get(), 1, "%");
    case 3: return parameter_reading::of(frequency_.get(), 2, "Hz");
    case 4: return parameter_reading::of_note(speed_index_.load());
    default: return dsp_fx_module::read_parameter(index);
    }
}

} // namespace dsp::sampler
