#pragma once
// The state behind a level display: a display value from 0 to 1 spread by a cube root over
// the range from the floor to the ceiling in dB, a held value that falls (or, for gain
// reduction, rises back) at the fall rate, the extremes seen and a count of overs.
//
// Threads: the audio thread measures; an editor reads every field, clears the updated flag
// and resets the extremes while it runs. Each field is one relaxed atomic, so a display
// refresh sees an old or a new value, never a torn one.
#include <atomic>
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
    float get_value() const noexcept { return get(value_); }
    float get_maximum() const noexcept { return get(maximum_); }
    float get_minimum() const noexcept { return get(minimum_); }
    int32_t get_over_count() const noexcept { return get(over_count_); }
    float get_fall_rate() const noexcept { return fall_rate_; }
    float get_floor() const noexcept { return get(floor_db_); }
    float get_ceiling() const noexcept { return get(ceiling_db_); }
    bool is_updated() const noexcept { return get(updated_) != 0; }
    void clear_updated() noexcept { put(updated_, uint8_t(0)); }
    // Forgets the extremes (maximum 0, minimum 1); display and held value go on falling.
    void reset_extremes() noexcept;

private:
    template <class T>
    static T get(const std::atomic<T>& field) noexcept { return field.load(std::memory_order_relaxed); }
    template <class T>
    static void put(std::atomic<T>& field, T value) noexcept { field.store(value, std::memory_order_relaxed); }

    std::atomic<float> value_{0.0f};
    std::atomic<float> held_{0.0f};
    std::atomic<float> maximum_{0.0f};
    std::atomic<float> minimum_{1.0f};
    std::atomic<int32_t> over_count_{0};
    float fall_rate_;
    std::atomic<float> floor_db_{-120.0f};
    std::atomic<float> ceiling_db_{6.0f};
    std::atomic<uint8_t> updated_{0};
};

} // namespace audio
