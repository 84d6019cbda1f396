#pragma once
// Modulators driven from outside the voice (mod wheel, aftertouch, controllers, automation,
// custom controls, pitchbend). Each reads an external source whose running block is a list of
// points (frame offset, value), maps every point through its assignment's range and curve
// and renders the mapped values between the points: linearly, or geometrically for the exp
// forms. The five kinds differ only in the mapping:
//   external_linear_value_modifier           power curve, copied at note start
//   external_centered_value_modifier         centred, copied at note start
//   external_centered_following_modifier     centred (pitchbend), its range read live
//   external_linear_matrix_value_modifier    custom curve, its own copy of the steps
//   external_dynamic_value_modifier          the assignment's curve, read live (effects)
//   external_centered_dynamic_value_modifier the assignment's centred curve, read live
// The live and following kinds hold a plain reference to their assignment, which outlives them
// (the layer drops its effect modulators and voices before the assignment).
#include <cstdint>
#include <limits>

#include "base/memory/intrusive_ptr.h"
#include "modulation/ahdsr_segment.h"
#include "modulation/curve_multi_step_matrix.h"
#include "modulation/rendering_modifier.h"
#include "script/external_mod_source.h"

namespace dsp::sampler {
class dsp_modifier;
}

namespace dsp::modifier {

using external_source_ptr = memory::intrusive_ptr<external_mod_source>;

// ---- the mappings: map(x), the value while the source has none, and whether it is off ----

struct linear_mapping {
    float upper;        // at source value 1
    float lower;        // at source value 0
    float curve_factor; // curve / 100
    float map(float x) const noexcept;
    float idle() const noexcept { return lower; }
    bool off() const noexcept { return false; }
};

struct centered_mapping {
    float upper;  // at +1
    float lower;  // at -1
    float centre; // at 0: the assignment's neutral value
    float upper_curve_factor;
    float lower_curve_factor;
    float map(float x) const noexcept;
    float idle() const noexcept { return centre; }
    bool off() const noexcept { return false; }
};

class matrix_mapping {
public:
    // Takes the curve's steps, not its name: nothing to allocate when a voice starts.
    matrix_mapping(float upper, float lower, float bend, const curve_multi_step_matrix& curve, bool stepped,
                   float smoothing) noexcept;
    float map(float x) const noexcept;
    float idle() const noexcept { return lower_; }
    bool off() const noexcept { return false; }

private:
    float upper_;
    float lower_;
    float bend_; // smoothing bend / 100
    curve_multi_step_matrix curve_;
    bool stepped_;
    float smoothing_; // step smoothing / 100
};

// Centred as above, its range read from the assignment at every use, so that a range changed
// under a sounding note (a bend range set by RPN 0) reaches it: the assignment's lower and
// upper values times scale, the destination's units in the voice.
struct centered_following_mapping {
    const dsp::sampler::dsp_modifier* assignment;
    float scale;
    float centre;
    float map(float x) const noexcept;
    float idle() const noexcept { return centre; }
    bool off() const noexcept { return false; }
};

struct dynamic_mapping {
    const dsp::sampler::dsp_modifier* assignment;
    float map(float x) const noexcept;
    float idle() const noexcept;
    bool off() const noexcept;
};

struct centered_dynamic_mapping {
    const dsp::sampler::dsp_modifier* assignment;
    float map(float x) const noexcept;
    float idle() const noexcept;
    bool off() const noexcept;
};

// ---- the modulator ----

// What a modulator makes of its source's values: its own course, started where its first
// frame finds the source (at the value set at or before that frame, not on a ramp towards
// it: the glide is for what already sounds), then a ramp of the source's length from wherever
// it stands at each value set later. The mapped course is exact at every change, ramp end and
// 32nd frame of the modulator while it moves, straight between, so that how the blocks cut it
// changes nothing.
class external_course {
public:
    // The value (in the source's units) at the modulator's next frame.
    float value() const noexcept { return value_at(frame_); }
    bool started() const noexcept { return started_; }
    bool moving() const noexcept { return frame_ < ramp_start_ + ramp_length_; }

