#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "base/test_wait.h"
#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/zone_clipboard.h"
#include "fx/core/render_buffers.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/ramp_mod.h"
#include "layer_fixtures.h"
#include "playing_layer.h"
#include "ui/scripted_back_end.h"

using dsp::sampler::automation_item;
using dsp::sampler::layer_audio;
using midi::held_note;
using midi::midi_message;

namespace {

// A layer outside any project with one zone over every key: its notes start voices that
// render nowhere, so the held-note records and the voices can be read after each block.
struct note_layer {
    note_layer() : data(2000, 0.5f), source(make_source(data, channels)), layer("notes", 0), scratch(256) {
        dsp::sampler::zone_settings s;
        s.play_mode = dsp::sampler::zone::play_loop_forward;
        const dsp::sampler::zone_sample part(source.get(), nullptr, "flat");
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        layer.add_zone(dsp::sampler::zone(s, part));
    }

    void send(uint8_t status, uint8_t data1, uint8_t data2, int32_t offset = 0) {
        layer.receive_midi_message(midi_message(status, data1, data2, 0, offset), false);
    }
    void block() { layer.process_block(256, scratch); }

    // Each record as "note:flags".
    std::vector<std::string> held() const {
        std::vector<std::string> out;
        for (const held_note& n : layer.get_held_notes().get_notes())
            out.push_back(std::to_string(n.note) + ":" + std::to_string(n.flags & 0x7));
        return out;
    }

    static std::unique_ptr<audio::static_buffer_sample_source> make_source(std::vector<float>& d, float** c) {
        c[0] = d.data();
        return std::make_unique<audio::static_buffer_sample_source>(c, int64_t(d.size()), 1, 0, 44100.0f);
    }

    // The sample outlives the layer whose zone reads it.
    std::vector<float> data;
    float* channels[1] = {};
    std::unique_ptr<audio::static_buffer_sample_source> source;
    layer_audio layer;
    dsp::sampler::render_buffers scratch;
};

using key_list = std::vector<std::string>;

} // namespace

TEST(LayerNotes, TheVelocityPipelineMapsAndDrops) {
    struct row {
        float curve;
        int32_t window_low, window_high, out_low, out_high, offset;
        int32_t in;
        int32_t expected; // -1 dropped
    };
    const row rows[] = {
        {0, 0, 127, 0, 127, 0, 64, 64},      // all neutral: unchanged
        {100, 0, 127, 0, 127, 0, 64, 109},   // 1 - (1 - 64/127)^2.8
        {-100, 0, 127, 0, 127, 0, 127, 127}, // the top stays
        {0, 0, 127, 40, 40, 0, 90, 40},      // a fixed output
        {0, 0, 127, 40, 40, 5, 10, 45},      // plus the offset
        {0, 100, 100, 0, 127, 0, 100, 63},   // a one-velocity window maps to its middle
        {0, 100, 100, 0, 127, 0, 99, -1},    // and drops the others
        {0, 20, 127, 0, 127, 0, 19, -1},
        {0, 0, 127, 0, 127, 100, 100, 127},  // clamped
        {0, 0, 127, 0, 127, 0, 200, 127},    // bit 7 set: full velocity
    };
    for (const row& r : rows) {
        layer_audio layer("velocity", 0);
        layer.set_velocity_curve(r.curve);
        layer.set_velocity_window(r.window_low, r.window_high);
        layer.set_velocity_output(r.out_low, r.out_high);
        layer.set_velocity_offset(r.offset);
        EXPECT_EQ(layer.map_velocity(r.in), r.expected) << "curve " << r.curve << " in " << r.in;
    }
}

// A note-on of velocity 0 is queued as a note-off of velocity 127, even on a disabled layer
// that drops every other note-on; a layer playing only when selected drops note-ons.
TEST(LayerNotes, VelocityZeroIsANoteOffOnEveryLayer) {
    layer_audio layer("disabled", 0);
    layer.set_flags(layer_audio::flag_disabled);
    layer.receive_midi_message(midi_message(0x93, 60, 0, 0, 5), false);
    layer.receive_midi_message(midi_message(0x93, 61, 80, 0, 5), false);
    layer.clear_flags(layer_audio::flag_disabled);
    layer.set_selected(false);
    layer.receive_midi_message(midi_message(0x93, 62, 80, 0, 5), true);
    layer.route_pending(256);
    ASSERT_EQ(layer.get_pending().size(), 1u);
    const midi_message& m = *layer.get_pending().begin();
    EXPECT_EQ(m.status(), 0x83);
    EXPECT_EQ(m.data1(), 60);
    EXPECT_EQ(m.data2(), 127);
    EXPECT_EQ(m.offset, 5);
}

// The input filter passes the layer's port and channel; system messages pass any channel.
TEST(LayerNotes, TheInputFilterTakesItsPortAndChannel) {
    struct row {
        int32_t channel;
        int32_t port;
        uint8_t status;
        bool passes;
    };
    const row rows[] = {{2, 0, 0x92, true},  {2, 0, 0x93, false}, {2, 0, 0xF8, true},
                        {-1, 0, 0x9F, true}, {-1, 1, 0x90, false}, {2, 1, 0xF8, false}};
    for (const row& r : rows) {
        layer_audio layer("filter", 0);
        layer.set_midi_input(0, r.channel);
        layer.accept_midi_message(r.port, midi_message(r.status, 60, 100, 0, 0), false);
        layer.route_pending(256);
        EXPECT_EQ(layer.get_pending().size(), r.passes ? 1u : 0u) << std::hex << int(r.status);
    }
}

