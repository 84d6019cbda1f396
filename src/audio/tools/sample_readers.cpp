#include "audio/tools/sample_readers.h"

#include <algorithm>
#include <cstring>

#include "base/err/exception.h"

namespace Audio::tools {

namespace {

using audio::float_buffers_data_page_reference;

// Calls take(page, frame, count) for each page of [start, start + frames), the frames cut to
// the source's end; stops early when a page does not hold its frame. Returns the frames seen.
template <class Take>
int64_t walk_pages(audio::audio_sample_source& source, int64_t start, int64_t frames, Take take) {
    const int64_t length = source.get_length();
    const int64_t count = std::min(frames, length - start);
    int64_t done = 0;
    while (done < count) {
        const int64_t frame = start + done;
        float_buffers_data_page_reference page = source.get(frame);
        if (!holds_frame(page, frame)) break;
        const int64_t n = std::min<int64_t>(int64_t(page.get_end()) - frame, count - done);
        take(page, frame, n, done);
        done += n;
    }
    return done;
}

} // namespace

int64_t read(float* const* buffers, uint64_t offset, audio::audio_sample_source& source, uint32_t buffer_count,
             int64_t start_frame, int64_t frames) {
    const uint32_t channels = source.get_channels();
    if (buffer_count < channels)
        throw err::overflow_error("Audio::tools::read() not enough buffers to load data into!\n");
    if (start_frame < 0) throw err::overflow_error("Audio::tools::read() StartFrame is negative!");
    if (start_frame >= source.get_length()) throw err::overflow_error("Audio::tools::read() StartFrame is too big!");
    return walk_pages(source, start_frame, frames,
                      [&](const float_buffers_data_page_reference& page, int64_t frame, int64_t n, int64_t done) {
                          const uint64_t in_page = uint64_t(frame) - page.get_first();
                          const uint64_t count = std::min<uint64_t>(channels, page.get_buffer_count());
                          for (uint64_t c = 0; c < count; ++c)
                              std::memcpy(buffers[c] + offset + done, page.get_buffer(c) + in_page,
                                          uint64_t(n) * sizeof(float));
                      });
}

int64_t copy(CAudioDataDestination& destination, uint64_t destination_offset, audio::audio_sample_source& source,
             uint32_t channels, int64_t start_frame, int64_t frames) {
    if (source.get_channels() > channels)
        throw err::overflow_error("Audio::tools::copy() the source has more channels than the destination takes!");
    if (start_frame < 0) throw err::overflow_error("Audio::tools::copy() StartFrame is negative!");
    return walk_pages(source, start_frame, frames,
                      [&](const float_buffers_data_page_reference& page, int64_t frame, int64_t n, int64_t done) {
                          const uint64_t in_page = uint64_t(frame) - page.get_first();
                          const float* pointers[audio::float_data_page::_max_buffers] = {};
                          const uint64_t count = std::min<uint64_t>(source.get_channels(), page.get_buffer_count());
                          for (uint64_t c = 0; c < count; ++c) pointers[c] = page.get_buffer(c) + in_page;
                          uint64_t written = 0;
                          destination.write(pointers, uint32_t(count), destination_offset + uint64_t(done),
                                            uint64_t(n), written);
                          if (written < uint64_t(n))
                              throw err::runtime_error(
                                  "Audio::tools::copy() something is wrong with writting the audio data!");
                      });
}

int64_t find_next_zero_position(audio::audio_sample_source& source, int64_t start_frame) {
    if (start_frame < 0)
        throw err::overflow_error("Audio::tools::find_next_zero_position() StartFrame is negative!");
    if (start_frame >= source.get_length())
        throw err::overflow_error("Audio::tools::find_next_zero_position() StartFrame is too big!");
    float_buffers_data_page_reference page = source.get(start_frame);
    if (!holds_frame(page, start_frame) || page.get_buffer_count() == 0) return 0;
    const bool negative = page.get_buffer(0)[uint64_t(start_frame) - page.get_first()] < 0.0f;
    for (int64_t frame = start_frame - 1; frame >= 0;) {
        if (!holds_frame(page, frame)) {
            page = source.get(frame);
            if (!holds_frame(page, frame) || page.get_buffer_count() == 0) return 0;
        }
        const float* samples = page.get_buffer(0);
        const int64_t first = int64_t(page.get_first());
        for (; frame >= first; --frame)
            if ((samples[frame - first] < 0.0f) != negative) return frame;
    }
    return 0;
}

} // namespace Audio::tools
