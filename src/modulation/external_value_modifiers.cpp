#include "modulation/external_value_modifiers.h"

#include <algorithm>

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

template <class Mapping>
void external_value_modifier<Mapping>::render(block_op op, float* buf, uint32_t n, render_buffers&, float x) {
    // Between two points the mapped values run straight (geometrically for the exp forms);
    // points at the same frame leave only the later value. Frames the list does not reach
    // (it ends at the block's length) keep the last mapped value.
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(source_->get_lock());
    const external_mod_data_list& points = source_->get_points();
    int64_t d0 = 0;
    float m0 = get_value();
    bool first = true;
    for (const external_mod_data& p : points) {
        const float m1 = mapping_.map(p.value);
        const int64_t d1 = std::clamp<int64_t>(p.offset, 0, n);
        if (first) {
            first = false;
            if (d1 > 0) apply_constant(op, buf, uint64_t(d1), m1, x);
        } else if (d1 > d0) {
            apply_line(op, buf + d0, uint32_t(d1 - d0), m0, m1, x);
        }
        d0 = std::max(d0, d1);
        m0 = m1;
    }
    apply_constant(op, buf + d0, uint64_t(n) - uint64_t(d0), m0, x);
}

template class external_value_modifier<linear_mapping>;
template class external_value_modifier<centered_mapping>;
template class external_value_modifier<centered_following_mapping>;
template class external_value_modifier<matrix_mapping>;
template class external_value_modifier<dynamic_mapping>;
template class external_value_modifier<centered_dynamic_mapping>;

} // namespace dsp::modifier
