#pragma once
// Readers over any sample source: walk its pages from a frame on and hand the frames over.
// Page references are taken one at a time and released on every path.
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "audio/tools/audio_data_destination.h"

namespace Audio::tools {

// Whether the page reference's window holds the frame (a reader's stop test).
inline bool holds_frame(const audio::float_buffers_data_page_reference& page, int64_t frame) noexcept {
    return frame >= 0 && uint64_t(frame) >= page.get_first() && uint64_t(frame) < page.get_end();
}

// Copies up to `frames` frames from start_frame (cut to the source's end) into the buffers
// from frame `offset` on; returns the frames copied. Fewer buffers than the source has
// channels, or a start outside the sample, throws err::overflow_error.
int64_t read(float* const* buffers, uint64_t offset, audio::audio_sample_source& source, uint32_t buffer_count,
             int64_t start_frame, int64_t frames);

// Hands the frames to the destination page by page, at destination frames from
// destination_offset on; returns the frames copied. A source of more channels than
// `channels` throws err::overflow_error; a destination that takes fewer frames than given
// throws err::runtime_error.
int64_t copy(CAudioDataDestination& destination, uint64_t destination_offset, audio::audio_sample_source& source,
             uint32_t channels, int64_t start_frame, int64_t frames);

// The nearest frame before start_frame whose first-channel sample has the other sign than the
// sample at start_frame (non-negative against negative), searching towards the start; 0 when
// there is none. A start outside the sample throws err::overflow_error.
int64_t find_next_zero_position(audio::audio_sample_source& source, int64_t start_frame);

} // namespace Audio::tools
