#pragma once
// The state behind a level display: a display value from 0 to 1 spread by a cube root over
// the range from the floor to the ceiling in dB, a held value that falls (or, for gain
// reduction, rises back) at the fall rate, the extremes seen and a count of overs.
#include <cstdint>

namespace audio {

class level_meter {
public:
    // fall_rate: elapsed time units for the held value to travel the whole scale.
    explicit level_meter(float fall_rate) noexcept : fall_rate_(fall_rate) {}

    void set_range(float floor_db, float ceiling_db) noexcept;
    // A linear level: the display value, the held value rises to it; above 1.0 it is an over.
    void set_level(float x) noexcept;
    // A linear gain below 1 shown as reduction: the held value falls to it.
    void set_reduction(float x) noexcept;
    void decay(float elapsed) noexcept;
    void release(float elapsed) noexcept;

    // The held value, 0 to 1.
    float get_peak() const noexcept;
    float get_value() const noexcept { return value_; }
    float get_maximum() const noexcept { return maximum_; }
    float get_minimum() const noexcept { return minimum_; }
    int32_t get_over_count() const noexcept { return over_count_; }
    float get_floor() const noexcept { return floor_db_; }
    float get_ceiling() const noexcept { return ceiling_db_; }
    bool is_updated() const noexcept { return updated_ != 0; }
    void clear_updated() noexcept { updated_ = 0; }

private:
    float value_ = 0.0f;
    float held_ = 0.0f;
    float maximum_ = 0.0f;
    float minimum_ = 1.0f;
    int32_t over_count_ = 0;
    float fall_rate_;
    float floor_db_ = -120.0f;
    float ceiling_db_ = 6.0f;
    uint8_t updated_ = 0;
};

} // namespace audio
