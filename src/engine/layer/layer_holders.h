#pragma once
// What a layer reads of the layer set and the project that hold it. Declared here, below
// them, and defined with them (each the holder's own accessor), so that the layer never
// includes the part above it.
#include <cstdint>

class project;

namespace dsp::mixer {
class mixer;
}

namespace dsp::sampler {

class multi;
class ranked_spin_lock;

// The holder's gain over the running block, at its start and at its end.
float block_start_gain(const multi& set) noexcept;
float block_end_gain(const multi& set) noexcept;
float block_start_gain(const ::project& owner) noexcept;
float block_end_gain(const ::project& owner) noexcept;

// A holder tunes its layers either by its reference pitch (the tuning factor) or by its
// transpose.
bool tunes_by_reference_pitch(const multi& set) noexcept;
bool tunes_by_reference_pitch(const ::project& owner) noexcept;
float transpose_of(const multi& set) noexcept;
float transpose_of(const ::project& owner) noexcept;
float tuning_factor_of(const multi& set) noexcept;
float tuning_factor_of(const ::project& owner) noexcept;

int32_t index_of(const multi& set) noexcept;
// Whether a layer of the set has that key as its layer keyswitch.
bool answers_layer_keyswitch(const multi& set, int32_t key) noexcept;

ranked_spin_lock& outer_lock_of(::project& owner) noexcept;
dsp::mixer::mixer& mixer_of(::project& owner) noexcept;

} // namespace dsp::sampler
