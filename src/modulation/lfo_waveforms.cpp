#include "modulation/lfo_waveforms.h"

#include <algorithm>
#include <cmath>

namespace dsp {

namespace {

constexpr double two_pi = 6.283185307179586;
constexpr uint32_t sine_chunk = 32;

// The per-frame walk every waveform but the interpolated sine shares: w from the phase, into
// the buffer, then the frame's increment and the wrap step.
template <class Wave>
void walk(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment, Wave&& wave) noexcept {
    p.chunk_done = 0;
    p.sine_carried = false;
    for (uint32_t k = 0; k < n; ++k) {
        const float w = float(wave(p, k));
        if (a.per_frame)
            buf[k] *= w;
        else
            buf[k] = w * a.value;
        p.phase += double(increment.is_curve() ? increment.curve[k] : increment.value);
        lfo_random_step(p);
    }
}

double sine_at(const lfo_phase& p) noexcept { return std::sin(two_pi * p.phase); }

// The chunked sine: exact at the start and end of each chunk of 32 frames, straight in between
// (scaled and offset when the amplitude is constant). The chunks are the LFO's own, counted from
// where it started: a block that ends inside one leaves it open for the next, so the frames do
// not depend on where the blocks end. A phase moved from outside (or a new increment) starts a
// new chunk there.
void interpolated_sine(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, float increment, float offset) noexcept {
    const double step = double(increment);
    if (p.chunk_done != 0 && p.phase != p.chunk_start + double(p.chunk_done) * step) {
        p.chunk_done = 0;
        p.sine_carried = false;
    }
    for (uint32_t done = 0; done < n;) {
        if (p.chunk_done == 0) {
            p.chunk_start = p.phase;
            p.chunk_sine[0] = p.sine_carried ? p.chunk_sine[1] : sine_at(p);
            p.chunk_sine[1] = std::sin(two_pi * (p.phase + double(sine_chunk) * step));
        }
        const uint32_t from = p.chunk_done;
        const uint32_t chunk = std::min(n - done, sine_chunk - from);
        // The chunk's ends as levels, then the frames between by their place in the chunk.
        const double scale = a.per_frame ? 1.0 : double(a.value), shift = a.per_frame ? 0.0 : double(offset);
        const double l0 = p.chunk_sine[0] * scale + shift;
        const double slope = (p.chunk_sine[1] * scale + shift - l0) / double(sine_chunk);
        float* out = buf + done;
        const int32_t first = int32_t(from), count = int32_t(chunk);
        if (a.per_frame)
            for (int32_t k = 0; k < count; ++k) out[k] *= float(l0 + double(first + k) * slope);
        else
            for (int32_t k = 0; k < count; ++k) out[k] = float(l0 + double(first + k) * slope);
        p.chunk_done = from + chunk;
        p.phase = p.chunk_start + double(p.chunk_done) * step;
        if (p.chunk_done == sine_chunk) {
            p.chunk_done = 0;
            p.sine_carried = true;
            lfo_random_step(p);
        }
        done += chunk;
    }
}

} // namespace

void render_sine(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept {
    if (!increment.is_curve()) return interpolated_sine(p, buf, n, a, increment.value, 0.0f);
    walk(p, buf, n, a, increment, [](const lfo_phase& q, uint32_t) { return sine_at(q); });
}

void render_sine(lfo_phase& p, float* buf, uint32_t n, float a, float increment, float offset) noexcept {
    interpolated_sine(p, buf, n, lfo_amplitude::constant(a), increment, offset);
}

void render_triangle(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept {
    walk(p, buf, n, a, increment, [](const lfo_phase& q, uint32_t) {
        return q.phase < 0.5 ? 4.0 * q.phase - 1.0 : 1.0 - 4.0 * (q.phase - 0.5);
    });
}

void render_square(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment,
                   lfo_input width) noexcept {
    walk(p, buf, n, a, increment, [&width](lfo_phase& q, uint32_t k) {
        const double w = double(width.is_curve() ? width.curve[k] : width.value);
        if (q.phase >= w) q.wrap_marker = 1.0;
        return q.wrap_marker;
    });
}

void render_saw(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept {
    walk(p, buf, n, a, increment, [](const lfo_phase& q, uint32_t) { return 2.0 * q.phase - 1.0; });
}

void render_random(lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment) noexcept {
    walk(p, buf, n, a, increment, [](const lfo_phase& q, uint32_t) { return q.random_value; });
}

void render_waveform(int32_t waveform, lfo_phase& p, float* buf, uint32_t n, lfo_amplitude a, lfo_input increment,
                     lfo_input width) noexcept {
    switch (waveform) {
    case waveform_triangle: return render_triangle(p, buf, n, a, increment);
    case waveform_square: return render_square(p, buf, n, a, increment, width);
    case waveform_saw: return render_saw(p, buf, n, a, increment);
    case waveform_random: return render_random(p, buf, n, a, increment);
    default: return render_sine(p, buf, n, a, increment);
    }
}

} // namespace dsp
