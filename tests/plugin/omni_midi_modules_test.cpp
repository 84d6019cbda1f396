// The MIDI modules of a layer that hears every channel, played by a host through the plug-in:
// each channel's keys are its own there as they are for the notes. A step sequencer (whose keys
// start tracks of their own) and an arpeggiator (one track that plays every held key), both
// sent to the host's MIDI output, follow one channel's release or all-sound-off without letting
// go of what another channel holds.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/test_environment.h"
#include "base/test_temp_folder.h"
#include "engine/layer/layer_audio.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/midi_region.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "plugin/recording_host.h"
#include "plugin/vst_effect.h"

namespace {

using test_support::recording_host;

constexpr int32_t omni_block_frames = 512;
constexpr uint8_t arpeggiated = 50;        // the arpeggiator's area is 48..59
constexpr uint8_t also_arpeggiated = 53;
constexpr uint8_t sequenced = 64;          // the step sequencer's 60..71
constexpr uint8_t note_on_channel(int channel) { return uint8_t(0x90 | channel); }
constexpr uint8_t note_off_channel(int channel) { return uint8_t(0x80 | channel); }
constexpr uint8_t control_channel(int channel) { return uint8_t(0xB0 | channel); }

class OmniMidiModules : public ::testing::Test {
public:
    OmniMidiModules() {
        env.set_program_folders(tmp);
        tmp.file("prefs/settings.cfg", "[Setup]\r\nversion = 1.0.3\r\n");
        plugin = new App::CVSTEffect(&recording_host::callback);
        effect = plugin->getAeffect();
        effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, float(host.transport.sample_rate));
        effect->dispatcher(effect, effSetBlockSize, 0, omni_block_frames, nullptr, 0.0f);
        effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);

        // One layer on every channel: an arpeggiator (up, one octave, sixteenths) and a step
        // sequencer (16 sounding sixteenths), both to the MIDI output.
        dsp::sampler::layer_audio* layer = plugin->get_engine().new_layer();
        layer->set_midi_input(0, -1);
        media_synchronization* clock = layer->get_host_clock();
        using arp = dsp::sampler::arpeggiator_dsp_module;
        const int32_t arp_id = layer->add_dsp_module(std::make_unique<arp>(
            "ARPEGG 1", 0, 0, clock, -1, arp::option_midi_out, 0, 0.0f, 0, 1, arp::mode_up, midi::midi_region(960),
            std::string(), 0));
        using seq = dsp::sampler::step_sequenzer_midi_module;
        auto sequencer = seq::create_for_rack("STEP SEQ 1", clock);
        for (int32_t i = 0; i < 16; ++i) sequencer->set_step(i, 1.0f);
        sequencer->set_sequencer_flag(seq::midi_out, true);
        sequencer->set_changed(true);
        const int32_t seq_id = layer->add_dsp_module(std::move(sequencer));
        key_area(*layer, arp_id, 48, 59);
        key_area(*layer, seq_id, 60, 71);
    }
    ~OmniMidiModules() override {
        effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
        effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    }

    static void key_area(dsp::sampler::layer_audio& layer, int32_t module_id, int32_t low, int32_t high) {
        auto area = std::make_unique<dsp::sampler::dsp_modifier>();
        area->set_destination(dsp::sampler::destination_note_on);
        area->set_source_module_id(module_id);
        area->set_upper(float(high));
        area->set_lower(float(low));
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_section_modifier_unlocked(dsp::sampler::keygroup::layer_section_id, std::move(area));
        layer.rebuild_structure();
    }

    // The host plays on until its song reaches the beat; what is queued comes with the next block.
    void play_to(double beat) {
        const int64_t until = int64_t(beat * host.transport.frames_per_beat());
        while (host.transport.song_frame < until) host.play(effect, omni_block_frames);
    }
    // The note-ons of the note the plug-in sent with song frames in [from, to) beats.
    std::size_t sent_between(uint8_t note, double from, double to) {
        std::size_t n = 0;
        const double frames = host.transport.frames_per_beat();
        for (int64_t f : host.note_on_frames(note)) n += f >= int64_t(from * frames) && f < int64_t(to * frames) ? 1 : 0;
        return n;
    }

    testing_support::temp_folder tmp;
    testing_support::scoped_environment env;
    recording_host host;
    App::CVSTEffect* plugin = nullptr;
    AEffect* effect = nullptr;
};

