#pragma once
// Parameter values: a setting in its natural unit (Hz, dB, semitones, ms, a count) beside the
// quantity the signal path reads (gain, frequency ratio, frame count), converted both ways to
// the control value 0..1 of knobs, automation and host parameters. Range and step are template
// arguments; the arithmetic lives once in the bases so every instance rounds the same way.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "fx/core/shared_field.h"

namespace dsp::values {

// Control values below 0 and not-a-number count as 0, above 1 as 1.
float clamp_control(float x) noexcept;

class dsp_parameter {
public:
    virtual void set_normalized(float x) = 0;
    virtual float get_normalized() const = 0;

protected:
    dsp_parameter() = default;
    dsp_parameter(const dsp_parameter&) = default;
    dsp_parameter& operator=(const dsp_parameter&) = default;
    ~dsp_parameter() = default; // owned as members, never deleted through this type
};

class dsp_parameter_ex : public dsp_parameter {
public:
    virtual void set(float value) = 0;
    virtual float get() const = 0;

protected:
    dsp_parameter_ex() = default;
    dsp_parameter_ex(const dsp_parameter_ex&) = default;
    dsp_parameter_ex& operator=(const dsp_parameter_ex&) = default;
    ~dsp_parameter_ex() = default;
};

// ---- straight float: the value itself ----

class straight_float_base : public dsp_parameter_ex {
public:
    float get() const override { return value_.load(); }

protected:
    straight_float_base(float value, int min, int max) noexcept;
    ~straight_float_base() = default;
    void set_normalized_in(float x, int min, int max, int scale) noexcept;
    float get_normalized_in(int min, int max) const noexcept;
    void set_in(float value, int min, int max) noexcept;

    shared_field<float> value_;
};

template <int Min, int Max, int Scale>
class straight_float : public straight_float_base {
    static_assert(Min < Max && Scale > 0);

public:
    explicit straight_float(float value) noexcept : straight_float_base(value, Min, Max) {}
    void set_normalized(float x) override { set_normalized_in(x, Min, Max, Scale); }
    float get_normalized() const override { return get_normalized_in(Min, Max); }
    void set(float value) override { set_in(value, Min, Max); }
};

// ---- volume: dB with a linear gain of 2^(dB/6), 0 at or below -120 dB ----

class volume_dsp_base {
public:
    float get_gain() const noexcept { return gain_.load(); }

protected:
    shared_field<float> gain_{1.0f};
};

class volume_base : public dsp_parameter_ex, public volume_dsp_base {
public:
    static constexpr float floor_db = -120.0f;

    float get() const override { return db_.load(); }
    float get_db() const noexcept { return db_.load(); }

    // 6 dB per doubling, exactly; the floor gives silence whatever the instance's own minimum.
    static float gain_of(float db) noexcept;

protected:
    volume_base() = default;
    ~volume_base() = default;
    void set_normalized_in(float x, int min, int max, int scale) noexcept;
    float get_normalized_in(int min, int max) const noexcept;
    void set_in(float db, int min, int max) noexcept;

    shared_field<float> db_{0.0f};
};

template <int Min, int Max, int Scale>
class volume : public volume_base {
    static_assert(Min < Max && Scale > 0);

public:
    explicit volume(float db) noexcept { set_in(db, Min, Max); }
    void set_normalized(float x) override { set_normalized_in(x, Min, Max, Scale); }
    float get_normalized() const override { return get_normalized_in(Min, Max); }
    void set(float db) override { set_in(db, Min, Max); }
};

// ---- pitch: semitones with a frequency ratio of 2^(semitones/12) ----

class pitch_dsp_base {
public:
    float get_ratio() const noexcept { return ratio_.load(); }

protected:
    shared_field<float> ratio_{1.0f};
};

class pitch_base : public dsp_parameter_ex, public pitch_dsp_base {
public:
    float get() const override { return semitones_.load(); }
    float get_semitones() const noexcept { return semitones_.load(); }

    static float ratio_of(float semitones) noexcept;

protected:
    pitch_base() = default;
    ~pitch_base() = default;
    void set_normalized_in(float x, int min, int max, int scale) noexcept;
    float get_normalized_in(int min, int max) const noexcept;
    void set_in(float semitones, int min, int max) noexcept;

