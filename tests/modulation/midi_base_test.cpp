#include "modulation/midi_base.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/pitchtime/allocation_probe.h"

using midi::held_note;
using midi::midi_message;

namespace {

// A receiver that records what reaches its typed operations. Keys in `module_keys` are taken
// by a MIDI module; a note-on of `throwing_key` throws from note_on.
class recorder : public midi::midi_base {
public:
    std::vector<std::string> log;
    std::set<int> module_keys;
    int throwing_key = -1;
    std::vector<float> values; // the decoded values of volume, balance, wheel, bend, pressure
    bool post_on_route = false;
    bool every_channel = false;

    bool hears_every_channel() const noexcept override { return every_channel; }

    static std::string at(int32_t offset) { return " @" + std::to_string(offset); }
    // A channel's own pedal or reset names its channel.
    static std::string in(const char* what, int32_t scope) {
        return scope == midi::every_channel ? what : what + std::string(" ch") + std::to_string(scope);
    }

    void note_on(const midi_message& m) override {
        if (m.data1() == throwing_key) throw std::runtime_error("note_on");
        log.push_back("note_on " + std::to_string(m.data1()) + " ch" + std::to_string(m.channel()) + at(m.offset));
    }
    void note_off(const midi_message& m) override {
        log.push_back("note_off " + std::to_string(m.data1()) + " ch" + std::to_string(m.channel()) + at(m.offset));
    }
    bool module_note_on(held_note& n, int32_t) override {
        if (post_on_route) post_message({0x90, uint8_t(n.key + 1), 100, 0, 3});
        return module_keys.count(n.key) != 0;
    }
    // On a receiver on every channel the modules learn the key's channel.
    void module_note_off(const held_note& n, int32_t offset) override {
        const std::string channel = every_channel ? " ch" + std::to_string(n.channel) : "";
        log.push_back("module_note_off " + std::to_string(n.note) + channel + " v" + std::to_string(n.release_velocity) +
                      at(offset));
    }
    void sustain_pedal(bool on, int32_t, int32_t scope) override { log.push_back(in(on ? "sustain on" : "sustain off", scope)); }
    void sostenuto_pedal(bool on, int32_t, int32_t scope) override {
        log.push_back(in(on ? "sostenuto on" : "sostenuto off", scope));
    }
    void legato_pedal(bool on, int32_t) override { log.push_back(on ? "legato on" : "legato off"); }
    void control_change(uint8_t c, uint8_t v, int32_t) override {
        log.push_back("cc " + std::to_string(c) + " " + std::to_string(v));
    }
    void channel_volume(int32_t, float db) override { values.push_back(db); }
    void balance(int32_t, float v) override { values.push_back(v); }
    void modulation_wheel(int32_t, float v) override { values.push_back(v); }
    void pitch_bend(int32_t, float v) override { values.push_back(v); }
    void channel_pressure(int32_t, float v) override { values.push_back(v); }
    void bank_select(int32_t bank, int32_t) override { log.push_back("bank " + std::to_string(bank)); }
    void all_sound_off_generators(int32_t, int32_t scope) override { log.push_back(in("stop generators", scope)); }
    void clear_held_notes(int32_t, int32_t scope) override { log.push_back(in("clear held notes", scope)); }
    void all_sound_off(int32_t, int32_t scope) override { log.push_back(in("all sound off", scope)); }
    void reset_all_controllers(int32_t) override { log.push_back("reset controllers"); }
    void all_notes_off(int32_t, int32_t scope) override { log.push_back(in("all notes off", scope)); }
    void song_position(int32_t p, int32_t) override { log.push_back("song position " + std::to_string(p)); }
    void timing_clock(int32_t offset) override { log.push_back("clock" + at(offset)); }
    void sequence_stop(int32_t) override { log.push_back("stop"); }

    // One whole block.
    void block(int32_t frames) {
        route_pending(frames);
        dispatch_pending(frames);
    }
    void send(uint8_t status, uint8_t d1, uint8_t d2, int32_t offset = 0) {
        add_incoming(midi_message{status, d1, d2, 0, offset});
    }
    std::vector<std::string> take_log() { return std::exchange(log, {}); }
    std::vector<float> take_values() { return std::exchange(values, {}); }
};

using lines = std::vector<std::string>;

} // namespace

TEST(midi_base, messages_are_ordered_by_offset_and_keep_arrival_order) {
    recorder r;
    r.send(0x90, 62, 100, 20);
    r.send(0x90, 60, 100, 10);
    r.send(0x90, 61, 100, 10);
    r.send(0x90, 59, 100, -5); // queued at 0
    r.block(64);
    EXPECT_EQ(r.take_log(), (lines{"note_on 59 ch0 @0", "note_on 60 ch0 @10", "note_on 61 ch0 @10", "note_on 62 ch0 @20"}));
}

