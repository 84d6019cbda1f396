#include "voice/resample_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "audio/tools/block_operations.h"

namespace dsp::Iterators {

namespace {

using page_reference = audio::float_buffers_data_page_reference;

// Steps beyond this (or not numbers) end the reading: no sample is read that far apart, and
// positions stay far inside the range of a 64-bit frame number.
constexpr double step_limit = 1e9;
bool usable(double step) noexcept { return step >= -step_limit && step <= step_limit; }

// A page as the kernel reads it in the present direction: coordinates [lo, hi], and the sample
// of channel c at coordinate r is b[c][o + s r].
template <int In>
struct view {
    int64_t lo = 1, hi = 0;
    const float* b[In] = {};
    int64_t o = 0, s = 1;

    float x(int c, int64_t r) const noexcept { return b[c][o + s * r]; }
    bool covers(int64_t r) const noexcept { return r >= lo && r <= hi; }
};

template <int In>
view<In> view_of(const sample_iterator& it, const page_reference& p, uint32_t channel) noexcept {
    view<In> v;
    const uint64_t count = p.get_buffer_count();
    if (count == 0 || p.empty()) return v; // covers nothing: the first read fetches a page
    // A page with fewer channels than asked for gives its last one.
    for (int c = 0; c < In; ++c) v.b[c] = p.get_buffer(std::min<uint64_t>(channel + uint64_t(c), count - 1));
    const int64_t first = int64_t(p.get_first()), end = int64_t(p.get_end());
    if (it.ascending) {
        v.lo = first;
        v.hi = end - 1;
        v.o = -first;
        v.s = 1;
    } else {
        v.lo = it.range_end - end;
        v.hi = it.range_end - 1 - first;
        v.o = it.range_end - 1 - first;
        v.s = -1;
    }
    return v;
}

// The sample of a source frame in a page reference that covers it.
float sample_at(const page_reference& p, uint32_t channel, int64_t frame) noexcept {
    const uint64_t c = std::min<uint64_t>(channel, p.get_buffer_count() - 1);
    return p.get_buffer(c)[uint64_t(frame) - p.get_first()];
}

bool holds(const page_reference& p, int64_t frame) noexcept {
    return p.get_buffer_count() != 0 && frame >= 0 && uint64_t(frame) >= p.get_first() && uint64_t(frame) < p.get_end();
}

// The whole coordinate at or below p. A reversed loop may run past the range's end, where the
// coordinates are negative: truncating them would lean frame 0 on frame 1 with a negative
// fraction and extrapolate beyond the sample.
inline int64_t whole(double p) noexcept {
    const int64_t i = int64_t(p);
    return double(i) > p ? i - 1 : i;
}

// Linear interpolation formed in double precision and rounded to float.
inline float lerp(float a, float b, double f) noexcept { return float(double(a) + f * (double(b) - double(a))); }

// ---- runs: many frames at a time ----

// A run is interpolated in chunks of this many frames into a buffer on the stack, then added.
constexpr int64_t run_chunk = 64;

// Where the frames of a run go, for the forms that add them straight away: up to two outputs,
// output o taking source channel channel[o] times its gain curve or, without one, its gain.
struct run_sink {
    int count = 0;
    float* out[2] = {};
    const float* curve[2] = {};
    float gain[2] = {};
    int channel[2] = {};
};

// Whether pos + j * step for every j up to count is exactly what adding step j times reaches,
// so that a run may take its positions in any order and still match the frame-by-frame read
// to the last bit: so when pos and step are whole multiples of the step's last mantissa bit
// (a float step has 24) and the end stays far below 2^53 of them, as every sum is then exact.
bool exact_run(double pos, double step, int64_t count) noexcept {
    if (!(pos >= 0.0) || !(step > 0.0) || !(step <= step_limit)) return false;
    // Scaled by 2^-unit through a power of two made from its bits (exact, as ldexp is, and
    // without a library call for every run of every voice).
    const int exponent = int((std::bit_cast<uint64_t>(step) >> 52) & 0x7FF);
    if (exponent < 24) return false; // a step this small never makes a run
    const int unit = exponent - 1023 - 23;
    const double scale = std::bit_cast<double>(uint64_t(1023 - unit) << 52);
    const double p = pos * scale;
    const double s = step * scale;
    const double end = (pos + double(count) * step) * scale;
    return p == std::trunc(p) && s == std::trunc(s) && end < 0x1p52 && count < (int64_t(1) << 28);
}

// Whether the page's reads of a run can be indexed in 32 bits.
template <int In>
bool run_fits(const view<In>& v, int64_t limit) noexcept {
    constexpr int64_t most = int64_t(1) << 30;
    return limit < most && v.o > -most && v.o < most;
}

// The plain form: the same arithmetic as the frame-by-frame read, one frame at a time.
template <int In>
void interpolate_run_plain(const view<In>& v, double pos, double step, int64_t from, int64_t m,
                           float (*y)[run_chunk]) noexcept {
    for (int64_t j = from; j < m; ++j) {
        const double p = pos + double(j) * step;
        const int64_t i = int64_t(p);
        const double f = p - double(i);
        for (int c = 0; c < In; ++c) y[c][j] = lerp(v.x(c, i), v.x(c, i + 1), f);
    }
}

#if defined(__x86_64__)
bool has_avx2() noexcept {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
bool has_fma() noexcept {
    static const bool yes = __builtin_cpu_supports("fma");
    return yes;
}

// One group of four frames, the reads one by one: i the group's whole coordinates, f their
// fractions.
template <int In>
__attribute__((target("avx2"))) inline void interpolate_group_far(const view<In>& v, __m128i i, __m256d f, float* const* y,
                                                                  int64_t j) noexcept {
    alignas(16) int32_t k0[4], k1[4];
    const __m128i o = _mm_set1_epi32(int32_t(v.o));
    const __m128i at = v.s > 0 ? _mm_add_epi32(o, i) : _mm_sub_epi32(o, i);
    _mm_store_si128(reinterpret_cast<__m128i*>(k0), at);
    _mm_store_si128(reinterpret_cast<__m128i*>(k1), _mm_add_epi32(at, _mm_set1_epi32(int32_t(v.s))));
    for (int c = 0; c < In; ++c) {
        const float* x = v.b[c];
        const __m256d a = _mm256_cvtps_pd(_mm_setr_ps(x[k0[0]], x[k0[1]], x[k0[2]], x[k0[3]]));
        const __m256d b = _mm256_cvtps_pd(_mm_setr_ps(x[k1[0]], x[k1[1]], x[k1[2]], x[k1[3]]));
        const __m256d r = _mm256_add_pd(a, _mm256_mul_pd(f, _mm256_sub_pd(b, a)));
        _mm_store_ps(y[c] + j, _mm256_cvtpd_ps(r));
    }
}

// Four frames at a time from j on, the same double-precision steps as lerp, so the same bits.
// With Near (a step of at most 1.5) a group's reads and their partners lie within eight
// neighbouring samples: where those eight are on the page, one load of them and a shuffle
// replace eight single loads. Returns where it stopped.
template <int In, bool Near, int S>
__attribute__((target("avx2"))) int64_t interpolate_groups_avx2(const view<In>& v, double pos, double step, int64_t j,
                                                                int64_t m, float (*y)[run_chunk]) noexcept {
    const __m256d p0 = _mm256_set1_pd(pos);
    const __m256d s = _mm256_set1_pd(step);
    const __m256d four = _mm256_set1_pd(4.0);
    const __m128i one = _mm_set1_epi32(1);
    float* outputs[In];
    for (int c = 0; c < In; ++c) outputs[c] = y[c];
    // The addresses of the page's samples, and the last where a window of eight may start.
    const int64_t first = std::min(v.o + v.s * v.lo, v.o + v.s * v.hi);
    const int64_t last_window = std::max(v.o + v.s * v.lo, v.o + v.s * v.hi) - 7;
    __m256d index = _mm256_setr_pd(double(j), double(j + 1), double(j + 2), double(j + 3));
    for (; j + 4 <= m; j += 4, index = _mm256_add_pd(index, four)) {
        const __m256d p = _mm256_add_pd(p0, _mm256_mul_pd(index, s));
        const __m128i i = _mm256_cvttpd_epi32(p);
        const __m256d f = _mm256_sub_pd(p, _mm256_cvtepi32_pd(i));
        if constexpr (Near) {
            // Ascending, the window starts at the first read; descending, at the last one's partner.
            int64_t low;
            __m128i ka;
            if constexpr (S > 0) {
                low = v.o + _mm_cvtsi128_si32(i);
                ka = _mm_sub_epi32(i, _mm_shuffle_epi32(i, 0x00));
            } else {
                low = v.o - _mm_extract_epi32(i, 3) - 1;
                ka = _mm_sub_epi32(_mm_add_epi32(_mm_shuffle_epi32(i, 0xFF), one), i);
            }
            if (low >= first && low <= last_window) {
                const __m256i a_at = _mm256_castsi128_si256(ka);
                const __m256i b_at = _mm256_castsi128_si256(S > 0 ? _mm_add_epi32(ka, one) : _mm_sub_epi32(ka, one));
                for (int c = 0; c < In; ++c) {
                    const __m256 window = _mm256_loadu_ps(v.b[c] + low);
                    const __m256d a = _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(window, a_at)));
                    const __m256d b = _mm256_cvtps_pd(_mm256_castps256_ps128(_mm256_permutevar8x32_ps(window, b_at)));
                    const __m256d r = _mm256_add_pd(a, _mm256_mul_pd(f, _mm256_sub_pd(b, a)));
                    _mm_store_ps(outputs[c] + j, _mm256_cvtpd_ps(r));
                }
                continue;
            }
        }
        interpolate_group_far<In>(v, i, f, outputs, j);
    }
    return j;
}

// ---- samples of 16-bit origin: eight frames at a time in single precision ----
//
// A sample whose values are all k / 32768 (|k| at most 2^21) read at a step of 0.5 to 7
// through an exact run: its fraction f has at most 24 bits, b - a is exact in float, and
// a + f (b - a) is exact in double, so lerp's double form rounds that exact value once to
// float, as one fused multiply-add in float does. Same bits, without the conversions to
// double and back; the positions come from integers (pos and step in units of the step's last
// bit, exact as exact_run holds). Steps down to 2^-7 give fractions of up to 30 bits: there
// a + f (b - a) is formed in double (still exact: |k| 2^30 times 3 stays below 2^53) and
// rounded once, which needs only the conversions of the samples.

// Up to 7, two neighbouring frames' reads and partners always lie within one window of eight.
constexpr double grid_step_low = 0x1p-7, grid_step_high = 7.0;

// Whether the samples at addresses [lo, hi] of the run's channels (at least eight) are of
// 16-bit origin: only the part beyond what the iterator has found so in the same buffers of the
// same page is checked, and the range found grows with it while the reads stay next to it.
template <int In>
__attribute__((target("avx2"))) bool on_grid(sample_iterator& it, const view<In>& v, int64_t lo, int64_t hi) noexcept {
    // v is a view of it.page, whose filler checked it whole: reads inside its window need no look.
    const page_reference& p = it.page;
    if (p.is_16_bit_origin() && lo >= 0 && hi < int64_t(p.get_end() - p.get_first())) return true;
    const auto check = [&](int64_t from, int64_t to) {
        for (int c = 0; c < In; ++c)
            if (!Audio::tools::of_16_bit_origin(v.b[c] + from, uint64_t(to - from + 1))) return false;
        return true;
    };
    for (int e = 0; e < 2; ++e) {
        const int at = e == 0 ? it.grid_newest : 1 - it.grid_newest;
        sample_iterator::grid_range& known = it.grid_known[at];
        bool same = known.low <= known.high && known.page.get() == it.page.get_page();
        for (int c = 0; c < 2; ++c) same = same && known.samples[c] == (c < In ? v.b[c] : nullptr);
        if (!same) continue;
        it.grid_newest = at;
        if (lo >= known.low && hi <= known.high) return true;
        if (lo > known.high + 1 || hi < known.low - 1) break; // apart from it: found anew below
        // Each new part widened to eight samples inside [lo, hi] where it is shorter.
        if (lo < known.low && !check(lo, std::max(known.low - 1, lo + 7))) return false;
        if (hi > known.high && !check(std::min(known.high + 1, hi - 7), hi)) return false;
        known.low = std::min(known.low, lo);
        known.high = std::max(known.high, hi);
        return true;
    }
    if (!check(lo, hi)) return false;
    // In place of the one of these buffers, else of the older one.
    int at = 1 - it.grid_newest;
    for (int e = 0; e < 2; ++e)
        if (it.grid_known[e].samples[0] == v.b[0] && it.grid_known[e].page.get() == it.page.get_page()) at = e;
    sample_iterator::grid_range& known = it.grid_known[at];
    known.page.hold(it.page.get_page());
    for (int c = 0; c < 2; ++c) known.samples[c] = c < In ? v.b[c] : nullptr;
    known.low = lo;
    known.high = hi;
    it.grid_newest = at;
    return true;
}

// The eight reads and partners of a group whose whole parts, counted from the group's base,
// are k: the lanes' offsets into the window pair at address at and at + 1 are k - k_first
// (ascending: at = o + base + k_first, a from the first window) or k_last - k (descending:
// at = o - base - k_last - 1, a from the second). False where a window leaves the page
// [first, last] (unchecked: the caller knows they do not).
template <int In, bool Checked = true>
__attribute__((target("avx2,fma"), always_inline)) inline bool window_pairs(const view<In>& v, int64_t base, __m256i k,
                                                                            int32_t k_first, int32_t k_last, int64_t first,
                                                                            int64_t last, __m256* a, __m256* b) noexcept {
    const bool up = v.s > 0;
    const int64_t at = up ? v.o + base + k_first : v.o - base - k_last - 1;
    if (Checked && (at < first || at + 8 > last)) return false;
    const __m256i idx = up ? _mm256_sub_epi32(k, _mm256_set1_epi32(k_first)) : _mm256_sub_epi32(_mm256_set1_epi32(k_last), k);
    for (int c = 0; c < In; ++c) {
        const __m256 lower = _mm256_permutevar8x32_ps(_mm256_loadu_ps(v.b[c] + at), idx);
        const __m256 upper = _mm256_permutevar8x32_ps(_mm256_loadu_ps(v.b[c] + at + 1), idx);
        a[c] = up ? lower : upper;
        b[c] = up ? upper : lower;
    }
    return true;
}

// Hides a product from the compiler's contraction into a fused multiply-add: the add step
// rounds the product and the sum apart, as the other forms do.
__attribute__((target("avx2"))) inline __m256 rounded(__m256 v) noexcept {
    __asm__("" : "+x"(v));
    return v;
}

// A run of add_run_grid: the page, the positions in units of 2^-sh and the constants of the
// groups.
template <int In>
struct grid_run {
    view<In> v;
    int64_t q0 = 0, q_step = 0;
    int sh = 0;
    int64_t first = 0, last = 0; // the page's samples' addresses
    __m256i lanes, fraction_mask;
    __m128i shift;
    __m256 fraction_unit;
    __m256d wide_unit;
};

// The eight frames from frame j of the run into y; false where a window leaves the page.
template <int In, bool Wide, bool Checked>
__attribute__((target("avx2,fma"), always_inline)) inline bool grid_group(const grid_run<In>& g, int64_t j,
                                                                          __m256* y) noexcept {
    const view<In>& v = g.v;
    const int sh = g.sh;
    const int64_t mask = (int64_t(1) << sh) - 1;
    const int64_t q = g.q0 + j * g.q_step;
    const int64_t base = q >> sh;
    const int32_t r0 = int32_t(q & mask);
    const __m256i r = _mm256_add_epi32(_mm256_set1_epi32(r0), g.lanes);
    const __m256i k = _mm256_srl_epi32(r, g.shift);
    const int32_t k7 = int32_t((int64_t(r0) + 7 * g.q_step) >> sh);
    // Unchecked, the run was found to lie on the page as a whole.
    const int64_t first = g.first, last = g.last;
    __m256 a[In], b[In];
    if (k7 <= 7) {
        if (!window_pairs<In, Checked>(v, base, k, 0, k7, first, last, a, b)) return false;
    } else {
        const int32_t k3 = int32_t((int64_t(r0) + 3 * g.q_step) >> sh);
        const int32_t k4 = int32_t((int64_t(r0) + 4 * g.q_step) >> sh);
        __m256 a2[In], b2[In];
        if (k3 <= 7 && k7 - k4 <= 7) {
            // Wider than a window: each half from its own.
            if (!window_pairs<In, Checked>(v, base, k, 0, k3, first, last, a, b) ||
                !window_pairs<In, Checked>(v, base, k, k4, k7, first, last, a2, b2))
                return false;
            for (int c = 0; c < In; ++c) {
                a[c] = _mm256_blend_ps(a[c], a2[c], 0xF0);
                b[c] = _mm256_blend_ps(b[c], b2[c], 0xF0);
            }
        } else {
            // Wider than two: each pair of frames from its own window.
            const int32_t k1 = int32_t((int64_t(r0) + g.q_step) >> sh);
            const int32_t k2 = int32_t((int64_t(r0) + 2 * g.q_step) >> sh);
            const int32_t k5 = int32_t((int64_t(r0) + 5 * g.q_step) >> sh);
            const int32_t k6 = int32_t((int64_t(r0) + 6 * g.q_step) >> sh);
            __m256 a3[In], b3[In], a4[In], b4[In];
            if (!window_pairs<In, Checked>(v, base, k, 0, k1, first, last, a, b) ||
                !window_pairs<In, Checked>(v, base, k, k2, k3, first, last, a2, b2) ||
                !window_pairs<In, Checked>(v, base, k, k4, k5, first, last, a3, b3) ||
                !window_pairs<In, Checked>(v, base, k, k6, k7, first, last, a4, b4))
                return false;
            for (int c = 0; c < In; ++c) {
                a[c] = _mm256_blend_ps(_mm256_blend_ps(a[c], a2[c], 0x0C), _mm256_blend_ps(a3[c], a4[c], 0xC0), 0xF0);
                b[c] = _mm256_blend_ps(_mm256_blend_ps(b[c], b2[c], 0x0C), _mm256_blend_ps(b3[c], b4[c], 0xC0), 0xF0);
            }
        }
    }
    if constexpr (!Wide) {
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(r, g.fraction_mask)), g.fraction_unit);
        for (int c = 0; c < In; ++c) y[c] = _mm256_fmadd_ps(f, _mm256_sub_ps(b[c], a[c]), a[c]);
    } else {
        // A fraction of more than 24 bits: formed in double, where a + f (b - a) is still
        // exact, then rounded once to float as lerp does.
        const __m256i fraction = _mm256_and_si256(r, g.fraction_mask);
        const __m256d f_low = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(fraction)), g.wide_unit);
        const __m256d f_high = _mm256_mul_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(fraction, 1)), g.wide_unit);
        for (int c = 0; c < In; ++c) {
            const __m256 d = _mm256_sub_ps(b[c], a[c]);
            const __m128 low = _mm256_cvtpd_ps(_mm256_fmadd_pd(
                f_low, _mm256_cvtps_pd(_mm256_castps256_ps128(d)), _mm256_cvtps_pd(_mm256_castps256_ps128(a[c]))));
            const __m128 high = _mm256_cvtpd_ps(_mm256_fmadd_pd(f_high, _mm256_cvtps_pd(_mm256_extractf128_ps(d, 1)),
                                                                _mm256_cvtps_pd(_mm256_extractf128_ps(a[c], 1))));
            y[c] = _mm256_set_m128(high, low);
        }
    }
    return true;
}

