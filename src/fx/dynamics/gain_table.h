#pragma once
// The static curve of the compressor and the auto gain limiter: a gain per input level,
// computed once per change of its settings so that the per-sample path is one interpolated
// read. The knee is softened by a one-pole low-pass run along the level axis, so a softer
// knee bends the curve earlier and more gradually.
#include <cstdint>

namespace dsp::sampler {

struct gain_table_shape {
    uint32_t steps;        // entries 0..steps are computed, for the levels k / steps
    float floor_db;        // levels below it (and silence) read as it
    bool infinite_ratio;   // a limiter: everything above the threshold comes down to it
};

inline constexpr gain_table_shape compressor_table_shape{4096, -120.0f, false};
inline constexpr gain_table_shape limiter_table_shape{1024, -1000.0f, true};

// Cutoff of the knee's smoothing filter in Hz: 500 at 0 % (hardest), 2 at 100 % (softest).
float knee_cutoff(float knee_percent) noexcept;

// The mean-square detector's coefficient, a 5 ms time constant.
float detector_coefficient(float sample_rate) noexcept;

// Writes entries 0..shape.steps of table (the caller owns any entry beyond). Ratio is ignored
// for an infinite-ratio shape. Every entry lies in (0, 1].
void build_gain_table(float* table, const gain_table_shape& shape, float threshold_db, float ratio,
                      float knee_percent, float sample_rate) noexcept;

} // namespace dsp::sampler
