#pragma once
// Ramp kernels: how an envelope modulator applies its rendered envelope e[0..n-1] to a
// destination y. The envelope is mapped by offset o and depth d, m(v) = o + d v (unipolar) or
// o + d/2 + (d/2) v (bipolar: -1..1 becomes o..o+d), and sampled once per segment of 32
// frames (the last one shorter); between those points the kernels ramp linearly, the exp
// kernels geometrically between e^m values. A segment starts where the previous one ended
// (the first at m(e[0])) and ends exactly at m(e[last]) of the segment.
//
//   ramp_multiply      y *= value        ramp_replace      y = value * g
//   ramp_add           y += value        ramp_replace_add  y = value + g
//   ramp_multiply_exp  y *= e^m ramp     ramp_replace_exp  y = e^m ramp * g
#include <cstdint>

namespace dsp::modifier {

inline constexpr uint32_t ramp_segment = 32;

void ramp_multiply(float* y, const float* e, uint32_t n, float offset, float depth);
void ramp_replace(float* y, const float* e, uint32_t n, float offset, float depth, float g);
void ramp_add(float* y, const float* e, uint32_t n, float offset, float depth);
void ramp_replace_add(float* y, const float* e, uint32_t n, float offset, float depth, float g);
void ramp_multiply_exp(float* y, const float* e, uint32_t n, float offset, float depth);
void ramp_replace_exp(float* y, const float* e, uint32_t n, float offset, float depth, float g);

void ramp_multiply_bipolar(float* y, const float* e, uint32_t n, float offset, float depth);
void ramp_replace_bipolar(float* y, const float* e, uint32_t n, float offset, float depth, float g);
void ramp_add_bipolar(float* y, const float* e, uint32_t n, float offset, float depth);
void ramp_replace_add_bipolar(float* y, const float* e, uint32_t n, float offset, float depth, float g);
void ramp_multiply_exp_bipolar(float* y, const float* e, uint32_t n, float offset, float depth);
void ramp_replace_exp_bipolar(float* y, const float* e, uint32_t n, float offset, float depth, float g);

} // namespace dsp::modifier
