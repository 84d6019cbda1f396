#pragma once
// The loops the delay family runs its rings with, and the pieces of arithmetic the types share.
// A ring of length d read before it is written delays by exactly d frames; the loops walk it in
// spans that never wrap inside, so the inner loops index straight through memory.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "fx/core/tempo_sync.h"

class media_synchronization;

namespace dsp::sampler {

// n frames through one ring of length d > 0 from pos on: f(i, y) gets frame i and the sample
// stored d frames before and returns what to store in its place.
template <class F>
inline void run_ring(float* ring, uint64_t d, uint64_t& pos, uint32_t n, F&& f) {
    if (pos >= d) pos = 0; // the ring was shortened
    uint32_t i = 0;
    while (i < n) {
        const auto span = uint32_t(std::min<uint64_t>(n - i, d - pos));
        float* r = ring + pos;
        for (uint32_t k = 0; k < span; ++k) r[k] = f(i + k, r[k]);
        i += span;
        pos += span;
        if (pos >= d) pos = 0;
    }
}

// Two rings side by side (a stereo pair whose lines cross in the output): f(i, a, b, wa, wb)
// gets both delayed samples and sets what each ring stores.
template <class F>
inline void run_ring_pair(float* ring_a, uint64_t da, uint64_t& pa, float* ring_b, uint64_t db, uint64_t& pb,
                          uint32_t n, F&& f) {
    if (pa >= da) pa = 0;
    if (pb >= db) pb = 0;
    uint32_t i = 0;
    while (i < n) {
        const auto span = uint32_t(std::min<uint64_t>(n - i, std::min(da - pa, db - pb)));
        float* a = ring_a + pa;
        float* b = ring_b + pb;
        for (uint32_t k = 0; k < span; ++k) {
            float wa, wb;
            f(i + k, a[k], b[k], wa, wb);
            a[k] = wa;
            b[k] = wb;
        }
        i += span;
        pa += span;
        pb += span;
        if (pa >= da) pa = 0;
        if (pb >= db) pb = 0;
    }
}

// The position d frames behind w in a line of length len (d <= len).
inline uint64_t behind(uint64_t w, uint64_t d, uint64_t len) noexcept { return w >= d ? w - d : w + len - d; }

// The read tap of a line that runs at a fixed length: a new delay moves the tap, not the
// line, so what the line holds plays on. For a short linear crossfade the tap reads both the
// old and the new position; a move asked for meanwhile waits until it has ended.
class moving_tap {
public:
    // Straight to d: a new line, or one just cleared.
    void jump(uint64_t d) noexcept {
        delay_ = d;
        left_ = 0;
    }
    // Towards d over fade frames (0: at once).
    void retarget(uint64_t d, uint32_t fade) noexcept {
        if (d == delay_ || left_ != 0) return;
        if (fade == 0) return jump(d);
        from_ = delay_;
        delay_ = d;
        left_ = fade;
        step_ = 1.0f / float(fade);
    }
    uint64_t delay() const noexcept { return delay_; }
    bool is_moving() const noexcept { return left_ != 0; }

    // The sample written `delay` frames before the one at w: read before w is written for
    // delays 1..len, after it for delays 0..len - 1. Advances the crossfade by one frame.
    float read(const float* line, uint64_t w, uint64_t len) noexcept {
        const float y = line[behind(w, delay_, len)];
        if (left_ == 0) return y;
        const float old = line[behind(w, from_, len)];
        const float g = float(left_) * step_;
        --left_;
        return y + g * (old - y);
    }

private:
    uint64_t delay_ = 0;
    uint64_t from_ = 0;
    uint32_t left_ = 0;
    float step_ = 0.0f;
};

// The crossfade of a moving tap at a rate: 5 ms.
inline uint32_t tap_fade_frames(double rate) noexcept {
    const double frames = rate * 0.005;
    return frames > 16.0 ? (frames < 4096.0 ? uint32_t(frames) : 4096u) : 16u;
}

// A fully wet line over a span in which the frames written and the frames read do not meet:
// the block's samples go in at `to`, the line's come out from `from`.
inline void trade_span(float* __restrict x, float* __restrict to, const float* __restrict from, uint32_t n) noexcept {
    for (uint32_t k = 0; k < n; ++k) {
        const float t = from[k];
        to[k] = x[k];
        x[k] = t;
    }
}

// n frames through a line of length len written at w: f(i, y) gets frame i and the tap's
// sample and returns what to write; the tap reads before the frame is written.
template <class F>
inline void run_line(float* line, uint64_t len, uint64_t& w, moving_tap& tap, uint32_t n, F&& f) {
    if (w >= len) w = 0;
    for (uint32_t i = 0; i < n; ++i) {
        line[w] = f(i, tap.read(line, w, len));
        if (++w == len) w = 0;
    }
}

// Two lines of one length side by side (a stereo pair whose lines cross in the output):
// f(i, a, b, wa, wb) gets both taps' samples and sets what each line stores.
template <class F>
inline void run_line_pair(float* line_a, uint64_t& pa, moving_tap& tap_a, float* line_b, uint64_t& pb,
                          moving_tap& tap_b, uint64_t len, uint32_t n, F&& f) {
    if (pa >= len) pa = 0;
    if (pb >= len) pb = 0;
    for (uint32_t i = 0; i < n; ++i) {
        float wa, wb;
        f(i, tap_a.read(line_a, pa, len), tap_b.read(line_b, pb, len), wa, wb);
        line_a[pa] = wa;
        line_b[pb] = wb;
        if (++pa == len) pa = 0;
        if (++pb == len) pb = 0;
    }
}

// The most any line feeds back into itself per pass: at 100 % a held input would pile up
// without bound, so the loop gain stays just below 1.
inline constexpr float max_feedback = 0.999f;
inline float loop_gain(float fraction) noexcept { return std::clamp(fraction, 0.0f, max_feedback); }

// The tempo a module's synced times follow: its clock's, or 120 BPM without one.
double tempo_of(const media_synchronization* clock) noexcept;
// Whether the clock changed its tempo for the running block.
bool tempo_changed(const media_synchronization* clock) noexcept;
// Whole frames of a note length at a tempo and a rate (truncated).
inline uint64_t synced_frames(int32_t tempo_index, double tempo, double rate) noexcept {
    const double f = tempo_sync_frames(tempo_index, tempo, rate);
    return f > 0.0 && f < 1e12 ? uint64_t(f) : 0;
}

// The gains of the stereo placement of a line: p (-1..1) to the left and to the right output.
struct pan_pair {
    float left;
    float right;
};
inline pan_pair line_pan(float p) noexcept { return {p > 0.0f ? 1.0f - p : 1.0f, p >= 0.0f ? 1.0f : 1.0f + p}; }

} // namespace dsp::sampler