TEST(midi_base, a_message_at_the_block_length_is_due_and_one_past_it_waits) {
    recorder r;
    r.send(0x90, 60, 100, 64);
    r.send(0x91, 61, 100, 65);
    EXPECT_TRUE(r.route_pending(64));
    EXPECT_TRUE(r.dispatch_pending(64));
    EXPECT_EQ(r.take_log(), (lines{"note_on 60 ch0 @64"}));
    ASSERT_EQ(r.get_pending().size(), 1u);
    EXPECT_EQ(r.get_pending().begin()->offset, 1);
    r.block(64);
    EXPECT_EQ(r.take_log(), (lines{"note_on 61 ch1 @1"}));
    // An empty queue has nothing due.
    EXPECT_FALSE(r.route_pending(64));
    EXPECT_FALSE(r.dispatch_pending(64));
}

TEST(midi_base, a_note_consumed_by_a_module_never_reaches_the_layer) {
    recorder r;
    r.module_keys = {60};
    r.send(0x92, 60, 100, 0);  // consumed
    r.send(0x92, 64, 100, 1);  // not consumed
    r.block(32);
    EXPECT_EQ(r.take_log(), (lines{"note_on 64 ch2 @1"}));
    ASSERT_EQ(r.get_consumed_notes().size(), 1u);
    EXPECT_EQ(r.get_consumed_notes()[0].key, 60);

    r.send(0x81, 60, 40, 0); // another channel: the layer sees it
    r.send(0x82, 60, 40, 2); // its own release: the module's only
    r.send(0x82, 64, 40, 3);
    r.block(32);
    // Routing (the module's releases) comes before decoding (the layer's).
    EXPECT_EQ(r.take_log(), (lines{"module_note_off 60 v40 @2", "module_note_off 64 v40 @3", "note_off 60 ch1 @0",
                                   "note_off 64 ch2 @3"}));
    // The consumed entry stays, with its key up.
    ASSERT_EQ(r.get_consumed_notes().size(), 1u);
    EXPECT_EQ(r.get_consumed_notes()[0].flags & held_note::key_down, 0);
    EXPECT_EQ(r.get_module_notes().size(), 0u);

    // Pressed again, the same entry goes down again.
    r.send(0x92, 60, 90, 0);
    r.block(32);
    EXPECT_TRUE(r.take_log().empty());
    ASSERT_EQ(r.get_consumed_notes().size(), 1u);
    EXPECT_NE(r.get_consumed_notes()[0].flags & held_note::key_down, 0);
}

TEST(midi_base, sustain_holds_module_notes_until_the_pedal_goes_up) {
    recorder r;
    r.send(0x90, 60, 100);
    r.send(0xB0, 64, 64); // sustain on (above 63)
    r.send(0x80, 60, 30, 1);
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"note_on 60 ch0 @0", "sustain on", "cc 64 64", "note_off 60 ch0 @1"}));
    ASSERT_EQ(r.get_module_notes().size(), 1u);
    EXPECT_EQ(r.get_module_notes()[0].flags, held_note::sustained);

    r.send(0xB0, 64, 63, 5); // 63 is off
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"module_note_off 60 v30 @5", "sustain off", "cc 64 63"}));
    EXPECT_EQ(r.get_module_notes().size(), 0u);
}

TEST(midi_base, a_note_pressed_under_the_sustain_pedal_stays_sustained) {
    recorder r;
    r.send(0xB0, 64, 127);
    r.send(0x90, 60, 100, 1);
    r.send(0xB0, 64, 0, 2);
    r.send(0xB0, 64, 127, 3);
    r.send(0x80, 60, 0, 4);
    r.block(16);
    r.take_log();
    ASSERT_EQ(r.get_module_notes().size(), 1u);
    EXPECT_EQ(r.get_module_notes()[0].flags, held_note::sustained);
    r.send(0xB0, 64, 0);
    r.block(16);
    EXPECT_EQ(r.take_log()[0], "module_note_off 60 v0 @0");
}

