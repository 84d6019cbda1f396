#include "voice/resample_kernels.h"

#include <algorithm>
#include <bit>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

template <int In>
void interpolate_run_avx2(const view<In>& v, double pos, double step, int64_t m, float (*y)[run_chunk]) noexcept {
    int64_t j = 0;
    if (step > 1.5) j = interpolate_groups_avx2<In, false, 1>(v, pos, step, 0, m, y);
    else if (v.s > 0) j = interpolate_groups_avx2<In, true, 1>(v, pos, step, 0, m, y);
    else j = interpolate_groups_avx2<In, true, -1>(v, pos, step, 0, m, y);
    interpolate_run_plain<In>(v, pos, step, j, m, y);
}

bool has_avx2() noexcept {
    static const bool yes = __builtin_cpu_supports("avx2");
    return yes;
}
#endif

template <int In>
void interpolate_run(const view<In>& v, double pos, double step, int64_t m, float (*y)[run_chunk]) noexcept {
#if defined(__x86_64__)
    if (has_avx2()) return interpolate_run_avx2<In>(v, pos, step, m, y);
#endif
    interpolate_run_plain<In>(v, pos, step, 0, m, y);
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
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t m) const noexcept { add_run(out + k, y[0], g, m); }
};

struct add_one_curve {
    static constexpr bool fast = true;
    float* out;
    const float* g;
    void put(int64_t k, const float* y) const noexcept { out[k] += y[0] * g[k]; }
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t m) const noexcept {
        add_run_curve(out + k, y[0], g + k, m);
    }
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
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t m) const noexcept {
        add_run(out.first + k, y[0], g.first, m);
        add_run(out.second + k, y[Stereo ? 1 : 0], g.second, m);
    }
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
    void put_run(int64_t k, const float (*y)[run_chunk], int64_t m) const noexcept {
        add_run_curve(out.first + k, y[0], g.first + k, m);
        add_run_curve(out.second + k, y[Stereo ? 1 : 0], g.second + k, m);
    }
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
                            for (int64_t done = 0; done < g; done += run_chunk) {
                                const int64_t m = std::min(run_chunk, g - done);
                                interpolate_run<In>(v, pos + double(done) * step.v, step.v, m, ys);
                                out.put_run(k + done, ys, m);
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

} // namespace dsp::Iterators
