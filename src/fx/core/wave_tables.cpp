#include "fx/core/wave_tables.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "fx/core/lfo_phase.h"

namespace dsp {

namespace {

constexpr double sine_step = 0.0030679615757712823; // 2 pi / 2048
constexpr double saturation = 14.985;                // 15 x 0.999

void fill(wave_tables& t) noexcept {
    for (uint32_t i = 0; i <= wave_tables::length; ++i) {
        const double s = std::sin(double(i) * sine_step);
        t.sine[i] = float(0.999 * s);
        t.saturated_sine[i] = float(0.999 * s > 0.0 ? 1.0 - std::exp(-saturation * s) : std::exp(saturation * s) - 1.0);
    }
    for (int32_t i = 0; i < int32_t(wave_tables::length); ++i) {
        // 32-bit integer arithmetic, truncating toward zero.
        const int32_t level = (67106816 - 65534 * i) / 2048;
        t.falling_ramp[i] = float(level) / 32768.0f;
    }
    t.sine[wave_tables::length] = t.sine[0];
    t.saturated_sine[wave_tables::length] = t.saturated_sine[0];
    t.falling_ramp[wave_tables::length] = t.falling_ramp[0];

    lfo_phase p;
    p.init(1.0, double(wave_tables::fine_length), 0.0);
    for (uint32_t k = 0; k < wave_tables::fine_length; ++k) {
        t.fine_sine[k] = float(std::sin(2.0 * M_PI * p.phase));
        p.phase += p.increment;
        lfo_random_step(p);
    }
    t.fine_sine[wave_tables::fine_length] = t.fine_sine[0];
}

} // namespace

namespace {

wave_tables tables;
std::atomic<bool> built{false};
std::once_flag building;

} // namespace

void build_wave_tables() {
    std::call_once(building, [] {
        fill(tables);
        built.store(true, std::memory_order_release);
    });
}

const wave_tables& get_wave_tables() {
    // Once built, a reader costs one load and never meets the once flag.
    if (!built.load(std::memory_order_acquire)) build_wave_tables();
    return tables;
}

bool wave_tables_built() noexcept { return built.load(std::memory_order_acquire); }

} // namespace dsp
