#pragma once
// The voicing of the chorus, flanger, phaser and analog clipper: what their stored parameters
// do not say (base delays, sweep depths, stage counts, the phaser's frequency scale, the clip
// curve and the feedback limits) in one place, so the four read alike and can be retuned here.
#include <cstdint>

namespace dsp::sampler::modulation_constants {

// ---- chorus and flanger: delay = base + amount x sweep x (1 + lfo) / 2 ----
inline constexpr float chorus_base_ms = 10.0f;
inline constexpr float chorus_sweep_ms = 20.0f;
inline constexpr float flanger_base_ms = 1.0f;
inline constexpr float flanger_sweep_ms = 6.0f;
// The flanger's feedback at 100 %: the loop (a tap that never gains, a low-pass that never
// gains, this factor) stays below 1, so no setting rings up without bound.
inline constexpr float flanger_feedback_limit = 0.95f;
// The dry/wet ramps of the chorus and flanger glide to mix x 0.005: 100 % is an even blend,
// the setting where the comb of the two paths is deepest.
inline constexpr float mix_ramp_scale = 0.005f;

// ---- phaser ----
inline constexpr uint32_t phaser_stages = 6;
// The sweep's scale: position p (start + range x lfo, 0..2 of whole settings) maps to
// phaser_low_hz x 2^(phaser_octaves_per_unit x p), 20 Hz .. 20480 Hz; held below
// phaser_top_of_rate x the sample rate.
inline constexpr float phaser_low_hz = 20.0f;
inline constexpr float phaser_octaves_per_unit = 5.0f;
inline constexpr float phaser_top_of_rate = 0.45f;
// The all-pass chain never gains, so its output fed back at 100 % x this stays stable.
inline constexpr float phaser_feedback_limit = 0.7f;
// The sweep recomputes its all-pass coefficient once per this many frames.
inline constexpr uint32_t phaser_control_frames = 16;

// ---- analog clipper: y = T c(x / T) with c(u) = u - (4/27) u^3 up to |u| = 1.5, then +-1 ----
inline constexpr float clip_knee = 1.5f;
inline constexpr float clip_cubic = 4.0f / 27.0f;

// Filter and feedback states below this are flushed to 0 at block ends.
inline constexpr float flush_level = 1e-7f;

} // namespace dsp::sampler::modulation_constants
