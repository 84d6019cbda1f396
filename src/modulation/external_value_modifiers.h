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

#include "base/memory/intrusive_ptr.h"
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

template <class Mapping>
class external_value_modifier final : public rendering_modifier {
public:
    // default_status: what the modulator reports while its source has never had a value.
    external_value_modifier(external_source_ptr source, Mapping mapping, int default_status = status_constant) noexcept
        : source_(std::move(source)), mapping_(std::move(mapping)), default_status_(default_status) {}

    float get_value() const override {
        return source_->is_active() ? mapping_.map(source_->get_value()) : mapping_.idle();
    }
    int get_value_status(uint32_t) override {
        if (mapping_.off()) return status_none;
        if (!source_->is_active()) return default_status_;
        return source_->is_changing() ? status_dynamic : status_constant;
    }
    // The source advances by itself.
    void skip(uint32_t, render_buffers&) override {}

    const Mapping& get_mapping() const noexcept { return mapping_; }

    CORVATH_POOLED_CLASS(external_value_modifier)

private:
    void render(block_op op, float* buf, uint32_t n, render_buffers&, float x) override;

    external_source_ptr source_;
    Mapping mapping_;
    int default_status_;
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
