#pragma once
// A sample without data that counts how often it was cleared, for the release queue's tests.
#include "audio/cache/audio_sample_source.h"

namespace test_support {

// Counts its clears; its reference counts say who still holds it.
class counting_source : public audio::audio_sample_source {
public:
    int64_t get_length() const override { return 0; }
    uint32_t get_channels() const override { return 1; }
    uint32_t get_sample_rate() const override { return 44100; }
    uint32_t get_bits_per_sample() const override { return 32; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop_; }
    const tools::mark_pos_list& get_markers() const override { return markers_; }
    void clear() override { ++clears; }
    audio::float_buffers_data_page_reference get(int64_t) override { return {}; }

    int clears = 0;

private:
    audiofiles::audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

} // namespace test_support
