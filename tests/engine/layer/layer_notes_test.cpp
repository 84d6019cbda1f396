#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/automation/automation_receiver.h"
#include "engine/layer/layer_audio.h"
#include "fx/core/render_buffers.h"
#include "playing_layer.h"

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

// A layer on every channel keeps a record per key and channel, so each channel's note-off ends
// its own note and the pedals let go of both; a layer on one channel keeps merging a key
// struck again into its record.
TEST(LayerNotes, HeldNotesOfALayerOnEveryChannelEndChannelByChannel) {
    struct step {
        uint8_t status, data1, data2;
    };
    struct row {
        const char* name;
        int32_t channel;
        std::vector<step> steps;
        key_list held;
        int32_t voices;
    };
    const row rows[] = {
        {"both pedals down, the key struck and released on each channel, both pedals up",
         -1,
         {{0xB0, 64, 127}, {0xB1, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}, {0x91, 60, 100}, {0x81, 60, 0},
          {0xB0, 64, 0}, {0xB1, 64, 0}},
         {},
         0},
        {"the second channel's note-off ends its own note", -1, {{0x90, 60, 100}, {0x91, 60, 100}, {0x81, 60, 0}},
         {"60:1"}, 0},
        {"and the first channel's ends the other", -1,
         {{0x90, 60, 100}, {0x91, 60, 100}, {0x81, 60, 0}, {0x80, 60, 0}}, {}, 0},
        {"under the pedal both channels' notes wait for it", -1,
         {{0xB0, 64, 127}, {0x90, 60, 100}, {0x91, 60, 100}, {0x80, 60, 0}, {0x81, 60, 0}},
         {"60:2", "60:2"},
         2},
        {"one channel: the key struck twice is one record", 0, {{0x90, 60, 100}, {0x90, 60, 100}}, {"60:1"}, 2},
        {"one channel: one note-off ends it", 0, {{0x90, 60, 100}, {0x90, 60, 100}, {0x80, 60, 0}}, {}, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        note_layer n;
        n.layer.set_midi_input(0, r.channel);
        for (const step& s : r.steps) {
            n.send(s.status, s.data1, s.data2);
            n.block();
        }
        n.block();
        EXPECT_EQ(n.held(), r.held);
        EXPECT_EQ(n.layer.get_voices().count_active(), r.voices);
    }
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

// The block's note events: kinds 1, 2, 4, 3 for on, on, off, off of two keys.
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
