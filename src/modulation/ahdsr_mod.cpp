#include "modulation/ahdsr_mod.h"

#include <algorithm>

#include "fx/core/render_buffers.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/envelope_walk.h"

namespace dsp::modifier {

using dsp::sampler::render_buffers;

envelope_shape envelope_shape::of(const dsp::sampler::ahdsr_settings& s) noexcept {
    envelope_shape e;
    e.attack = s.attack.get_frames();
    e.hold = s.hold.get_frames();
    e.decay = s.decay.get_frames();
    e.sustain = s.sustain.get_frames();
    e.release = s.release.get_frames();
    e.start_level = 0.0f;
    e.attack_curve = s.attack_curve.get() * 0.01f;
    e.hold_level = s.hold_level.get() * 0.01f;
    e.decay_curve = s.decay_curve.get() * 0.01f;
    e.sustain_level = s.sustain_level.get() * 0.01f;
    e.release_curve = s.release_curve.get() * 0.01f;
    return e;
}

// ---- the stage machine ----

ahdsr_envelope::ahdsr_envelope(uint64_t depth, float minimum, float range) noexcept
    : minimum_(minimum), range_(range), depth_(depth) {}

void ahdsr_envelope::set_segment(int32_t stage, uint64_t length, float start, float end, float curve) noexcept {
    stage_ = stage;
    position_ = 0;
    segment_.set(length, start, end, curve);
}

void ahdsr_envelope::start_attack(float from) noexcept {
    const envelope_shape s = shape();
    set_segment(stage_attack, s.attack, from, level(s.hold_level), s.attack_curve);
    if (s.attack == 0) next_stage();
}

void ahdsr_envelope::start_release() noexcept {
    const envelope_shape s = shape();
    set_segment(stage_release, s.release, current_level(), level(s.start_level), s.release_curve);
    if (s.release == 0) next_stage();
}

void ahdsr_envelope::next_stage() noexcept {
    // Stages of 0 frames pass at once, so one call may walk several.
    const envelope_shape s = shape();
    for (;;) {
        const float end = segment_.get_end();
        switch (stage_) {
        case stage_attack:
            if (s.hold != 0) return set_flat(stage_hold, s.hold, end);
            [[fallthrough]];
        case stage_hold:
            set_segment(stage_decay, s.decay, end, level(s.sustain_level), s.decay_curve);
            if (s.decay != 0) return;
            break;
        case stage_decay:
            if (s.sustain == 0) return set_flat(stage_sustain, ahdsr_segment::hold_length, end);
            return set_flat(stage_sustain_timed, s.sustain, end);
        case stage_sustain_timed:
            on_release_entered();
            set_segment(stage_release, s.release, end, level(s.start_level), s.release_curve);
            if (s.release != 0) return;
            break;
        case stage_release:
            on_finished();
            return set_flat(stage_finished, ahdsr_segment::hold_length, end);
        default: return;
        }
    }
}

void ahdsr_envelope::walk(block_op op, float* buf, uint64_t m, float x) noexcept {
    while (m > 0) {
        const bool advancing = stage_ <= stage_release;
        const uint64_t piece = advancing ? std::min(m, segment_.get_length() - position_) : m;
        if (piece == 0) {
            next_stage();
            continue;
        }
        if (buf) {
            if (segment_.is_flat())
                apply_constant(op, buf, piece, segment_.get_start(), x);
            else
                segment_.process(op, buf, position_, piece, x);
            buf += piece;
        }
        m -= piece;
        if (advancing) {
            position_ += piece;
            if (position_ >= segment_.get_length()) next_stage();
        }
    }
}

float ahdsr_envelope::get_value() const {
    const float raw = current_level();
    if (children_.empty()) return raw;
    return minimum_ + range_ * children_.product_of_values(raw);
}

void ahdsr_envelope::add_child(int32_t destination, std::unique_ptr<value_modifier> child) {
    if (destination != envelope_intensity_destination || !child) return;
    const bool first = children_.empty();
    children_.add(std::move(child));
    if (first) restart_raw();
}

template <class Walk>
void ahdsr_envelope::render_through_children(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x,
                                             Walk&& walk_raw) {
    // The raw curve goes in the first buffer of the envelope's scratch row.
    float* row = scratch_row(ctx, depth_);
    float factor = 1.0f;
    if (modulate_multiply(children_, row, factor, n, ctx))
        walk_raw(block_op::multiply, row, factor);
    else
        walk_raw(block_op::replacing_multiply, row, factor);
    map_raw(op, false, buf, row, n, minimum_, range_, x);
}

// ---- ahdsr_mod ----

ahdsr_mod::ahdsr_mod(const envelope_shape& shape, float minimum, float maximum, uint64_t depth,
                     int32_t envelope_flags) noexcept
    : ahdsr_envelope(depth, minimum, maximum - minimum), shape_(shape), envelope_flags_(envelope_flags) {
    start_attack(level(shape_.start_level));
}

void ahdsr_mod::restart_raw() noexcept { start_attack(shape_.start_level); }

int ahdsr_mod::get_value_status(uint32_t n) {
    if (pending_ || moves_within(n)) return status_dynamic;
    if (!children_.empty() && children_.combined_status(n) == status_dynamic) return status_dynamic;
    return status_constant;
}

void ahdsr_mod::release_at(int32_t frame_offset) noexcept {
    released_ = true;
    if (envelope_flags_ & dsp::sampler::envelope_note_off_marks_only) return;
    pending_ = true;
    pending_offset_ = std::max(frame_offset, 0);
}

void ahdsr_mod::note_off(int32_t frame_offset) {
    if (released_ || (envelope_flags_ & dsp::sampler::envelope_release_on_next_note)) return;
    release_at(frame_offset);
}

void ahdsr_mod::next_note_on(int32_t, int32_t, int32_t frame_offset) {
    if (released_ || !(envelope_flags_ & dsp::sampler::envelope_release_on_next_note)) return;
    release_at(frame_offset);
}

void ahdsr_mod::walk_events(block_op op, float* buf, uint32_t n, float x) noexcept {
    walk_to_release(
        pending_, pending_offset_, n, [&](uint32_t at, uint32_t m) { walk(op, buf ? buf + at : nullptr, m, x); },
        [&] { start_release(); });
}

void ahdsr_mod::skip(uint32_t n, render_buffers& ctx) {
    children_.advance_all(n, ctx);
    walk_events(block_op::add, nullptr, n, 0.0f);
}

void ahdsr_mod::fast_forward(uint64_t n) noexcept { walk(block_op::add, nullptr, n, 0.0f); }

void ahdsr_mod::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    if (children_.empty()) return walk_events(op, buf, n, x);
    render_through_children(op, buf, n, ctx, x,
                            [&](block_op raw_op, float* row, float k) { walk_events(raw_op, row, n, k); });
}

