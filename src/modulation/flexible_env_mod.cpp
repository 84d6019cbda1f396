#include "modulation/flexible_env_mod.h"

#include <algorithm>

#include "fx/core/render_buffers.h"
#include "modulation/dsp_modifier.h"
#include "modulation/envelope_walk.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/media_synchronization.h"

namespace dsp::modifier {

using dsp::sampler::render_buffers;

namespace {

float* scratch(render_buffers& ctx, uint32_t slot) noexcept {
    return ctx.single(std::min<uint32_t>(slot, render_buffers::single_count - 1));
}

} // namespace

// ---- the segment walk ----

flexible_envelope::flexible_envelope(uint32_t render_slot, const dsp::sampler::dsp_modifier& assignment,
                                     const dsp::sampler::flexible_ahdsr_dsp_module& module,
                                     const media_synchronization* clock, float minimum, float maximum) noexcept
    : render_slot_(render_slot), assignment_(assignment), module_(module), clock_(clock),
      bipolar_(module.has_envelope_flag(dsp::sampler::flexible_bipolar)), minimum_(minimum),
      range_(maximum - minimum) {}

const value_markers& flexible_envelope::markers() const noexcept { return module_.markers(); }

bool flexible_envelope::loop_on() const noexcept { return module_.has_envelope_flag(dsp::sampler::flexible_loop); }

uint64_t flexible_envelope::segment_frames(double p0, double p1) const noexcept {
    double scale = 1.0;
    if (clock_ && module_.has_envelope_flag(dsp::sampler::flexible_tempo_sync)) scale = 30.0 / clock_->get_tempo();
    const double frames = double(module_.get_sample_rate()) * 0.001 * scale * (p1 - p0);
    if (!(frames >= 1.0)) return 0;
    if (frames >= double(max_segment_frames)) return max_segment_frames;
    return uint64_t(frames);
}

bool flexible_envelope::begin_segment(float from) noexcept {
    const uint64_t length = segment_frames(start_, target_.position);
    index_ = 0;
    segment_.set(length, from, level_of(target_.value), target_.curve * 0.01f);
    return length > 0;
}

void flexible_envelope::restart(float from) noexcept {
    start_ = 0.0;
    target_ = markers().next_marker_after(0.0);
    if (!target_.exists()) return stop(from);
    if (!begin_segment(from)) finish_segment();
}

void flexible_envelope::finish_segment() noexcept {
    const value_markers& m = markers();
    bool looped = false;
    for (;;) {
        const float end = segment_.get_end();
        const bool at_release = target_.has(marker_release);
        if (at_release && loop_on()) {
            // A whole loop pass of 0-frame segments: hold until the release.
            if (looped) return hold(end);
            looped = true;
            start_ = m.loop_start().position;
            target_ = m.after_loop_start();
        } else {
            start_ = target_.position;
            if (at_release) on_release_passed();
            target_ = m.next_marker_after(start_);
        }
        if (!target_.exists()) return stop(end);
        if (begin_segment(end)) return;
    }
}

void flexible_envelope::release() noexcept {
    const value_markers& m = markers();
    const float from = current_level();
    start_ = m.release_point().position;
    target_ = m.after_release();
    if (!target_.exists()) return stop(from);
    if (!begin_segment(from)) finish_segment();
}

void flexible_envelope::stop(float level) noexcept {
    start_ = -1.0;
    hold(level);
    on_stopped();
}

void flexible_envelope::walk(block_op op, float* buf, uint64_t m, float x) noexcept {
    while (m > 0) {
        const bool advancing = start_ != -1.0;
        const uint64_t piece = advancing ? std::min(m, segment_.get_length() - index_) : m;
        if (piece == 0) {
            finish_segment();
            continue;
        }
        if (buf) {
            if (segment_.is_flat())
                apply_constant(op, buf, piece, segment_.get_start(), x);
            else
                segment_.process(op, buf, index_, piece, x);
            buf += piece;
        }
        m -= piece;
        if (advancing) {
            index_ += piece;
            if (index_ >= segment_.get_length()) finish_segment();
        }
    }
}

bool flexible_envelope::moves_within(uint32_t n) const noexcept {
    if (!segment_.is_flat()) return true;
    return start_ != -1.0 && segment_.get_length() - index_ < n;
}

int flexible_envelope::status(uint32_t n, bool events) noexcept {
    if (assignment_.is_off() || module_.is_off()) return status_none;
    if (events || moves_within(n)) return status_dynamic;
    if (!children_.empty() && children_.combined_status(n) == status_dynamic) return status_dynamic;
    return status_constant;
}

float flexible_envelope::get_value() const {
    const float level = current_level();
    if (children_.empty()) return level;
    refresh_range();
    const float k = children_.product_of_values(level);
    return bipolar_ ? minimum_ + range_ * (k + 1.0f) * 0.5f : minimum_ + range_ * k;
}

void flexible_envelope::add_child(int32_t destination, std::unique_ptr<value_modifier> child) {
    if (destination != flexible_intensity_destination || !child) return;
    const bool first = children_.empty();
    children_.add(std::move(child));
    if (first) first_child_added();
}

template <class Walk>
void flexible_envelope::render_through_children(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x,
                                                Walk&& walk_raw) {
    float* row = scratch(ctx, render_slot_);
    float factor = 1.0f;
    if (modulate_multiply(children_, row, factor, n, ctx))
        walk_raw(block_op::multiply, row, factor);
    else
        walk_raw(block_op::replacing_multiply, row, factor);
    map_raw(op, bipolar_, buf, row, n, minimum_, range_, x);
}

// ---- dsp_flexible_env_mod ----

dsp_flexible_env_mod::dsp_flexible_env_mod(uint32_t render_slot, const dsp::sampler::dsp_modifier& assignment,
                                           const dsp::sampler::flexible_ahdsr_dsp_module& module,
                                           const media_synchronization* clock, float minimum, float maximum) noexcept
    : flexible_envelope(render_slot, assignment, module, clock, minimum, maximum) {
    const value_markers& m = markers();
    restart(level_of(m.empty() ? 0.0f : m[0].value));
}

void dsp_flexible_env_mod::first_child_added() noexcept {
    const value_markers& m = markers();
    restart(raw_of(m.empty() ? 0.0f : m[0].value));
}

int dsp_flexible_env_mod::get_value_status(uint32_t n) { return status(n, pending_); }

void dsp_flexible_env_mod::note_off(int32_t frame_offset) {
    if (released_) return;
    released_ = true;
    pending_ = true;
    countdown_ = std::max(frame_offset, 0);
}

void dsp_flexible_env_mod::walk_events(block_op op, float* buf, uint32_t n, float x) noexcept {
    walk_to_release(
        pending_, countdown_, n, [&](uint32_t at, uint32_t m) { walk(op, buf ? buf + at : nullptr, m, x); },
        [&] { release(); });
}

void dsp_flexible_env_mod::skip(uint32_t n, render_buffers& ctx) {
    children_.advance_all(n, ctx);
    walk_events(block_op::add, nullptr, n, 0.0f);
}

void dsp_flexible_env_mod::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    if (children_.empty()) return walk_events(op, buf, n, x);
    render_through_children(op, buf, n, ctx, x,
                            [&](block_op raw_op, float* row, float k) { walk_events(raw_op, row, n, k); });
}

