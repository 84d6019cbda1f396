#pragma once
// A sample source for tests whose frames lie in pages of a chosen length, so readers can be
// watched crossing page boundaries. Sample f of channel c is value(f, c).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "base/err/exception.h"

namespace testing_support {

class paged_test_source : public audio::audio_sample_source {
public:
    using value_function = std::function<float(int64_t frame, uint32_t channel)>;

    paged_test_source(int64_t length, uint32_t channels, uint64_t page_frames, value_function value)
        : length_(length), channels_(channels) {
        for (int64_t first = 0; first < length; first += int64_t(page_frames)) {
            const uint64_t n = std::min<uint64_t>(page_frames, uint64_t(length - first));
            pages_.push_back(std::make_unique<audio::float_data_page>(
                uint64_t(first), n, channels, memory::virtual_allocator<char>(), 0, true));
            for (uint32_t c = 0; c < channels; ++c)
                for (uint64_t k = 0; k < n; ++k) pages_.back()->get_buffer(c)[k] = value(first + int64_t(k), c);
        }
        loop_.end = length;
    }

    int64_t get_length() const override { return length_; }
    uint32_t get_channels() const override { return channels_; }
    uint32_t get_sample_rate() const override { return 44100; }
    uint32_t get_bits_per_sample() const override { return 32; }
    bool is_empty() const override { return false; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop_; }
    const tools::mark_pos_list& get_markers() const override { return markers_; }
    void clear() override {}
    audio::float_buffers_data_page_reference get(int64_t frame) override {
        ++gets;
        for (auto& page : pages_)
            if (frame >= 0 && page->contains(uint64_t(frame))) return audio::float_buffers_data_page_reference(page.get());
        throw err::out_of_range("paged_test_source::get() frame " + std::to_string(frame));
    }

    // Every page's count back at 0: no reader kept a reference.
    bool all_released() const {
        for (const auto& page : pages_)
            if (page->get_reference_count() != 0) return false;
        return true;
    }

    int gets = 0;

private:
    int64_t length_;
    uint32_t channels_;
    std::vector<std::unique_ptr<audio::float_data_page>> pages_;
    audiofiles::audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

} // namespace testing_support
