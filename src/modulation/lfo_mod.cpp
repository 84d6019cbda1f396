#include "modulation/lfo_mod.h"

#include <algorithm>
#include <cmath>

#include "modulation/dsp_modifier.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/ramp_mod.h"

namespace dsp::modifier {

namespace {

double fraction(double x) noexcept { return x - std::floor(x); }

bool is_replacing(block_op op) noexcept {
    return op == block_op::replacing_add || op == block_op::replacing_multiply ||
           op == block_op::replacing_multiply_exp;
}

lfo_input shifted(lfo_input in, uint32_t from) noexcept {
    if (in.is_curve()) in.curve += from;
    return in;
}

// A synced LFO runs at the clock's tempo in cycles of the module's note length.
double module_frequency(const dsp::sampler::lfo_dsp_module& module, const media_synchronization& clock) noexcept {
    if (!module.is_tempo_synced()) return module.free_rate();
    return clock.get_tempo() / 60.0 / module.note_length();
}

} // namespace

// ---- shared ----

lfo_modulator::lfo_modulator(uint64_t depth, float minimum, float range, int32_t waveform, float width) noexcept
    : minimum_(minimum), range_(range), depth_(depth), waveform_(waveform), width_(width) {}

lfo_modulator::block_inputs lfo_modulator::prepare(uint32_t n, render_buffers& ctx) {
    block_inputs in{};
    in.wave = scratch_row(ctx, depth_, 0);
    in.amplitude = range_;
    in.amplitude_curve = modulate_multiply(amplitude_list_, in.wave, in.amplitude, n, ctx);
    float* increments = scratch_row(ctx, depth_, 1);
    float increment = float(phase_.increment);
    in.increment = modulate_adding(frequency_list_, increments, increment, n, ctx) ? lfo_input::per_frame(increments)
                                                                                 : lfo_input::constant(increment);
    if (waveform_ == waveform_square) {
        float* widths = scratch_row(ctx, depth_, 2);
        float width = width_;
        in.width = modulate_adding(width_list_, widths, width, n, ctx) ? lfo_input::per_frame(widths)
                                                                       : lfo_input::constant(width);
    } else {
        // Only the pulse reads a width; its modulators still keep time.
        width_list_.advance_all(n, ctx);
        in.width = lfo_input::constant(width_);
    }
    return in;
}

void lfo_modulator::render_piece(const block_inputs& in, uint32_t from, uint32_t m) noexcept {
    const lfo_amplitude a = in.amplitude_curve ? lfo_amplitude::in_buffer() : lfo_amplitude::constant(in.amplitude);
    render_waveform(waveform_, phase_, in.wave + from, m, a, shifted(in.increment, from), shifted(in.width, from));
}

void lfo_modulator::advance_piece(const block_inputs& in, uint32_t from, uint32_t m) noexcept {
    if (m == 0) return;
    if (in.increment.is_curve()) {
        double sum = 0.0;
        for (uint32_t k = from; k < from + m; ++k) sum += double(in.increment.curve[k]);
        phase_.phase += sum;
    } else {
        phase_.phase += double(m) * double(in.increment.value);
    }
    lfo_random_step(phase_);
}

void lfo_modulator::combine(block_op op, float* buf, float* wave, uint32_t n, float x) const noexcept {
    // The linear multiplies scale by the wave around the minimum; adds and exp forms take it as is.
    if (op == block_op::multiply || op == block_op::replacing_multiply)
        for (uint32_t k = 0; k < n; ++k) wave[k] += minimum_;
    apply_curve(op, buf, wave, n, x);
}

// ---- dsp_lfo_mod ----

dsp_lfo_mod::dsp_lfo_mod(uint64_t delay_frames, uint64_t depth, const dsp::sampler::dsp_modifier* assignment,
                         const dsp::sampler::lfo_dsp_module& module, double frequency, double sample_rate,
                         float minimum, float maximum, float width, int32_t note_offset) noexcept
    : lfo_modulator(depth, minimum, maximum - minimum, module.get_waveform(), width), delay_left_(delay_frames),
      assignment_(assignment), module_(module) {
    // A running LFO is where the module's phase is at the note's own frame, not at its block's start.
    const double start =
        (module.has_flag(dsp::sampler::module_restart_per_note) ? 0.0 : module.phase_at_offset(note_offset)) +
        module.start_phase_offset();
    phase_.init(frequency, sample_rate, start);
}

std::unique_ptr<dsp_lfo_mod> dsp_lfo_mod::create_for_voice(const dsp::sampler::lfo_dsp_module& module,
                                                           const dsp::sampler::dsp_modifier* assignment, uint64_t depth,
                                                           float minimum, float maximum, const voice_offsets& offsets) {
    const bool restart = module.has_flag(dsp::sampler::module_restart_per_note);
    const uint64_t delay =
        uint64_t(std::max<int64_t>(0, int64_t(module.get_delay().get_frames()) + offsets.delay_frames));
    const double rate = double(module.get_sample_rate());
    const double frequency = module.current_rate() + offsets.frequency_hz;
    const float top = minimum + (maximum - minimum) * offsets.intensity;
    const float width = std::clamp(module.get_width() * 0.01f + offsets.width, 0.0f, 1.0f);
    auto lfo = std::make_unique<dsp_lfo_mod>(restart ? delay : 0, depth, assignment, module, frequency, rate, minimum,
                                             top, width,
                                             int32_t(std::clamp<int64_t>(offsets.note_offset, 0, INT32_MAX)));
    // After the delay the LFO fades in over 10 ms. With restart per note the LFO itself
    // waits, so the fade starts at once when it starts.
    if (delay > 0)
        lfo->add_amplitude(std::make_unique<delay_ramp_mod>(restart ? 0 : delay, uint64_t(rate / 100.0), 0.0f, 0.0f, 1.0f));
    return lfo;
}

int dsp_lfo_mod::get_value_status(uint32_t n) { return delay_left_ < n ? status_dynamic : status_none; }

void dsp_lfo_mod::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    const uint64_t d4 = delay_left_;
    if (d4 >= n) {
        delay_left_ = delay_left_ > n ? delay_left_ - n : 0;
        if (is_replacing(op)) std::fill(buf, buf + n, x);
        return;
    }
    const uint32_t d = uint32_t(d4);
    if (is_replacing(op)) std::fill(buf, buf + d, x);
    delay_left_ = 0;
    const uint32_t m = n - d;
    const block_inputs in = prepare(m, ctx);
    render_piece(in, 0, m);
    combine(op, buf + d, in.wave, m, x);
}

