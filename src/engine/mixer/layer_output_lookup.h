#pragma once
// What a layer remembers of the mixer channel its block goes into (see
// mixer::write_layer_output), kept by the layer and read and written under the mixer lock.
#include <cstdint>

namespace dsp::mixer {

class channel;

struct layer_output_lookup {
    // The set index of a layer in no layer set, which has no channel of its own.
    static constexpr int32_t no_set = INT32_MIN;

    int32_t custom_id = 0;
    int32_t set_index = no_set;
    int32_t layer_id = 0;
    uint64_t version = 0;
    channel* found = nullptr;
};

} // namespace dsp::mixer
