#include "voice/resample_kernels.h"

#include <algorithm>
#include <cmath>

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

// Linear interpolation formed in double precision and rounded to float.
inline float lerp(float a, float b, double f) noexcept { return float(double(a) + f * (double(b) - double(a))); }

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
};

struct add_one_curve {
    static constexpr bool fast = true;
    float* out;
    const float* g;
    void put(int64_t k, const float* y) const noexcept { out[k] += y[0] * g[k]; }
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
                // Whole groups of four without bound checks, while the last of them stays a
                // frame clear of the limit.
                if ((k & 3) == 0 && step.v > 0.0 && pos >= double(v.lo)) {
                    const double room = (double(limit) - 1.0 - pos) / step.v;
                    if (room >= 4.0) {
                        const int64_t g = std::min<int64_t>(n - k, int64_t(std::min(room, 4e15)));
                        const int64_t end = k + (g & ~int64_t(3));
                        for (; k < end; ++k) {
                            const int64_t i = int64_t(pos);
                            const double f = pos - double(i);
                            for (int c = 0; c < In; ++c) y[c] = lerp(v.x(c, i), v.x(c, i + 1), f);
                            out.put(k, y);
                            pos += step.v;
                        }
                    }
                }
            }
            if (k == n) break;
            const int64_t i = int64_t(pos);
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

        const int64_t i = int64_t(pos);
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
                const int64_t frame = it.frame_of(int64_t(pos));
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
