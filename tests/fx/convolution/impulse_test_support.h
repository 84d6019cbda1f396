#pragma once
// The impulse-model tests' content: a content tree with its audio pools, impulse files written
// as 32-bit float WAVs into the home folder's audio files, and the render helpers.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "audio/pools/pools_test_support.h"
#include "audio/url/sample_url.h"
#include "fx/convolution/convolution_test_support.h"
#include "fx/core/dsp_fx_module.h"
#include "fx/core/render_buffers.h"

namespace impulse_test {

using channels_t = std::vector<std::vector<float>>;

// Filtered decaying noise: a one-pole low pass over white noise under an exponential decay.
inline std::vector<float> filtered_impulse(uint64_t n, uint32_t seed, float smoothing = 0.6f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> h(n);
    float y = 0.0f;
    for (uint64_t i = 0; i < n; ++i) {
        y = smoothing * y + (1.0f - smoothing) * dist(rng);
        h[i] = y * float(std::exp(-4.0 * double(i) / double(n)));
    }
    if (n) h[0] = 0.8f;
    return h;
}

inline std::string float_wav_bytes(const channels_t& channels, uint32_t rate) {
    using namespace testing_support;
    const auto count = uint32_t(channels.size());
    const std::size_t frames = channels.empty() ? 0 : channels[0].size();
    std::string data;
    data.reserve(frames * count * 4);
    for (std::size_t f = 0; f < frames; ++f)
        for (const auto& c : channels) data += float_bytes(c[f]);
    return riff(chunk("fmt ", fmt_payload(3, count, rate, 32)) + chunk("data", data));
}

class content {
public:
    content() : pools(tree.make_pools()) {}

    // Writes the impulse and returns its URL text.
    std::string impulse(const std::string& name, const channels_t& channels, uint32_t rate = 44100) {
        tree.file("home/audio files/" + name, float_wav_bytes(channels, rate));
        return "com.files.audio/" + name;
    }
    static std::string canonical(const std::string& url) { return quendel::filez::sample_url(url).to_string(); }

    testing_support::content_tree tree;
    quendel::filez::audio_pools& pools;
};

// Runs the signal through the module in blocks of `block` frames; returns the output channels.
// Channels the module's layout has beyond the input's get silence and are not returned.
inline channels_t render(dsp::sampler::dsp_fx_module& m, const channels_t& input, uint32_t block = 64) {
    channels_t out = input;
    const std::size_t frames = input.empty() ? 0 : input[0].size();
    const auto layout = std::size_t(std::max(0, m.get_channel_info().get_channel_count()));
    while (out.size() < layout) out.emplace_back(frames, 0.0f);
    dsp::sampler::render_buffers ctx(block);
    std::vector<float*> pointers(out.size());
    for (std::size_t done = 0; done < frames; done += block) {
        const auto n = uint32_t(std::min<std::size_t>(block, frames - done));
        for (std::size_t c = 0; c < out.size(); ++c) pointers[c] = out[c].data() + done;
        m.process_replacing(pointers.data(), n, ctx);
    }
    out.resize(input.size());
    return out;
}

inline bool has_subnormal(const std::vector<float>& x) {
    for (float v : x)
        if (std::fpclassify(v) == FP_SUBNORMAL) return true;
    return false;
}

// Amplitude of the sine of frequency f in y over n frames from start, by projection.
inline double sine_amplitude(const std::vector<float>& y, std::size_t start, std::size_t n, double f, double rate) {
    double a = 0.0, b = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 2.0 * M_PI * f * double(start + i) / rate;
        a += double(y[start + i]) * std::sin(w);
        b += double(y[start + i]) * std::cos(w);
    }
    return 2.0 * std::sqrt(a * a + b * b) / double(n);
}

} // namespace impulse_test
