#pragma once
// The block operations on float buffers that every render path calls: fill, scale, add, gain
// ramps, balance, denormal handling. A ramp from a to b over n frames gives sample k the gain
// a + k (b - a) / n, so the last sample gets a + (n - 1)(b - a) / n and the next block can
// start at b. None of them allocates.
//
// The *_simd variants take 16-byte aligned buffers padded to a multiple of 4 floats: they run
// over n rounded up to a multiple of 4, in groups of 16 and then of 4, and their ramps carry
// on into the padding with the same gains the plain ramps would give.
#include <cstdint>

namespace Audio::tools {

// The gain the ramp reached after the block (its next sample's gain) and its step per frame.
struct ramp_result {
    float gain;
    float step;
};

// The gains of the four samples after the last group an aligned ramp processed.
struct ramp_group {
    float gain[4];
};

struct channel_gains {
    float left;
    float right;
};

void fill(float* buf, uint64_t n, float x) noexcept;
void add_constant(float* buf, uint64_t n, float x) noexcept;
void add(float* dst, const float* src, uint64_t n) noexcept;
void scale(float* buf, uint64_t n, float x) noexcept;
ramp_result scale_ramp(float* buf, uint64_t n, float a, float b) noexcept;
void copy_scaled(float* dst, const float* src, uint64_t n, float x) noexcept;
ramp_result copy_scaled_ramp(float* dst, const float* src, uint64_t n, float a, float b) noexcept;
void add_scaled(float* dst, const float* src, uint64_t n, float x) noexcept;
ramp_result add_scaled_ramp(float* dst, const float* src, uint64_t n, float a, float b) noexcept;
// dst[k] += a[k] x b[k]
void multiply_add(float* dst, const float* a, const float* b, uint64_t n) noexcept;
// dst[k] = (pair[0][k] + pair[1][k]) x x: a stereo pair folded to mono.
void mix_pair_scaled(float* dst, const float* const* pair, uint64_t n, float x) noexcept;

// Exponential ramps: sample k gets a r^k with r = (b / a)^(1 / n); they return r. Only
// positive end points have such a ramp: with a or b at or below 0 they ramp linearly and
// return 1, rather than fill the block with NaN.
float scale_exp_ramp(float* buf, uint64_t n, float a, float b) noexcept;
float fill_exp_ramp(float* buf, uint64_t n, float a, float b) noexcept;

// Copies, putting +0 in place of every denormal number (they slow recursive filters down).
void flush_denormals(float* dst, const float* src, uint64_t n) noexcept;
// dst[k] = src[k] + 1e-20: keeps feedback paths out of the denormal range.
void add_denormal_guard(float* dst, const float* src, uint64_t n) noexcept;
// max(peak, the largest magnitude in buf); NaN samples are passed over. Any alignment.
float largest_magnitude(const float* buf, uint64_t n, float peak = 0.0f) noexcept;
// Whether every sample is k / 32768 with |k| at most 2^21 (what 8- and 16-bit files decode to):
// samples that can be interpolated in single precision with the same bits. Any alignment;
// false for any NaN or infinity.
bool of_16_bit_origin(const float* buf, uint64_t n) noexcept;
// max(peak, the largest magnitude in buf), then every sample clamped to -limit..limit, NaN to 0.
float clip_and_peak(float* buf, uint64_t n, float peak, float limit) noexcept;
// For memory the project does not own (the host's outputs): exactly n frames, any alignment.
// dst[k] = held(src[k] x g_k) (store) or held(dst[k] + src[k] x g_k) (add), g_k the ramp a..b
// and held() clamping to -limit..limit with NaN as 0, so nothing non-finite is written.
// dst may equal src. They return max(peak, the largest magnitude written).
float store_limited_ramp(float* dst, const float* src, uint64_t n, float a, float b, float limit,
                         float peak = 0.0f) noexcept;
float add_limited_ramp(float* dst, const float* src, uint64_t n, float a, float b, float limit,
                       float peak = 0.0f) noexcept;

// Balance p from -1 (left only) to 1 (right only) at gain g; the near side keeps g. Inline:
// the mixes that move frame by frame take it for every frame.
inline channel_gains balance_gains(float p, float g) noexcept {
    if (p < -1.0f) return {g, 0.0f};
    if (p <= 0.0f) return {g, (p + 1.0f) * g};
    if (p < 1.0f) return {(1.0f - p) * g, g};
    return {0.0f, g};
}
// 6 log2 x: the system's dB scale (6 dB per doubling).
float amplitude_to_db(float x) noexcept;

void clear_channels(float* const* bufs, uint64_t n, uint32_t channels) noexcept;
void clear_channels_at(float* const* bufs, uint64_t offset, uint64_t n, uint32_t channels) noexcept;
void copy_channels(float* const* dst, const float* const* src, uint64_t n, uint32_t channels) noexcept;
// dst[k] = src[n - 1 - k] in each channel; dst and src must not overlap.
void copy_reversed_channels(float* const* dst, const float* const* src, uint64_t n, uint32_t channels) noexcept;

// --- aligned variants --------------------------------------------------------------------

void fill_simd(float* buf, uint64_t n, float x) noexcept;
void clear_channels_simd(float* const* bufs, uint64_t n, uint32_t channels) noexcept;
void copy_simd(float* dst, const float* src, uint64_t n) noexcept;
void copy_channels_simd(float* const* dst, const float* const* src, uint64_t n, uint32_t channels) noexcept;
void add_simd(float* dst, const float* src, uint64_t n) noexcept;
void add_constant_simd(float* buf, uint64_t n, float x) noexcept;
void negate_simd(float* buf, uint64_t n) noexcept;
void scale_simd(float* buf, uint64_t n, float x) noexcept;
ramp_group scale_ramp_simd(float* buf, uint64_t n, float a, float b) noexcept;
void copy_scaled_simd(float* dst, const float* src, uint64_t n, float x) noexcept;
ramp_group copy_scaled_ramp_simd(float* dst, const float* src, uint64_t n, float a, float b) noexcept;
void add_scaled_simd(float* dst, const float* src, uint64_t n, float x) noexcept;
// copy_scaled_simd and add_scaled_simd, the same bits, for the mixer's passes: with a peak
// given, it also takes max(*peak, the largest magnitude of src's first n frames), NaN passed
// over, so that a mix meters its source in one pass. Eight frames at a time where the
// processor has AVX.
void copy_scaled_metered_simd(float* dst, const float* src, uint64_t n, float x, float* peak = nullptr) noexcept;
void add_scaled_metered_simd(float* dst, const float* src, uint64_t n, float x, float* peak = nullptr) noexcept;
// The two above on both channels of a pair at one gain in one pass, the same bits: peaks null
// meters neither channel, else both (peaks[0] and peaks[1]).
void copy_pair_scaled_metered_simd(float* const* dst, const float* const* src, uint64_t n, float x,
                                   float* peaks = nullptr) noexcept;
void add_pair_scaled_metered_simd(float* const* dst, const float* const* src, uint64_t n, float x,
                                  float* peaks = nullptr) noexcept;
ramp_group add_scaled_ramp_simd(float* dst, const float* src, uint64_t n, float a, float b) noexcept;
// buf[k] = ramp
ramp_group fill_ramp_simd(float* buf, uint64_t n, float a, float b) noexcept;
// buf[k] += ramp
ramp_group add_ramp_simd(float* buf, uint64_t n, float a, float b) noexcept;
// Every NaN and infinity becomes 0 (a gain curve a modulator or script spoiled).
void zero_non_finite_simd(float* buf, uint64_t n) noexcept;

// The frames an aligned variant touches for n: n rounded up to a multiple of 4.
constexpr uint64_t simd_frames(uint64_t n) noexcept { return (n + 3) & ~uint64_t(3); }

} // namespace Audio::tools
