#pragma once
// A sample made on the page, held in memory, for the controls that show or play one: the
// waveform displays draw it, the layer meter's engine plays it. Never read from a file.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"

namespace control_gallery {

class generated_sample {
public:
    // Frame f of channel c is value(f, c).
    template <class Value>
    generated_sample(int64_t frames, uint32_t channels, Value value) : data_(channels) {
        std::vector<float*> pointers;
        for (uint32_t c = 0; c < channels; ++c) {
            data_[c].resize(size_t(frames));
            for (int64_t f = 0; f < frames; ++f) data_[c][size_t(f)] = value(f, c);
            pointers.push_back(data_[c].data());
        }
        source_ = std::make_unique<audio::static_buffer_sample_source>(pointers.data(), frames, channels, 0, 44100.0f);
    }
    generated_sample(const generated_sample&) = delete;
    generated_sample& operator=(const generated_sample&) = delete;

    // Whoever reads the source must let go of it before the sample goes.
    audio::static_buffer_sample_source* source() const { return source_.get(); }

private:
    std::vector<std::vector<float>> data_;
    std::unique_ptr<audio::static_buffer_sample_source> source_;
};

} // namespace control_gallery