// Output o += y x gain, as the other forms add: the product rounded, then the sum.
__attribute__((target("avx2"), always_inline)) inline void grid_add(float* at, __m256 y, __m256 g) noexcept {
    _mm256_storeu_ps(at, _mm256_add_ps(_mm256_loadu_ps(at), rounded(_mm256_mul_ps(y, g))));
}

// The groups of a run whose windows all lie on the page, for one fraction width and one output
// form (Outs outputs, gain curves or constants): no checks and no branches on the form inside.
template <int In, bool Wide, int Outs, bool Curves>
__attribute__((target("avx2,fma"))) int64_t grid_groups(const grid_run<In>& g, int64_t m, const run_sink& to,
                                                        int64_t k_out) noexcept {
    float* out[Outs];
    const float* curve[Outs];
    __m256 gain[Outs];
    int channel[Outs];
    for (int o = 0; o < Outs; ++o) {
        out[o] = to.out[o] + k_out;
        curve[o] = Curves ? to.curve[o] + k_out : nullptr;
        gain[o] = _mm256_set1_ps(to.gain[o]);
        channel[o] = In == 1 ? 0 : to.channel[o];
    }
    int64_t j = 0;
    for (; j + 8 <= m; j += 8) {
        __m256 y[In];
        grid_group<In, Wide, false>(g, j, y);
        // Output after output: the same sums in the same order.
        for (int o = 0; o < Outs; ++o)
            grid_add(out[o] + j, y[channel[o]], Curves ? _mm256_loadu_ps(curve[o] + j) : gain[o]);
    }
    return j;
}

