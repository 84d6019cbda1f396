#pragma once
// What the voice tests share: a zone's sample part over a generated sample, output buffers of
// any layout, and a render of several blocks into one long record per channel.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/buffers.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/render_buffers.h"
#include "voice/voice.h"
#include "voice/voice_test_sources.h"
#include "voice/zone_sample.h"

namespace testing_support {

// A sample of `length` frames in pages of 256 and the zone part over it.
struct zone_fixture {
    zone_fixture(uint64_t length, uint32_t channels) : source(length, channels, 256), part(&source, nullptr, "x") {}

    // A voice over the whole sample at ratio 1, gain 1, centre, starting at once.
    static dsp::sampler::voice_settings settings(int32_t play_mode = dsp::sampler::voice::mode_one_shot) {
        dsp::sampler::voice_settings s;
        s.note = 60;
        s.velocity = 100;
        s.limit_key = 60;
        s.play_mode = play_mode;
        return s;
    }
    std::unique_ptr<dsp::sampler::voice> make(const dsp::sampler::voice_settings& s) {
        return std::make_unique<dsp::sampler::voice>(s, part);
    }

    paged_test_source source;
    dsp::sampler::zone_sample part;
};

// The outputs of one layout, `blocks` blocks long, and the scratch of the rendering thread.
struct render_record {
    render_record(int32_t layout, uint32_t block_frames, uint32_t blocks)
        : info(layout), block(block_frames), ctx(block_frames),
          out(uint64_t(block_frames), uint64_t(std::max(info.get_channel_count(), 1))),
          record(std::size_t(std::max(info.get_channel_count(), 1)), std::vector<float>(std::size_t(block_frames) * blocks)) {}

    // Renders the next block (replacing) and appends it to the record.
    void render(dsp::sampler::voice& v, dsp::sampler::value_ramp::segment volume = {1.0f, 1.0f},
                dsp::sampler::value_ramp::segment pan = {0.0f, 0.0f}) {
        v.render_replacing(out.channels(), block, info, volume, pan, ctx);
        for (std::size_t c = 0; c < record.size(); ++c)
            for (uint32_t k = 0; k < block; ++k) record[c][at + k] = out[c][k];
        at += block;
    }
    void render_all(dsp::sampler::voice& v) {
        while (at < record[0].size()) render(v);
    }
    float operator()(std::size_t channel, std::size_t frame) const { return record[channel][frame]; }

    dsp::sampler::audio_channel_info info;
    uint32_t block;
    dsp::sampler::render_buffers ctx;
    memory::buffers<float> out;
    std::vector<std::vector<float>> record;
    std::size_t at = 0;
};

} // namespace testing_support