TEST(LayerNotes, HeldNotesFollowKeysAndPedals) {
    struct step {
        uint8_t status, data1, data2;
    };
    struct row {
        const char* name;
        std::vector<step> steps;
        key_list held;
        int32_t voices;
    };
    const row rows[] = {
        {"one key twice, one note-off", {{0x90, 60, 100}, {0x90, 60, 100}, {0x80, 60, 0}}, {}, 0},
        {"two keys", {{0x90, 60, 100}, {0x90, 64, 100}}, {"60:1", "64:1"}, 2},
        {"sustain keeps released keys", {{0xB0, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}}, {"60:2"}, 1},
        {"sustain up releases them all",
         {{0xB0, 64, 127}, {0x90, 60, 100}, {0x90, 62, 100}, {0x80, 60, 0}, {0x80, 62, 0}, {0xB0, 64, 0}},
         {},
         0},
        {"sostenuto holds the keys down at pedal down only",
         {{0x90, 60, 100}, {0xB0, 66, 127}, {0x90, 64, 100}, {0x80, 64, 0}, {0x80, 60, 0}},
         {"60:4"},
         1},
        {"sostenuto up lets go", {{0x90, 60, 100}, {0xB0, 66, 127}, {0x80, 60, 0}, {0xB0, 66, 0}}, {}, 0},
        {"all notes off", {{0x90, 60, 100}, {0x90, 61, 100}, {0xB0, 123, 0}}, {}, 0},
        {"all sound off drops the records", {{0xB0, 64, 127}, {0x90, 60, 100}, {0xB0, 120, 0}}, {}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        note_layer n;
        for (const step& s : r.steps) {
            n.send(s.status, s.data1, s.data2);
            n.block();
        }
        n.block();
        EXPECT_EQ(n.held(), r.held);
        EXPECT_EQ(n.layer.get_voices().count_active(), r.voices);
    }
}

namespace {

// A message as a host sends it, then the blocks rendered after it.
struct host_step {
    uint8_t status, data1, data2;
    int32_t blocks = 1;
};

void play(test_support::playing_project& p, const std::vector<host_step>& steps) {
    for (const host_step& s : steps) {
        p.send(s.status, s.data1, s.data2);
        p.blocks(s.blocks, 256);
    }
}

// Voices still sounding (neither released nor faded by a limit or a legato), per channel.
std::map<int, int> sounding_per_channel(layer_audio& layer) {
    std::map<int, int> out;
    for (const dsp::sampler::voice& v : layer.get_voices().get_list()) {
        bool fading = false;
        for (uint32_t r = 0; r < dsp::sampler::voice::fade_reasons; ++r)
            fading |= v.is_fading(dsp::sampler::voice::fade_reason(r));
        if (v.is_alive() && !v.is_released() && !fading) ++out[v.get_channel()];
    }
    return out;
}

} // namespace

// The notes a host sends, through the project to a layer on every channel (or on channel 0):
// each channel's note-offs, pedals, all-notes-off, all-sound-off and pedal reset end that
// channel's voices only, and a voice limit per key counts each channel's notes; a layer on one
// channel merges a key struck twice into one note, as before.
TEST(LayerNotes, ALayerOnEveryChannelEndsEachChannelsVoicesOnly) {
    struct row {
        const char* name;
        int32_t channel;
        int32_t voices_per_key;
        std::vector<host_step> steps;
        std::map<int, int> sounding;
    };
    const row rows[] = {
        {"the same key on two channels: channel 1's note-off ends its own voice", -1, 4,
         {{0x90, 60, 100}, {0x91, 60, 100}, {0x81, 60, 0}}, {{0, 1}}},
        {"and channel 0's note-off ends only channel 0's", -1, 4, {{0x90, 60, 100}, {0x91, 60, 100}, {0x80, 60, 0}},
         {{1, 1}}},
        {"a pedal on channel 0 holds only channel 0's note", -1, 4,
         {{0xB0, 64, 127}, {0x90, 60, 100}, {0x91, 60, 100}, {0x80, 60, 0}, {0x81, 60, 0}}, {{0, 1}}},
        {"a note struck on channel 1 while channel 0's pedal is down is not held by it", -1, 4,
         {{0xB0, 64, 127}, {0x91, 62, 100}, {0x81, 62, 0}}, {}},
        {"both pedals down, channel 1's lifted", -1, 4,
         {{0xB0, 64, 127}, {0xB1, 64, 127}, {0x90, 60, 100}, {0x91, 60, 100}, {0x80, 60, 0}, {0x81, 60, 0},
          {0xB1, 64, 0}},
         {{0, 1}}},
        {"sostenuto on channel 1 holds only channel 1's note", -1, 4,
         {{0x90, 60, 100}, {0x91, 60, 100}, {0xB1, 66, 127}, {0x80, 60, 0}, {0x81, 60, 0}}, {{1, 1}}},
        {"all notes off on channel 1", -1, 4, {{0x90, 60, 100}, {0x91, 60, 100}, {0x91, 64, 100}, {0xB1, 123, 0}},
         {{0, 1}}},
        {"all sound off on channel 0", -1, 4, {{0x90, 60, 100}, {0x91, 60, 100}, {0xB0, 120, 0}}, {{1, 1}}},
        {"the pedal reset of channel 1", -1, 4,
         {{0xB0, 64, 127}, {0xB1, 64, 127}, {0x90, 60, 100}, {0x91, 60, 100}, {0x80, 60, 0}, {0x81, 60, 0},
          {0xB1, 121, 0}},
         {{0, 1}}},
        {"one voice per key: each channel keeps its own", -1, 1, {{0x90, 60, 100}, {0x91, 60, 100}}, {{0, 1}, {1, 1}}},
        {"one voice per key: a key struck again on its channel takes its place", -1, 1,
         {{0x90, 60, 100}, {0x91, 60, 100}, {0x91, 60, 100}}, {{0, 1}, {1, 1}}},
        {"one channel: the key struck twice is one note, one note-off ends both voices", 0, 4,
         {{0x90, 60, 100}, {0x90, 60, 100}, {0x80, 60, 0}}, {}},
        {"one channel: all notes off ends every note", 0, 4, {{0x90, 60, 100}, {0x90, 62, 100}, {0xB0, 123, 0}}, {}},
        {"one channel: the pedal holds its notes", 0, 4, {{0xB0, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}}, {{0, 1}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_support::playing_project p;
        layer_audio& layer = p.layer();
        layer.set_midi_input(0, r.channel);
        layer.get_default_section()->voices_per_key.set(r.voices_per_key);
        play(p, r.steps);
        p.block(256);
        EXPECT_EQ(sounding_per_channel(layer), r.sounding);
    }
}

// A zone played at the last note-off plays when its channel's last note goes up on a layer that
// hears every channel, at the velocity of that channel's note; a layer on one channel waits for
// its last note.
TEST(LayerNotes, ReleaseZonesFollowTheChannelOfTheirNote) {
    struct row {
        const char* name;
        int32_t channel;
        std::vector<host_step> steps;
        std::vector<std::string> releases; // "channel:velocity", newest first
    };
    const row rows[] = {
        {"every channel: channel 1's last note while channel 0 holds one", -1,
         {{0x90, 60, 100}, {0x91, 62, 90}, {0x81, 62, 0}}, {"1:90"}},
        {"every channel: the same key, each release at its own channel's velocity", -1,
         {{0x90, 60, 100}, {0x91, 60, 30}, {0x80, 60, 0}, {0x81, 60, 0}}, {"1:30", "0:100"}},
        {"one channel: not while another note is held", 0, {{0x90, 60, 100}, {0x90, 62, 90}, {0x80, 62, 0}}, {}},
        {"one channel: at its last note", 0, {{0x90, 60, 100}, {0x90, 62, 90}, {0x80, 62, 0}, {0x80, 60, 0}},
         {"0:100"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_support::playing_project p;
        layer_audio& layer = p.layer();
        layer.set_midi_input(0, r.channel);
        const int32_t release_zone = p.add_zone(layer, 0, 127, 60, dsp::sampler::zone::play_last_note_off);
        play(p, r.steps);
        std::vector<std::string> releases;
        for (const dsp::sampler::voice& v : layer.get_voices().get_list())
            if (v.get_zone_id() == release_zone)
                releases.push_back(std::to_string(v.get_channel()) + ":" + std::to_string(v.get_velocity()));
        EXPECT_EQ(releases, r.releases);
    }
}

// A release zone sounds at the next note-off however it reached its section: added to the layer,
// moved into a section of its own (as the zone menu's "create sections for every selected audio
// file" does) or left in the layer's section when its own section is deleted; no rebuild of the
// layer's structure comes between.
TEST(LayerNotes, AReleaseZoneSoundsAtTheNextNoteOffHoweverItReachedItsSection) {
    using dsp::sampler::zone;
    struct row {
        const char* name;
        int32_t mode;
        void (*place)(layer_audio&, int32_t zone_id);
    };
    const auto move_to_new_section = [](layer_audio& layer, int32_t zone_id) {
        const int32_t id = layer.add_keygroup(test_support::section(0, "own"));
        const dsp::sampler::zone_ptr z = layer.get_zone_by_id(zone_id);
        {
            dsp::sampler::shared_hold hold(layer.get_zone_lock());
            z->set_section(id);
        }
        layer.rebuild_zone_lookup_for(*z);
    };
    const row rows[] = {
        {"added at note-off", zone::play_note_off, [](layer_audio&, int32_t) {}},
        {"added at the last note-off", zone::play_last_note_off, [](layer_audio&, int32_t) {}},
        {"moved into a new section", zone::play_note_off, move_to_new_section},
        {"its section deleted", zone::play_note_off,
         [](layer_audio& layer, int32_t zone_id) {
             const int32_t id = layer.add_keygroup(test_support::section(0, "doomed"));
             const dsp::sampler::zone_ptr z = layer.get_zone_by_id(zone_id);
             {
                 dsp::sampler::shared_hold hold(layer.get_zone_lock());
                 z->set_section(id);
             }
             layer.refresh_sections();
             platform::ui::scripted_back_end script;
             platform::ui::scoped_back_end installed(script);
             script.queue_alert_answer(0);
             dsp::sampler::zone_clipboard::delete_section(nullptr, layer, id, nullptr);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_support::playing_project p;
        layer_audio& layer = p.layer();
        const int32_t release_zone = p.add_zone(layer, 0, 127, 60, r.mode);
        r.place(layer, release_zone);
        ASSERT_EQ(layer.get_zone_by_id(release_zone)->get_play_mode(), r.mode);
        play(p, {{0x90, 60, 100}, {0x80, 60, 0, 2}});
        int32_t releases = 0;
        for (const dsp::sampler::voice& v : layer.get_voices().get_list())
            releases += v.get_zone_id() == release_zone && v.is_alive() ? 1 : 0;
        EXPECT_EQ(releases, 1);
    }
}

// A note that meets the learn lock held (the editor adding, removing or copying learn targets)
// does not hold up the block: the control learns it at the start of the next block, and a note
// struck meanwhile does not take its place. The editor here holds the lock until the block is
// over (or the hang limit: a block that waits for the lock is over only after it).
TEST(LayerNotes, ANoteThatMeetsTheLearnLockHeldIsLearnedAtTheNextBlock) {
    note_layer n;
    automation_item learn;
    learn.kind = automation_item::target_custom_control;
    learn.group_id = 1;
    learn.parameter = 3;
    n.layer.add_note_learn_target(learn);
    std::atomic<bool> holding{false};
    std::atomic<bool> block_over{false};
    bool waited_out = false;
    std::thread editor([&] {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(n.layer.get_learn_lock());
        holding = true;
        waited_out = !testing_support::wait_until([&] { return block_over.load(); }, [] { std::this_thread::yield(); });
    });
    while (!holding) std::this_thread::yield();
    n.send(0x90, 64, 100);
    n.block();
    block_over = true;
    editor.join();
    EXPECT_FALSE(waited_out) << "the block waited for the lock";
    EXPECT_EQ(n.layer.get_custom_control(3).note, -1) << "not learned while the lock was held";
    n.send(0x90, 70, 100);
    n.block();
    EXPECT_EQ(n.layer.get_custom_control(3).note, 64) << "the note that met the lock, at the next block";
    EXPECT_TRUE(n.layer.get_note_learn_items().empty());
    n.send(0x90, 72, 100);
    n.block();
    EXPECT_EQ(n.layer.get_custom_control(3).note, 64) << "learned once";
}

// A keyswitch held in hold mode lasts while any channel holds its key: on a layer on every
// channel another channel's strike and release of the key leave it on; on a layer on one
// channel the key's release ends it.
TEST(LayerNotes, AHeldKeyswitchLastsWhileAChannelHoldsItsKey) {
    struct row {
        const char* name;
        int32_t channel;
        std::vector<host_step> steps;
        const char* plays; // the section of the last note
    };
    const row rows[] = {
        {"every channel: channel 1 strikes and lifts the held key", -1,
         {{0x90, 26, 100}, {0x91, 26, 100}, {0x81, 26, 0}, {0x90, 60, 100}}, "hold"},
        {"every channel: the last channel lifts it", -1,
         {{0x90, 26, 100}, {0x91, 26, 100}, {0x81, 26, 0}, {0x80, 26, 0}, {0x90, 60, 100}}, "plain"},
        {"one channel: the key lifted", 0, {{0x90, 26, 100}, {0x90, 26, 100}, {0x80, 26, 0}, {0x90, 60, 100}}, "plain"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        test_support::playing_project p;
        layer_audio& layer = p.layer();
        layer.set_midi_input(0, r.channel);
        std::map<int32_t, std::string> names;
        for (const auto& [name, key, mode] : {std::tuple{"plain", 24, 0}, std::tuple{"hold", 26, 2}}) {
            auto section = test_support::section(0, name);
            section->keyswitch_key = key;
            section->keyswitch_mode = mode;
            section->set_flag(dsp::sampler::keygroup::flag_keyswitch_on, true);
            section->set_flag(dsp::sampler::keygroup::flag_keyswitch_muted, mode != 0);
            const int32_t id = layer.add_keygroup(std::move(section));
            names[id] = name;
            dsp::sampler::zone_settings z;
            z.section_id = id;
            z.key_low = 36;
            z.key_high = 127;
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
            layer.add_zone(dsp::sampler::zone(z, layer.get_zones().front()->sample()));
        }
        layer.refresh_sections();
        play(p, r.steps);
        std::string plays;
        for (const dsp::sampler::voice& v : layer.get_voices().get_list())
            if (v.get_note() == 60 && names.count(v.get_group_number()) != 0) plays = names[v.get_group_number()];
        EXPECT_EQ(plays, r.plays);
    }
}

// The voice carries the channel of the note that started it.
TEST(LayerNotes, VoicesCarryTheirNotesChannel) {
    test_support::playing_project p;
    p.layer().set_midi_input(0, -1);
    p.send(0x9E, 60, 100);
    p.send(0x93, 61, 100);
    p.block(256);
    std::vector<int> channels;
    for (const dsp::sampler::voice& v : p.layer().get_voices().get_list()) channels.push_back(v.get_channel());
    EXPECT_EQ(channels, (std::vector<int>{3, 14})) << "newest first";
}

// The repetition note replays the previous key; -2 learns the next key, which already replays.
TEST(LayerNotes, TheRepetitionNoteReplaysThePreviousKey) {
    note_layer n;
    n.layer.set_repetition_note(72);
    n.send(0x90, 60, 100);
    n.send(0x80, 60, 0);
    n.send(0x90, 72, 50);
    n.block();
    ASSERT_EQ(n.held(), key_list{"60:1"});
    EXPECT_EQ(n.layer.get_held_notes()[0].key, 72) << "the received key is kept";
    EXPECT_EQ(n.layer.get_held_notes()[0].velocity, 50);

    note_layer learn;
    learn.send(0x90, 55, 100);
    learn.send(0x80, 55, 0);
    learn.block();
    learn.layer.set_repetition_note(-2);
    learn.send(0x90, 80, 100);
    learn.block();
    EXPECT_EQ(learn.layer.get_repetition_note(), 80);
    EXPECT_EQ(learn.held(), key_list{"55:1"});
}

// Hand split: with no note held a key above 15 is a right-hand note and the split point
// becomes 15; with notes held it comes from the lowest + 16 and the highest - 16.
TEST(LayerNotes, TheKeyboardSplitAssignsHands) {
    struct row {
        std::vector<uint8_t> keys;
        std::vector<bool> left;
        int32_t split;
    };
    const row rows[] = {
        {{60}, {false}, 15},
        {{10}, {true}, 15},
        {{60, 30}, {false, true}, 44},
        {{40, 80}, {false, false}, 56},
    };
    for (const row& r : rows) {
        note_layer n;
        n.layer.set_split_note(-1);
        n.layer.set_split_note(0);
        for (uint8_t k : r.keys) n.send(0x90, k, 100);
        n.block();
        ASSERT_EQ(n.layer.get_held_notes().size(), r.keys.size());
        for (std::size_t i = 0; i < r.keys.size(); ++i)
            EXPECT_EQ((n.layer.get_held_notes()[i].flags & 0x10) != 0, r.left[i]) << "key " << int(r.keys[i]);
        EXPECT_EQ(n.layer.get_split_point(), r.split);
    }
}

// An open end of the key range learns the next key; a note outside the range is ignored but
// still becomes the previous key.
TEST(LayerNotes, NotesOutsideTheKeyRangeAreIgnored) {
    note_layer n;
    n.layer.set_key_range_low(60);
    n.layer.set_key_range_high(-10);
    n.send(0x90, 70, 100);
    n.send(0x90, 59, 100);
    n.send(0x90, 71, 100);
    n.block();
    EXPECT_EQ(n.layer.get_key_high(), 70);
    EXPECT_EQ(n.held(), key_list{"70:1"});
    EXPECT_EQ(n.layer.get_previous_note(), 71);
}

// The block's note events: kinds 1, 2, 4, 3 for on, on, off, off of two keys. The same key
// sounding on two channels of a layer on every channel is two keys until both go up; a layer
// on one channel lets go of every entry of the key at once.
TEST(LayerNotes, NoteEventsNameTheirKind) {
    dsp::sampler::note_event_record record;
    record.add_note_on_event(60, 100, 0);
    record.add_note_on_event(64, 90, 10);
    record.add_note_off_event(60, 0, 20);
    record.add_note_off_event(64, 5, 30);
    std::vector<int> kinds;
    for (const midi_message& m : record.get_events()) kinds.push_back(m.status());
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(record.get_first_note_offset(), 0);
    record.end_block(256);
    EXPECT_EQ(record.get_events().size(), 0u);
    EXPECT_EQ(record.get_first_note_offset(), -256);

    struct row {
        const char* name;
        int32_t scope; // of the first note-off
        std::vector<int> kinds;
    };
    const row rows[] = {
        {"channel by channel", 1, {1, 2, 4, 3}},
        {"every channel at once", midi::every_channel, {1, 2, 3, 3}},
    };
    for (const row& r : rows) {
        dsp::sampler::note_event_record two;
        two.add_note_on_event(60, 100, 0, 0);
        two.add_note_on_event(60, 100, 0, 1);
        two.add_note_off_event(60, 0, 10, r.scope);
        two.add_note_off_event(60, 0, 20, 0);
        std::vector<int> seen;
        for (const midi_message& m : two.get_events()) seen.push_back(m.status());
        EXPECT_EQ(seen, r.kinds) << r.name;
    }
}

// Any number of notes sound in the record, counted per key and channel: 300 notes on 8 keys of
// one channel, 2,000 on 125 keys of 16 channels. A pedal's release at one frame, however many
// notes it ends, stands as one further note-off and the last; note-offs at other frames stay
// their own.
TEST(LayerNotes, NoteEventsCountAnyNumberOfSoundingNotesAndAPedalReleaseStandsAsOneEvent) {
    struct row {
        const char* name;
        int notes, keys, channels;
    };
    const row rows[] = {{"300 notes on 8 keys", 300, 8, 1}, {"2,000 notes on 125 keys of 16 channels", 2000, 125, 16}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        dsp::sampler::note_event_record record;
        for (int n = 0; n < r.notes; ++n)
            record.add_note_on_event(uint8_t(n % r.keys), 100, n % 256, uint8_t(n / r.keys % r.channels));
        EXPECT_EQ(record.get_sounding_count(), std::size_t(r.notes));
        record.end_block(256);
        // Two keys of channel 0 a frame apart, then the pedal: every other note at one frame.
        record.add_note_off_event(0, 0, 3, 0);
        record.add_note_off_event(1, 0, 4, 0);
        for (int channel = 0; channel < r.channels; ++channel)
            for (int key = 0; key < r.keys; ++key) record.add_note_off_event(uint8_t(key), 0, 10, channel);
        EXPECT_EQ(record.get_sounding_count(), 0u);
        std::vector<std::pair<int, int32_t>> seen;
        for (const midi_message& m : record.get_events()) seen.push_back({m.status(), m.offset});
        EXPECT_EQ(seen, (std::vector<std::pair<int, int32_t>>{{4, 3}, {4, 4}, {4, 10}, {3, 10}}));
    }
}

// The held notes have room for every key on every channel; only keys struck again under a new
// transposition while the pedal holds thousands fill them. Then a new note makes room: the
// oldest note that the pedal alone holds lets go at the new note's frame, and the new one plays.
TEST(LayerNotes, AFullRecordOfHeldNotesLetsGoOfItsOldestPedalHeldNoteForANewOne) {
    note_layer n;
    // Few voices at once, for the pool of a layer outside a project.
    n.layer.get_default_section()->polyphony.set(8);
    n.layer.get_default_section()->polyphony_fade.set(0.0f);
    n.send(0xB0, 64, 127);
    // Transposed by t, keys up to 127 - t play: 2,176 notes by the 25th key under 18.
    const midi::note_list& held = n.layer.get_held_notes();
    for (int32_t t = 0; t <= 18; ++t) {
        n.layer.set_transpose_semitones(t);
        for (int key = 0; key + t < 128 && (t < 18 || key < 25); ++key) {
            n.send(0x90, uint8_t(key), 100, key);
            n.send(0x80, uint8_t(key), 0, key);
        }
        n.block();
    }
    ASSERT_EQ(held.size(), midi::note_list::every_channel_capacity);
    EXPECT_EQ(held[0].note, 0);
    n.layer.set_transpose_semitones(19);
    n.send(0x90, 0, 100, 9);
    n.block();
    ASSERT_EQ(held.size(), midi::note_list::every_channel_capacity);
    EXPECT_EQ(held[0].key, 1) << "the oldest note the pedal held has gone";
    EXPECT_EQ(held[held.size() - 1].note, 19);
    EXPECT_NE(held[held.size() - 1].flags & held_note::key_down, 0) << "the new note is held";
    ASSERT_FALSE(n.layer.get_voices().get_list().empty());
    EXPECT_EQ(n.layer.get_voices().get_list().front().get_note(), 19) << "and plays";
}

TEST(LayerNotes, VersionsReadAndWrite) {
    using dsp::sampler::version_record;
    EXPECT_EQ(dsp::sampler::parse_version("1.0.3"), (version_record{{1, 0, 3, 0}}));
    EXPECT_EQ(dsp::sampler::parse_version("2.1"), (version_record{{2, 1, 0, 0}}));
    EXPECT_EQ(dsp::sampler::parse_version(""), (version_record{{0, 0, 0, 0}}));
    EXPECT_EQ(dsp::sampler::parse_version("4.x.-2.7.9"), (version_record{{4, 0, -2, 7}}));
    EXPECT_EQ(dsp::sampler::format_version(version_record{{1, -2, 30, 0}}), "1.-2.30.0");
}

// A generated note-on gets the layer section's velocity offset, never below 1.
TEST(LayerNotes, PostedNoteOnsKeepAVelocity) {
    layer_audio layer("posting", 0);
    layer.post_message(midi_message(0x90, 60, 1, 0, -5));
    layer.route_pending(256);
    ASSERT_EQ(layer.get_pending().size(), 1u);
    EXPECT_EQ(layer.get_pending().begin()->data2(), 1);
    EXPECT_EQ(layer.get_pending().begin()->offset, 0);
    EXPECT_NE(layer.get_pending().begin()->flags & midi_message::posted, 0);
}

namespace {

struct recording_receiver final : automation_receiver {
    void send_midi(int32_t port, const midi_message& m) override { sent.push_back({port, m}); }
    void host_parameter_changed(int32_t index, float value) override { host.push_back({index, value}); }
    std::vector<std::pair<int32_t, midi_message>> sent;
    std::vector<std::pair<int32_t, float>> host;
};

} // namespace

// A target set from the editor sends its controller back out: on channel -1 as status 0xB0,
// with the target value x 127 rounded.
TEST(LayerNotes, AControllerFollowsItsTarget) {
    recording_receiver receiver;
    dsp::sampler::multi_host_objects host;
    host.automation = &receiver;
    layer_audio layer("feedback", 0, host, nullptr);
    layer.set_midi_input(0, -1);
    dsp::sampler::automation_item item;
    item.kind = dsp::sampler::automation_item::kind_midi;
    item.source_number = 7;
    item.target_type = dsp::sampler::automation_item::target_layer_value;
    item.parameter = 0;
    dsp::sampler::automation_container items;
    items.items().push_back(item);
    layer.set_automation(items);
    layer.set_automation_value(item, 0.5f);
    ASSERT_EQ(receiver.sent.size(), 1u);
    EXPECT_EQ(receiver.sent[0].second.status(), 0xB0);
    EXPECT_EQ(receiver.sent[0].second.data1(), 7);
    EXPECT_EQ(receiver.sent[0].second.data2(), 64);
}

TEST(LayerNotes, RepetitionAvoidancePlaysTheVelocityNeighbourOfTheZonePlayedLast) {
    struct row {
        bool avoid;
        bool split; // two zones 0..63 and 64..127, else one zone 0..127
        std::vector<std::string> played; // the zone of each of three notes at velocity 100
    };
    const row rows[] = {
        {true, true, {"high", "low", "high"}},
        {false, true, {"high", "high", "high"}},
        {true, false, {"all", "all", "all"}}, // no neighbour by velocity: the zone repeats
    };
    for (const row& r : rows) {
        std::vector<float> data(2000, 0.5f);
        float* channels[1] = {data.data()};
        audio::static_buffer_sample_source source(channels, int64_t(data.size()), 1, 0, 44100.0f);
        layer_audio layer("repetition", 0);
        if (r.avoid) layer.set_flags(0x4000000);
        std::map<int32_t, std::string> names;
        const auto add = [&](int32_t low, int32_t high, const std::string& name) {
            dsp::sampler::zone_settings s;
            s.velocity_low = low;
            s.velocity_high = high;
            dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
            names[layer.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(&source, nullptr, name)))] = name;
        };
        if (r.split) {
            add(0, 63, "low");
            add(64, 127, "high");
        } else {
            add(0, 127, "all");
        }
        dsp::sampler::render_buffers scratch(256);
        std::vector<std::string> played;
        for (int i = 0; i < 3; ++i) {
            layer.receive_midi_message(midi_message(0x90, 60, 100, 0, 0), false);
            layer.process_block(256, scratch);
            ASSERT_FALSE(layer.get_voices().get_list().empty());
            played.push_back(names[layer.get_voices().get_list().begin()->get_zone_id()]);
        }
        EXPECT_EQ(played, r.played) << r.avoid << r.split;
        layer.reset_hard();
    }
}

// The MIDI delay is an automatable value. Lowered while delayed messages wait, it never moves
// a message before one that came earlier for the same key, controller or all of them: a
// note-off never overtakes its note-on, a pedal-up its pedal-down, all-notes-off the notes.
TEST(LayerNotes, ALoweredDelayKeepsTheOrderOfWhatWaits) {
    struct message {
        uint8_t status, data1, data2;
    };
    struct row {
        const char* name;
        std::vector<message> delayed; // sent at a delay of 1000 ms
        std::vector<message> after;   // sent once the delay is down to 0
    };
    const row rows[] = {
        {"note-off after its note-on", {{0x90, 60, 100}}, {{0x80, 60, 0}}},
        {"velocity-0 note-off after its note-on", {{0x90, 60, 100}}, {{0x90, 60, 0}}},
        {"pedal-up after pedal-down", {{0xB0, 64, 127}, {0x90, 62, 100}, {0x80, 62, 0}}, {{0xB0, 64, 0}}},
        {"all-notes-off after the notes", {{0x90, 60, 100}, {0x90, 64, 100}}, {{0xB0, 123, 0}}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        note_layer f;
        f.layer.set_midi_delay_ms(1000.0f);
        for (const message& m : r.delayed) f.send(m.status, m.data1, m.data2);
        for (int i = 0; i < 80; ++i) f.block(); // 20480 frames: the delayed messages still wait
        f.layer.set_midi_delay_ms(0.0f);
        for (const message& m : r.after) f.send(m.status, m.data1, m.data2);
        for (int i = 0; i < 200; ++i) f.block();
        EXPECT_EQ(f.held(), key_list{});
        EXPECT_EQ(f.layer.get_voices().count_active(), 0) << "a note still sounds";
    }
    // Messages of different keys are not held back by each other.
    note_layer f;
    f.layer.set_midi_delay_ms(1000.0f);
    f.send(0x90, 60, 100);
    f.layer.set_midi_delay_ms(0.0f);
    f.send(0x90, 72, 100);
    f.block();
    EXPECT_EQ(f.held(), key_list{"72:1"});
}

// Thousands of notes in one block, far beyond the layer's polyphony: each note costs the same
// bounded work (the scans look at a list no longer than the limits), so four times the notes
// is about four times the work, and the voices that a later note of the block pushed out are
// gone before they sound (their fade would have been all they played).
TEST(LayerNotes, NotesOfOneBlockBeyondThePolyphonyCostTheSameEach) {
    constexpr int32_t polyphony = 8;
    const auto burst = [](int32_t notes) {
        note_layer f;
        f.layer.get_default_section()->polyphony.set(polyphony);
        for (int32_t i = 0; i < notes; ++i) f.send(0x90, uint8_t(i % 128), 100, 17);
        f.block();
        struct outcome {
            uint64_t scanned;
            int32_t listed, faded;
        } o{f.layer.get_voices().get_scanned(), 0, 0};
        for (const dsp::sampler::voice& v : f.layer.get_voices().get_list()) {
            ++o.listed;
            o.faded += v.is_fading(dsp::sampler::voice::fade_voice_limit) ? 1 : 0;
        }
        f.layer.reset_hard();
        return o;
    };
    const auto few = burst(1000);
    const auto many = burst(4000);
    for (const auto& o : {few, many}) {
        EXPECT_EQ(o.listed, polyphony) << "the newest notes sound; the others never started to";
        EXPECT_EQ(o.faded, 0);
    }
    const double growth = double(many.scanned) / double(few.scanned);
    EXPECT_GT(growth, 3.5) << few.scanned << " " << many.scanned;
    EXPECT_LT(growth, 4.5) << few.scanned << " " << many.scanned << " (16 would be quadratic)";
}

namespace {

// A project whose layer section's volume follows a layer envelope module and whose pitch
// follows a glide module.
struct channel_module_layer {
    channel_module_layer(int32_t channel, uint32_t module_flags, int32_t envelope_flags) {
        layer_audio& l = p.layer();
        l.set_midi_input(0, channel);
        dsp::sampler::ahdsr_settings s = dsp::sampler::ahdsr_settings::menu_defaults();
        s.envelope_flags = envelope_flags;
        const int32_t e = l.add_dsp_module(std::make_unique<dsp::sampler::ahdsr_dsp_module>("E", 0, module_flags, s, 0, nullptr));
        const int32_t g = l.add_dsp_module(dsp::sampler::glide_dsp_module::create_for_rack("G", nullptr));
        assign(dsp::sampler::source_ahdsr, e, dsp::sampler::destination_volume);
        assign(dsp::sampler::source_glide, g, dsp::sampler::destination_pitch);
    }
    void assign(int32_t source, int32_t module, int32_t destination) {
        auto m = std::make_unique<dsp::sampler::dsp_modifier>();
        m->set_source_kind(source);
        m->set_source_module_id(module);
        m->set_destination(destination);
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(p.layer().get_layer_lock());
        p.layer().add_section_modifier_unlocked(-1, std::move(m));
    }
    // The newest voice of the key and channel.
    dsp::sampler::voice* voice_of(uint8_t key, uint8_t channel) {
        for (dsp::sampler::voice& v : p.layer().get_voices().get_list())
            if (v.get_note() == key && v.get_channel() == channel) return &v;
        return nullptr;
    }
    // The last modifier of the kind: a voice's module envelope follows its section's envelope.
    template <class Modifier>
    static Modifier* last(dsp::modifier::value_modifier_list& list) {
        Modifier* found = nullptr;
        for (auto& m : list)
            if (auto* one = dynamic_cast<Modifier*>(&m)) found = one;
        return found;
    }

    test_support::playing_project p;
};

} // namespace

// On a layer on every channel a note glides from its own channel's previous note; a layer on one
// channel glides from the note before, whatever it was.
TEST(LayerNotes, AGlideSlidesFromTheChannelsOwnPreviousNote) {
    struct row {
        const char* name;
        int32_t channel;
        std::vector<host_step> steps;
        uint8_t key, note_channel;
        bool glides;
    };
    const row rows[] = {
        {"every channel: the first note of channel 1", -1, {{0x90, 60, 100}, {0x91, 64, 100}}, 64, 1, false},
        {"every channel: channel 1's next note", -1, {{0x90, 60, 100}, {0x91, 64, 100}, {0x91, 67, 100}}, 67, 1, true},
        {"one channel: the next note", 0, {{0x90, 60, 100}, {0x90, 64, 100}}, 64, 0, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        channel_module_layer m(r.channel, 0, 0);
        play(m.p, r.steps);
        dsp::sampler::voice* v = m.voice_of(r.key, r.note_channel);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(channel_module_layer::last<dsp::modifier::ramp_mod>(v->get_pitch_list()) != nullptr, r.glides);
    }
}

// A layer envelope that a voice's next note releases is released by its own channel's next
// note only. A layer envelope that does not restart per note runs through a phrase: a note
// while a key is held joins it where it is (here past the 200 ms hold), and the phrase ends
// when no channel holds a key any more, so that a note after it starts afresh.
TEST(LayerNotes, LayerEnvelopesFollowTheNotesOfEachChannel) {
    struct row {
        const char* name;
        int32_t channel;
        int32_t envelope_flags;
        std::vector<host_step> steps;
        uint8_t key, note_channel;
        bool released;
        int32_t stage;
    };
    using dsp::modifier::stage_decay;
    using dsp::modifier::stage_hold;
    constexpr int32_t next_note = dsp::sampler::envelope_release_on_next_note;
    const row rows[] = {
        {"another channel's note leaves it", -1, next_note, {{0x90, 60, 100}, {0x91, 64, 100}}, 60, 0, false, stage_hold},
        {"its own channel's next note releases it", -1, next_note, {{0x90, 60, 100}, {0x90, 64, 100}}, 60, 0, true,
         dsp::modifier::stage_release},
        {"one channel: the next note releases it", 0, next_note, {{0x90, 60, 100}, {0x90, 64, 100}}, 60, 0, true,
         dsp::modifier::stage_release},
        {"a note while the phrase's key is held joins it where it is", 0, 0, {{0x90, 60, 100, 40}, {0x90, 62, 100}}, 62, 0,
         false, stage_decay},
        {"a note after the phrase starts it afresh", 0, 0, {{0x90, 60, 100}, {0x80, 60, 0, 40}, {0x90, 62, 100}}, 62, 0,
         false, stage_hold},
        {"the phrase goes on while another channel holds the key", -1, 0,
         {{0x90, 60, 100}, {0x91, 60, 100}, {0x81, 60, 0, 40}, {0x90, 62, 100}}, 62, 0, false, stage_decay},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        channel_module_layer m(r.channel, 0, r.envelope_flags);
        play(m.p, r.steps);
        dsp::sampler::voice* v = m.voice_of(r.key, r.note_channel);
        ASSERT_NE(v, nullptr);
        auto* envelope = channel_module_layer::last<dsp::modifier::ahdsr_mod>(v->get_volume_list());
        ASSERT_NE(envelope, nullptr);
        EXPECT_EQ(envelope->is_released(), r.released);
        EXPECT_EQ(envelope->get_stage(), r.stage);
    }
}
