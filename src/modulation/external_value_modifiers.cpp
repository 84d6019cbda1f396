#include "modulation/external_value_modifiers.h"

#include <algorithm>
#include <cstdint>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_modifier.h"
#include "sys/spin_lock.h"

namespace dsp::modifier {

using dsp::sampler::power_curve;
using dsp::values::clamp_control;

float linear_mapping::map(float x) const noexcept { return power_curve(lower, upper, clamp_control(x), curve_factor); }

float centered_mapping::map(float x) const noexcept {
    if (x >= 0.0f) return power_curve(centre, upper, std::min(x, 1.0f), upper_curve_factor);
    return power_curve(centre, lower, std::min(-x, 1.0f), lower_curve_factor);
}

float centered_following_mapping::map(float x) const noexcept {
    const dsp::sampler::dsp_modifier& m = *assignment;
    if (x >= 0.0f) return power_curve(centre, m.get_upper() * scale, std::min(x, 1.0f), m.get_curve_factor());
    return power_curve(centre, m.get_lower() * scale, std::min(-x, 1.0f), m.get_lower_curve_factor());
}

matrix_mapping::matrix_mapping(float upper, float lower, float bend, const curve_multi_step_matrix& curve,
                               bool stepped, float smoothing) noexcept
    : upper_(upper), lower_(lower), bend_(bend), curve_(curve.get_step_count()), stepped_(stepped),
      smoothing_(smoothing) {
    for (int32_t i = 0; i < curve_multi_step_matrix::max_steps; ++i) curve_.set_step(i, curve.get_step(i));
}

float matrix_mapping::map(float x) const noexcept {
    return stepped_ ? curve_.smoothed_steps(x, lower_, upper_, smoothing_, bend_) : curve_.polyline(x, lower_, upper_);
}

float dynamic_mapping::map(float x) const noexcept { return assignment->map(x); }
float dynamic_mapping::idle() const noexcept { return assignment->get_lower_internal(); }
bool dynamic_mapping::off() const noexcept { return assignment->is_off(); }

float centered_dynamic_mapping::map(float x) const noexcept { return assignment->map_centered(x); }
float centered_dynamic_mapping::idle() const noexcept { return assignment->get_neutral(); }
bool centered_dynamic_mapping::off() const noexcept { return assignment->is_off(); }

// ---- the course ----

namespace {
constexpr int64_t exact_every = 32;
} // namespace

void external_course::start(float value) noexcept {
    started_ = true;
    from_ = to_ = value;
    ramp_start_ = frame_;
    ramp_length_ = 0;
}

void external_course::start_from_points(const external_mod_data_list& points, int32_t at) noexcept {
    bool first = true;
    float target = 0.0f;
    for (const external_mod_data& p : points) {
        if (p.offset > at && !first) break;
        target = p.target;
        first = false;
    }
    start(target);
}

void external_course::set(int64_t frame, float target, int64_t ramp_length) noexcept {
    from_ = value_at(frame);
    to_ = target;
    ramp_start_ = frame;
    ramp_length_ = std::max<int64_t>(ramp_length, 1);
}

// In the source's own single-precision steps: difference, times elapsed frames, over the length.
float external_course::value_at(int64_t frame) const noexcept {
    const int64_t elapsed = frame - ramp_start_;
    if (elapsed >= ramp_length_) return to_;
    float v = to_ - from_;
    v = v * float(elapsed);
    v = v / float(ramp_length_);
    return v + from_;
}

int64_t external_course::next_exact_frame(int64_t frame) const noexcept {
    const int64_t end = ramp_start_ + ramp_length_;
    if (frame >= end) return -1;
    return std::min(end, (frame / exact_every + 1) * exact_every);
}

// ---- the modulator ----

template <class Mapping>
void external_value_modifier<Mapping>::prepare(uint32_t n) noexcept {
    if (prepared_) return;
    prepared_ = true;
    sets_in_block_ = false;
    shift_ = 0;
    // The modulator's first frame lies in this block: what is set up to it is where it starts.
    first_block_ = course_.frame() == 0;
    // A source whose block did not change has no value set in it (and its points may be an
    // older block's): its value is all there is to know.
    if (!source_->is_changing()) {
        if (!course_.started()) course_.start(source_->get_value());
        return;
    }
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(source_->get_lock());
    const external_mod_data_list& points = source_->get_points();
    int32_t block_end = 0;
    for (const external_mod_data& p : points) block_end = p.offset;
    shift_ = std::max<int32_t>(block_end - int32_t(n), 0);
    if (!course_.started()) {
        // Later in its life (its source came back to life), from where the block starts.
        if (first_block_) course_.start_from_points(points, shift_);
        else if (!points.empty()) course_.start(points.begin()->value);
    }
    for (const external_mod_data& p : points) sets_in_block_ = sets_in_block_ || counts(p);
}

template <class Mapping>
int external_value_modifier<Mapping>::get_value_status(uint32_t n) {
    if (mapping_.off()) return status_none;
    if (!source_->is_active()) {
        // Until its next value: the course starts afresh from it.
        course_.stop();
        piece_from_ = piece_to_ = -1;
        return default_status_;
    }
    prepare(n);
    return sets_in_block_ || course_.moving() ? status_dynamic : status_constant;
}

template <class Mapping>
template <class Segment>
void external_value_modifier<Mapping>::walk(uint32_t n, Segment&& segment) noexcept {
    const int64_t f0 = course_.frame();
    // A held value is taken afresh each block: a mapping read live (a bend's range) reaches it.
    if (piece_to_ < 0 && piece_from_ >= 0) piece_a_ = mapping_.map(course_.value_at(f0));
    const auto pieces_to = [&](int64_t& i, int64_t end) {
        while (i < end) {
            const int64_t f = f0 + i;
            if (piece_from_ < 0 || (piece_to_ >= 0 && f >= piece_to_)) {
                // A piece that follows the last one starts where that one ended.
                piece_a_ = piece_to_ == f ? piece_b_ : mapping_.map(course_.value_at(f));
                piece_from_ = f;
                piece_to_ = course_.next_exact_frame(f);
                if (piece_to_ >= 0) piece_b_ = mapping_.map(course_.value_at(piece_to_));
            }
            const int64_t stop = piece_to_ < 0 ? end : std::min(end, piece_to_ - f0);
            segment(i, stop - i, piece_from_ - f0, piece_to_ < 0 ? -1 : piece_to_ - f0);
            i = stop;
        }
    };
    int64_t i = 0;
    if (sets_in_block_) {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(source_->get_lock());
        for (const external_mod_data& p : source_->get_points()) {
            if (!counts(p)) continue;
            // A value set at the block's very end starts its ramp on the next block's first frame.
            pieces_to(i, std::min<int64_t>(p.offset - shift_, n));
            course_.set(f0 + i, p.target, source_->ramp_length_locked());
            piece_from_ = piece_to_ = -1;
        }
    }
    pieces_to(i, n);
    course_.advance(n);
    prepared_ = false;
}

template <class Mapping>
void external_value_modifier<Mapping>::render(block_op op, float* buf, uint32_t n, render_buffers&, float x) {
    prepare(n);
    walk(n, [&](int64_t from, int64_t count, int64_t exact_from, int64_t exact_to) {
        if (count <= 0) return;
        if (exact_to < 0) {
            apply_constant(op, buf + from, uint64_t(count), piece_a_, x);
            return;
        }
        const auto length = uint32_t(exact_to - exact_from);
        if (!is_exp(op)) {
            apply_line_part(op, buf + from, uint32_t(count), piece_a_, piece_b_, x, length, uint32_t(from - exact_from));
            return;
        }
        if (!(line_a_ == piece_a_ && line_b_ == piece_b_ && line_length_ == length)) {
            line_ = exp_line_of(piece_a_, piece_b_, length);
            line_a_ = piece_a_;
            line_b_ = piece_b_;
            line_length_ = length;
        }
        apply_exp_line_part(op, buf + from, uint32_t(count), line_, x, uint32_t(from - exact_from));
    });
}

template <class Mapping>
void external_value_modifier<Mapping>::skip(uint32_t n, render_buffers&) {
    if (!source_->is_active()) {
        course_.advance(n);
        return;
    }
    prepare(n);
    if (!sets_in_block_ && !course_.moving()) {
        // Held through the block: nothing to walk.
        course_.advance(n);
        prepared_ = false;
        return;
    }
    walk(n, [](int64_t, int64_t, int64_t, int64_t) {});
}

template class external_value_modifier<linear_mapping>;
template class external_value_modifier<centered_mapping>;
template class external_value_modifier<centered_following_mapping>;
template class external_value_modifier<matrix_mapping>;
template class external_value_modifier<dynamic_mapping>;
template class external_value_modifier<centered_dynamic_mapping>;

} // namespace dsp::modifier