// ---- dsp_flexible_env_modifier ----

dsp_flexible_env_modifier::dsp_flexible_env_modifier(uint32_t render_slot,
                                                     const dsp::sampler::dsp_modifier& assignment,
                                                     const dsp::sampler::flexible_ahdsr_dsp_module& module,
                                                     const dsp::sampler::note_event_list& events,
                                                     const media_synchronization* clock) noexcept
    : flexible_envelope(render_slot, assignment, module, clock, assignment.get_lower_internal(),
                        assignment.get_upper_internal()),
      events_(events) {
    const value_markers& m = markers();
    if (!m.empty()) target_ = m[0];
    hold(level_of(target_.exists() ? target_.value : 0.0f));
}

void dsp_flexible_env_modifier::refresh_range() const noexcept {
    minimum_ = assignment_.get_lower_internal();
    range_ = assignment_.get_upper_internal() - minimum_;
}

void dsp_flexible_env_modifier::first_child_added() noexcept {
    start_ = -1.0;
    hold(raw_of(target_.exists() ? target_.value : 0.0f));
}

int dsp_flexible_env_modifier::get_value_status(uint32_t n) { return status(n, !events_.empty()); }

void dsp_flexible_env_modifier::apply_event(const midi::midi_message& event) noexcept {
    using namespace dsp::sampler;
    switch (kind_of(event)) {
    case note_event_further_on:
        if (!module_.has_flag(module_restart_per_note)) break;
        [[fallthrough]];
    case note_event_first_on: restart(current_level()); break;
    case note_event_last_off: release(); break;
    default: break;
    }
}

void dsp_flexible_env_modifier::walk_events(block_op op, float* buf, uint32_t n, float x) noexcept {
    walk_to_events(
        events_, n, [&](uint32_t at, uint32_t m) { walk(op, buf ? buf + at : nullptr, m, x); },
        [&](const midi::midi_message& event) { apply_event(event); });
}

void dsp_flexible_env_modifier::skip(uint32_t n, render_buffers& ctx) {
    refresh_range();
    children_.advance_all(n, ctx);
    walk_events(block_op::add, nullptr, n, 0.0f);
}

void dsp_flexible_env_modifier::render(block_op op, float* buf, uint32_t n, render_buffers& ctx, float x) {
    refresh_range();
    if (children_.empty()) return walk_events(op, buf, n, x);
    render_through_children(op, buf, n, ctx, x,
                            [&](block_op raw_op, float* row, float k) { walk_events(raw_op, row, n, k); });
}

} // namespace dsp::modifier
