#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/tools/static_buffer_sample_source.h"
#include "engine/layer/layer_audio.h"
#include "fx/core/render_buffers.h"
#include "layer_fixtures.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/ramp_mod.h"
#include "voice/voice.h"

using dsp::sampler::layer_audio;
using dsp::sampler::legato;
using midi::midi_message;

namespace {

// A layer with a played section A whose legato definition hands phrases to the sections UP
// and DOWN, with SECOND for the transition sounds and EXTRA for the release sound. Every
// section holds one looping zone over all keys.
struct legato_layer {
    struct options {
        int32_t ghost_key = -1;
        int32_t lowest_key = 0;
        int32_t highest_key = 127;
        bool transitions = false;   // SECOND plays every transition sound
        bool release_sound = false; // EXTRA plays the release sound of every phrase
        float delay_ms = 0.0f;
    };

    explicit legato_layer(const options& o) : data(40000, 0.5f), layer("legato", 0), scratch(256) {
        channels[0] = data.data();
        source = std::make_unique<audio::static_buffer_sample_source>(channels, int64_t(data.size()), 1, 0, 44100.0f);
        for (const char* name : {"A", "UP", "DOWN", "SECOND", "EXTRA"}) {
            auto section = test_support::section(0, name);
            // Released voices stay a while, so that the lists show them.
            section->envelope().release_time.set(500.0f);
            names[layer.add_keygroup(std::move(section))] = name;
        }
        const auto id_of = [&](const std::string& name) {
            for (const auto& [id, n] : names)
                if (n == name) return id;
            return 0;
        };
        legato l("phrase", 0);
        l.attached_id = id_of("A");
        l.up_id = id_of("UP");
        l.down_id = id_of("DOWN");
        // Targets play only through the definition; a chance of 100 never passes.
        l.second_up_id = id_of("SECOND");
        l.second_down_id = id_of("SECOND");
        l.chance.set(o.transitions ? 0.0f : 100.0f);
        l.extra_id = id_of("EXTRA");
        l.chance_2.set(o.release_sound ? 0.0f : 100.0f);
        l.ghost_key = o.ghost_key;
        l.lowest_key = o.lowest_key;
        l.highest_key = o.highest_key;
        l.delay.set(o.delay_ms);
        layer.add_legato(l);

        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        for (const auto& [id, name] : names) {
            dsp::sampler::zone_settings s;
            s.play_mode = dsp::sampler::zone::play_loop_forward;
            s.section_id = id;
            layer.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(source.get(), nullptr, "flat")));
        }
    }

    void on(uint8_t key, uint8_t channel = 0) { send(uint8_t(0x90 | channel), key, 100); }
    void off(uint8_t key, uint8_t channel = 0) { send(uint8_t(0x80 | channel), key, 0); }
    void send(uint8_t status, uint8_t key, uint8_t velocity) {
        layer.receive_midi_message(midi_message(status, key, velocity, 0, 0), false);
        layer.process_block(256, scratch);
    }

    // The voices, newest first, as "key@section" with "~" for a legato fade-out and " r" once
    // released, and "/channel" on a layer that hears every channel.
    std::vector<std::string> voices() {
        std::vector<std::string> out;
        for (dsp::sampler::voice& v : layer.get_voices().get_list()) {
            std::string s = std::to_string(v.get_limit_key()) + "@" + names[v.get_group_number()];
            if (v.is_fading(dsp::sampler::voice::fade_legato)) s += "~";
            if (v.is_released()) s += " r";
            if (layer.hears_every_channel()) s += "/" + std::to_string(v.get_channel());
            out.push_back(s);
        }
        return out;
    }
    dsp::sampler::voice* newest_in(const std::string& name) {
        for (dsp::sampler::voice& v : layer.get_voices().get_list())
            if (names[v.get_group_number()] == name) return &v;
        return nullptr;
    }

    std::vector<float> data;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
    std::map<int32_t, std::string> names;
    layer_audio layer;
    dsp::sampler::render_buffers scratch;
};

using list = std::vector<std::string>;

template <class Modifier>
int count_of(dsp::sampler::voice& v) {
    int n = 0;
    for (auto& m : v.get_volume_list()) n += dynamic_cast<Modifier*>(&m) != nullptr ? 1 : 0;
    return n;
}

} // namespace

TEST(LayerLegato, APhraseMovesThroughTheTargetsAndReturnsToTheHeldNote) {
    legato_layer l({.release_sound = true});
    l.on(60);
    EXPECT_EQ(l.voices(), (list{"60@A"}));
    l.on(64);
    EXPECT_EQ(l.voices(), (list{"64@UP", "60@A~"})) << "an upward step: the earlier note fades";
    l.on(62);
    EXPECT_EQ(l.voices(), (list{"62@DOWN", "64@UP~", "60@A~"})) << "the fade finds the target's voices too";
    l.off(62);
    EXPECT_EQ(l.voices(), (list{"64@UP", "62@DOWN~", "64@UP~", "60@A~"})) << "back up to the held 64";
    l.off(64);
    EXPECT_EQ(l.voices(), (list{"60@DOWN", "64@UP~", "62@DOWN~", "64@UP~", "60@A~"})) << "down to the held 60";
    l.off(60);
    ASSERT_NE(l.newest_in("EXTRA"), nullptr) << "the phrase ends with the release sound";
    EXPECT_EQ(l.voices().front(), "60@EXTRA r");
    // Its volume list starts with the fade at the next note, then the fade-in.
    auto& fades = l.newest_in("EXTRA")->get_volume_list();
    ASSERT_GE(fades.size(), 2u);
    auto first = fades.begin();
    EXPECT_NE(dynamic_cast<dsp::modifier::ahdsr_mod*>(&*first), nullptr);
    EXPECT_NE(dynamic_cast<dsp::modifier::ramp_mod*>(&*++first), nullptr);
}

