// The layer's reads of its holders (engine/layer/layer_holders.h), here above the layer.
#include "engine/layer/layer_holders.h"

#include "engine/project/multi.h"
#include "engine/project/project.h"

namespace dsp::sampler {

float block_start_gain(const multi& set) noexcept { return set.get_block_start_gain(); }
float block_end_gain(const multi& set) noexcept { return set.get_block_end_gain(); }
float block_start_gain(const ::project& owner) noexcept { return owner.get_block_start_gain(); }
float block_end_gain(const ::project& owner) noexcept { return owner.get_block_end_gain(); }

bool tunes_by_reference_pitch(const multi& set) noexcept {
    return (set.get_flags() & multi::flag_tune_by_reference_pitch) != 0;
}
bool tunes_by_reference_pitch(const ::project& owner) noexcept {
    return (owner.get_flags() & ::project::flag_tune_by_reference_pitch) != 0;
}
float transpose_of(const multi& set) noexcept { return set.get_transpose(); }
float transpose_of(const ::project& owner) noexcept { return owner.get_transpose(); }
float tuning_factor_of(const multi& set) noexcept { return set.get_tuning_factor(); }
float tuning_factor_of(const ::project& owner) noexcept { return owner.get_tuning_factor(); }

int32_t index_of(const multi& set) noexcept { return set.get_index(); }
bool answers_layer_keyswitch(const multi& set, int32_t key) noexcept { return set.answers_layer_keyswitch(key); }

ranked_spin_lock& outer_lock_of(::project& owner) noexcept { return owner.get_outer_lock(); }
dsp::mixer::mixer& mixer_of(::project& owner) noexcept { return owner.get_mixer(); }

} // namespace dsp::sampler
