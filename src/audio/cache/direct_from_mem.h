#pragma once
// The simplest cache: the whole sample decoded into one page when the source is made. Used
// for short samples and for samples wanted whole.
#include <cstdint>

#include "audio/cache/cached_audio_file.h"
#include "base/memory/quick_allocator.h"

namespace audiofiles::cache {

class direct_from_mem : public audiofile {
public:
    // Reads every frame of the reader into a page from the allocator. A sample of no frames,
    // of more channels than a page holds, or that cannot be read whole throws
    // err::runtime_error (and the reader goes with the half-built source).
    direct_from_mem(audiofiles::audiofile* _pAudioFile, memory::dynamic_memory& allocator, int64_t initial_count);
    ~direct_from_mem() override;

    void clear() override {}
    // The one page, for any frame inside the sample; no lock, the page never changes.
    ::audio::float_buffers_data_page_reference get(int64_t frame) override;

    const ::audio::float_data_page& get_page() const noexcept { return page_; }

    CORVATH_POOLED_CLASS(direct_from_mem)

private:
    ::audio::float_data_page page_;
};

} // namespace audiofiles::cache