// The same for the run's fraction width.
template <int In, int Outs, bool Curves>
__attribute__((target("avx2,fma"))) int64_t grid_groups_of(const grid_run<In>& g, int64_t m, const run_sink& to,
                                                           int64_t k_out) noexcept {
    return g.sh > 24 ? grid_groups<In, true, Outs, Curves>(g, m, to, k_out)
                     : grid_groups<In, false, Outs, Curves>(g, m, to, k_out);
}

// The groups with every window checked against the page, and any output form: stops at the
// first group that leaves the page.
template <int In>
__attribute__((target("avx2,fma"))) int64_t grid_groups_checked(const grid_run<In>& g, int64_t m, const run_sink& to,
                                                                int64_t k_out) noexcept {
    // Kept apart from what the loop writes, so that nothing of it is read again after a store.
    const run_sink sink = to;
    int64_t j = 0;
    for (; j + 8 <= m; j += 8) {
        __m256 y[In];
        if (!(g.sh > 24 ? grid_group<In, true, true>(g, j, y) : grid_group<In, false, true>(g, j, y))) break;
        for (int o = 0; o < sink.count; ++o) {
            const __m256 gain =
                sink.curve[o] != nullptr ? _mm256_loadu_ps(sink.curve[o] + k_out + j) : _mm256_set1_ps(sink.gain[o]);
            grid_add(sink.out[o] + k_out + j, In == 1 ? y[0] : y[sink.channel[o]], gain);
        }
    }
    return j;
}

