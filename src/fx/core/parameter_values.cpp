#include "fx/core/parameter_values.h"

#include <cmath>

namespace dsp::values {

namespace {

// One step of the control range: x scaled to whole steps, halves rounded up (x >= 0, so the
// truncation toward zero is a floor), back in the natural unit. Formed in double precision.
double stepped(float x, int min, int max, int scale) noexcept {
    const double range = double(max) - double(min);
    const double steps = double(int(double(clamp_control(x)) * range * double(scale) + 0.5));
    return steps / double(scale) + double(min);
}

float normalized(double value, int min, int max) noexcept {
    return clamp_control(float((value - double(min)) / (double(max) - double(min))));
}

// Clamps to the range; not-a-number counts as the minimum so the invariant holds.
float clamped(float value, float min, float max) noexcept {
    if (!(value > min)) return min;
    return value > max ? max : value;
}

constexpr double ln2 = 0.69314718055994530942;

// A natural value and the quantity derived from it, stored together.
template <float (*Derive)(float)>
void store(shared_field<float>& natural, shared_field<float>& derived, float value) noexcept {
    natural = value;
    derived = Derive(value);
}

} // namespace

float clamp_control(float x) noexcept {
    if (!(x > 0.0f)) return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

// ---- straight float ----

straight_float_base::straight_float_base(float value, int min, int max) noexcept
    : value_(clamped(value, float(min), float(max))) {}

void straight_float_base::set_normalized_in(float x, int min, int max, int scale) noexcept {
    value_ = float(stepped(x, min, max, scale));
}

float straight_float_base::get_normalized_in(int min, int max) const noexcept {
    return normalized(value_.load(), min, max);
}

void straight_float_base::set_in(float value, int min, int max) noexcept {
    value_ = clamped(value, float(min), float(max));
}

// ---- volume ----

float volume_base::gain_of(float db) noexcept {
    if (!(db > floor_db)) return 0.0f;
    return float(std::exp(double(db) / (6.0 / ln2)));
}

void volume_base::set_normalized_in(float x, int min, int max, int scale) noexcept {
    store<&gain_of>(db_, gain_, float(stepped(x, min, max, scale)));
}

float volume_base::get_normalized_in(int min, int max) const noexcept { return normalized(db_.load(), min, max); }

void volume_base::set_in(float db, int min, int max) noexcept {
    store<&gain_of>(db_, gain_, clamped(db, float(min), float(max)));
}

// ---- pitch ----

float pitch_base::ratio_of(float semitones) noexcept { return float(std::exp(double(semitones) / (12.0 / ln2))); }

void pitch_base::set_normalized_in(float x, int min, int max, int scale) noexcept {
    store<&ratio_of>(semitones_, ratio_, float(stepped(x, min, max, scale)));
}

float pitch_base::get_normalized_in(int min, int max) const noexcept { return normalized(semitones_.load(), min, max); }

void pitch_base::set_in(float semitones, int min, int max) noexcept {
    store<&ratio_of>(semitones_, ratio_, clamped(semitones, float(min), float(max)));
}

// ---- time ----

time_frames_base::time_frames_base(float ms, float sample_rate, float minimum, float maximum) noexcept
    : ms_(clamped(ms, minimum, maximum)), sample_rate_(sample_rate), minimum_(minimum), maximum_(maximum) {}

uint64_t time_frames_base::frames_of(float ms, float sample_rate) noexcept {
    const double frames = double(sample_rate) * 0.001 * double(ms) + 0.5;
    // A negative rate or time has no frames; never convert a negative double to unsigned.
    return frames > 0.0 ? uint64_t(frames) : 0;
}

void time_frames_base::set(float ms) { ms_ = clamped(ms, minimum_, maximum_); }

float time_frames_base::get_normalized() const {
    return clamp_control((ms_.load() - minimum_) / (maximum_ - minimum_));
}

void time_frames_base::set_normalized_in(float x, int scale) noexcept {
    // Single precision for the time, as stored presets and automation expect it.
    const float steps = float(int(clamp_control(x) * float(scale) * (maximum_ - minimum_) + 0.5f));
    ms_ = steps / float(scale) + minimum_;
}

// ---- integer ----

void integer_base::set_normalized_in(float x, int min, int max) noexcept {
    value_ = int32_t(int(double(clamp_control(x)) * (double(max) - double(min)) + 0.5) + min);
}

float integer_base::get_normalized_in(int min, int max) const noexcept { return normalized(value_.load(), min, max); }

// ---- container ----

dsp_parameter_container::~dsp_parameter_container() = default;

} // namespace dsp::values
