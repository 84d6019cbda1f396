#include "audio/tools/resample_cubic.h"

namespace Audio::tools {

namespace {

inline float cubic(float y0, float y1, float y2, float y3, float f) noexcept {
    const float f2 = f * f;
    return y1 + f * (0.5f * (y2 - y0) + 0.5f * f2 * (3.0f * (y1 - y2) + y3 - y0)) +
           f2 * (y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3);
}

// The unsigned 32-bit index of a position, as the stored impulse lengths allow; positions
// beyond it read as past the end.
inline uint64_t index_of(double t) noexcept { return t < 4294967296.0 ? uint64_t(uint32_t(t)) : UINT64_MAX; }

} // namespace

void resample_cubic(float* destination, const float* source, uint64_t n, double step) noexcept {
    double t = 0.0;
    for (uint64_t k = 0; k < n; ++k, t += step) {
        const uint64_t i = uint64_t(uint32_t(t));
        const float f = float(t - double(i));
        destination[k] = cubic(source[i], source[i + 1], source[i + 2], source[i + 3], f);
    }
}

void resample_cubic_bounded(float* destination, const float* source, uint64_t n, uint64_t length,
                            double step) noexcept {
    double t = 0.0;
    for (uint64_t k = 0; k < n; ++k, t += step) {
        const uint64_t i = index_of(t);
        if (i >= length) {
            destination[k] = 0.0f;
            continue;
        }
        const float f = float(t - double(i));
        const auto y = [&](uint64_t j) noexcept { return j < length ? source[j] : 0.0f; };
        destination[k] = cubic(source[i], y(i + 1), y(i + 2), y(i + 3), f);
    }
}

} // namespace Audio::tools
