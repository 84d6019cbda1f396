#pragma once
// Mappings between normalised control values that the layer, its sections and the editor
// share, and the conversion of automation ranges stored before some effect parameters changed
// their control taper.
#include <cstdint>

namespace dsp::sampler {

// Envelope times: t frames on a scale s (1000000 attack and release, 4000000 decay).
float time_to_normalized(float t, float s) noexcept;
float normalized_to_time(float n, float s) noexcept;

// A normalised value of the range u..w expressed on the range p..q, and back.
float rescale_normalized(float n, float p, float q, float u, float w) noexcept;
float rescale_normalized_back(float n, float p, float q, float u, float w) noexcept;

// The fields of an automation item of an effect parameter that the conversion changes.
struct automation_range {
    int32_t parameter = 0;
    float minimum = 0.0f;
    float maximum = 1.0f;
    float last = 0.0f;
    float curve = 0.0f;
};

enum class legacy_taper { none, cubic, fourth_power, cube_root, square };

// The conversion for an effect type and parameter index (none for every other pair).
legacy_taper legacy_taper_of(int32_t effect_type, int32_t parameter) noexcept;

// For items of files written before the taper change: min, max and last raised to the
// conversion's power, the curve shifted and held to -4..4; returns the converted last value,
// or x when no conversion applies (the item then stays as it was).
float convert_legacy_automation_range(automation_range& item, int32_t effect_type, float x) noexcept;

} // namespace dsp::sampler