// Frames [0, m) of a run added to the sink's outputs from output frame k on, eight at a time,
// while the samples are of 16-bit origin and the reads' windows lie on the page; returns the
// frames done (0 where the form does not apply, -1 where the samples are of another origin):
// the caller reads the rest the other way.
template <int In>
__attribute__((target("avx2,fma"))) int64_t add_run_grid(sample_iterator& it, const view<In>& v, double pos, double step,
                                                         int64_t m, const run_sink& to, int64_t k_out) noexcept {
    if (!(step >= grid_step_low && step <= grid_step_high) || m < 8) return 0;
    const int exponent = int((std::bit_cast<uint64_t>(step) >> 52) & 0x7FF);
    const int sh = 1023 + 23 - exponent; // the fraction bits of a position: 22 to 30 here
    const double units = std::bit_cast<double>(uint64_t(1023 + sh) << 52);
    const int64_t q0 = int64_t(pos * units);
    const int64_t q_step = int64_t(step * units);
    const int64_t mask = (int64_t(1) << sh) - 1;

    // The samples the run reads, checked once.
    const int64_t first = std::min(v.o + v.s * v.lo, v.o + v.s * v.hi);
    const int64_t last = std::max(v.o + v.s * v.lo, v.o + v.s * v.hi);
    const int64_t i_first = q0 >> sh, i_last = (q0 + (m - 1) * q_step) >> sh;
    const int64_t read_lo = v.s > 0 ? v.o + i_first : v.o - i_last - 1;
    const int64_t read_hi = v.s > 0 ? v.o + i_last + 1 : v.o - i_first;
    if (read_hi - read_lo + 1 < 8) return 0;
    if (!on_grid<In>(it, v, read_lo, read_hi)) return -1;

    grid_run<In> g;
    g.v = v;
    g.q0 = q0;
    g.q_step = q_step;
    g.sh = sh;
    g.first = first;
    g.last = last;
    g.lanes = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(q_step)));
    g.shift = _mm_cvtsi32_si128(sh);
    g.fraction_mask = _mm256_set1_epi32(int32_t(mask));
    g.fraction_unit = _mm256_set1_ps(std::bit_cast<float>(uint32_t(127 - std::min(sh, 24)) << 23));
    g.wide_unit = _mm256_set1_pd(std::bit_cast<double>(uint64_t(1023 - sh) << 52));
    // Where every window of the run lies on the page (the whole parts run from i_first to
    // i_last; a window reaches eight samples past its start), the groups need no checks: one
    // loop for each fraction width and output form.
    const bool on_page = read_lo >= first && (v.s > 0 ? v.o + i_last + 8 <= last : v.o - i_first + 7 <= last);
    if (on_page) {
        const bool curves = to.curve[0] != nullptr;
        if (to.count == 2 && (to.curve[1] != nullptr) == curves)
            return curves ? grid_groups_of<In, 2, true>(g, m, to, k_out) : grid_groups_of<In, 2, false>(g, m, to, k_out);
        if (to.count == 1)
            return curves ? grid_groups_of<In, 1, true>(g, m, to, k_out) : grid_groups_of<In, 1, false>(g, m, to, k_out);
    }
    return grid_groups_checked<In>(g, m, to, k_out);
}

