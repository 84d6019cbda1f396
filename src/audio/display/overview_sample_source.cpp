#include "audio/display/overview_sample_source.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "audio/display/audio_data_dest_memory.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/err/assert.h"
#include "base/err/exception.h"

namespace Audio {

CAudioDataScaling_128::CAudioDataScaling_128(CAudioDataDestination& destination, audio::audio_sample_source& source,
                                             uint64_t output_offset, uint64_t source_start_frame,
                                             uint64_t output_frames, scaling_progress* progress)
    : destination_(destination), progress_(progress), output_offset_(output_offset), output_left_(output_frames),
      source_(&source), source_start_(source_start_frame),
      channels_(std::min(source.get_channels(), max_channels)),
      scratch_(piece_frames, std::max<uint32_t>(channels_, 1)) {
    const uint64_t dwSourceStartFrame = source_start_frame;
    CORVATH_ASSERT((dwSourceStartFrame & (~127)) == dwSourceStartFrame);
    const uint64_t length = uint64_t(std::max<int64_t>(source.get_length(), 0));
    source_end_ = std::min(source_start_ + output_frames * block_frames, length);
}

CAudioDataScaling_128::~CAudioDataScaling_128() = default;

bool CAudioDataScaling_128::run() {
    try {
        const bool complete = scale_all();
        page_.reset();
        return complete;
    } catch (...) {
        page_.reset();
        throw;
    }
}

bool CAudioDataScaling_128::scale_all() {
    const uint64_t total = output_left_;
    uint64_t done = 0;
    uint64_t frame = source_start_;
    bool complete = true;
    while (output_left_ > 0 && !cancelled_.load(std::memory_order_relaxed)) {
        if (progress_) progress_->progress(uint32_t(done * 100 / total), total);
        uint64_t count = std::min(output_left_, piece_frames);
        // The source may end inside the piece: only the blocks it has.
        if (frame + count * block_frames > source_end_)
            count = frame < source_end_ ? (source_end_ - frame + block_frames - 1) / block_frames : 0;
        if (count == 0) break;
        complete = scale_piece(frame, count);
        uint64_t written = 0;
        destination_.write(scratch_.channels(), channels_, output_offset_, count, written);
        if (written != count)
            throw err::runtime_error("CAudioDataScaling_128::run() the destination took " + std::to_string(written) +
                                     " of " + std::to_string(count) + " frames!");
        if (!complete) break;
        output_offset_ += count;
        output_left_ -= count;
        done += count;
        frame += count * block_frames;
    }
    return complete && !cancelled_.load(std::memory_order_relaxed);
}

bool CAudioDataScaling_128::scale_piece(uint64_t frame, uint64_t count) {
    const uint64_t end = std::min(frame + count * block_frames, source_end_);
    uint64_t block = 0;
    uint64_t block_end = std::min(frame + block_frames, end);
    seen_ = 0;
    while (frame < end) {
        if (page_.empty() || frame < page_.get_first() || frame >= page_.get_end()) {
            page_ = source_->get(int64_t(frame));
            if (page_.empty() || frame < page_.get_first() || frame >= page_.get_end()) {
                // Without the page the rest of the piece stays silent.
                for (uint32_t c = 0; c < channels_; ++c) std::fill(scratch_[c] + block, scratch_[c] + count, 0.0f);
                return false;
            }
        }
        const uint64_t stop = std::min<uint64_t>(block_end, page_.get_end());
        const uint32_t channels = std::min<uint32_t>(channels_, uint32_t(page_.get_buffer_count()));
        for (uint32_t c = 0; c < channels; ++c) {
            const float* x = page_.get_buffer(c) + (frame - page_.get_first());
            float low = seen_ == 0 ? x[0] : low_[c];
            float high = seen_ == 0 ? x[0] : high_[c];
            for (uint64_t k = 0; k < stop - frame; ++k) {
                low = std::min(low, x[k]);
                high = std::max(high, x[k]);
            }
            low_[c] = low;
            high_[c] = high;
        }
        seen_ += stop - frame;
        frame = stop;
        if (frame == block_end) {
            for (uint32_t c = 0; c < channels_; ++c)
                scratch_[c][block] = c < channels ? (std::fabs(high_[c]) + std::fabs(low_[c])) * 0.5f : 0.0f;
            ++block;
            seen_ = 0;
            block_end = std::min(block_end + block_frames, end);
        }
    }
    return true;
}

} // namespace Audio

