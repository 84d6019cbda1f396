#include "modulation/ahdsr_segment.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "base/err/assert.h"

namespace dsp {

namespace {

// buf[j] combined with value v by the op's rule (the offset or factor is already in v).
template <block_op Op>
inline void put(float& b, float v) noexcept {
    if constexpr (Op == block_op::add)
        b += v;
    else if constexpr (Op == block_op::multiply || Op == block_op::multiply_exp)
        b *= v;
    else
        b = v;
}

// k frames of a straight piece from level a (at its frame 0) towards level b (at its frame
// length, not reached), already offset or scaled, from frame `from` of the piece on. Each
// frame's value comes from its own index, so a piece rendered in parts is the piece whole.
template <block_op Op>
inline void linear_run(float* buf, uint32_t k, float a, float b, uint32_t length, uint32_t from) noexcept {
    const float step = (b - a) / float(length);
    // Signed: a conversion the vector units have.
    const int32_t first = int32_t(from), count = int32_t(k);
    for (int32_t j = 0; j < count; ++j) put<Op>(buf[j], a + float(first + j) * step);
}

uint32_t bits_of(float v) noexcept { return std::bit_cast<uint32_t>(v); }

// Whether the products e0 r, (e0 r) r, ... of `count` values (e0 the first) go up or down by
// one and the same number c of units in the last place at every step, staying in e0's binade:
// then the value at step j has the bits of e0 plus j c. The increment of a product whose
// mantissa is m, round(m r) - m, moves monotonically with m, so where it is c at the first
// and the last step, it is c at every step between.
inline bool even_steps(float e0, float r, uint32_t count, int32_t& c) noexcept {
    const uint32_t b0 = bits_of(e0);
    if (!(b0 >= 0x00800000u && b0 < 0x7F800000u) || !(r > 0.0f && r < std::numeric_limits<float>::infinity()))
        return false;
    const uint32_t binade = b0 & 0x7F800000u;
    const double lo = double(std::bit_cast<float>(binade)), hi = 2.0 * lo;
    // The exact products, in double, where every product of two floats is exact.
    const auto in_binade = [&](float e) { return double(e) * double(r) >= lo && double(e) * double(r) < hi; };
    if (!in_binade(e0)) return false;
    c = int32_t(bits_of(e0 * r) - b0);
    if (count <= 2) return true;
    const int64_t last = int64_t(b0) + int64_t(count - 2) * c;
    if (last < int64_t(binade) || last >= int64_t(binade) + (int64_t(1) << 23)) return false;
    const float l = std::bit_cast<float>(uint32_t(last));
    return in_binade(l) && int64_t(bits_of(l * r)) - last == c;
}

// The same by a constant ratio r per frame from e0: each value is the product of the one
// before and r, frames before `from` included, so a piece rendered in parts is the piece whole.
// Where those products step evenly (even_steps) they come from their frames' indices, with
// no chain of products from frame to frame.
template <block_op Op>
inline void geometric_run(float* buf, uint32_t k, float e0, float r, uint32_t from) noexcept {
    int32_t c = 0;
    if (from + k > 1 && even_steps(e0, r, from + k, c)) {
        // Counted up by c rather than multiplied out: a 32-bit product is slow on the oldest
        // vector units.
        uint32_t b = bits_of(e0) + from * uint32_t(c);
        for (uint32_t j = 0; j < k; ++j, b += uint32_t(c)) put<Op>(buf[j], std::bit_cast<float>(b));
        return;
    }
    float e = e0;
    for (uint32_t j = 0; j < from; ++j) e *= r;
    for (uint32_t j = 0; j < k; ++j) {
        put<Op>(buf[j], e);
        e *= r;
    }
}

void exp_run(block_op op, float* buf, uint32_t k, exp_line line, float x, uint32_t from) noexcept {
    if (op == block_op::multiply_exp)
        geometric_run<block_op::multiply_exp>(buf, k, line.start, line.ratio, from);
    else
        geometric_run<block_op::replacing_multiply_exp>(buf, k, x * line.start, line.ratio, from);
}

// k frames, from frame `from` on, of a piece of `length` frames between two levels (exp forms:
// between e^a and e^b, the ratio taken from the exponents so a factor of 0 cannot make it 0/0).
void run(block_op op, float* buf, uint32_t k, float a, float b, float x, uint32_t length, uint32_t from) noexcept {
    switch (op) {
    case block_op::add: linear_run<block_op::add>(buf, k, a, b, length, from); break;
    case block_op::replacing_add: linear_run<block_op::replacing_add>(buf, k, a + x, b + x, length, from); break;
    case block_op::multiply: linear_run<block_op::multiply>(buf, k, a, b, length, from); break;
    case block_op::replacing_multiply:
        linear_run<block_op::replacing_multiply>(buf, k, a * x, b * x, length, from);
        break;
    case block_op::multiply_exp:
    case block_op::replacing_multiply_exp: exp_run(op, buf, k, exp_line_of(a, b, length), x, from); break;
    }
}

void run(block_op op, float* buf, uint32_t k, float a, float b, float x) noexcept { run(op, buf, k, a, b, x, k, 0); }

template <class F>
inline void fill(float* buf, uint64_t n, F f) noexcept {
    for (uint64_t i = 0; i < n; ++i) buf[i] = f(buf[i]);
}

// e^v for a curve of exponents, eight frames at a time: a degree-6 polynomial after taking out
// the power of two (within a unit of the last place of e^x), the same for every frame wherever
// it lies in a group, so a curve rendered in parts is the curve whole.
constexpr float exp_most = 88.3762626647949f, exp_least = -87.3365447505531f;

// Held to the range as the eight-wide path's max and min hold it: a NaN falls to the least
// exponent there (2^-126), and so it does here.
float exp_one(float v) noexcept {
    const float above = v > exp_least ? v : exp_least;
    const float x = above < exp_most ? above : exp_most;
    const float n = std::nearbyint(x * 1.44269504088896341f);
    float r = std::fma(-n, 0.693359375f, x);
    r = std::fma(-n, -2.12194440e-4f, r);
    float y = 1.9875691500e-4f;
    y = std::fma(y, r, 1.3981999507e-3f);
    y = std::fma(y, r, 8.3334519073e-3f);
    y = std::fma(y, r, 4.1665795894e-2f);
    y = std::fma(y, r, 1.6666665459e-1f);
    y = std::fma(y, r, 5.0000001201e-1f);
    y = std::fma(y, r * r, r) + 1.0f;
    const uint32_t bits = uint32_t(int32_t(n) + 127) << 23;
    float two_n;
    std::memcpy(&two_n, &bits, sizeof two_n);
    return y * two_n;
}

#if defined(__x86_64__)
__attribute__((target("avx2,fma"))) inline __m256 exp_eight(__m256 v) noexcept {
    const __m256 x = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(exp_least)), _mm256_set1_ps(exp_most));
    const __m256 n = _mm256_round_ps(_mm256_mul_ps(x, _mm256_set1_ps(1.44269504088896341f)),
                                     _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    __m256 r = _mm256_fnmadd_ps(n, _mm256_set1_ps(0.693359375f), x);
    r = _mm256_fnmadd_ps(n, _mm256_set1_ps(-2.12194440e-4f), r);
    __m256 y = _mm256_set1_ps(1.9875691500e-4f);
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(1.3981999507e-3f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(8.3334519073e-3f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(4.1665795894e-2f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(1.6666665459e-1f));
    y = _mm256_fmadd_ps(y, r, _mm256_set1_ps(5.0000001201e-1f));
    y = _mm256_add_ps(_mm256_fmadd_ps(y, _mm256_mul_ps(r, r), r), _mm256_set1_ps(1.0f));
    const __m256i bits = _mm256_slli_epi32(_mm256_add_epi32(_mm256_cvtps_epi32(n), _mm256_set1_epi32(127)), 23);
    return _mm256_mul_ps(y, _mm256_castsi256_ps(bits));
}

// buf[i] = (Replacing ? x : buf[i]) * e^v[i].
template <bool Replacing>
__attribute__((target("avx2,fma"))) void exp_curve_avx2(float* buf, const float* v, uint32_t n, float x) noexcept {
    uint32_t i = 0;
    const __m256 k = _mm256_set1_ps(x);
    for (; i + 8 <= n; i += 8) {
        const __m256 e = exp_eight(_mm256_loadu_ps(v + i));
        _mm256_storeu_ps(buf + i, _mm256_mul_ps(Replacing ? k : _mm256_loadu_ps(buf + i), e));
    }
    for (; i < n; ++i) buf[i] = (Replacing ? x : buf[i]) * exp_one(v[i]);
}

bool has_avx2_fma() noexcept {
    static const bool yes = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return yes;
}
#endif

template <bool Replacing>
void exp_curve(float* buf, const float* v, uint32_t n, float x) noexcept {
#if defined(__x86_64__)
    if (has_avx2_fma()) return exp_curve_avx2<Replacing>(buf, v, n, x);
#endif
    for (uint32_t i = 0; i < n; ++i) buf[i] = (Replacing ? x : buf[i]) * exp_one(v[i]);
}

} // namespace

void apply_constant(block_op op, float* buf, uint64_t n, float level, float x) noexcept {
    switch (op) {
    case block_op::add:
        if (level != 0.0f) fill(buf, n, [level](float b) { return b + level; });
        break;
    case block_op::replacing_add: std::fill(buf, buf + n, level + x); break;
    case block_op::multiply:
        if (level != 1.0f) fill(buf, n, [level](float b) { return b * level; });
        break;
    case block_op::replacing_multiply: std::fill(buf, buf + n, level * x); break;
    case block_op::multiply_exp:
        if (level != 0.0f) {
            const float f = std::exp(level);
            fill(buf, n, [f](float b) { return b * f; });
        }
        break;
    case block_op::replacing_multiply_exp: std::fill(buf, buf + n, x * std::exp(level)); break;
    }
}

void apply_line(block_op op, float* buf, uint32_t n, float a, float b, float x) noexcept {
    if (n > 0) run(op, buf, n, a, b, x);
}

void apply_line_part(block_op op, float* buf, uint32_t k, float a, float b, float x, uint32_t length,
                     uint32_t from) noexcept {
    if (k > 0 && length > 0) run(op, buf, k, a, b, x, length, from);
}

// The ratio taken from the exponents, so a factor of 0 cannot make it 0/0.
exp_line exp_line_of(float a, float b, uint32_t length) noexcept {
    return {std::exp(a), std::exp((b - a) / float(length))};
}

void apply_exp_line_part(block_op op, float* buf, uint32_t k, exp_line line, float x, uint32_t from) noexcept {
    if (k > 0 && is_exp(op)) exp_run(op, buf, k, line, x, from);
}

void apply_curve(block_op op, float* buf, const float* v, uint32_t n, float x) noexcept {
    switch (op) {
    case block_op::add:
        for (uint32_t i = 0; i < n; ++i) buf[i] += v[i];
        break;
    case block_op::replacing_add:
        for (uint32_t i = 0; i < n; ++i) buf[i] = v[i] + x;
        break;
    case block_op::multiply:
        for (uint32_t i = 0; i < n; ++i) buf[i] *= v[i];
        break;
    case block_op::replacing_multiply:
        for (uint32_t i = 0; i < n; ++i) buf[i] = v[i] * x;
        break;
    case block_op::multiply_exp: exp_curve<false>(buf, v, n, x); break;
    case block_op::replacing_multiply_exp: exp_curve<true>(buf, v, n, x); break;
    }
}

void ahdsr_segment::set(uint64_t length, float start, float end, float curve, double max_power) noexcept {
    length_ = length;
    start_ = start;
    end_ = end;
    delta_ = double(end) - double(start);
    slope_ = length ? delta_ / double(length) : 0.0;
    curve_ = curve;
    negated_curve_ = -double(curve);
    inverse_length_ = length ? 1.0 / double(length) : 0.0;
    power_ = (max_power - 1.0) * std::fabs(double(curve)) + 1.0;
}

float ahdsr_segment::get_value(uint64_t _index) const noexcept {
    const uint64_t data_size = length_;
    CORVATH_ASSERT(_index <= data_size);
    const uint64_t index = _index;
    if (negated_curve_ < 0.0) {
        const double rest = double(float(length_ - index)) * inverse_length_;
        return float(double(end_) - delta_ * std::pow(rest, power_));
    }
    if (negated_curve_ > 0.0) {
        const double done = double(float(index)) * inverse_length_;
        return float(double(start_) + delta_ * std::pow(done, power_));
    }
    return float(double(start_) + double(index) * slope_);
}

uint64_t ahdsr_segment::process(block_op op, float* buffer, uint64_t _start_index, uint64_t count,
                                float x) const noexcept {
    // Envelopes move to their next stage as soon as a segment ends: never render past it.
    const uint64_t data_size = length_;
    CORVATH_ASSERT(_start_index < data_size);
    const uint64_t start_index = _start_index;
    const uint64_t n = std::min(count, length_ - start_index);
    // Exact at the segment's own frames 0, 32, 64 ... and its end, straight between: where a
    // call starts changes nothing.
    uint64_t index = start_index;
    float l0 = get_value(index - index % exact_every);
    for (uint64_t done = 0; done < n;) {
        const uint64_t first = index - index % exact_every;
        const uint64_t last = std::min(first + exact_every, length_);
        const uint32_t from = uint32_t(index - first);
        const uint32_t k = uint32_t(std::min(last - index, n - done));
        const float l1 = get_value(last);
        run(op, buffer + done, k, l0, l1, x, uint32_t(last - first), from);
        l0 = l1;
        index += k;
        done += k;
    }
    return n;
}

float ahdsr_curve_table::level_at(float k, float a, float b, double u) noexcept {
    const double delta = double(b) - double(a);
    if (k < 0.0f) return float(a + delta * std::pow(u, 1.0 - 9.0 * double(k)));
    if (k > 0.0f) return float(b - delta * std::pow(1.0 - u, 1.0 + 9.0 * double(k)));
    return float(a + delta * u);
}

ahdsr_curve_table::ahdsr_curve_table(float k, float a, float b, uint32_t n)
    : curve_amount(k), start_level(a), end_level(b) {
    samples.resize(n);
    if (n == 0) return;
    const double delta = double(b) - double(a);
    const float step = 1.0f / float(n);
    if (k > 0.0f) {
        // counts 1 - u down from 1 so the flat end is reached without cancellation
        const double power = 1.0 + 9.0 * double(k);
        double v = 1.0;
        for (uint32_t i = 0; i < n; ++i, v -= step) samples[i] = float(b - delta * std::pow(std::max(v, 0.0), power));
    } else if (k < 0.0f) {
        const double power = 1.0 - 9.0 * double(k);
        double u = 0.0;
        for (uint32_t i = 0; i < n; ++i, u += step) samples[i] = float(a + delta * std::pow(std::min(u, 1.0), power));
    } else {
        double u = 0.0;
        for (uint32_t i = 0; i < n; ++i, u += step) samples[i] = float(a + delta * u);
    }
}

float ahdsr_curve_table::operator[](size_t index) const noexcept {
    CORVATH_ASSERT(index < samples.size() && "_iIndex < size()");
    return samples[index];
}

} // namespace dsp
