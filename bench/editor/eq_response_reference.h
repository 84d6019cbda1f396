#pragma once
// The reference of the editor-view benchmarks: the magnitude response of six peaking bands
// at 306 columns (the width of an effect view), in double precision, as an EQ view's curve
// needs it. A view's speed is reported as a ratio to this, measured in the same run, so that
// figures from machines of different speed and load compare.
#include <array>
#include <cmath>
#include <complex>
#include <cstddef>

namespace bench_reference {

inline constexpr std::size_t eq_columns = 306;
inline constexpr std::size_t eq_bands = 6;

struct peaking_band {
    double b0, b1, b2, a1, a2;  // normalised by a0
};

// A peaking band of the usual biquad design: centre, gain in dB, Q, at the sample rate.
inline peaking_band make_peaking_band(double hz, double db, double q, double rate) {
    const double a = std::pow(10.0, db / 40.0);
    const double w = 2.0 * M_PI * hz / rate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha / a;
    return {(1.0 + alpha * a) / a0, -2.0 * cw / a0, (1.0 - alpha * a) / a0, -2.0 * cw / a0, (1.0 - alpha / a) / a0};
}

inline std::array<peaking_band, eq_bands> reference_bands(double rate = 44100.0) {
    return {make_peaking_band(80, 4.5, 0.7, rate),    make_peaking_band(250, -3.0, 1.2, rate),
            make_peaking_band(900, 2.0, 2.0, rate),   make_peaking_band(2500, -6.0, 1.0, rate),
            make_peaking_band(6000, 3.5, 1.5, rate),  make_peaking_band(12000, -2.5, 0.8, rate)};
}

// The response in dB at 306 columns spread logarithmically from 20 Hz to 20 kHz; returns the
// sum of the column values, so that nothing of it can be left out.
inline double eq_response(const std::array<peaking_band, eq_bands>& bands, std::array<double, eq_columns>& db,
                          double rate = 44100.0) {
    double sum = 0.0;
    for (std::size_t i = 0; i < eq_columns; ++i) {
        const double hz = 20.0 * std::pow(1000.0, double(i) / double(eq_columns - 1));
        const double w = 2.0 * M_PI * hz / rate;
        const std::complex<double> z1 = std::polar(1.0, -w);
        const std::complex<double> z2 = z1 * z1;
        std::complex<double> h(1.0, 0.0);
        for (const peaking_band& b : bands) h *= (b.b0 + b.b1 * z1 + b.b2 * z2) / (1.0 + b.a1 * z1 + b.a2 * z2);
        db[i] = 20.0 * std::log10(std::abs(h));
        sum += db[i];
    }
    return sum;
}

} // namespace bench_reference
