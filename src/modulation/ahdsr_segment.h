#pragma once
// One envelope segment: a curve from a start level to an end level over a fixed number of
// frames, the building block of every envelope and ramp. Shape s (-1..1) gives the power
// p = (P - 1)|s| + 1 for a maximum power P:
//   s > 0: end - delta ((length - i) / length)^p   (steep start, flat end)
//   s < 0: start + delta (i / length)^p            (flat start, steep end)
//   s = 0: start + i delta / length
// Block rendering evaluates the exact curve at every 32nd frame of the segment (counted from
// its frame 0, wherever a call starts) and at its end, and interpolates between: linearly, or
// geometrically for the exp forms. So the frames rendered never depend on how the calls cut
// them. A plain value type: an envelope builds its next segment and assigns it over the
// current one.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

// How a run of values v(i) combines with a buffer: the six forms every modulator offers.
enum class block_op {
    add,                  // buf += v
    replacing_add,        // buf = v + x
    multiply,             // buf *= v
    replacing_multiply,   // buf = v x
    multiply_exp,         // buf *= e^v
    replacing_multiply_exp, // buf = x e^v
};

inline constexpr bool is_exp(block_op op) noexcept {
    return op == block_op::multiply_exp || op == block_op::replacing_multiply_exp;
}

// A constant level over n frames in one of the forms; a scale by exactly 1 is skipped.
void apply_constant(block_op op, float* buf, uint64_t n, float level, float x) noexcept;

// A straight run from level a at frame 0 towards b at frame n (b itself not written), linear
// or for the exp forms geometric between e^a and e^b.
void apply_line(block_op op, float* buf, uint32_t n, float a, float b, float x) noexcept;
// k frames, from frame `from` on, of such a run of `length` frames: each frame's value is the
// one the whole run gives it, to the bit.
void apply_line_part(block_op op, float* buf, uint32_t k, float a, float b, float x, uint32_t length,
                     uint32_t from) noexcept;

// Such a run in an exp form as its two factors: e^a at its frame 0 and the ratio per frame
// towards e^b at frame length (length > 0). Worked out once, they serve each part of a run that
// blocks cut.
struct exp_line {
    float start = 1.0f;
    float ratio = 1.0f;
};
exp_line exp_line_of(float a, float b, uint32_t length) noexcept;
// k frames, from frame `from` on, of such a run in an exp form (x for the replacing one): the
// frames apply_line_part gives, to the bit.
void apply_exp_line_part(block_op op, float* buf, uint32_t k, exp_line line, float x, uint32_t from) noexcept;

// A per-frame curve v[0 .. n - 1] in one of the forms (exp forms: e^v per frame).
void apply_curve(block_op op, float* buf, const float* v, uint32_t n, float x) noexcept;

class ahdsr_segment {
public:
    static constexpr double default_max_power = 10.0;
    // The length of a segment that holds its level until it is replaced.
    static constexpr uint64_t hold_length = 1000000000;
    static constexpr uint32_t exact_every = 32;

    ahdsr_segment() noexcept { set(0, 0.0f, 0.0f, 0.0f, default_max_power); }
    ahdsr_segment(uint64_t length, float start, float end, float curve, double max_power = default_max_power) noexcept {
        set(length, start, end, curve, max_power);
    }

    void set(uint64_t length, float start, float end, float curve, double max_power = default_max_power) noexcept;

    // The level at frame i, 0 <= i <= length.
    float get_value(uint64_t index) const noexcept;

    uint64_t get_length() const noexcept { return length_; }
    float get_start() const noexcept { return start_; }
    float get_end() const noexcept { return end_; }
    float get_curve() const noexcept { return curve_; }
    double get_power() const noexcept { return power_; }
    bool is_flat() const noexcept { return start_ == end_; }

    // Frames start_index .. start_index + n - 1 into buffer[0 .. n - 1] with n = min(count,
    // length - start_index); returns n. Requires start_index < length.
    uint64_t process(block_op op, float* buffer, uint64_t start_index, uint64_t count, float x = 0.0f) const noexcept;

    uint64_t process_add(float* b, uint64_t i, uint64_t n) const noexcept { return process(block_op::add, b, i, n); }
    uint64_t process_replacing_add(float* b, uint64_t i, uint64_t n, float x) const noexcept {
        return process(block_op::replacing_add, b, i, n, x);
    }
    uint64_t process_multiply(float* b, uint64_t i, uint64_t n) const noexcept {
        return process(block_op::multiply, b, i, n);
    }
    uint64_t process_replacing_multiply(float* b, uint64_t i, uint64_t n, float x) const noexcept {
        return process(block_op::replacing_multiply, b, i, n, x);
    }
    uint64_t process_multiply_exp(float* b, uint64_t i, uint64_t n) const noexcept {
        return process(block_op::multiply_exp, b, i, n);
    }
    uint64_t process_replacing_multiply_exp(float* b, uint64_t i, uint64_t n, float x) const noexcept {
        return process(block_op::replacing_multiply_exp, b, i, n, x);
    }

private:
    uint64_t length_ = 0;
    float start_ = 0.0f;
    float end_ = 0.0f;
    double delta_ = 0.0;
    double slope_ = 0.0;
    float curve_ = 0.0f;
    double negated_curve_ = 0.0;
    double inverse_length_ = 0.0;
    double power_ = 1.0;
};

// A segment's shape sampled for drawing: n levels from start_level at u = 0 in steps of
// 1/n (u = 1 itself not included). Curve amount k (-1..1):
//   k < 0: start + (end - start) u^(1 - 9k)
//   k > 0: end - (end - start) (1 - u)^(1 + 9k)
//   k = 0: start + (end - start) u
struct ahdsr_curve_table {
    float curve_amount = 0.0f;
    std::vector<float> samples;
    float start_level = 0.0f;
    float end_level = 0.0f;

    ahdsr_curve_table() = default;
    ahdsr_curve_table(float curve_amount, float start_level, float end_level, uint32_t n);

    // The level of the segment at fraction u (0..1), computed exactly.
    static float level_at(float curve_amount, float start_level, float end_level, double u) noexcept;

    size_t size() const noexcept { return samples.size(); }
    float operator[](size_t index) const noexcept;
};

} // namespace dsp
