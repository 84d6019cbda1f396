#pragma once
// The number of channel buffers a module's block holds: its channel configuration's count, a
// configuration without channels (or a nonsensical negative count) giving none.
#include <cstdint>

#include "fx/core/dsp_fx_module.h"

namespace dsp::sampler {

inline uint32_t processed_channel_count(const dsp_fx_module& m) noexcept {
    const int32_t count = m.get_channel_info().get_channel_count();
    return count > 0 ? uint32_t(count) : 0;
}

} // namespace dsp::sampler