template <int In>
void interpolate_run_avx2(const view<In>& v, double pos, double step, int64_t j, int64_t m, float (*y)[run_chunk]) noexcept {
    if (step > 1.5) j = interpolate_groups_avx2<In, false, 1>(v, pos, step, j, m, y);
    else if (v.s > 0) j = interpolate_groups_avx2<In, true, 1>(v, pos, step, j, m, y);
    else j = interpolate_groups_avx2<In, true, -1>(v, pos, step, j, m, y);
    interpolate_run_plain<In>(v, pos, step, j, m, y);
}

#endif

// Frames [from, m) of a run into y.
template <int In>
void interpolate_run(const view<In>& v, double pos, double step, int64_t from, int64_t m, float (*y)[run_chunk]) noexcept {
#if defined(__x86_64__)
    if (has_avx2()) return interpolate_run_avx2<In>(v, pos, step, from, m, y);
#endif
    interpolate_run_plain<In>(v, pos, step, from, m, y);
}

// Frames [0, m) of a run added to the sink from output frame k on where a faster form applies;
// returns the frames done, or -1 where the page's samples cannot take it.
template <int In>
int64_t add_run_direct(sample_iterator& it, const view<In>& v, double pos, double step, int64_t m, const run_sink& sink,
                       int64_t k) noexcept {
#if defined(__x86_64__)
    if (has_avx2() && has_fma()) return add_run_grid<In>(it, v, pos, step, m, sink, k);
#endif
    (void)it, (void)v, (void)pos, (void)step, (void)m, (void)sink, (void)k;
    return 0;
}

void add_run(float* out, const float* y, float g, int64_t m) noexcept {
    for (int64_t j = 0; j < m; ++j) out[j] += y[j] * g;
}

void add_run_curve(float* out, const float* y, const float* g, int64_t m) noexcept {
    for (int64_t j = 0; j < m; ++j) out[j] += y[j] * g[j];
}

// ---- output forms ----

struct replace_one {
    static constexpr bool fast = false;
    float* out;
    void put(int64_t k, const float* y) const noexcept { out[k] = y[0]; }
};

struct add_one {
    static constexpr bool fast = true;
    float* out;
    float g;
    void put(int64_t k, const float* y) const noexcept { out[k] += y[0] * g; }
    // Frames [from, m) of y to output frames k + from on.
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t from, int64_t m) const noexcept {
        add_run(out + k + from, y[0] + from, g, m - from);
    }
    run_sink sink() const noexcept { return {1, {out, nullptr}, {nullptr, nullptr}, {g, 0.0f}, {0, 0}}; }
    add_one shifted(int64_t d) const noexcept { return {out + d, g}; }
};

