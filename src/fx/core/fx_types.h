#pragma once
// The effect types: id, class stem (dsp::sampler::<stem>_dsp_fx_module), long and short name,
// the highest state version a type's chunk reader accepts, and how many characters of an
// instance name its chunk keeps. Ids run 1..72; no type has id 10.
#include <cstdint>

namespace dsp::sampler {

struct fx_type_info {
    int32_t id;
    const char* stem;
    const char* name;
    const char* short_name;
    int32_t highest_state_version;
    uint32_t name_limit;
};

inline constexpr int32_t fx_type_count = 71;
inline constexpr int32_t fx_type_id_min = 1;
inline constexpr int32_t fx_type_id_max = 72;

// The type with this id, or null when no type has it.
const fx_type_info* find_fx_type(int32_t type_id) noexcept;

// All types in id order.
const fx_type_info* fx_types_begin() noexcept;
const fx_type_info* fx_types_end() noexcept;

} // namespace dsp::sampler