void dsp_lfo_mod::skip(uint32_t n, render_buffers& ctx) {
    const uint64_t d4 = delay_left_;
    if (d4 >= n) {
        delay_left_ = delay_left_ > n ? delay_left_ - n : 0;
        return;
    }
    const uint32_t m = n - uint32_t(d4);
    amplitude_list_.advance_all(m, ctx);
    frequency_list_.advance_all(m, ctx);
    width_list_.advance_all(m, ctx);
    delay_left_ = 0;
    phase_.phase += double(m) * phase_.increment;
    lfo_random_step(phase_);
}

void dsp_lfo_mod::note_off(int32_t frame_offset) {
    released_ = true;
    release_offset_ = frame_offset;
    amplitude_list_.release_all(frame_offset);
}

// A factor is the exp of the LFO's value, in the range it was given.
void dsp_lfo_mod::process_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx) {
    MODIFIER_EXPECT_DYNAMIC(_size);
    render(block_op::multiply_exp, buf, _size, ctx, 0.0f);
}

void dsp_lfo_mod::process_replacing_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx, float k) {
    MODIFIER_EXPECT_DYNAMIC(_size);
    render(block_op::replacing_multiply_exp, buf, _size, ctx, k);
}

// ---- dsp_lfo_modifier ----

dsp_lfo_modifier::dsp_lfo_modifier(const dsp::sampler::dsp_modifier& assignment,
                                   const dsp::sampler::lfo_dsp_module& module,
                                   const dsp::sampler::note_event_list& events, uint64_t depth,
                                   const media_synchronization& clock)
    : lfo_modulator(depth, assignment.get_neutral(), assignment.get_upper_internal() - assignment.get_neutral(),
                    module.get_waveform(), module.get_width() * 0.01f),
      assignment_(assignment), module_(module), events_(events), clock_(clock) {
    const bool restart = module.has_flag(dsp::sampler::module_restart_per_note);
    phase_.init(module_frequency(module, clock), clock.get_sample_rate(),
                (restart ? 0.0 : module.get_running_phase()) + module.start_phase_offset());
    sync_offset_ = restart ? module.get_running_phase() : 0.0;
}

int dsp_lfo_modifier::get_value_status(uint32_t) {
    return assignment_.is_off() || module_.is_off() ? status_none : status_dynamic;
}

