#pragma once
// A sample source over float buffers that are already in memory (a render, a recording, an
// impulse response): every frame lies in one window over the caller's buffers. It never owns
// or frees them; the caller keeps them alive while the source is read.
#include <cstdint>

#include "audio/cache/audio_sample_source.h"

namespace audio {

// A page reference over buffers that no page holds: it counts nothing, so the buffers' owner
// keeps them alive for as long as the reference is used.
// of_16_bit_origin: the owner found every sample k / 32768 (|k| at most 2^21) and keeps them so.
float_buffers_data_page_reference unpaged_reference(uint64_t first, uint64_t end, uint64_t channels,
                                                    float* const* buffers,
                                                    bool of_16_bit_origin = false) noexcept;

class static_buffer_sample_source : public audio_sample_source {
public:
    static_buffer_sample_source(float* const* buffers, int64_t length, uint32_t channels, int64_t initial_count,
                                float sample_rate);
    ~static_buffer_sample_source() override;

    int64_t get_length() const override { return length_; }
    uint32_t get_channels() const override { return channels_; }
    uint32_t get_sample_rate() const override { return uint32_t(sample_rate_); }
    uint32_t get_bits_per_sample() const override { return 32; }
    bool is_empty() const override { return false; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop_; }
    const tools::mark_pos_list& get_markers() const override { return markers_; }
    void clear() override {}
    // The whole buffer, for any frame.
    float_buffers_data_page_reference get(int64_t frame) override;

    // Looks whether every sample is of 16-bit origin, so that voices need not look as they
    // play: only for an owner that no longer changes the buffers. Returns what it found.
    bool note_16_bit_origin() noexcept;

private:
    float* buffers_[float_data_page::_max_buffers] = {};
    int64_t length_;
    uint32_t channels_;
    float sample_rate_;
    bool of_16_bit_origin_ = false;
    audiofiles::audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

} // namespace audio