struct add_one_curve {
    static constexpr bool fast = true;
    float* out;
    const float* g;
    void put(int64_t k, const float* y) const noexcept { out[k] += y[0] * g[k]; }
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t from, int64_t m) const noexcept {
        add_run_curve(out + k + from, y[0] + from, g + k + from, m - from);
    }
    run_sink sink() const noexcept { return {1, {out, nullptr}, {g, nullptr}, {0.0f, 0.0f}, {0, 0}}; }
    add_one_curve shifted(int64_t d) const noexcept { return {out + d, g + d}; }
};

// Stereo: channel 1 to the second output; mono to stereo: channel 0 to both.
template <bool Stereo>
struct add_two {
    static constexpr bool fast = true;
    output_pair out;
    gain_pair g;
    void put(int64_t k, const float* y) const noexcept {
        out.first[k] += y[0] * g.first;
        out.second[k] += y[Stereo ? 1 : 0] * g.second;
    }
    // One output after the other: each sample still gets the same sums in the same order,
    // even were both outputs one buffer.
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t from, int64_t m) const noexcept {
        add_run(out.first + k + from, y[0] + from, g.first, m - from);
        add_run(out.second + k + from, y[Stereo ? 1 : 0] + from, g.second, m - from);
    }
    run_sink sink() const noexcept {
        return {2, {out.first, out.second}, {nullptr, nullptr}, {g.first, g.second}, {0, Stereo ? 1 : 0}};
    }
    add_two shifted(int64_t d) const noexcept { return {{out.first + d, out.second + d}, g}; }
};

template <bool Stereo>
struct add_two_curve {
    static constexpr bool fast = true;
    output_pair out;
    gain_curve_pair g;
    void put(int64_t k, const float* y) const noexcept {
        out.first[k] += y[0] * g.first[k];
        out.second[k] += y[Stereo ? 1 : 0] * g.second[k];
    }
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t from, int64_t m) const noexcept {
        add_run_curve(out.first + k + from, y[0] + from, g.first + k + from, m - from);
        add_run_curve(out.second + k + from, y[Stereo ? 1 : 0] + from, g.second + k + from, m - from);
    }
    run_sink sink() const noexcept {
        return {2, {out.first, out.second}, {g.first, g.second}, {0.0f, 0.0f}, {0, Stereo ? 1 : 0}};
    }
    add_two_curve shifted(int64_t d) const noexcept { return {{out.first + d, out.second + d}, {g.first + d, g.second + d}}; }
};

// ---- step kinds ----

struct fixed_step {
    static constexpr bool curve = false;
    double v;
    double at(int64_t) const noexcept { return v; }
};

struct step_curve {
    static constexpr bool curve = true;
    const float* v;
    double at(int64_t k) const noexcept { return v[k]; }
};

// ---- the kernel ----

template <int In, class Out, class Step>
int64_t read(sample_iterator& it, int64_t n, uint32_t channel, const Out& out, const Step& step) noexcept {
    if (n <= 0 || !it.active) return 0;
    double pos = it.position;
    const auto finish = [&](int64_t written, bool ended) noexcept {
        it.position = pos;
        if (ended) it.active = false;
        return written;
    };
    if (!(pos >= -step_limit * 4 && pos <= 4e15) || !usable(step.at(0))) return finish(0, true);
    it.pre_read_ahead(step.at(0));

    int64_t k = 0;
    float y[In];
    while (k < n) {
        const view<In> v = view_of<In>(it, it.page, channel);
        const int64_t bound = it.ascending ? it.segment_end : it.segment_start_back;
        const int64_t limit = std::min(bound - 1, v.hi);

        // Reads whose partner frame lies on the same page, inside the segment.
        for (;;) {
            if constexpr (Out::fast && !Step::curve) {
                // A run without bound checks, while its last read stays a frame clear of the
                // limit: many frames at a time where the positions come out exact, else
                // whole groups of four.
                if (step.v > 0.0 && pos >= double(v.lo)) {
                    const double room = (double(limit) - 1.0 - pos) / step.v;
                    if (room >= 4.0) {
                        const int64_t g = std::min<int64_t>(n - k, int64_t(std::min(room, 4e15)));
                        if (run_fits(v, limit) && exact_run(pos, step.v, g)) {
                            alignas(32) float ys[In][run_chunk];
                            const run_sink sink = out.sink();
                            // The whole run eight frames at a time where it can; a page found to
                            // hold samples of another origin is not checked again.
                            int64_t done = 0;
                            if (v.b[0] != it.other_origin_samples) {
                                done = add_run_direct<In>(it, v, pos, step.v, g, sink, k);
                                if (done < 0) {
                                    it.other_origin_samples = v.b[0];
                                    done = 0;
                                }
                            }
                            for (int64_t m = 0; done < g; done += m) {
                                m = std::min(run_chunk, g - done);
                                interpolate_run<In>(v, pos + double(done) * step.v, step.v, 0, m, ys);
                                out.put_run(k + done, ys, 0, m);
                            }
                            k += g;
                            pos += double(g) * step.v;
                        } else if ((k & 3) == 0) {
                            const int64_t end = k + (g & ~int64_t(3));
                            for (; k < end; ++k) {
                                const int64_t i = whole(pos);
                                const double f = pos - double(i);
                                for (int c = 0; c < In; ++c) y[c] = lerp(v.x(c, i), v.x(c, i + 1), f);
                                out.put(k, y);
                                pos += step.v;
                            }
                        }
                    }
                }
            }
            if (k == n) break;
            const int64_t i = whole(pos);
            if (i < v.lo || i >= limit) break;
            const double f = pos - double(i);
            for (int c = 0; c < In; ++c) y[c] = lerp(v.x(c, i), v.x(c, i + 1), f);
            out.put(k, y);
            const double s = step.at(k);
            if constexpr (Step::curve)
                if (!usable(s)) return finish(k + 1, true);
            pos += s;
            ++k;
        }
        if (k == n) break;

        const int64_t i = whole(pos);
        const double f = pos - double(i);
        int64_t partner;
        if (i + 1 >= bound) {
            const int64_t L = it.segment_length;
            if (it.segment_mode == 2 && L > 0) {
                // Turn: reflect about the last frame of the segment into the other direction.
                const double d = pos - double(bound);
                const double q = std::trunc(d / double(L));
                double K = d - q * double(L) + 1.0;
                if (int64_t(q) & 1) K += double(L);
                it.ascending = !it.ascending;
                pos = double(it.ascending ? it.segment_start : it.segment_end_back) + K;
                it.position = pos;
                // The segment choice takes a source frame (forward) or a frame counted down
                // from the range end (reverse), whichever direction the reading now has.
                const int64_t frame = it.frame_of(whole(pos));
                if (!it.reverse)
                    it.select_segment_forward(frame);
                else
                    it.select_segment_reverse(it.range_end - 1 - frame);
                continue;
            }
            if (it.segment_mode == 1 && L > 0 && i >= bound) {
                const double d = pos - double(bound);
                const double q = std::trunc(d / double(L));
                pos = double(it.ascending ? it.segment_start : it.segment_end_back) + (d - q * double(L));
                continue;
            }
            if (it.segment_mode != 1 || L <= 0) return finish(k, true);
            // The last frame of a forward loop leans on the loop start.
            partner = it.ascending ? it.segment_start : it.segment_end_back;
        } else {
            partner = i + 1;
        }
        if (!v.covers(i)) {
            const int64_t frame = it.frame_of(i);
            if (frame < 0) return finish(k, true);
            if (holds(it.second_page, frame))
                it.page.assign(it.second_page);
            else
                it.fetch(it.page, frame);
            continue;
        }
        // The partner frame on another page, kept in the second page.
        const int64_t frame2 = it.frame_of(partner);
        if (frame2 < 0) return finish(k, true);
        if (!holds(it.second_page, frame2)) it.fetch(it.second_page, frame2);
        for (int c = 0; c < In; ++c) y[c] = lerp(v.x(c, i), sample_at(it.second_page, channel + uint32_t(c), frame2), f);
        out.put(k, y);
        const double s = step.at(k);
        if (!usable(s)) return finish(k + 1, true);
        pos += s;
        ++k;
    }
    return finish(k, false);
}