void dsp_lfo_modifier::add_child(int32_t destination, std::unique_ptr<value_modifier> child) {
    if (!child) return;
    switch (destination) {
    case lfo_frequency_destination: frequency_list_.add(std::move(child)); break;
    case lfo_intensity_destination: amplitude_list_.add(std::move(child)); break;
    case lfo_pulse_destination: width_list_.add(std::move(child)); break;
    default: break;
    }
}

void dsp_lfo_modifier::lock_to_module(uint32_t n, uint32_t frames_left) noexcept {
    double f = fraction(module_.phase_at_block_end(int32_t(n)) + module_.start_phase_offset() - sync_offset_);
    const double ph = phase_.phase;
    if (ph > f) f += 1.0;
    phase_.increment = (f - ph) / double(frames_left);
    phase_.frequency = phase_.increment * phase_.sample_rate;
}

void dsp_lfo_modifier::refresh(uint32_t n, bool logarithmic) noexcept {
    const float neutral = assignment_.get_neutral();
    const float upper = assignment_.get_upper_internal();
    if (logarithmic) {
        // The factor forms run in the logarithm of the range; a range that has none (a
        // neutral or upper value at or below 0) gives no modulation.
        const float low = std::log(neutral);
        const float span = std::log(upper) - low;
        minimum_ = std::isfinite(low) ? low : 0.0f;
        range_ = std::isfinite(span) ? span : 0.0f;
    } else {
        minimum_ = neutral;
        range_ = upper - neutral;
    }
    waveform_ = module_.get_waveform();
    width_ = module_.get_width() * 0.01f;
    if (frequency_list_.empty()) return lock_to_module(n, n);
    const double frequency = module_frequency(module_, clock_);
    if (frequency != phase_.frequency && phase_.sample_rate > 0.0) {
        phase_.frequency = frequency;
        phase_.increment = frequency / phase_.sample_rate;
    }
}

template <class Piece>
void dsp_lfo_modifier::walk_events(uint32_t n, block_inputs& in, Piece&& piece) {
    uint32_t done = 0;
    for (const midi::midi_message& event : events_) {
        const uint32_t at = uint32_t(std::clamp<int64_t>(event.offset, done, n));
        if (at > done) piece(done, at - done);
        done = at;
        const auto kind = dsp::sampler::kind_of(event);
        if (kind != dsp::sampler::note_event_first_on && kind != dsp::sampler::note_event_further_on) continue;
        if (!module_.has_flag(dsp::sampler::module_restart_per_note)) continue;
        phase_.phase = module_.start_phase_offset();
        sync_offset_ = fraction(module_.phase_at_offset(int32_t(at)));
        if (frequency_list_.empty() && at < n) {
            lock_to_module(n, n - at);
            in.increment = lfo_input::constant(float(phase_.increment));
        }
    }
    if (done < n) piece(done, n - done);
}

void dsp_lfo_modifier::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    refresh(n, is_exp(op) && logarithmic_);
    block_inputs in = prepare(n, ctx);
    walk_events(n, in, [&](uint32_t from, uint32_t m) { render_piece(in, from, m); });
    combine(op, buf, in.wave, n, x);
}

void dsp_lfo_modifier::skip(uint32_t n, render_buffers& ctx) {
    refresh(n, false);
    amplitude_list_.advance_all(n, ctx);
    width_list_.advance_all(n, ctx);
    block_inputs in{};
    float* increments = scratch_row(ctx, depth_, 1);
    float increment = float(phase_.increment);
    in.increment = modulate_adding(frequency_list_, increments, increment, n, ctx) ? lfo_input::per_frame(increments)
                                                                                 : lfo_input::constant(increment);
    walk_events(n, in, [&](uint32_t from, uint32_t m) { advance_piece(in, from, m); });
}

// The factor forms: the exp forms in the logarithm of the assignment's range.
void dsp_lfo_modifier::process_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx) {
    MODIFIER_EXPECT_DYNAMIC(_size);
    logarithmic_ = true;
    render(block_op::multiply_exp, buf, _size, ctx, 0.0f);
    logarithmic_ = false;
}

void dsp_lfo_modifier::process_replacing_multiply_factor(float* buf, uint32_t _size, render_buffers& ctx, float k) {
    MODIFIER_EXPECT_DYNAMIC(_size);
    logarithmic_ = true;
    render(block_op::replacing_multiply_exp, buf, _size, ctx, k);
    logarithmic_ = false;
}

} // namespace dsp::modifier
