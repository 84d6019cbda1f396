#pragma once
// Sample sources for the voice tests: a generated sample cut into pages of a chosen size, that
// records what it is asked to pre-read, can hold a read back until released, and can fail the
// reads of a frame range.
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/err/exception.h"
#include "sys/scheduling.h"

namespace testing_support {

// Frame f of channel c of the generated samples: differs on every frame and channel.
inline float voice_sample(uint64_t frame, uint32_t channel) {
    return float(int32_t((frame * 7919u + channel * 104729u) % 65536u) - 32768) / 32768.0f;
}

class paged_test_source : public audio::audio_sample_source {
public:
    struct pre_read_call {
        int64_t first;
        int64_t frames;
        bool forward;
        bool operator==(const pre_read_call&) const = default;
    };

    paged_test_source(uint64_t length, uint32_t channels, uint64_t page_frames)
        : length_(length), channels_(channels), page_frames_(page_frames), data_(channels) {
        for (uint32_t c = 0; c < channels; ++c) {
            data_[c].resize(length);
            for (uint64_t f = 0; f < length; ++f) data_[c][f] = voice_sample(f, c);
        }
    }

    int64_t get_length() const override { return int64_t(length_); }
    uint32_t get_channels() const override { return channels_; }
    uint32_t get_sample_rate() const override { return 44100; }
    uint32_t get_bits_per_sample() const override { return 32; }
    bool is_empty() const override { return false; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop; }
    const tools::mark_pos_list& get_markers() const override { return markers; }
    void clear() override { ++clears; }

    audio::float_buffers_data_page_reference get(int64_t frame) override {
        if (frame < 0 || uint64_t(frame) >= length_) throw err::out_of_range("paged_test_source::get() out of range");
        const uint64_t f = uint64_t(frame);
        if (f >= fail_first && f < fail_end) throw err::runtime_error("paged_test_source::get() page cannot be read");
        if (f >= hold_first && f < hold_end) {
            ++held_readers;
            while (holding.load()) platform::yield_thread();
            --held_readers;
        }
        const uint64_t first = f - f % page_frames_;
        const uint64_t end = std::min(first + page_frames_, length_);
        float* buffers[10] = {};
        for (uint32_t c = 0; c < channels_; ++c) buffers[c] = data_[c].data() + first;
        return audio::unpaged_reference(first, end, channels_, buffers);
    }

    void pre_read(int64_t first_frame, int64_t frames, bool forward) override {
        calls.push_back({first_frame, frames, forward});
    }

    float at(uint64_t frame, uint32_t channel) const { return data_[channel][frame]; }

    audiofiles::audiofile_loop loop;
    tools::mark_pos_list markers;
    std::vector<pre_read_call> calls;
    int clears = 0;
    uint64_t fail_first = 0, fail_end = 0;
    uint64_t hold_first = 0, hold_end = 0;
    std::atomic<bool> holding{false};
    std::atomic<int> held_readers{0};

private:
    uint64_t length_;
    uint32_t channels_;
    uint64_t page_frames_;
    std::vector<std::vector<float>> data_;
};

} // namespace testing_support
