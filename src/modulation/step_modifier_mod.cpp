#include "modulation/step_modifier_mod.h"

#include <algorithm>
#include <cmath>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_modifier.h"
#include "modulation/media_synchronization.h"
#include "modulation/step_modulator_module.h"
#include "sys/spin_lock.h"

namespace dsp::modifier {

using dsp::sampler::step_sequenzer_modifier_module;

namespace {

double fraction(double x) noexcept { return x - std::floor(x); }

constexpr double swing_per_percent = 0.003;

int64_t ramp_of(const step_sequenzer_modifier_module& module) noexcept {
    return std::max<int64_t>(1, int64_t(module.get_smoothing().get_frames()));
}

// The course of a source through the block, straight between its points; frames the points
// do not reach keep the nearest value.
void source_course(const external_mod_source& source, float* out, uint32_t n) noexcept {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(source.get_lock());
    int64_t d0 = 0;
    float v0 = source.get_value();
    bool first = true;
    for (const external_mod_data& p : source.get_points()) {
        const int64_t d1 = std::clamp<int64_t>(p.offset, 0, n);
        if (first) {
            first = false;
            apply_constant(block_op::replacing_add, out, uint64_t(d1), p.value, 0.0f);
        } else if (d1 > d0) {
            apply_line(block_op::replacing_add, out + d0, uint32_t(d1 - d0), v0, p.value, 0.0f);
        }
        d0 = std::max(d0, d1);
        v0 = p.value;
    }
    apply_constant(block_op::replacing_add, out + d0, uint64_t(n) - uint64_t(d0), v0, 0.0f);
}

} // namespace

// ---- shared ----

step_modulator::step_modulator(const step_sequenzer_modifier_module& module, uint64_t depth, int64_t ramp_length,
                               int32_t index, int32_t parity, double phase, int32_t direction)
    : module_(module), smoothing_(ramp_length, false, 0.0f), depth_(depth), index_(index), parity_(parity),
      phase_(phase), direction_(direction) {}

void step_modulator::set_range(float lower, float upper, bool bipolar) noexcept {
    bipolar_ = bipolar;
    minimum_ = lower;
    range_ = upper - lower;
    if (bipolar) {
        range_ *= 0.5f;
        minimum_ += range_;
    }
}

float step_modulator::step_value() const noexcept {
    // Values from a chunk are not trusted to lie in 0..1 (or to be numbers).
    const int32_t i = std::clamp(index_, 0, step_sequenzer_modifier_module::max_steps - 1);
    const float v = values::clamp_control(module_.get_step(i));
    return bipolar_ ? 2.0f * v - 1.0f : v;
}

double step_modulator::swing_length() const noexcept {
    const double swing = swing_per_percent * double(module_.get_swing());
    return parity_ == 0 ? 1.0 + swing : 1.0 - swing;
}

void step_modulator::advance_step(int32_t frame, bool rest_on_stop) {
    const int32_t count = module_.get_step_count();
    if (direction_ == backward) {
        if (--index_ < 0) {
            index_ = count > 1 ? 1 : 0;
            direction_ = forward;
        }
    } else if (++index_ >= count) {
        switch (module_.get_play_mode()) {
        case dsp::sampler::play_once:
            direction_ = stopped;
            if (rest_on_stop && entering_) smoothing_.set_value(frame, 0.0f);
            return;
        case dsp::sampler::play_forward_and_back:
            index_ = std::max(count - 2, 0);
            direction_ = backward;
            break;
        default: index_ = 0; break;
        }
    }
    if (entering_) smoothing_.set_value(frame, step_value());
}

bool step_modulator::amplitude_of_block(uint32_t n, render_buffers& ctx, float& amplitude) {
    amplitude = range_;
    return modulate_multiply(amplitude_list_, scratch_row(ctx, depth_, 0), amplitude, n, ctx);
}

void step_modulator::map_output(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x,
                                bool amplitude_curve, float amplitude) noexcept {
    const float* a = scratch_row(ctx, depth_, 0);
    float* v = scratch_row(ctx, depth_, 2);
    source_course(smoothing_, v, n);
    if (amplitude_curve)
        for (uint32_t k = 0; k < n; ++k) v[k] = minimum_ + a[k] * v[k];
    else
        for (uint32_t k = 0; k < n; ++k) v[k] = minimum_ + amplitude * v[k];
    apply_curve(op, buf, v, n, x);
}

// ---- dsp_step_modifier_mod ----

dsp_step_modifier_mod::dsp_step_modifier_mod(const step_sequenzer_modifier_module& module, uint64_t delay_frames,
                                             uint64_t depth, double rate, double sample_rate, float minimum,
                                             float maximum, double start_phase)
    : step_modulator(module, depth, ramp_of(module), 0, 0, start_phase, forward), rate_(rate),
      sample_rate_(sample_rate), delay_left_(delay_frames),
      increment_(sample_rate > 0.0 ? rate / sample_rate : 0.0) {
    set_range(minimum, maximum, module.has_step_flag(dsp::sampler::step_bipolar));
    smoothing_.reset(step_value());
}

std::unique_ptr<dsp_step_modifier_mod> dsp_step_modifier_mod::create_for_voice(
    const step_sequenzer_modifier_module& module, uint64_t depth, float minimum, float maximum,
    const voice_offsets& offsets) {
    using namespace dsp::sampler;
    const uint64_t delay =
        uint64_t(std::max<int64_t>(0, int64_t(module.get_delay().get_frames()) + offsets.delay_frames));
    const double rate = module.current_rate() + offsets.rate;
    double start = 0.0;
    const media_synchronization* clock = module.get_clock();
    if (clock && module.has_step_flag(step_tempo_sync) && module.has_step_flag(step_align_to_song)) {
        // The note's place in the song, in beats, decides where in its step it starts, so
        // that step changes fall on the grid of the note length.
        const double b = clock->get_block_start_phase() + double(offsets.note_offset) / clock->get_frames_per_beat();
        const double length = module.note_length();
        const double m = fraction(length >= 1.0 ? b : b / length);
        start = m > 0.5 ? m - 1.0 : m;
    }
    auto mod = std::make_unique<dsp_step_modifier_mod>(module, delay, depth, rate, double(module.get_sample_rate()),
                                                       minimum, minimum + (maximum - minimum) * offsets.intensity,
                                                       start);
    if (!module.has_flag(module_restart_per_note)) mod->fast_forward(offsets.elapsed);
    return mod;
}

float dsp_step_modifier_mod::get_value() const {
    return minimum_ + amplitude_list_.product_of_values(range_) * smoothing_.get_value();
}

void dsp_step_modifier_mod::walk_constant(double frames, uint64_t at, double increment) noexcept {
    // An increment that is not positive never reaches a boundary.
    if (!(increment > 0.0)) return;
    // More than a step per frame cannot be heard and would let the walk below step many times
    // at one frame (without end for a huge rate): one step per frame at most.
    increment = std::min(increment, 1.0);
    if (!std::isfinite(phase_)) phase_ = 0.0;
    while (direction_ != stopped) {
        const double length = swing_length();
        const double o = std::max(0.0, std::floor((length - phase_) / increment));
        if (o >= frames) {
            phase_ += frames * increment;
            return;
        }
        frames -= o;
        phase_ = phase_ + o * increment - length;
        parity_ ^= 1;
        at += uint64_t(o);
        advance_step(int32_t(at), false);
    }
    phase_ += frames * increment;
}

void dsp_step_modifier_mod::run_clock(uint32_t n, render_buffers& ctx) {
    smoothing_.begin_block();
    const uint64_t d4 = delay_left_;
    if (d4 >= n) {
        delay_left_ = delay_left_ > n ? delay_left_ - n : 0;
    } else {
        delay_left_ = 0;
        const uint32_t d = uint32_t(d4);
        const uint32_t m = n - d;
        float increment = float(increment_);
        const float* increments = scratch_row(ctx, depth_, 1);
        if (!modulate_adding(rate_list_, scratch_row(ctx, depth_, 1), increment, m, ctx)) {
            walk_constant(double(m), d, double(increment));
        } else {
            for (uint32_t k = 0; k < m && direction_ != stopped; ++k) {
                phase_ += double(increments[k]);
                const double length = swing_length();
                if (phase_ >= length) {
                    phase_ -= length;
                    parity_ ^= 1;
                    advance_step(int32_t(d + k), false);
                }
            }
        }
    }
    smoothing_.end_block(int32_t(n));
}

void dsp_step_modifier_mod::skip(uint32_t n, render_buffers& ctx) {
    amplitude_list_.advance_all(n, ctx);
    run_clock(n, ctx);
}

void dsp_step_modifier_mod::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    run_clock(n, ctx);
    float amplitude = range_;
    const bool curve = amplitude_of_block(n, ctx, amplitude);
    map_output(op, buf, n, ctx, x, curve, amplitude);
}