namespace tools {

namespace {

// The overview array of a channel: its floats rounded up to whole 16-byte groups.
uint64_t array_bytes(uint64_t frames) noexcept { return (frames * sizeof(float) + 15) & ~uint64_t(15); }

} // namespace

overview_sample_source::overview_sample_source(audio::audio_sample_source& source,
                                               const memory::virtual_allocator<float>& allocator)
    : overview_sample_source(source, allocator, nullptr) {}

overview_sample_source::overview_sample_source(audio::audio_sample_source& source,
                                               const memory::virtual_allocator<float>& allocator,
                                               const std::atomic<bool>* cancel)
    : source_(&source), allocator_(allocator) {
    const uint64_t source_length = uint64_t(std::max<int64_t>(source.get_length(), 0));
    const uint32_t channels = source.get_channels();
    if (channels > audio::float_data_page::_max_buffers)
        throw err::out_of_range("overview_sample_source::overview_sample_source() " + std::to_string(channels) +
                                " channels, at most " + std::to_string(audio::float_data_page::_max_buffers) +
                                " fit a page reference!");
    length_ = (source_length + block_frames - 1) / block_frames;
    channels_ = channels;
    if (length_ == 0 || channels_ == 0) return;

    // One block: the channel table, then each channel's array on a 16-byte boundary.
    channel_bytes_ = array_bytes(length_);
    block_size_ = std::size_t((channel_bytes_ + sizeof(float*)) * channels_ + 32);
    block_ = allocator_.source().allocate(block_size_);
    table_ = static_cast<float**>(block_);
    const auto table_end = reinterpret_cast<uintptr_t>(table_ + channels_);
    auto* first = reinterpret_cast<char*>((table_end + 15) & ~uintptr_t(15));
    for (uint32_t c = 0; c < channels_; ++c) {
        table_[c] = reinterpret_cast<float*>(first + c * channel_bytes_);
        std::memset(table_[c], 0, channel_bytes_);
    }
    try {
        if (!cancel) {
            compute(0, source_length);
        } else {
            // Pieces of about a second of audio: a cancel waits no longer than one.
            constexpr uint64_t piece = block_frames * 512;
            for (uint64_t first = 0; first < source_length; first += piece) {
                if (cancel->load(std::memory_order_relaxed)) {
                    complete_ = false;
                    break;
                }
                compute(first, std::min(first + piece, source_length));
            }
        }
    } catch (...) {
        allocator_.source().free(block_, block_size_);
        throw;
    }
}

overview_sample_source::~overview_sample_source() {
    if (block_) allocator_.source().free(block_, block_size_);
}

const audiofiles::audiofile_loop& overview_sample_source::get_loop() const {
    static const audiofiles::audiofile_loop empty_loop;
    return empty_loop;
}

const tools::mark_pos_list& overview_sample_source::get_markers() const {
    static const tools::mark_pos_list empty_markers;
    return empty_markers;
}

audio::float_buffers_data_page_reference overview_sample_source::get(int64_t) {
    if (length_ == 0) return {};
    return audio::unpaged_reference(0, length_, channels_, table_);
}

void overview_sample_source::rebuild_range(int64_t first, int64_t end) {
    if (!block_) return;
    // Frames past what the overview was built for have no place in it.
    const uint64_t limit = std::min<uint64_t>(uint64_t(std::max<int64_t>(source_->get_length(), 0)),
                                              length_ * block_frames);
    const uint64_t from = std::min<uint64_t>(uint64_t(std::max<int64_t>(first, 0)), limit) & ~(block_frames - 1);
    const uint64_t to = std::min<uint64_t>(uint64_t(std::max<int64_t>(end, 0)), limit);
    if (to > from) compute(from, to);
}

void overview_sample_source::compute(uint64_t first, uint64_t end) {
    Audio::audio_data_dest_memory destination(table_, channels_, length_);
    const uint64_t count = (end - first + block_frames - 1) / block_frames;
    Audio::CAudioDataScaling_128(destination, *source_, first / block_frames, first, count).run();
}

} // namespace tools
