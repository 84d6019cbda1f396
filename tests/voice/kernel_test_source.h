#pragma once
// A generated sample of any length for the iterator and kernel tests: pages are made when a
// reader first asks for them, so a sample longer than 2^24 frames costs only the pages read.
// Frames of a chosen range fail to read, and pre-reads are recorded.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/tools/block_operations.h"
#include "audio/tools/static_buffer_sample_source.h"
#include "base/err/exception.h"
#include "voice/voice_test_sources.h"

namespace testing_support {

class generated_source : public audio::audio_sample_source {
public:
    struct pre_read_call {
        int64_t first;
        int64_t frames;
        bool forward;
        bool operator==(const pre_read_call&) const = default;
    };

    generated_source(uint64_t length, uint32_t channels, uint64_t page_frames)
        : length_(length), channels_(channels), page_frames_(page_frames) {}

    static float x(int64_t frame, uint32_t channel) { return voice_sample(uint64_t(frame), channel); }
    // The samples the pages are made of (x unless set before the first read).
    float (*value)(int64_t frame, uint32_t channel) = x;
    // Whether the pages carry what a sample pool's filler notes of their origin.
    bool notes_origin = false;

    int64_t get_length() const override { return int64_t(length_); }
    uint32_t get_channels() const override { return channels_; }
    uint32_t get_sample_rate() const override { return 44100; }
    uint32_t get_bits_per_sample() const override { return 32; }
    bool is_empty() const override { return false; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop_; }
    const tools::mark_pos_list& get_markers() const override { return markers_; }
    void clear() override {}

    audio::float_buffers_data_page_reference get(int64_t frame) override {
        ++gets;
        if (frame < 0 || uint64_t(frame) >= length_) throw err::out_of_range("generated_source::get() out of range");
        const uint64_t f = uint64_t(frame);
        if (f >= fail_first && f < fail_end) throw err::runtime_error("generated_source::get() page cannot be read");
        const uint64_t first = f - f % page_frames_;
        const uint64_t end = std::min(first + page_frames_, length_);
        auto& page = pages_[first];
        if (page.empty()) {
            page.resize(channels_);
            for (uint32_t c = 0; c < channels_; ++c)
                for (uint64_t p = first; p < end; ++p) page[c].push_back(value(int64_t(p), c));
        }
        float* buffers[10] = {};
        bool origin = notes_origin;
        for (uint32_t c = 0; c < channels_; ++c) {
            buffers[c] = page[c].data();
            origin = origin && Audio::tools::of_16_bit_origin(buffers[c], end - first);
        }
        return audio::unpaged_reference(first, end, channels_, buffers, origin);
    }

    void pre_read(int64_t first_frame, int64_t frames, bool forward) override {
        calls.push_back({first_frame, frames, forward});
    }

    std::vector<pre_read_call> calls;
    uint64_t fail_first = 0, fail_end = 0;
    int gets = 0;

private:
    uint64_t length_;
    uint32_t channels_;
    uint64_t page_frames_;
    std::map<uint64_t, std::vector<std::vector<float>>> pages_;
    audiofiles::audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

} // namespace testing_support