void dsp_step_modifier_mod::fast_forward(uint64_t n) noexcept {
    const uint64_t d4 = delay_left_;
    if (d4 >= n) {
        delay_left_ = delay_left_ > n ? delay_left_ - n : 0;
        return;
    }
    delay_left_ = 0;
    entering_ = false;
    walk_constant(double(n - d4), 0, increment_);
    entering_ = true;
    smoothing_.reset(step_value());
}

// ---- dsp_step_modifier ----

dsp_step_modifier::dsp_step_modifier(const dsp::sampler::dsp_modifier& assignment,
                                     const step_sequenzer_modifier_module& module,
                                     const dsp::sampler::note_event_list& events, uint64_t depth,
                                     const media_synchronization& clock)
    : step_modulator(module, depth, ramp_of(module), -1, 1, 0.0, stopped), assignment_(assignment),
      events_(events), clock_(clock), sample_rate_(clock.get_sample_rate()) {
    rate_ = synced_rate();
    increment_ = sample_rate_ > 0.0 ? rate_ / sample_rate_ : 0.0;
    const bool restart = module.has_flag(dsp::sampler::module_restart_per_note);
    phase_ = fraction(restart ? 0.0 : module.get_running_phase());
    sync_offset_ = restart ? module.get_running_phase() : 0.0;
    set_range(assignment.get_lower_internal(), assignment.get_upper_internal(),
              module.has_step_flag(dsp::sampler::step_bipolar));
}

