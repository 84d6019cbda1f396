#include "modulation/modulator_pools.h"

#include <array>
#include <utility>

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

} // namespace

void reserve_modulator_pools(uint64_t count) {
    // Classes of one size share a pool: the need adds up per pool.
    std::array<std::pair<memory::quick_allocator_impl*, int64_t>, 32> need{};
    std::size_t distinct = 0;
    auto add = [&](memory::quick_allocator_impl& pool, int64_t blocks) {
        std::size_t i = 0;
        while (i < distinct && need[i].first != &pool) ++i;
        if (i == distinct) need[distinct++] = {&pool, 0};
        need[i].second += blocks;
    };
    const int64_t n = int64_t(count);
    add(pool_of<ramp_mod>(), n);
    add(pool_of<delay_ramp_mod>(), n);
    add(pool_of<external_linear_value_modifier>(), n);
    add(pool_of<external_centered_value_modifier>(), n);
    add(pool_of<external_linear_matrix_value_modifier>(), n);
    add(pool_of<external_dynamic_value_modifier>(), n);
    add(pool_of<external_centered_dynamic_value_modifier>(), n);
    add(pool_of<tempo_sync_modifier>(), n);
    add(pool_of<ahdsr_mod>(), n);
    add(pool_of<ahdsr_modifier>(), n);
    add(pool_of<dsp_lfo_mod>(), n);
    add(pool_of<dsp_lfo_modifier>(), n);
    add(pool_of<dsp_step_modifier_mod>(), n);
    add(pool_of<dsp_step_modifier>(), n);
    add(pool_of<dsp_flexible_env_mod>(), n);
    add(pool_of<dsp_flexible_env_modifier>(), n);
    // Every modulator above sits in one list node (a voice's list or a modulator's children).
    add(pool_of<value_modifier_list::node_type>(), 16 * n);
    // A step modulator's smoothing source holds a few points per block: a start, a step
    // change or two with their ramp ends, and the block's end.
    add(pool_of<external_mod_data_list::node_type>(), 8 * n);
    add(dsp::sampler::followed_volume::node_pool(), n);
    add(dsp::sampler::followed_pitch::node_pool(), n);
    add(dsp::sampler::followed_pan::node_pool(), n);
    for (std::size_t i = 0; i < distinct; ++i)
        while (need[i].first->get_free_blocks() < need[i].second) need[i].first->grow();
}

} // namespace dsp::modifier