// A sequencer key held on two channels is two tracks: the note goes out twice a sixteenth. One
// channel's release, or an all-sound-off on it, ends that channel's track; the other's plays on
// until its own channel lets go.
TEST_F(OmniMidiModules, EachChannelsSequencerTrackEndsWithItsOwnChannel) {
    const struct {
        const char* name;
        int second_channel;
        std::vector<std::array<uint8_t, 3>> ending; // what ends the second channel's track
    } cases[] = {
        {"a release on the second channel", 1, {{note_off_channel(1), sequenced, 0}}},
        {"an all-sound-off on the second channel", 2, {{control_channel(2), 120, 0}}},
    };
    double at = 0.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.queue_note(note_on_channel(0), sequenced, 100);
        host.queue_note(note_on_channel(c.second_channel), sequenced, 100);
        play_to(at + 2.0);
        for (const auto& m : c.ending) host.queue_note(m[0], m[1], m[2]);
        play_to(at + 4.0);
        host.queue_note(note_off_channel(0), sequenced, 0);
        play_to(at + 6.0);
        // Whole sixteenths inside each stretch: both tracks, the first channel's alone, none.
        EXPECT_EQ(sent_between(sequenced, at + 1.0, at + 2.0), 8u);
        EXPECT_EQ(sent_between(sequenced, at + 3.0, at + 4.0), 4u);
        EXPECT_EQ(sent_between(sequenced, at + 5.0, at + 6.0), 0u);
        at += 6.0;
    }
}

// The arpeggiator plays the keys every channel holds: a key held on two channels stays in the
// arpeggio until both let go of it, and an all-sound-off takes only its own channel's keys out.
TEST_F(OmniMidiModules, TheArpeggiatorHoldsEachChannelsKeysApart) {
    // The same key on channels 1 and 2; channel 1 lets go, the arpeggio plays on.
    host.queue_note(note_on_channel(0), arpeggiated, 100);
    host.queue_note(note_on_channel(1), arpeggiated, 100);
    play_to(1.0);
    host.queue_note(note_off_channel(0), arpeggiated, 0);
    play_to(3.0);
    EXPECT_EQ(sent_between(arpeggiated, 2.0, 3.0), 4u);
    host.queue_note(note_off_channel(1), arpeggiated, 0);
    play_to(4.0);
    EXPECT_EQ(sent_between(arpeggiated, 3.5, 4.0), 0u);
    // Keys on channels 1 and 3, then an all-sound-off on channel 3: channel 1's key plays alone.
    host.queue_note(note_on_channel(0), arpeggiated, 100);
    host.queue_note(note_on_channel(2), also_arpeggiated, 100);
    play_to(6.0);
    EXPECT_EQ(sent_between(arpeggiated, 5.0, 6.0), 2u);
    EXPECT_EQ(sent_between(also_arpeggiated, 5.0, 6.0), 2u);
    host.queue_note(control_channel(2), 120, 0);
    play_to(8.0);
    EXPECT_EQ(sent_between(arpeggiated, 7.0, 8.0), 4u);
    EXPECT_EQ(sent_between(also_arpeggiated, 7.0, 8.0), 0u);
    // An all-sound-off on channel 2, which holds nothing, changes nothing.
    host.queue_note(control_channel(1), 120, 0);
    play_to(10.0);
    EXPECT_EQ(sent_between(arpeggiated, 9.0, 10.0), 4u);
}

} // namespace
