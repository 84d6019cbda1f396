#pragma once
// A page reference over a shared block of zeros: what a reader on the audio thread plays in
// place of a page that is late, failed or missing. It counts no page, so making, copying and
// dropping one touches no memory manager.
#include <cstdint>

#include "audio/cache/audio_sample_source.h"

namespace dsp::sampler {

class silent_page_reference : public audio::float_buffers_data_page_reference {
public:
    // Small, so that silence in place of a missing page covers little of its neighbours;
    // page sizes are multiples of it.
    static constexpr uint64_t block_frames = 256;

    // The block of block_frames frames, aligned to its size, that holds frame; every channel
    // reads the same zeros. Inside [limit_first, limit_end) when given, for a source that cuts
    // its pages there.
    silent_page_reference(uint64_t frame, uint64_t channels) noexcept;
    silent_page_reference(uint64_t frame, uint64_t channels, uint64_t limit_first, uint64_t limit_end) noexcept;
};

} // namespace dsp::sampler