// A receiver on every channel keeps one module note per key and channel, each ended by its own
// channel's note-off, which the modules hear with its channel while another channel still holds
// the key. A key struck again on its channel stays one note, as it does on a receiver of one
// channel.
TEST(midi_base, module_notes_of_a_receiver_on_every_channel_are_per_key_and_channel) {
    const struct {
        const char* name;
        bool every_channel;
        uint8_t first, second, off;
        std::size_t left; // module notes still held, of channel 0
        lines heard;      // by the modules at the note-off
    } rows[] = {
        {"every channel, two channels", true, 0x90, 0x91, 0x81, 1, {"module_note_off 60 ch1 v0 @2"}},
        {"every channel, one channel twice", true, 0x90, 0x90, 0x80, 0, {"module_note_off 60 ch0 v0 @2"}},
        {"one channel, struck twice", false, 0x90, 0x90, 0x80, 0, {"module_note_off 60 v0 @2"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder r;
        r.every_channel = row.every_channel;
        r.module_keys = {60};
        r.send(row.first, 60, 100, 0);
        r.send(row.second, 60, 100, 1);
        r.send(row.off, 60, 0, 2);
        r.block(16);
        EXPECT_EQ(r.take_log(), row.heard);
        ASSERT_EQ(r.get_module_notes().size(), row.left);
        // The note-off was the module's: the consumed record of its channel went up.
        for (const held_note& n : r.get_consumed_notes().get_notes())
            EXPECT_EQ(n.flags & held_note::key_down, n.channel == 0 && row.left != 0 ? held_note::key_down : 0);
        if (row.left == 0) continue;
        EXPECT_EQ(r.get_module_notes()[0].channel, 0);
        EXPECT_EQ(r.get_module_notes()[0].flags & held_note::key_down, held_note::key_down);
        r.send(0x80, 60, 0, 3);
        r.block(16);
        EXPECT_EQ(r.take_log(), lines{"module_note_off 60 ch0 v0 @3"}) << "the last channel's note-off";
    }
}

// On a receiver that hears every channel the pedals, all-notes-off and the pedal reset of one
// channel hold and release that channel's module notes only, and the typed operations learn the
// channel; a receiver of one channel hears them for every channel.
TEST(midi_base, pedals_and_resets_of_a_receiver_on_every_channel_act_on_their_channel) {
    const struct {
        const char* name;
        bool every_channel;
        std::vector<std::array<uint8_t, 3>> messages;
        lines heard;
        std::size_t left; // module notes
    } rows[] = {
        {"every channel: the sustain of channel 1 holds only its note",
         true,
         {{0xB1, 64, 127}, {0x90, 60, 100}, {0x91, 62, 100}, {0x80, 60, 0}, {0x81, 62, 0}},
         {"module_note_off 60 ch0 v0 @0", "sustain on ch1", "cc 64 127"},
         1},
        {"every channel: its release lets go of its note",
         true,
         {{0xB1, 64, 127}, {0x91, 62, 100}, {0x81, 62, 0}, {0xB0, 64, 0}, {0xB1, 64, 0}},
         {"module_note_off 62 ch1 v0 @0", "sustain on ch1", "cc 64 127", "sustain off ch0", "cc 64 0", "sustain off ch1",
          "cc 64 0"},
         0},
        {"every channel: all notes off on channel 0",
         true,
         {{0x90, 60, 100}, {0x91, 62, 100}, {0xB0, 123, 0}},
         {"module_note_off 60 ch0 v127 @0", "all notes off ch0", "cc 123 0"},
         1},
        {"every channel: all sound off and the pedal reset of channel 2",
         true,
         {{0xB2, 120, 0}, {0xB2, 121, 0}},
         {"stop generators ch2", "clear held notes ch2", "all sound off ch2", "cc 120 0", "sostenuto off ch2",
          "sustain off ch2", "legato off", "reset controllers", "cc 121 0"},
         0},
        {"one channel: the sustain of channel 1 holds every note",
         false,
         {{0xB1, 64, 127}, {0x90, 60, 100}, {0x80, 60, 0}},
         {"sustain on", "cc 64 127"},
         1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        recorder r;
        r.every_channel = row.every_channel;
        for (const auto& m : row.messages) r.send(m[0], m[1], m[2]);
        r.block(16);
        // Routing comes first: the module notes' releases stand before the typed operations.
        lines log = r.take_log();
        // The notes themselves are logged too; only the pedals, resets and module notes count.
        std::erase_if(log, [](const std::string& line) { return line.rfind("note_o", 0) == 0; });
        EXPECT_EQ(log, row.heard);
        EXPECT_EQ(r.get_module_notes().size(), row.left);
    }
}

TEST(midi_base, sostenuto_holds_only_the_notes_present_when_it_went_down) {
    recorder r;
    r.send(0x90, 60, 100, 0);
    r.send(0xB0, 66, 127, 1); // sostenuto: holds 60
    r.send(0x90, 62, 100, 2);
    r.send(0x80, 60, 0, 3);
    r.send(0x80, 62, 0, 4); // 62 came later: released at once
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"module_note_off 62 v0 @4", "note_on 60 ch0 @0", "sostenuto on", "cc 66 127",
                                   "note_on 62 ch0 @2", "note_off 60 ch0 @3", "note_off 62 ch0 @4"}));
    r.send(0xB0, 66, 0, 6);
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"module_note_off 60 v0 @6", "sostenuto off", "cc 66 0"}));
}