    // Begins at a value: the one set at or before frame `at` of the source's closed block
    // (points), where the modulator's first frame lies in it. Stops following until it begins
    // again, its frames counted on.
    void start(float value) noexcept;
    void start_from_points(const external_mod_data_list& points, int32_t at) noexcept;
    void stop() noexcept { started_ = false; }
    // A value set at the modulator's frame `frame`, with the source's ramp length.
    void set(int64_t frame, float target, int64_t ramp_length) noexcept;
    float value_at(int64_t frame) const noexcept;
    int64_t frame() const noexcept { return frame_; }
    void advance(int64_t frames) noexcept { frame_ += frames; }
    // The next frame after `frame` where the mapped course is taken exactly: the next 32nd
    // frame or the ramp's end while moving; none (-1) while it holds.
    int64_t next_exact_frame(int64_t frame) const noexcept;

private:
    bool started_ = false;
    int64_t frame_ = 0; // the modulator's frames so far
    float from_ = 0.0f, to_ = 0.0f;
    int64_t ramp_start_ = 0, ramp_length_ = 0;
};

template <class Mapping>
class external_value_modifier final : public rendering_modifier {
public:
    // default_status: what the modulator reports while its source has never had a value.
    external_value_modifier(external_source_ptr source, Mapping mapping, int default_status = status_constant) noexcept
        : source_(std::move(source)), mapping_(std::move(mapping)), default_status_(default_status) {}

    float get_value() const override {
        if (!source_->is_active()) return mapping_.idle();
        return mapping_.map(course_.started() ? course_.value() : source_->get_value());
    }
    int get_value_status(uint32_t n) override;
    void skip(uint32_t n, render_buffers& ctx) override;

    const Mapping& get_mapping() const noexcept { return mapping_; }

    CORVATH_POOLED_CLASS(external_value_modifier)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers&, float x) override;
    // The block's values set after the modulator's first frame, as frames of this block's
    // buffer of n frames; the course started on the first of its blocks. Once per block.
    void prepare(uint32_t n) noexcept;
    // The course over the block: segment(from, count, exact_from, exact_to) for each part of a
    // straight piece (piece_a_ at frame exact_from, piece_b_ at exact_to; a constant when
    // exact_to is -1), the block's values set on the way; then the course moves on n frames.
    template <class Segment>
    void walk(uint32_t n, Segment&& segment) noexcept;
    // A value set that moves the course: after its first frame, or at it in a later block.
    bool counts(const external_mod_data& p) const noexcept {
        return p.set && (p.offset > shift_ || (p.offset == shift_ && !first_block_));
    }

    external_source_ptr source_;
    Mapping mapping_;
    int default_status_;
    external_course course_;
    // Set by prepare, cleared once the block is rendered or skipped: the modulator's first
    // frame in the source's block, and whether a value is set after it.
    bool prepared_ = false;
    bool first_block_ = false;
    bool sets_in_block_ = false;
    int32_t shift_ = 0;
    // The straight piece the course is on: exact values at its two ends (-1: holding).
    int64_t piece_from_ = -1, piece_to_ = -1;
    float piece_a_ = 0.0f, piece_b_ = 0.0f;
    // The exp forms' factors of the piece between line_a_ and line_b_ over line_length_ frames,
    // kept for its part in the next block (no piece matches the first: NaN is equal to nothing).
    float line_a_ = std::numeric_limits<float>::quiet_NaN(), line_b_ = 0.0f;
    uint32_t line_length_ = 0;
    exp_line line_;
};

using external_linear_value_modifier = external_value_modifier<linear_mapping>;
using external_centered_value_modifier = external_value_modifier<centered_mapping>;
using external_centered_following_modifier = external_value_modifier<centered_following_mapping>;
using external_linear_matrix_value_modifier = external_value_modifier<matrix_mapping>;
using external_dynamic_value_modifier = external_value_modifier<dynamic_mapping>;
using external_centered_dynamic_value_modifier = external_value_modifier<centered_dynamic_mapping>;

extern template class external_value_modifier<linear_mapping>;
extern template class external_value_modifier<centered_mapping>;
extern template class external_value_modifier<centered_following_mapping>;
extern template class external_value_modifier<matrix_mapping>;
extern template class external_value_modifier<dynamic_mapping>;
extern template class external_value_modifier<centered_dynamic_mapping>;

} // namespace dsp::modifier
