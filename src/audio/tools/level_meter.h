#pragma once
// The state behind a level display: a display value from 0 to 1 spread by a cube root over
// the range from the floor to the ceiling in dB, a held value that falls (or, for gain
// reduction, rises back) at the fall rate, the extremes seen and a count of overs.
//
// Threads: the audio thread writes a meter and the editor reads it without a lock, so every
// field is a relaxed atomic (one plain move on the machines we run on, and no data race).
#include <atomic>
#include <cstdint>
#include <limits>

namespace audio {

class level_meter {
public:
    // fall_rate: elapsed time units for the held value to travel the whole scale.
    explicit level_meter(float fall_rate) noexcept : fall_rate_(fall_rate) {}
    level_meter(const level_meter&) = default;
    level_meter& operator=(const level_meter&) = default;

    void set_range(float floor_db, float ceiling_db) noexcept;
    // A linear level: the display value, the held value rises to it; above 1.0 it is an over.
    void set_level(float x) noexcept;
    // A linear gain below 1 shown as reduction: the held value falls to it.
    void set_reduction(float x) noexcept;
    void decay(float elapsed) noexcept;
    void release(float elapsed) noexcept;
    // Maximum level 0 and minimum level 1.0: the editor's reset of its peak readouts.
    void reset_extremes() noexcept;
    // A reduction meter showing no reduction: display and held values 1.0, extremes and overs cleared.
    void reset_reduction() noexcept;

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
    // Whether a level came since the last call, clearing the mark in the same step: a level the
    // audio thread stores meanwhile marks it again and is seen next time.
    bool take_updated() noexcept { return updated_.exchange(0) != 0; }

private:
    template <class T>
    class relaxed {
    public:
        relaxed(T v = T()) noexcept : v_(v) {}
        relaxed(const relaxed& o) noexcept : v_(o.load()) {}
        relaxed& operator=(const relaxed& o) noexcept { return *this = o.load(); }
        relaxed& operator=(T v) noexcept {
            v_.store(v, std::memory_order_relaxed);
            return *this;
        }
        T load() const noexcept { return v_.load(std::memory_order_relaxed); }
        T exchange(T v) noexcept { return v_.exchange(v, std::memory_order_relaxed); }
        operator T() const noexcept { return load(); }

    private:
        std::atomic<T> v_;
    };

    relaxed<float> value_ = 0.0f;
    relaxed<float> held_ = 0.0f;
    relaxed<float> maximum_ = 0.0f;
    relaxed<float> minimum_ = 1.0f;
    relaxed<int32_t> over_count_ = 0;
    relaxed<float> fall_rate_;
    relaxed<float> floor_db_ = -120.0f;
    relaxed<float> ceiling_db_ = 6.0f;
    relaxed<uint8_t> updated_ = 0;
    // The last level set_level showed, on which scale, and its display value: the log and
    // exp2 behind it are most of a meter's cost, and a steady level or silence repeats.
    relaxed<float> shown_level_ = std::numeric_limits<float>::quiet_NaN();
    relaxed<float> shown_floor_ = 0.0f;
    relaxed<float> shown_ceiling_ = 0.0f;
    relaxed<float> shown_value_ = 0.0f;
};

} // namespace audio