// ---- held steps ----

// How many of the first `most` steps lie in [lo, hi].
int64_t held_frames_plain(const float* c, int64_t from, int64_t most, float lo, float hi) noexcept {
    int64_t m = from;
    while (m < most && c[m] >= lo && c[m] <= hi) ++m;
    return m;
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) int64_t held_frames_avx2(const float* c, int64_t most, float lo, float hi) noexcept {
    const __m256 low = _mm256_set1_ps(lo), high = _mm256_set1_ps(hi);
    int64_t m = 0;
    for (; m + 8 <= most; m += 8) {
        const __m256 x = _mm256_loadu_ps(c + m);
        const __m256 in = _mm256_and_ps(_mm256_cmp_ps(x, low, _CMP_GE_OQ), _mm256_cmp_ps(x, high, _CMP_LE_OQ));
        if (_mm256_movemask_ps(in) != 0xFF) break;
    }
    return held_frames_plain(c, m, most, lo, hi);
}
#endif

int64_t held_frames(const float* c, int64_t most, float lo, float hi) noexcept {
#if defined(__x86_64__)
    if (has_avx2()) return held_frames_avx2(c, most, lo, hi);
#endif
    return held_frames_plain(c, 0, most, lo, hi);
}

// A step curve's n frames in held runs (resample_kernels.h). A run holds the curve's step at its
// first frame exactly: where the curve stands still, the reading is the constant step's to the
// last bit, as a block that has the same step as a constant would read it. Where the curve
// moves too fast for a run of eight frames, the next held_run_frames frames are read as the
// curve has them, in one go.
constexpr int32_t held_least = 8;

template <int In, class Out>
int64_t read_held(sample_iterator& it, int64_t n, uint32_t channel, const Out& out, const float* curve) noexcept {
    int64_t k = 0;
    while (k < n && it.active) {
        if (it.held_left <= 0) {
            const float c = curve[k];
            if (!(c > 0.0f && double(c) <= step_limit)) {
                // Not a step to hold: this frame as the curve has it (which may end the reading).
                const int64_t done = read<In>(it, 1, channel, out.shifted(k), step_curve{curve + k});
                k += done;
                if (done < 1) break;
                continue;
            }
            it.held_step = c;
            it.held_left = held_run_frames;
            it.held_exact = false;
        }
        const int64_t most = std::min<int64_t>(it.held_left, n - k);
        if (it.held_exact) {
            const int64_t done = read<In>(it, most, channel, out.shifted(k), step_curve{curve + k});
            it.held_left -= int32_t(done);
            k += done;
            if (done < most) break;
            continue;
        }
        const float s = it.held_step;
        const int32_t before = held_run_frames - it.held_left;
        const int64_t m = held_frames(curve + k, most, s * (1.0f - held_step_tolerance), s * (1.0f + held_step_tolerance));
        if (m == most) {
            it.held_left -= int32_t(m);
        } else if (before + m < held_least) {
            it.held_exact = true;
            it.held_left = held_run_frames;
        } else {
            it.held_left = 0;
        }
        if (m == 0) continue;
        const int64_t done = read<In>(it, m, channel, out.shifted(k), fixed_step{s});
        k += done;
        if (done < m) break;
    }
    return k;
}

} // namespace

