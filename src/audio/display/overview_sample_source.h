#pragma once
// The waveform overview: one value per channel for every 128 frames of a sample, the average
// of the largest and the smallest magnitude of the block, computed once so that a display
// zoomed far out reads 128 times less. The overview is itself a sample source.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "audio/tools/audio_data_destination.h"
#include "base/memory/buffers.h"
#include "base/memory/dynamic_memory.h"

namespace Audio {

// Told how far a computation has come, before each piece of it.
class scaling_progress {
public:
    virtual ~scaling_progress() = default;
    virtual void progress(uint32_t percent, uint64_t total_frames) = 0;
};

// Reduces the frames of a source 128:1 into a destination, in pieces of at most 4096 output
// frames, page by page; a block that continues on the next page carries its extremes over.
class CAudioDataScaling_128 {
public:
    static constexpr uint64_t block_frames = 128;
    static constexpr uint64_t piece_frames = 4096;
    // The channels whose running extremes a block carries across pages.
    static constexpr uint32_t max_channels = 10;

    // output_frames values from source_start_frame (a multiple of 128) on, written to the
    // destination from output_offset on.
    CAudioDataScaling_128(CAudioDataDestination& destination, audio::audio_sample_source& source,
                          uint64_t output_offset, uint64_t source_start_frame, uint64_t output_frames,
                          scaling_progress* progress = nullptr);
    CAudioDataScaling_128(const CAudioDataScaling_128&) = delete;
    CAudioDataScaling_128& operator=(const CAudioDataScaling_128&) = delete;
    ~CAudioDataScaling_128();

    // False when cancelled or when the source gave no page for a frame it has. A destination
    // that takes fewer frames than given throws err::runtime_error.
    bool run();
    void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }

private:
    bool scale_all();
    // Fills the scratch set with count values from frame on; false when a page was missing.
    bool scale_piece(uint64_t frame, uint64_t count);

    CAudioDataDestination& destination_;
    std::atomic<bool> cancelled_{false};
    scaling_progress* progress_;
    uint64_t output_offset_;
    uint64_t output_left_;
    audio::counted_hold<audio::audio_sample_source> source_;
    uint64_t source_start_;
    uint64_t source_end_;
    uint32_t channels_;
    memory::buffers<float> scratch_;
    audio::float_buffers_data_page_reference page_;
    float low_[max_channels] = {};
    float high_[max_channels] = {};
    uint64_t seen_ = 0;
};

} // namespace Audio

namespace tools {

class overview_sample_source : public audio::audio_sample_source {
public:
    static constexpr uint64_t block_frames = Audio::CAudioDataScaling_128::block_frames;

    // Computes the whole overview of the source at once, into one block from the allocator.
    // A source of more channels than a page reference holds throws err::out_of_range.
    overview_sample_source(audio::audio_sample_source& source, const memory::virtual_allocator<float>& allocator);
    // The same, in pieces: a raised flag ends the computation early (is_complete then false).
    overview_sample_source(audio::audio_sample_source& source, const memory::virtual_allocator<float>& allocator,
                           const std::atomic<bool>* cancel);
    ~overview_sample_source() override;

    int64_t get_length() const override { return int64_t(length_); }
    uint32_t get_channels() const override { return channels_; }
    uint32_t get_sample_rate() const override { return source_->get_sample_rate(); }
    uint32_t get_bits_per_sample() const override { return source_->get_bits_per_sample(); }
    bool is_empty() const override { return length_ == 0; }
    const audiofiles::audiofile_loop& get_loop() const override;
    const tools::mark_pos_list& get_markers() const override;
    void clear() override {}
    // The whole overview for any frame, held by no page; empty for an empty overview.
    audio::float_buffers_data_page_reference get(int64_t frame) override;

    bool is_complete() const noexcept { return complete_; }
    // The bytes the overview holds.
    std::size_t get_byte_size() const noexcept { return block_size_; }
    // Recomputes in place the values of the source frames [first, end) after they changed.
    void rebuild_range(int64_t first, int64_t end);

private:
    // Computes the values of source frames [first, end), first a multiple of 128.
    void compute(uint64_t first, uint64_t end);

    audio::counted_hold<audio::audio_sample_source> source_;
    memory::virtual_allocator<float> allocator_;
    uint64_t length_ = 0;
    uint32_t channels_ = 0;
    uint64_t channel_bytes_ = 0;
    std::size_t block_size_ = 0;
    void* block_ = nullptr;
    float** table_ = nullptr;
    bool complete_ = true;
};

} // namespace tools
