#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/multi.h"
#include "modulation/media_synchronization.h"
#include "modulation/tempo_sync_modifier.h"
#include "voice/voice.h"

using dsp::sampler::layer_audio;

TEST(LayerVoiceStart, TimeStretchedSamplesInTempoSyncedSectionsFollowTheClock) {
    struct row {
        int32_t elastique;
        bool section_synced;
        float sample_bpm;
        bool clock;
        int expected; // tempo modulators of the voice
    };
    const row rows[] = {
        {1, true, 100.0f, true, 1},
        {0, true, 100.0f, true, 0},  // plain playback keeps the sample's own tempo
        {1, false, 100.0f, true, 0}, // the section does not sync
        {1, true, 0.9994f, true, 0}, // no tempo known (rounds below 1 bpm)
        {1, true, 100.0f, false, 0}, // a layer without a clock
    };
    std::vector<float> data(4000, 0.5f);
    float* channels[1] = {data.data()};
    audio::static_buffer_sample_source source(channels, int64_t(data.size()), 1, 0, 44100.0f);
    // A layer outside a project: the voices come from the pool the project would fill.
    dsp::sampler::voice::reserve_pool(4);
    for (const row& r : rows) {
        media_synchronization clock;
        clock.set_sample_rate(44100.0);
        clock.set_tempo(120.0);
        dsp::sampler::multi_host_objects host;
        if (r.clock) host.clock = &clock;
        layer_audio layer("tempo", 0, host, nullptr);
        dsp::sampler::keygroup& section = *layer.get_default_section();
        section.set_flag(dsp::sampler::keygroup::flag_tempo_sync, r.section_synced);
        dsp::sampler::zone z(dsp::sampler::zone_settings{}, dsp::sampler::zone_sample(&source, nullptr, "flat"));
        z.sample().tempo().set(r.sample_bpm);
        z.sample().set_elastique_mode(r.elastique);
        dsp::sampler::section_stack stack;
        stack.push(&section);
        const midi::held_note note{60, 60, 0, 0, 0, 100};
        dsp::sampler::voice* v = layer.start_zone_voice(0, z, note, 1, -1, 1.0f, stack, &section);
        ASSERT_NE(v, nullptr);
        int tempo = 0;
        for (auto& m : v->get_tempo_list()) tempo += dynamic_cast<dsp::modifier::tempo_sync_modifier*>(&m) ? 1 : 0;
        EXPECT_EQ(tempo, r.expected) << r.elastique << " " << r.section_synced << " " << r.sample_bpm << " " << r.clock;
        layer.reset_hard();
    }
}
