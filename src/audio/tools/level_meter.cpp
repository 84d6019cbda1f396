#include "audio/tools/level_meter.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double db_per_neper = 8.656170245333781; // 6 / ln 2: 6 dB per doubling
constexpr double cube_root = 0.3333333333;

// 6 log2 x; silence (and anything not above 0) lies below every floor.
double to_db(float x) noexcept { return x > 0.0f ? std::log(double(x)) * db_per_neper : -HUGE_VAL; }

} // namespace

void level_meter::set_range(float floor_db, float ceiling_db) noexcept {
    put(floor_db_, floor_db);
    put(ceiling_db_, ceiling_db);
}

void level_meter::set_level(float x) noexcept {
    const double floor = get(floor_db_);
    const double span = double(get(ceiling_db_)) - floor;
    // A range of no width shows everything at or above the floor as full scale.
    double e = span > 0.0 ? (to_db(x) - floor) / span : (to_db(x) >= floor ? 1.0 : 0.0);
    e = std::clamp(std::isnan(e) ? 0.0 : e, 0.0, 1.0);
    const double f = std::clamp(floor * (1.0 - e), std::min(floor, 0.0), 0.0);
    const double g = f == floor ? 0.0 : std::pow(2.0, f / 6.0);
    const float value = float(std::pow(g, cube_root));
    put(value_, value);
    put(held_, std::min(std::max(get(held_), value), 1.0f));
    if (x > get(maximum_)) put(maximum_, x);
    if (x > 1.0f) put(over_count_, get(over_count_) + 1);
    put(updated_, uint8_t(1));
}

void level_meter::set_reduction(float x) noexcept {
    const double r = to_db(x) - get(ceiling_db_);
    const float value = float(std::pow(std::pow(2.0, std::min(r, 0.0) / 6.0), cube_root));
    put(value_, value);
    put(held_, std::max(std::min(get(held_), value), 0.0f));
    if (x < get(minimum_)) put(minimum_, x);
    put(updated_, uint8_t(1));
}

void level_meter::decay(float elapsed) noexcept { put(held_, std::max(get(held_) - elapsed / fall_rate_, 0.0f)); }

void level_meter::release(float elapsed) noexcept { put(held_, std::min(get(held_) + elapsed / fall_rate_, 1.0f)); }

float level_meter::get_peak() const noexcept { return std::clamp(get(held_), 0.0f, 1.0f); }

void level_meter::reset_extremes() noexcept {
    put(maximum_, 0.0f);
    put(minimum_, 1.0f);
}

} // namespace audio