TEST(LayerLegato, ALegatoTargetStartsIntoItsSampleAndFadesIn) {
    legato_layer l({});
    l.on(60);
    dsp::sampler::voice* plain = l.newest_in("A");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->get_reader().position, 256.0) << "from the start, one block";
    EXPECT_EQ(count_of<dsp::modifier::ramp_mod>(*plain), 0);
    l.on(67);
    dsp::sampler::voice* target = l.newest_in("UP");
    ASSERT_NE(target, nullptr);
    // 50 ms in at 44.1 kHz, then one block at the fifth's rate.
    EXPECT_NEAR(target->get_reader().position, 2205.0 + 256.0 * std::exp2(7.0 / 12.0), 1e-3);
    EXPECT_EQ(count_of<dsp::modifier::ramp_mod>(*target), 1) << "the 35 ms fade-in";
    EXPECT_EQ(target->get_start_delay(), 0u);
}

TEST(LayerLegato, ATransitionSoundPlaysWhileTheTargetWaitsTheDelay) {
    legato_layer l({.transitions = true, .delay_ms = 10.0f});
    l.on(60);
    l.on(64);
    dsp::sampler::voice* transition = l.newest_in("SECOND");
    dsp::sampler::voice* target = l.newest_in("UP");
    ASSERT_NE(transition, nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(transition->get_start_delay(), 0u);
    EXPECT_NEAR(transition->get_reader().position, 256.0 * std::exp2(4.0 / 12.0), 1e-3)
        << "a transition sound starts at its sample's start";
    EXPECT_EQ(count_of<dsp::modifier::delay_ramp_mod>(*transition), 1) << "held for the delay, then faded";
    EXPECT_EQ(target->get_start_delay(), 441u) << "the target waits the 10 ms delay";
    EXPECT_EQ(target->get_reader().position, 2205.0);
}

TEST(LayerLegato, GhostKeyRangeAndReturnSwitchEndOrKeepPhrases) {
    {
        legato_layer l({.ghost_key = 61});
        l.on(60);
        l.on(61);
        EXPECT_EQ(l.voices(), (list{"60@A~"})) << "the ghost key plays nothing and ends the line";
        l.on(62);
        EXPECT_EQ(l.voices(), (list{"62@A", "60@A~"})) << "a new line starts in the section";
    }
    {
        legato_layer l({.lowest_key = 60, .highest_key = 72});
        l.on(50);
        l.on(64);
        EXPECT_EQ(l.voices(), (list{"64@A", "50@A"})) << "a note outside every range plays plainly, joins no phrase";
        l.on(67);
        EXPECT_EQ(l.voices(), (list{"67@UP", "64@A~", "50@A"}));
    }
    {
        legato_layer l({});
        l.layer.set_second_flags(l.layer.get_second_flags() | 0x200);
        l.on(60);
        l.on(64);
        l.off(64);
        EXPECT_EQ(l.voices(), (list{"64@UP r", "60@A~"})) << "legato return off: no way back to 60";
        l.on(65);
        EXPECT_EQ(l.voices().front(), "65@A") << "and the phrase is over";
    }
}

TEST(LayerLegato, BypassedDefinitionsAndLayersPlayPlainNotes) {
    legato_layer l({});
    l.layer.set_legato_bypass(true);
    l.on(60);
    l.on(64);
    EXPECT_EQ(l.voices(), (list{"64@A", "60@A"}));
}

// On a layer that hears every channel each channel plays its own phrases: another channel's
// note neither continues nor fades a held note, and a note-off returns to the held note of its
// own channel.
TEST(LayerLegato, EachChannelOfALayerOnEveryChannelPlaysItsOwnPhrase) {
    legato_layer l({});
    l.layer.set_midi_input(0, -1);
    l.on(60, 0);
    l.on(64, 1);
    EXPECT_EQ(l.voices(), (list{"64@A/1", "60@A/0"})) << "channel 1's first note starts its own phrase";
    l.on(67, 1);
    EXPECT_EQ(l.voices(), (list{"67@UP/1", "64@A~/1", "60@A/0"})) << "its next note continues it";
    l.on(62, 0);
    EXPECT_EQ(l.voices(), (list{"62@UP/0", "67@UP/1", "64@A~/1", "60@A~/0"})) << "and channel 0's its own";
    l.off(67, 1);
    EXPECT_EQ(l.voices(), (list{"64@DOWN/1", "62@UP/0", "67@UP~/1", "64@A~/1", "60@A~/0"}))
        << "back to channel 1's held 64, channel 0's 62 plays on";
}