TEST(midi_base, controller_121_drops_the_pedal_holds_of_module_notes) {
    recorder r;
    r.send(0x90, 60, 100);
    r.send(0x90, 62, 100);
    r.send(0xB0, 64, 127);
    r.send(0xB0, 66, 127);
    r.send(0x80, 60, 0, 1); // up, held by both pedals
    r.block(16);
    r.take_log();
    r.send(0xB0, 121, 0, 3);
    r.block(16);
    // Routing lets go of 60 (62 is still down); decoding releases the layer's pedals.
    EXPECT_EQ(r.take_log(), (lines{"module_note_off 60 v0 @3", "sostenuto off", "sustain off", "legato off",
                                   "reset controllers", "cc 121 0"}));
    ASSERT_EQ(r.get_module_notes().size(), 1u);
    EXPECT_EQ(r.get_module_notes()[0].key, 62);
    EXPECT_EQ(r.get_module_notes()[0].flags, held_note::key_down);
}

TEST(midi_base, controller_123_releases_every_module_note_with_velocity_127) {
    recorder r;
    r.send(0x90, 60, 100);
    r.send(0x90, 61, 100);
    r.send(0xB0, 123, 0, 2);
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"module_note_off 60 v127 @2", "module_note_off 61 v127 @2", "note_on 60 ch0 @0",
                                   "note_on 61 ch0 @0", "all notes off", "cc 123 0"}));
}

TEST(midi_base, the_sustain_controller_belongs_to_the_owner) {
    recorder r;
    r.set_sustain_controller(-1);
    r.send(0xB0, 64, 127);
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"cc 64 127"}));
    r.set_sustain_controller(65);
    r.send(0xB0, 65, 64);
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"sustain on", "cc 65 64"}));
}

TEST(midi_base, controller_decoding) {
    struct row {
        std::vector<midi_message> messages; // sent in one block, in order
        std::vector<float> expected;        // the decoded values, in order
        float tolerance;
    };
    auto cc = [](uint8_t c, uint8_t v) { return midi_message{0xB0, c, v, 0, 0}; };
    auto bend = [](int v) { return midi_message{0xE0, uint8_t(v & 0x7F), uint8_t(v >> 7), 0, 0}; };
    const std::vector<row> rows = {
        // channel volume: 40 ln(v / 16256) dB, -96 dB at 0, at most 1
        {{cc(7, 0)}, {-96.0f}, 0.0f},
        {{cc(7, 127)}, {0.0f}, 1e-6f},
        {{cc(7, 100)}, {float(40.0 * std::log(12800.0 / 16256.0))}, 1e-5f},
        {{cc(7, 127), cc(39, 127)}, {0.0f, float(40.0 * std::log(16383.0 / 16256.0))}, 1e-5f},
        // balance
        {{cc(8, 127)}, {1.0f}, 0.0f},
        {{cc(8, 64)}, {0.0f}, 0.0f},
        {{cc(8, 0)}, {-1.0f}, 0.0f},
        // modulation wheel: 7-bit until a fine value arrives, then 14-bit for good
        {{cc(1, 127)}, {1.0f}, 0.0f},
        {{cc(1, 64), cc(33, 0), cc(1, 127)}, {64.0f / 127.0f, 8192.0f / 16383.0f, 16256.0f / 16383.0f}, 1e-6f},
        // pitch bend
        {{bend(0x2000)}, {0.0f}, 0.0f},
        {{bend(0)}, {-1.0f}, 0.0f},
        {{bend(0x3FFF)}, {1.0f}, 0.0f},
        {{bend(0x1000)}, {-0.5f}, 0.0f},
        // channel pressure
        {{midi_message{0xD3, 127, 0, 0, 0}}, {1.0f}, 0.0f},
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        recorder r;
        for (const midi_message& m : rows[i].messages) r.add_incoming(m);
        r.block(16);
        const std::vector<float> got = r.take_values();
        ASSERT_EQ(got.size(), rows[i].expected.size()) << "row " << i;
        for (std::size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], rows[i].expected[k], rows[i].tolerance) << "row " << i << " value " << k;
    }
    EXPECT_NEAR(40.0 * std::log(12800.0 / 16256.0), -9.56, 0.01);
}

