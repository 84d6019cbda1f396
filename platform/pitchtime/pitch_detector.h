#pragma once
// Fundamental period estimation for the analysis: a difference-function search (cumulative
// mean normalised, with an absolute threshold). Long periods are searched on a decimated
// signal, so that low voices stay affordable; short ones at the full rate, where decimation
// would blur them. Not part of the kit's interface.
#include <vector>

namespace platform::pitchtime::detail {

struct pitch_estimate {
    float period = 0.0f;  // full-rate frames; 0 when the window holds no clear period
    float voicing = 0.0f; // periodicity 0..1; 0 when unvoiced
};

class pitch_detector {
public:
    explicit pitch_detector(float sample_rate);

    int decimation() const noexcept { return decimation_; }
    int min_period() const noexcept { return min_period_; } // full-rate frames
    int max_period() const noexcept { return max_period_; }
    // Frames one estimate reads: decimated ones, and full-rate ones around the same centre.
    int span() const noexcept { return long_.span(); }
    int full_rate_span() const noexcept { return short_.span(); }

    // Estimates the period from span() decimated frames and full_rate_span() full-rate frames,
    // both centred on the same place.
    pitch_estimate estimate(const float* decimated, const float* full_rate);

private:
    // One search over lags 1..max_lag with a window as long as the longest lag.
    struct search {
        int max_lag = 0;
        int span() const noexcept { return 2 * max_lag; }
        std::vector<float> curve; // normalised difference by lag
        void measure(const float* x);
        // The first dip below the threshold from lag `from`, followed to its bottom, between
        // frames; 0 when there is none before `to`.
        double first_dip(int from, int to, float& depth) const;
    };

    int decimation_;
    int min_period_;
    int max_period_;
    search short_; // full rate, lags up to 16 decimated frames
    search long_;  // decimated
};

// Sums over n frames of (a - b)^2 and of a * b, in the analysis's inner loops.
float squared_distance(const float* a, const float* b, int n);
float dot_product(const float* a, const float* b, int n);

} // namespace platform::pitchtime::detail
