#pragma once
// The five LFO waveforms, rendered from a phase record (fx/core/lfo_phase.h). Each renderer
// writes n frames of w(ph) x amplitude, ph being the phase before the frame's increment:
//   1 sine      sin(2 pi ph)
//   2 triangle  4 ph - 1 below 0.5, else 1 - 4 (ph - 0.5)
//   3 square    the pulse level: -1 from each wrap until ph reaches the width, then +1
//   4 saw       2 ph - 1
//   5 random    the random level, renewed by the wrap step once per cycle
// Amplitude, increment and (square) width are each a constant or a per-frame curve. A
// per-frame amplitude is already in the output buffer and gets multiplied by w. After every
// advance of the phase the wrap step runs. n = 0 changes nothing.
//
// A sine with a constant increment is exact at every 32nd frame of the LFO and linear in
// between: one sin per chunk, the chunks counted from where the LFO started and run on across
// calls, so a render cut into other blocks is the same (the wrap inside a chunk is exact
// because the sine is periodic).
#include <cstdint>

#include "fx/core/lfo_phase.h"

namespace dsp {

enum lfo_waveform : int32_t {
    waveform_sine = 1,
    waveform_triangle = 2,
    waveform_square = 3,
    waveform_saw = 4,
    waveform_random = 5,
};

// A constant, or a per-frame curve when curve is not null.
struct lfo_input {
    float value = 0.0f;
    const float* curve = nullptr;

    static lfo_input constant(float v) noexcept { return {v, nullptr}; }
    static lfo_input per_frame(const float* c) noexcept { return {0.0f, c}; }
    bool is_curve() const noexcept { return curve != nullptr; }
};

// Constant amplitude a, or (per_frame) the amplitude curve that the buffer already holds.
struct lfo_amplitude {
    float value = 1.0f;
    bool per_frame = false;

    static lfo_amplitude constant(float a) noexcept { return {a, false}; }
    static lfo_amplitude in_buffer() noexcept { return {1.0f, true}; }
};

void render_sine(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept;
void render_triangle(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept;
void render_square(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment,
                   lfo_input width) noexcept;
void render_saw(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept;
void render_random(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept;
// w a + offset with a constant amplitude and increment (the panorama effect's form).
void render_sine(lfo_phase& p, float* buf, uint32_t n, float a, float increment, float offset) noexcept;

// The renderer of a waveform number; an unknown number renders the sine.
void render_waveform(int32_t waveform, lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment,
                     lfo_input width) noexcept;

} // namespace dsp
