#pragma once
// The read loop of the WAV and AIFF readers: sample bytes are decoded straight out of
// cached file pages; only a frame that straddles a page end is gathered in a scratch buffer.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "audio/files/audio_file_error.h"
#include "audio/files/audiofile.h"
#include "audio/files/buffers_offset.h"
#include "audio/files/frame_decoders.h"
#include "base/files/cached_file_reader.h"

namespace audiofiles {

// One cached page of file bytes, [start, end) in file positions.
struct byte_page_view {
    uint64_t start = 0;
    uint64_t end = 0;
    const uint8_t* bytes = nullptr;

    bool holds(uint64_t position) const noexcept { return bytes && position >= start && position < end; }
};

// The pages of a cached file reader; holds the page of the last view it gave.
class cached_pages {
public:
    explicit cached_pages(files::basic_cached_file_reader& reader) noexcept : reader_(reader) {}

    byte_page_view get_page(uint64_t position) {
        page_ = reader_.get_page(int64_t(position));
        if (!page_ || !page_->get_data()) return {};
        return {page_->get_start(), page_->get_end(), page_->get_data()->get_data()};
    }

private:
    files::basic_cached_file_reader& reader_;
    memory::data_page_ptr page_;
};

namespace detail {

// Pages::get_page(position) gives the view of the page that holds position, or an empty view;
// the view stays valid until the next call.
template <class Pages>
byte_page_view page_holding(Pages& pages, uint64_t position) {
    const byte_page_view page = pages.get_page(position);
    // A page that does not hold the position (a file that shrank) is as bad as none.
    if (!page.holds(position)) throw error::audio_file_error("wave::read() not enough data from cached_file!");
    return page;
}

} // namespace detail

// Reads up to frames frames from format.current_frame into buffers and moves the current frame
// on; returns the frames read. scratch holds one frame (layout.bytes_per_frame bytes).
template <class Pages>
uint64_t read_paged_frames(Pages& pages, audiofile_format& format, const sample_layout& layout,
                           const frame_decoding& decode, float* const* buffers, uint64_t frames, uint8_t* scratch) {
    const uint64_t left = format.current_frame < format.length ? format.length - format.current_frame : 0;
    const uint64_t wanted = std::min(frames, left);
    if (wanted == 0) throw error::data_not_avail("aiff::read() no more data avail!");

    const uint64_t frame_bytes = layout.bytes_per_frame;
    uint64_t position = format.data_offset + format.current_frame * frame_bytes;
    memory::buffers_offset out(buffers, layout.channels);
    byte_page_view page = detail::page_holding(pages, position);
    uint64_t done = 0;
    for (;;) {
        const uint64_t whole = position < page.end ? (page.end - position) / frame_bytes : 0;
        const uint64_t n = std::min(whole, wanted - done);
        if (n != 0) {
            decode(page.bytes + (position - page.start), out.get(), n);
            out.advance(n);
            position += n * frame_bytes;
            done += n;
        }
        if (done == wanted) break;
        if (position >= page.end) {
            page = detail::page_holding(pages, position);
            continue;
        }
        // The next frame runs over the page end: gather it from as many pages as it spans.
        uint64_t gathered = 0;
        while (gathered < frame_bytes) {
            const uint64_t at = position + gathered;
            if (!page.holds(at)) page = detail::page_holding(pages, at);
            const uint64_t take = std::min(frame_bytes - gathered, page.end - at);
            std::memcpy(scratch + gathered, page.bytes + (at - page.start), take);
            gathered += take;
        }
        decode(scratch, out.get(), 1);
        out.advance(1);
        position += frame_bytes;
        ++done;
        if (done == wanted) break;
    }
    format.current_frame += done;
    return done;
}

} // namespace audiofiles
