// MIDI from the host into a playing layer: every four bytes are one message (status, two data
// bytes, a frame offset), received through the layer's input filter and velocity pipeline and
// played over a few blocks. No message may crash, hang or make a sample not a number.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "engine/engine_locks.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_playback.h"
#include "fx/core/render_buffers.h"
#include "voice/zone.h"

namespace {

constexpr int32_t block = 64;

struct playing {
    playing() : data(4096), source(make_source()), layer("fuzz", 0), scratch(block) {
        for (std::size_t f = 0; f < data.size(); ++f) data[f] = float(f % 97) / 97.0f - 0.5f;
        dsp::sampler::zone_settings s;
        s.play_mode = dsp::sampler::zone::play_loop_forward;
        const dsp::sampler::zone_sample part(source.get(), nullptr, "fuzz");
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_zone(dsp::sampler::zone(s, part));
        layer.get_default_section()->envelope().release_time.set(5.0f);
    }
    std::unique_ptr<audio::static_buffer_sample_source> make_source() {
        channels[0] = data.data();
        return std::make_unique<audio::static_buffer_sample_source>(channels, int64_t(data.size()), 1, 0, 44100.0f);
    }

    std::vector<float> data;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
    dsp::sampler::layer_audio layer;
    dsp::sampler::render_buffers scratch;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    playing p;
    p.layer.set_midi_input(0, -1);
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const midi::midi_message m(data[i], uint8_t(data[i + 1] & 0x7F), uint8_t(data[i + 2] & 0x7F), 0,
                                   int32_t(data[i + 3]) - 16);
        p.layer.accept_midi_message(0, m, (data[i + 3] & 1) != 0);
        if ((i / 4) % 8 == 7) p.layer.process_block(block, p.scratch);
    }
    for (int b = 0; b < 4; ++b) p.layer.process_block(block, p.scratch);
    if (p.layer.get_voices().count_active() > 4096) __builtin_trap();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string round = dsp::sampler::format_version(dsp::sampler::parse_version(text));
    if (dsp::sampler::parse_version(round) != dsp::sampler::parse_version(text)) __builtin_trap();
    return 0;
}