TEST(midi_base, bank_select_and_system_messages) {
    recorder r;
    r.send(0xB0, 0, 2);
    r.send(0xB0, 32, 5);
    r.send(0xF2, 0x10, 0x02);
    r.send(0xF8, 0, 0, 7);
    r.send(0xF0, 0, 0); // ignored
    r.send(0xFC, 0, 0);
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"bank 256", "cc 0 2", "bank 261", "cc 32 5", "song position 272", "stop", "clock @7"}));
}

TEST(midi_base, controller_120_stops_generators_in_routing_and_clears_in_decoding) {
    recorder r;
    r.send(0xB0, 120, 0, 1);
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"stop generators", "clear held notes", "all sound off", "cc 120 0"}));
}

TEST(midi_base, messages_posted_while_routing_are_received_in_the_same_block) {
    recorder r;
    r.post_on_route = true;
    r.send(0x90, 60, 100, 5);
    r.block(16);
    // The posted note is not routed again, and arrives at its own offset.
    EXPECT_EQ(r.take_log(), (lines{"note_on 61 ch0 @3", "note_on 60 ch0 @5"}));
    r.post_message({0x80, 61, 0, 0, -4});
    r.block(16);
    EXPECT_EQ(r.take_log(), (lines{"note_off 61 ch0 @0"}));
}

TEST(midi_base, an_exception_while_receiving_still_ends_the_stage) {
    recorder r;
    r.throwing_key = 61;
    r.send(0x90, 60, 100, 1);
    r.send(0x90, 61, 100, 2);
    r.send(0x90, 62, 100, 3);
    r.send(0x90, 63, 100, 40);
    r.route_pending(16);
    EXPECT_THROW(r.dispatch_pending(16), std::runtime_error);
    // The throwing message counts as received; the rest is shifted by the block length, and
    // the one that was due already waits at 0.
    EXPECT_EQ(r.take_log(), (lines{"note_on 60 ch0 @1"}));
    ASSERT_EQ(r.get_pending().size(), 2u);
    EXPECT_EQ(r.get_pending().begin()->offset, 0);
    EXPECT_EQ(std::next(r.get_pending().begin())->offset, 40 - 16);
    r.throwing_key = -1;
    r.block(32);
    EXPECT_EQ(r.take_log(), (lines{"note_on 62 ch0 @0", "note_on 63 ch0 @24"}));
}

TEST(midi_base, a_block_takes_nothing_from_the_heap) {
    // The base receiver alone: routing, pedals, held notes and decoding.
    midi::midi_base r;
    auto queue = [&r] {
        for (int i = 0; i < 32; ++i) r.add_incoming(midi_message{0x90, uint8_t(40 + i), 100, 0, i});
        r.add_incoming(midi_message{0xB0, 64, 127, 0, 33});
        r.add_incoming(midi_message{0xB0, 66, 127, 0, 33});
        for (int i = 0; i < 32; ++i) r.add_incoming(midi_message{0x80, uint8_t(40 + i), 0, 0, 34 + i});
        r.add_incoming(midi_message{0xB0, 64, 0, 0, 70});
        r.add_incoming(midi_message{0xB0, 121, 0, 0, 71});
        r.add_incoming(midi_message{0xE0, 0, 64, 0, 72});
    };
    queue();
    r.route_pending(128);
    r.dispatch_pending(128);
    // Host MIDI is queued before the block; the block itself must not allocate.
    queue();
    pitchtime_fixture::allocation_probe probe;
    r.route_pending(128);
    r.post_message(midi_message{0x90, 90, 1, 0, 5});
    r.dispatch_pending(128);
    r.route_pending(128);
    r.dispatch_pending(128);
    EXPECT_EQ(probe.count(), 0u);
    EXPECT_EQ(r.get_module_notes().size(), 0u); // the posted note is never routed
}

TEST(midi_base, host_midi_arrives_from_another_thread_while_blocks_run) {
    // Counts note-ons on the rendering thread; a producer queues them meanwhile.
    struct counter : midi::midi_base {
        int notes = 0;
        void note_on(const midi_message&) override { ++notes; }
    } r;
    constexpr int sent = 2000;
    std::thread producer([&r] {
        for (int i = 0; i < sent; ++i) r.add_incoming(midi_message{0x90, uint8_t(i % 128), 100, 0, i % 64});
    });
    auto block = [&r] {
        r.route_pending(64);
        r.dispatch_pending(64);
    };
    for (int i = 0; i < 100000 && r.notes < sent; ++i) block();
    producer.join();
    for (int i = 0; i < 4; ++i) block();
    EXPECT_EQ(r.notes, sent);
}