    shared_field<float> semitones_{0.0f};
};

template <int Min, int Max, int Scale>
class pitch : public pitch_base {
    static_assert(Min < Max && Scale > 0);

public:
    explicit pitch(float semitones) noexcept { set_in(semitones, Min, Max); }
    void set_normalized(float x) override { set_normalized_in(x, Min, Max, Scale); }
    float get_normalized() const override { return get_normalized_in(Min, Max); }
    void set(float semitones) override { set_in(semitones, Min, Max); }
};

// ---- time: milliseconds with a frame count at the owner's sample rate ----
// The range is given at construction, not as template arguments. The frames are worked out
// from the time and the rate whenever they are read, so that a rate change and an edit of the
// time on another thread can never leave a count that belongs to neither.

class time_frames_base : public dsp_parameter_ex {
public:
    float get() const override { return ms_.load(); }
    float get_ms() const noexcept { return ms_.load(); }
    float get_sample_rate() const noexcept { return sample_rate_.load(); }
    uint64_t get_frames() const noexcept { return frames_of(ms_.load(), sample_rate_.load()); }
    float get_minimum() const noexcept { return minimum_; }
    float get_maximum() const noexcept { return maximum_; }

    void set(float ms) override;
    float get_normalized() const override;

    // The owner's sample rate changed: the time stays, the frames follow.
    void set_sample_rate(float sample_rate) noexcept { sample_rate_ = sample_rate; }

    static uint64_t frames_of(float ms, float sample_rate) noexcept;

protected:
    time_frames_base(float ms, float sample_rate, float minimum, float maximum) noexcept;
    time_frames_base(const time_frames_base&) = default;
    time_frames_base& operator=(const time_frames_base&) = default;
    ~time_frames_base() = default;
    void set_normalized_in(float x, int scale) noexcept;

    shared_field<float> ms_;
    shared_field<float> sample_rate_;
    float minimum_;
    float maximum_;
};

template <int Scale>
class time_frames : public time_frames_base {
    static_assert(Scale > 0);

public:
    time_frames(float ms, float sample_rate, float minimum, float maximum) noexcept
        : time_frames_base(ms, sample_rate, minimum, maximum) {}
    void set_normalized(float x) override { set_normalized_in(x, Scale); }
};

// ---- integer: a whole number; no natural-unit conversions, read and written directly ----

class integer_base : public dsp_parameter {
public:
    int32_t get() const noexcept { return value_.load(); }

protected:
    explicit integer_base(int32_t value) noexcept : value_(value) {}
    ~integer_base() = default;
    void set_normalized_in(float x, int min, int max) noexcept;
    float get_normalized_in(int min, int max) const noexcept;
    static int32_t clamp_in(int32_t value, int min, int max) noexcept {
        return value < min ? min : value > max ? max : value;
    }

    shared_field<int32_t> value_;
};

template <int Min, int Max>
class integer : public integer_base {
    static_assert(Min < Max);

public:
    explicit integer(int32_t value) noexcept : integer_base(clamp_in(value, Min, Max)) {}
    void set(int32_t value) noexcept { value_ = clamp_in(value, Min, Max); }
    void set_normalized(float x) override { set_normalized_in(x, Min, Max); }
    float get_normalized() const override { return get_normalized_in(Min, Max); }
};

// ---- the parameter table of a module: index -> name and value object ----

class dsp_parameter_container {
public:
    struct entry {
        const char* name;
        dsp_parameter* parameter;
        // At most eight characters, as a host's parameter list shows them.
        const char* short_name = "";
        // What the owner's panel shows of the control value x: offset + scale x.
        double shown_scale = 100.0;
        double shown_offset = 0.0;
    };

    dsp_parameter_container() = default;
    dsp_parameter_container(std::initializer_list<entry> entries) : entries_(entries) {}
    // The entries point into one owner: copying a table to another owner would be wrong.
    dsp_parameter_container(const dsp_parameter_container&) = delete;
    dsp_parameter_container& operator=(const dsp_parameter_container&) = delete;
    dsp_parameter_container(dsp_parameter_container&&) noexcept = default;
    dsp_parameter_container& operator=(dsp_parameter_container&&) noexcept = default;
    virtual ~dsp_parameter_container();

    std::size_t size() const noexcept { return entries_.size(); }
    const entry& operator[](std::size_t index) const noexcept { return entries_[index]; }

    // The entry for a parameter index, or null when the index is outside the table.
    const entry* find(int32_t index) const noexcept {
        return index >= 0 && static_cast<std::size_t>(index) < entries_.size() ? &entries_[index] : nullptr;
    }

private:
    std::vector<entry> entries_; // the value objects belong to the module, not to the table
};

} // namespace dsp::values