void prefetch_reads(const sample_iterator& it, double step, int64_t n) noexcept {
    const page_reference& p = it.page;
    if (!it.active || p.get_buffer_count() == 0 || p.empty() || !(step > 0.0) || !(step < 64.0) || n <= 0) return;
    if (!(it.position >= 0.0 && it.position < 4e15)) return;
    constexpr int64_t line = 64 / sizeof(float);
    const int64_t span = std::min<int64_t>(int64_t(step * double(n)) + 2, 4096);
    const int64_t at = it.frame_of(int64_t(it.position));
    const int64_t first = int64_t(p.get_first()), last = int64_t(p.get_end()) - 1;
    const int64_t lo = std::max(it.ascending ? at : at - span, first);
    const int64_t hi = std::min(it.ascending ? at + span : at, last);
    const uint64_t channels = std::min<uint64_t>(std::max<uint64_t>(it.channels, 1), p.get_buffer_count());
    for (uint64_t c = 0; c < channels && c < 2; ++c) {
        const float* b = p.get_buffer(c);
        for (int64_t f = lo; f <= hi; f += line) __builtin_prefetch(b + (f - first));
        if (lo <= hi) __builtin_prefetch(b + (hi - first));
    }
}

int64_t resample_channel_replacing(sample_iterator& it, float* out, int64_t n, uint32_t channel, float step) {
    return read<1>(it, n, channel, replace_one{out}, fixed_step{step});
}

int64_t resample_channel_add(sample_iterator& it, float* out, int64_t n, uint32_t channel, float gain, float step) {
    return read<1>(it, n, channel, add_one{out, gain}, fixed_step{step});
}

int64_t resample_channel_add_gain_curve(sample_iterator& it, float* out, const float* gain, int64_t n,
                                        uint32_t channel, float step) {
    return read<1>(it, n, channel, add_one_curve{out, gain}, fixed_step{step});
}

int64_t resample_channel_add_gain_curve_step_curve(sample_iterator& it, float* out, const float* gain, int64_t n,
                                                   const float* step, uint32_t channel) {
    return read<1>(it, n, channel, add_one_curve{out, gain}, step_curve{step});
}

int64_t resample_channel_add_step_curve(sample_iterator& it, float* out, int64_t n, const float* step,
                                        uint32_t channel, float gain) {
    return read<1>(it, n, channel, add_one{out, gain}, step_curve{step});
}

int64_t resample_mono_to_stereo_add(sample_iterator& it, output_pair out, gain_pair gain, int64_t n, float step) {
    return read<1>(it, n, 0, add_two<false>{out, gain}, fixed_step{step});
}

int64_t resample_mono_to_stereo_add_gain_curves(sample_iterator& it, output_pair out, gain_curve_pair gain, int64_t n,
                                                float step) {
    return read<1>(it, n, 0, add_two_curve<false>{out, gain}, fixed_step{step});
}

int64_t resample_mono_to_stereo_add_gain_curves_step_curve(sample_iterator& it, output_pair out,
                                                           gain_curve_pair gain, int64_t n, const float* step) {
    return read<1>(it, n, 0, add_two_curve<false>{out, gain}, step_curve{step});
}

int64_t resample_mono_to_stereo_add_step_curve(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                               const float* step) {
    return read<1>(it, n, 0, add_two<false>{out, gain}, step_curve{step});
}

int64_t resample_stereo_add(sample_iterator& it, output_pair out, gain_pair gain, int64_t n, float step) {
    return read<2>(it, n, 0, add_two<true>{out, gain}, fixed_step{step});
}

int64_t resample_stereo_add_gain_curves(sample_iterator& it, output_pair out, gain_curve_pair gain, int64_t n,
                                        float step) {
    return read<2>(it, n, 0, add_two_curve<true>{out, gain}, fixed_step{step});
}

int64_t resample_stereo_add_gain_curves_step_curve(sample_iterator& it, output_pair out, gain_curve_pair gain,
                                                   int64_t n, const float* step) {
    return read<2>(it, n, 0, add_two_curve<true>{out, gain}, step_curve{step});
}

int64_t resample_stereo_add_step_curve(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                       const float* step) {
    return read<2>(it, n, 0, add_two<true>{out, gain}, step_curve{step});
}

int64_t resample_channel_add_held_steps(sample_iterator& it, float* out, int64_t n, const float* step,
                                        uint32_t channel, float gain) {
    return read_held<1>(it, n, channel, add_one{out, gain}, step);
}

int64_t resample_channel_add_gain_curve_held_steps(sample_iterator& it, float* out, const float* gain, int64_t n,
                                                   const float* step, uint32_t channel) {
    return read_held<1>(it, n, channel, add_one_curve{out, gain}, step);
}

int64_t resample_mono_to_stereo_add_held_steps(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                               const float* step) {
    return read_held<1>(it, n, 0, add_two<false>{out, gain}, step);
}

int64_t resample_mono_to_stereo_add_gain_curves_held_steps(sample_iterator& it, output_pair out,
                                                           gain_curve_pair gain, int64_t n, const float* step) {
    return read_held<1>(it, n, 0, add_two_curve<false>{out, gain}, step);
}

int64_t resample_stereo_add_held_steps(sample_iterator& it, output_pair out, gain_pair gain, int64_t n,
                                       const float* step) {
    return read_held<2>(it, n, 0, add_two<true>{out, gain}, step);
}

int64_t resample_stereo_add_gain_curves_held_steps(sample_iterator& it, output_pair out, gain_curve_pair gain,
                                                   int64_t n, const float* step) {
    return read_held<2>(it, n, 0, add_two_curve<true>{out, gain}, step);
}

} // namespace dsp::Iterators
