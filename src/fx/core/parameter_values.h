#pragma once
// Parameter value objects: a setting in its natural unit, clamped to the range given by
// the template arguments, beside the quantity the signal path reads (gain, ratio).
#include <algorithm>
#include <cmath>

namespace dsp::values {

// 2^(value / per_doubling), formed as the system always has: exp(value / (per_doubling / ln 2)).
inline float doublings(float value, double per_doubling) noexcept {
    return static_cast<float>(std::exp(double(value) / (per_doubling / std::log(2.0))));
}

// The linear gain that voices and mixers read; they may keep a pointer to it.
struct volume_dsp_base {
    float gain = 1.0f;
};

// The frequency ratio that voices read; they may keep a pointer to it.
struct pitch_dsp_base {
    float ratio = 1.0f;
};

template <int Min, int Max, int Scale>
class straight_float {
public:
    explicit straight_float(float value) noexcept { set(value); }

    void set(float value) noexcept { value_ = std::clamp(value, float(Min), float(Max)); }
    float get() const noexcept { return value_; }

private:
    float value_ = float(Min);
};

// Gain 2^(dB/6), so 6 dB doubles it exactly; -120 dB and below are silence.
template <int Min, int Max, int Scale>
class volume : public volume_dsp_base {
public:
    explicit volume(float db) noexcept { set(db); }

    void set(float db) noexcept {
        db_ = std::clamp(db, float(Min), float(Max));
        gain = db_ > -120.0f ? doublings(db_, 6.0) : 0.0f;
    }
    float get() const noexcept { return db_; }

private:
    float db_ = 0.0f;
};

// Ratio 2^(semitones/12).
template <int Min, int Max, int Scale>
class pitch : public pitch_dsp_base {
public:
    explicit pitch(float semitones) noexcept { set(semitones); }

    void set(float semitones) noexcept {
        semitones_ = std::clamp(semitones, float(Min), float(Max));
        ratio = doublings(semitones_, 12.0);
    }
    float get() const noexcept { return semitones_; }

private:
    float semitones_ = 0.0f;
};

} // namespace dsp::values
