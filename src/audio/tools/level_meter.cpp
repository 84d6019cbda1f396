#include "audio/tools/level_meter.h"

#include <algorithm>
#include <cmath>

namespace audio {

namespace {

constexpr double db_per_neper = 8.656170245333781; // 6 / ln 2: 6 dB per doubling

// 6 log2 x; silence (and anything not above 0) lies below every floor.
double to_db(float x) noexcept { return x > 0.0f ? std::log(double(x)) * db_per_neper : -HUGE_VAL; }

// The shown height of a level d dB (at or below 0): the cube root of its gain 2^(d / 6), in one
// call, as the mixer refreshes every channel's meters in its block.
float shown(double d) noexcept { return float(std::exp2(d / 18.0)); }

} // namespace

void level_meter::set_range(float floor_db, float ceiling_db) noexcept {
    floor_db_ = floor_db;
    ceiling_db_ = ceiling_db;
}

void level_meter::set_level(float x) noexcept {
    const float floor_db = floor_db_.load();
    const float ceiling_db = ceiling_db_.load();
    // A level as the last one on the same scale shows as it did (a NaN never matches).
    float value = shown_value_;
    if (x != shown_level_ || floor_db != shown_floor_ || ceiling_db != shown_ceiling_) {
        const double floor = floor_db;
        const double span = double(ceiling_db) - floor;
        // A range of no width shows everything at or above the floor as full scale.
        double e = span > 0.0 ? (to_db(x) - floor) / span : (to_db(x) >= floor ? 1.0 : 0.0);
        e = std::clamp(std::isnan(e) ? 0.0 : e, 0.0, 1.0);
        const double f = std::clamp(floor * (1.0 - e), std::min(floor, 0.0), 0.0);
        value = f == floor ? 0.0f : shown(f);
        shown_level_ = x;
        shown_floor_ = floor_db;
        shown_ceiling_ = ceiling_db;
        shown_value_ = value;
    }
    value_ = value;
    held_ = std::min(std::max(held_.load(), value), 1.0f);
    if (x > maximum_) maximum_ = x;
    if (x > 1.0f) over_count_ = over_count_ + 1;
    updated_ = 1;
}

void level_meter::set_reduction(float x) noexcept {
    const double r = to_db(x) - ceiling_db_.load();
    const float value = shown(std::min(r, 0.0));
    value_ = value;
    held_ = std::max(std::min(held_.load(), value), 0.0f);
    if (x < minimum_) minimum_ = x;
    updated_ = 1;
}

void level_meter::decay(float elapsed) noexcept { held_ = std::max(held_ - elapsed / fall_rate_, 0.0f); }

void level_meter::release(float elapsed) noexcept { held_ = std::min(held_ + elapsed / fall_rate_, 1.0f); }

void level_meter::reset_extremes() noexcept {
    maximum_ = 0.0f;
    minimum_ = 1.0f;
}

void level_meter::reset_reduction() noexcept {
    value_ = 1.0f;
    held_ = 1.0f;
    reset_extremes();
    over_count_ = 0;
}

float level_meter::get_peak() const noexcept { return std::clamp(held_.load(), 0.0f, 1.0f); }

} // namespace audio
