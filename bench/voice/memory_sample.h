#pragma once
// What the kernel and voice benchmarks read: a long sample held in memory and handed out in
// pages, and the plain linear interpolation over one float array that their figures are
// compared against.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/tools/static_buffer_sample_source.h"

namespace bench_sample {

constexpr int64_t frames = 1 << 20;
constexpr uint64_t page_frames = 16384;

inline float wave(int64_t f, int c) { return float((f * 7 + c * 13) % 977) / 977.0f - 0.5f; }

class memory_pages : public audio::audio_sample_source {
public:
    // sixteen_bit: the wave as a 16-bit file gives it (k / 32768), which the kernels read faster.
    explicit memory_pages(uint32_t channels, bool sixteen_bit = false)
        : channels_(channels), data_(channels, std::vector<float>(frames)) {
        for (uint32_t c = 0; c < channels; ++c)
            for (int64_t f = 0; f < frames; ++f)
                data_[c][std::size_t(f)] = sixteen_bit ? float(int32_t(wave(f, int(c)) * 32768.0f)) / 32768.0f : wave(f, int(c));
    }
    int64_t get_length() const override { return frames; }
    uint32_t get_channels() const override { return channels_; }
    uint32_t get_sample_rate() const override { return 44100; }
    uint32_t get_bits_per_sample() const override { return 32; }
    bool is_empty() const override { return false; }
    const audiofiles::audiofile_loop& get_loop() const override { return loop_; }
    const tools::mark_pos_list& get_markers() const override { return markers_; }
    void clear() override {}
    audio::float_buffers_data_page_reference get(int64_t frame) override {
        const uint64_t first = uint64_t(frame) - uint64_t(frame) % page_frames;
        const uint64_t end = std::min<uint64_t>(first + page_frames, frames);
        float* buffers[10] = {};
        for (uint32_t c = 0; c < channels_; ++c) buffers[c] = data_[c].data() + first;
        return audio::unpaged_reference(first, end, channels_, buffers);
    }
    const float* channel(int c) const { return data_[std::size_t(c)].data(); }

private:
    uint32_t channels_;
    std::vector<std::vector<float>> data_;
    audiofiles::audiofile_loop loop_;
    tools::mark_pos_list markers_;
};

// The reference: one block of linear interpolation over channel 0, added at a gain, wrapping
// back as a loop would before it runs off the end.
inline void plain_loop_block(const float* x, float* out, int64_t block, double& pos, double step, float gain) {
    if (pos + double(block) * step + 2.0 >= double(frames)) pos -= double(frames - 4) * 0.5;
    for (int64_t n = 0; n < block; ++n) {
        const int64_t i = int64_t(pos);
        const double f = pos - double(i);
        out[n] += float(double(x[i]) + f * (double(x[i + 1]) - double(x[i]))) * gain;
        pos += step;
    }
}

} // namespace bench_sample
