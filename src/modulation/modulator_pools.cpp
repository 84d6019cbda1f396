#include "modulation/modulator_pools.h"

#include <algorithm>
#include <atomic>

#include "fx/core/modulation_list.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/external_value_modifiers.h"
#include "modulation/flexible_env_mod.h"
#include "modulation/followed_value.h"
#include "modulation/lfo_mod.h"
#include "modulation/ramp_mod.h"
#include "modulation/step_modifier_mod.h"
#include "modulation/tempo_sync_modifier.h"

namespace dsp::modifier {

namespace {

template <class T>
memory::quick_allocator_impl& pool_of() {
    return memory::static_quick_allocator<T>::pool();
}

// One share for each class a voice builds, with the blocks it takes per voice: classes of one
// size share a pool, and their shares add up there, beside what other owners keep.
struct modulator_share {
    memory::kept_blocks kept;
    int64_t per_voice;
};

struct modulator_spare {
    modulator_share shares[22] = {
        {memory::kept_blocks(pool_of<ramp_mod>()), 1},
        {memory::kept_blocks(pool_of<delay_ramp_mod>()), 1},
        {memory::kept_blocks(pool_of<external_linear_value_modifier>()), 1},
        {memory::kept_blocks(pool_of<external_centered_value_modifier>()), 1},
        {memory::kept_blocks(pool_of<external_centered_following_modifier>()), 1},
        {memory::kept_blocks(pool_of<external_linear_matrix_value_modifier>()), 1},
        {memory::kept_blocks(pool_of<external_dynamic_value_modifier>()), 1},
        {memory::kept_blocks(pool_of<external_centered_dynamic_value_modifier>()), 1},
        {memory::kept_blocks(pool_of<tempo_sync_modifier>()), 1},
        {memory::kept_blocks(pool_of<ahdsr_mod>()), 1},
        {memory::kept_blocks(pool_of<ahdsr_modifier>()), 1},
        {memory::kept_blocks(pool_of<dsp_lfo_mod>()), 1},
        {memory::kept_blocks(pool_of<dsp_lfo_modifier>()), 1},
        {memory::kept_blocks(pool_of<dsp_step_modifier_mod>()), 1},
        {memory::kept_blocks(pool_of<dsp_step_modifier>()), 1},
        {memory::kept_blocks(pool_of<dsp_flexible_env_mod>()), 1},
        {memory::kept_blocks(pool_of<dsp_flexible_env_modifier>()), 1},
        // Every modulator above sits in one list node (a voice's list or a modulator's children).
        {memory::kept_blocks(pool_of<value_modifier_list::node_type>()), 16},
        // A step modulator's smoothing source holds a few points per block: a start, a step
        // change or two with their ramp ends, and the block's end.
        {memory::kept_blocks(pool_of<external_mod_data_list::node_type>()), 8},
        {memory::kept_blocks(dsp::sampler::followed_volume::node_pool()), 1},
        {memory::kept_blocks(dsp::sampler::followed_pitch::node_pool()), 1},
        {memory::kept_blocks(dsp::sampler::followed_pan::node_pool()), 1},
    };
    std::atomic<uint64_t> voices{0};
};

modulator_spare& spare() {
    static modulator_spare kept;
    return kept;
}

} // namespace

void reserve_modulator_pools(uint64_t count) {
    modulator_spare& kept = spare();
    uint64_t largest = kept.voices.load(std::memory_order_relaxed);
    while (largest < count && !kept.voices.compare_exchange_weak(largest, count, std::memory_order_relaxed)) {
    }
    const int64_t voices = int64_t(std::max(largest, count));
    for (modulator_share& share : kept.shares) share.kept.set(voices * share.per_voice);
    for (modulator_share& share : kept.shares) share.kept.pool().top_up_kept_blocks();
}

bool modulator_pools_run_low() noexcept {
    for (const modulator_share& share : spare().shares)
        if (!share.kept.pool().holds_kept_blocks()) return true;
    return false;
}

} // namespace dsp::modifier