double dsp_step_modifier::synced_rate() const noexcept {
    if (!module_.is_tempo_synced()) return module_.free_rate();
    return clock_.get_tempo() / 60.0 / module_.note_length();
}

int dsp_step_modifier::get_value_status(uint32_t) {
    return assignment_.is_off() || module_.is_off() ? status_none : status_dynamic;
}

void dsp_step_modifier::add_child(int32_t destination, std::unique_ptr<value_modifier> child) {
    if (!child) return;
    if (destination == step_intensity_destination) amplitude_list_.add(std::move(child));
    if (destination == step_rate_destination) rate_list_.add(std::move(child));
}

void dsp_step_modifier::lock_to_module(uint32_t n, uint32_t frames_left) noexcept {
    double f = fraction(module_.phase_at_block_end(int32_t(n)) - sync_offset_);
    const double p = fraction(phase_);
    if (f < p) f += 1.0;
    increment_ = (f - p) / double(frames_left);
    rate_ = increment_ * sample_rate_;
}

void dsp_step_modifier::apply_event(const midi::midi_message& event, uint32_t at, uint32_t n) noexcept {
    using namespace dsp::sampler;
    const auto kind = kind_of(event);
    if (kind != note_event_first_on && !(kind == note_event_further_on && module_.has_flag(module_restart_per_note)))
        return;
    const double q = module_.phase_at_offset(int32_t(at));
    if (module_.has_step_flag(step_align_to_song)) {
        sync_offset_ = 0.0;
        if (direction_ == stopped) {
            direction_ = forward;
            const double x = fraction(q);
            if (x >= 0.5) {
                // The first step starts at the next boundary.
                index_ = -1;
                parity_ = 1;
                phase_ = x + 1.0;
            } else {
                index_ = 0;
                parity_ = 0;
                phase_ = x;
                smoothing_.set_value(int32_t(at), step_value());
            }
        } else {
            // Running: the sequence starts again at the next boundary.
            index_ = -1;
            direction_ = forward;
        }
    } else {
        sync_offset_ = fraction(q);
        direction_ = forward;
        index_ = 0;
        parity_ = 0;
        phase_ = 0.0;
        smoothing_.set_value(int32_t(at), step_value());
    }
    if (rate_list_.empty() && at < n) lock_to_module(n, n - at);
}

void dsp_step_modifier::run_clock(uint32_t n, render_buffers& ctx) {
    set_range(assignment_.get_lower_internal(), assignment_.get_upper_internal(),
              module_.has_step_flag(dsp::sampler::step_bipolar));
    first_boundary_ = 1.0 + swing_per_percent * double(module_.get_swing());
    if (rate_list_.empty()) {
        lock_to_module(n, n);
    } else {
        const double rate = synced_rate();
        if (rate != rate_ && sample_rate_ > 0.0) {
            rate_ = rate;
            increment_ = rate / sample_rate_;
        }
    }
    float increment = float(increment_);
    float* increments = scratch_row(ctx, depth_, 1);
    const bool curve = modulate_adding(rate_list_, increments, increment, n, ctx);
    smoothing_.set_ramp_length(ramp_of(module_));
    smoothing_.begin_block();

    // Locked, the clock runs at the double-precision increment of the lock (renewed at note
    // events); a rate list folds its constants into the single-precision one.
    double step = rate_list_.empty() ? increment_ : double(increment);
    uint32_t k = 0;
    auto walk_to = [&](uint32_t end) {
        for (; k < end; ++k) {
            phase_ += curve ? double(increments[k]) : step;
            const double boundary = parity_ == 0 ? first_boundary_ : 2.0;
            if (phase_ < boundary) continue;
            parity_ ^= 1;
            if (phase_ >= 2.0) phase_ -= std::floor(phase_);
            if (direction_ != stopped) advance_step(int32_t(k), true);
        }
    };
    for (const midi::midi_message& event : events_) {
        const uint32_t at = uint32_t(std::clamp<int64_t>(event.offset, k, n));
        walk_to(at);
        apply_event(event, at, n);
        if (rate_list_.empty()) step = increment_;
    }
    walk_to(n);
    smoothing_.end_block(int32_t(n));
}

void dsp_step_modifier::skip(uint32_t n, render_buffers& ctx) {
    run_clock(n, ctx);
    amplitude_list_.advance_all(n, ctx);
}

void dsp_step_modifier::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    run_clock(n, ctx);
    float amplitude = range_;
    const bool curve = amplitude_of_block(n, ctx, amplitude);
    map_output(op, buf, n, ctx, x, curve, amplitude);
}

} // namespace dsp::modifier