// ---- ahdsr_modifier ----

ahdsr_modifier::ahdsr_modifier(uint64_t depth, const dsp::sampler::dsp_modifier& assignment,
                               const dsp::sampler::ahdsr_dsp_module& module,
                               const dsp::sampler::note_event_list& events) noexcept
    : ahdsr_envelope(depth, assignment.get_lower_internal(),
                     assignment.get_upper_internal() - assignment.get_lower_internal()),
      assignment_(assignment), module_(module), events_(events) {
    set_flat(stage_finished, ahdsr_segment::hold_length, minimum_);
}

envelope_shape ahdsr_modifier::shape() const { return envelope_shape::of(module_.settings()); }

void ahdsr_modifier::restart_raw() noexcept { set_flat(stage_finished, ahdsr_segment::hold_length, 0.0f); }

void ahdsr_modifier::refresh_range() noexcept {
    minimum_ = assignment_.get_lower_internal();
    range_ = assignment_.get_upper_internal() - minimum_;
}

int ahdsr_modifier::get_value_status(uint32_t n) {
    if (assignment_.is_off() || module_.is_off()) return status_none;
    if (!events_.empty() || moves_within(n)) return status_dynamic;
    if (!children_.empty() && children_.combined_status(n) == status_dynamic) return status_dynamic;
    return status_constant;
}

void ahdsr_modifier::apply_event(const midi::midi_message& event) noexcept {
    using namespace dsp::sampler;
    switch (kind_of(event)) {
    case note_event_further_on:
        if (!module_.has_flag(module_restart_per_note)) break;
        [[fallthrough]];
    case note_event_first_on: start_attack(current_level()); break;
    case note_event_last_off: start_release(); break;
    default: break;
    }
}

void ahdsr_modifier::walk_events(block_op op, float* buf, uint32_t n, float x) noexcept {
    walk_to_events(
        events_, n, [&](uint32_t at, uint32_t m) { walk(op, buf ? buf + at : nullptr, m, x); },
        [&](const midi::midi_message& event) { apply_event(event); });
}

void ahdsr_modifier::skip(uint32_t n, render_buffers& ctx) {
    refresh_range();
    children_.advance_all(n, ctx);
    walk_events(block_op::add, nullptr, n, 0.0f);
}

void ahdsr_modifier::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    refresh_range();
    if (children_.empty()) return walk_events(op, buf, n, x);
    render_through_children(op, buf, n, ctx, x,
                            [&](block_op raw_op, float* row, float k) { walk_events(raw_op, row, n, k); });
}

} // namespace dsp::modifier
