#include "vsthost/offline_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "audio/files/wave_channels.h"
#include "base/test_error_text.h"
#include "base/test_temp_folder.h"
#include "modulation/smf_writer.h"
#include "test_plugins.h"

namespace {

using testing_support::error_text;
using testing_support::temp_folder;
using namespace smf_writer;

constexpr double rate = 44100.0;
// 480 ticks a beat at 120 BPM: 45.9375 frames a tick.
constexpr double frames_per_tick = 45.9375;

std::string one_track_file(const std::string& events, uint32_t micros_per_beat = 500000) {
    return header(0, 1, 480) + track(tempo(0, micros_per_beat) + events + end_of_track());
}

TEST(ScheduleMidiFile, TicksBecomeFramesInTheFilesOrder) {
    // Note 60 from tick 0 to 480, played again at 480 (its end), then 64 from 1001 with no end,
    // and 62 with no length at all.
    const std::string file = one_track_file(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 30}) +
                                            event(0, {0x90, 60, 90}) + event(240, {0x80, 60, 0}) +
                                            event(281, {0xB1, 7, 99}) + event(0, {0x91, 64, 70}) +
                                            event(100, {0x92, 62, 50}) + event(0, {0x82, 62, 0}));
    const vst::midi_schedule schedule = vst::schedule_midi_file(file, rate, "test.mid");
    EXPECT_DOUBLE_EQ(schedule.time.first_tempo(), 120.0);
    struct expected {
        uint64_t frame;
        int status, data1, data2;
    };
    const expected table[] = {
        {0, 0x90, 60, 100},
        {uint64_t(std::llround(480 * frames_per_tick)), 0x80, 60, 30}, // the end before the new start
        {uint64_t(std::llround(480 * frames_per_tick)), 0x90, 60, 90},
        {uint64_t(std::llround(720 * frames_per_tick)), 0x80, 60, 0},
        {uint64_t(std::llround(1001 * frames_per_tick)), 0xB1, 7, 99},
        {uint64_t(std::llround(1001 * frames_per_tick)), 0x91, 64, 70},
        {uint64_t(std::llround(1101 * frames_per_tick)), 0x92, 62, 50},
        {uint64_t(std::llround(1101 * frames_per_tick)), 0x82, 62, 0}, // after its own start
        // The open note ends where its track ends, after the track's last message.
        {uint64_t(std::llround(1101 * frames_per_tick)), 0x81, 64, 0},
    };
    ASSERT_EQ(schedule.messages.size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(schedule.messages[i].frame, table[i].frame);
        EXPECT_EQ(schedule.messages[i].data[0], table[i].status);
        EXPECT_EQ(schedule.messages[i].data[1], table[i].data1);
        EXPECT_EQ(schedule.messages[i].data[2], table[i].data2);
    }
}

// Messages of one tick play in the file's order, as a player sends them: a bank before the
// program it selects, an RPN's data entry after its selection, a note-off where the file has
// it, whatever its kind; of the file's tracks the first one's first. A General MIDI System On
// (system exclusive, which the messages leave out) keeps its place among them.
TEST(ScheduleMidiFile, MessagesOfOneTickKeepTheFilesOrder) {
    const std::string gm_system_on = event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    const std::string file =
        header(1, 2, 480) +
        track(event(0, {0xB0, 0, 1}) + event(0, {0xB0, 32, 2}) + event(0, {0xC0, 5}) + gm_system_on +
              event(0, {0xB0, 101, 0}) + event(0, {0xB0, 100, 0}) + event(0, {0xB0, 6, 12}) + event(0, {0x90, 60, 100}) +
              event(480, {0x80, 60, 0}) + gm_system_on + event(0, {0xB0, 7, 90}) + event(480, {0x91, 62, 100}) +
              event(240, {0x81, 62, 0}) + gm_system_on + end_of_track()) +
        track(event(0, {0xB1, 10, 30}) + event(0, {0xB1, 11, 40}) + end_of_track());
    const vst::midi_schedule schedule = vst::schedule_midi_file(file, rate, "order.mid");
    const std::vector<std::vector<int>> expected = {
        {0xB0, 0, 1},   {0xB0, 32, 2},  {0xC0, 5, 0},    {0xB0, 101, 0}, {0xB0, 100, 0},
        {0xB0, 6, 12},  {0x90, 60, 100}, {0xB1, 10, 30}, {0xB1, 11, 40}, {0x80, 60, 0},
        {0xB0, 7, 90},  {0x91, 62, 100}, {0x81, 62, 0},
    };
    ASSERT_EQ(schedule.messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ((std::vector<int>{schedule.messages[i].data[0], schedule.messages[i].data[1], schedule.messages[i].data[2]}),
                  expected[i]);
    }
    // After the program change; after the note-off and before the volume at tick 480; after
    // the last message at tick 1200.
    ASSERT_EQ(schedule.general_midi_resets.size(), 3u);
    const uint64_t frames[] = {0, uint64_t(std::llround(480 * frames_per_tick)), uint64_t(std::llround(1200 * frames_per_tick))};
    const std::size_t before[] = {3, 10, 13};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(schedule.general_midi_resets[i].frame, frames[i]) << i;
        EXPECT_EQ(schedule.general_midi_resets[i].before, before[i]) << i;
    }
}

TEST(ScheduleMidiFile, RefusesFilesWithoutNotes) {
    EXPECT_EQ(error_text([] { vst::schedule_midi_file(one_track_file(event(0, {0xB0, 7, 100})), rate, "cc.mid"); }),
              "no MIDI notes in cc.mid");
    EXPECT_EQ(error_text([] { vst::schedule_midi_file("", rate, "empty.mid"); }),
              "cannot read the MIDI file empty.mid: not a MIDI file (it is empty)");
    EXPECT_NE(error_text([] { vst::schedule_midi_file("RIFF and more bytes", rate, "x.mid"); })
                  .find("cannot read the MIDI file x.mid"),
              std::string::npos);
}

// A file lasts to the last End of Track of its tracks, where that comes after its last
// message; a track without one ends where its bytes do; the file never ends before its last
// message.
TEST(ScheduleMidiFile, TheFileEndsAtItsLastEndOfTrack) {
    const std::string note = event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0});
    struct row {
        const char* name;
        std::string file;
        bool allow_truncated;
        uint32_t end_tick;
    };
    const row rows[] = {
        {"one track, a rest after the note", header(0, 1, 480) + track(note + end_of_track(1440)), false, 1920},
        {"the second track ends last",
         header(1, 2, 480) + track(note + end_of_track()) + track(event(0, {0xB1, 7, 90}) + end_of_track(4000)), false,
         4000},
        {"the End of Track right after the note", header(0, 1, 480) + track(note + end_of_track()), false, 480},
        {"no End of Track: where the track's bytes end", header(0, 1, 480) + track(note + event(960, {0xB0, 7, 90})),
         false, 1440},
        {"a track cut short, played as far as it goes",
         header(0, 1, 480) + "MTrk" + be32(100) + note + event(240, {0xB0, 7, 90}), true, 720},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const vst::midi_schedule s =
            vst::schedule_midi_file(r.file, rate, "rest.mid", vst::max_scheduled_messages, r.allow_truncated);
        EXPECT_EQ(s.end_frame, uint64_t(std::llround(r.end_tick * frames_per_tick)));
        EXPECT_GE(s.end_frame, s.messages.back().frame);
    }
}

// A file the importer cannot read is refused with what is wrong and where, not the importer's
// own words.
TEST(ScheduleMidiFile, ABrokenTrackIsSaidWithWhatAndWhere) {
    const std::string first = track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + end_of_track());
    const std::string at = std::to_string(14 + first.size());
    const std::string note = event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0});
    // Where a byte after the note of a second track lies.
    const auto second_at = [&](const std::string& before) { return std::to_string(14 + first.size() + 8 + before.size()); };
    // Nine of the longest delta times: past 2^31 ticks.
    std::string long_waits = event(0, {0x90, 60, 100});
    for (int i = 0; i < 9; ++i) long_waits += event(0x0FFFFFFF, {0xB0, 7, i});
    struct row {
        const char* name;
        std::string file;
        std::string said;
    };
    const row rows[] = {
        {"a chunk of another name", header(1, 2, 480) + first + "MTrx" + be32(4) + end_of_track(),
         "cannot read the MIDI file bad.mid: track 2 of 2 (at byte " + at +
             ") begins with \"MTrx\", not with \"MTrk\" as a track does"},
        {"bytes that are no name", header(1, 2, 480) + first + bytes({0, 1, 0xFE, 0x80}) + be32(4) + end_of_track(),
         "cannot read the MIDI file bad.mid: track 2 of 2 (at byte " + at +
             ") begins with the bytes 00 01 FE 80, not with \"MTrk\" as a track does"},
        {"times past what a tick count holds", header(0, 1, 480) + track(long_waits + end_of_track()),
         "cannot read the MIDI file bad.mid: track 1 of 1 lasts " + std::to_string(9ull * 0x0FFFFFFF) +
             " ticks, more than the 2147483647 a MIDI file can time"},
        // The End of Track without its delta: "FF 2F" would be a wait of 16,303 ticks.
        {"a delta time with no event after it", header(1, 2, 480) + first + track(note + bytes({0xFF, 0x2F})),
         "cannot read the MIDI file bad.mid: track 2 of 2 ends in a delta time (at byte " + second_at(note) +
             ") with no event after it"},
        {"a meta event longer than its track",
         header(1, 2, 480) + first + track(note + event(0, {0xFF, 0x01, 40, 'a', 'b'})),
         "cannot read the MIDI file bad.mid: track 2 of 2 has a meta event (type 01) at byte " +
             std::to_string(std::stoul(second_at(note)) + 1) + " of 40 bytes, longer than the 2 left in the track"},
        {"a system exclusive message longer than its track",
         header(0, 1, 480) + track(note + event(0, {0xF0, 9, 0x7E, 0x7F, 0xF7}) + end_of_track()),
         "cannot read the MIDI file bad.mid: track 1 of 1 has a system exclusive message at byte 32 of 9 bytes, "
         "longer than the 7 left in the track"},
        {"running status with no status before it", header(1, 2, 480) + first + track(event(0, {60, 100}) + note),
         "cannot read the MIDI file bad.mid: track 2 of 2 has an event at byte " + std::to_string(14 + first.size() + 9) +
             " without a status byte (it begins with 3C, a data byte, and no event before it in the track gives one)"},
        {"a message that the track's end cuts", header(0, 1, 480) + track(note + event(0, {0x90, 64})),
         "cannot read the MIDI file bad.mid: track 1 of 1 ends inside the event at byte 32 (a message of status 90 "
         "has 2 data bytes)"},
        // Offsets count the file's own bytes, a header longer than 6 bytes among them.
        {"a longer header", "MThd" + be32(8) + bytes({0, 0, 0, 1, 1, 0xE0, 0, 0}) + track(note + bytes({0x83})),
         "cannot read the MIDI file bad.mid: track 1 of 1 ends inside a delta time (at byte 33)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(error_text([&] { vst::schedule_midi_file(r.file, rate, "bad.mid"); }), r.said);
    }
}

// A stated bound on the messages one render plays: counted as the file is read (the file's own
// channel messages) and again as the schedule is made (a note is two), never past memory.
TEST(ScheduleMidiFile, RefusesFilesOfMoreMessagesThanTheBound) {
    // Three notes without note-offs and one controller: four messages in the file, seven to play.
    const std::string file = one_track_file(event(0, {0x90, 60, 100}) + event(10, {0x90, 62, 100}) +
                                            event(10, {0x90, 64, 100}) + event(0, {0xB0, 7, 1}));
    const struct {
        std::size_t bound;
        std::size_t played; // 0: refused
    } cases[] = {{7, 7}, {6, 0}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        if (c.played != 0) {
            EXPECT_EQ(vst::schedule_midi_file(file, rate, "many.mid", c.bound).messages.size(), c.played);
            continue;
        }
        EXPECT_EQ(error_text([&] { vst::schedule_midi_file(file, rate, "many.mid", c.bound); }),
                  "the MIDI file many.mid holds more than " + std::to_string(c.bound) +
                      " MIDI messages to play, more than one render takes");
    }
    EXPECT_EQ(vst::max_scheduled_messages, 10'000'000u);
}

std::string signature(uint32_t delta, int numerator, int exponent) {
    return event(delta, {0xFF, 0x58, 0x04, numerator, exponent, 24, 8});
}

// Every tempo event of the file times what follows it, from whichever track it comes: notes
// of 480 ticks at the ticks given, 480 ticks a beat.
TEST(ScheduleMidiFile, TempoChangesTimeTheNotesThatFollowThem) {
    const auto two_notes = [](uint32_t first, uint32_t second) {
        return event(first, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + event(second - first - 480, {0x90, 62, 100}) +
               event(480, {0x80, 62, 0});
    };
    struct row {
        const char* name;
        std::string file;
        uint64_t frames[4]; // on, off, on, off
    };
    const row rows[] = {
        // 4 beats at 0.5 s, then 1 s a beat: 2 s and 6 s.
        {"120 to 60 BPM at tick 1920",
         header(0, 1, 480) + track(tempo(0, 500000) + event(1920, {0x90, 60, 100}) + tempo(0, 1000000) +
                                   event(480, {0x80, 60, 0}) +
                                   event(1440, {0x90, 62, 100}) + event(480, {0x80, 62, 0}) + end_of_track()),
         {88200, 132300, 264600, 308700}},
        // 1 s a beat for 1 beat, then a third of a second: 1 s, 1.33 s, 1.33 s, 1.67 s.
        {"60 to 180 BPM at tick 480",
         header(0, 1, 480) + track(tempo(0, 1000000) + event(480, {0x90, 60, 100}) + tempo(0, 333333) +
                                   event(480, {0x80, 60, 0}) + event(0, {0x90, 62, 100}) + event(480, {0x80, 62, 0}) +
                                   end_of_track()),
         {44100, 58800, 58800, 73500}},
        // The notes in track 1, the tempo map (100 BPM, 60 BPM from tick 1920) in track 2.
        {"tempo changes in track 2 of a format-1 file",
         header(1, 2, 480) + track(two_notes(1920, 3840) + end_of_track()) +
             track(tempo(0, 600000) + tempo(1920, 1000000) + end_of_track()),
         {105840, 149940, 282240, 326340}},
        // Of two tempo events at one tick the later track's holds: 60 BPM, not 240.
        {"two tempo events at one tick",
         header(1, 3, 480) + track(two_notes(480, 1440) + end_of_track()) + track(tempo(0, 250000) + end_of_track()) +
             track(tempo(0, 1000000) + end_of_track()),
         {44100, 88200, 132300, 176400}},
        // 25 frames a second of 40 ticks: a tick is a millisecond whatever the tempo says.
        {"an SMPTE division",
         header(0, 1, 0xE728) + track(tempo(0, 250000) + two_notes(1000, 3000) + end_of_track()),
         {44100, 65268, 132300, 153468}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const vst::midi_schedule schedule = vst::schedule_midi_file(r.file, rate, "tempo.mid");
        ASSERT_EQ(schedule.messages.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(schedule.messages[i].frame, r.frames[i]) << i;
    }
}

// The host time of each block follows the map: the tempo, beat, bar and time signature at the
// block's first frame. 3/4 from the start and 4/4 from beat 6; 120 BPM, then 60 from beat 4.
TEST(ScheduleMidiFile, TheHostTimeOfEachBlockFollowsTheTempoMap) {
    const std::string file =
        header(1, 2, 480) + track(event(0, {0x90, 60, 100}) + event(4800, {0x80, 60, 0}) + end_of_track()) +
        track(signature(0, 3, 2) + tempo(0, 500000) + tempo(1920, 1000000) + signature(960, 4, 2) + end_of_track());
    const vst::midi_schedule schedule = vst::schedule_midi_file(file, rate, "time.mid");
    vst::offline_render_master master(256, schedule.time);
    struct row {
        uint64_t frame;
        double tempo, beat, bar_start;
        int numerator;
    };
    const row rows[] = {
        {0, 120, 0, 0, 3},           {66150, 120, 3, 3, 3},       {88200 - 256, 120, 4 - 256 / 22050.0, 3, 3},
        {88200, 60, 4, 3, 3},        {132300, 60, 5, 3, 3},       {176400, 60, 6, 6, 4},
        {352800, 60, 10, 10, 4},     {374850, 60, 10.5, 10, 4},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.frame);
        master.set_block_start(r.frame);
        const VstTimeInfo& info = master.get_time_info();
        EXPECT_DOUBLE_EQ(info.samplePos, double(r.frame));
        EXPECT_DOUBLE_EQ(info.tempo, r.tempo);
        EXPECT_NEAR(info.ppqPos, r.beat, 1e-9);
        EXPECT_NEAR(info.barStartPos, r.bar_start, 1e-9);
        EXPECT_EQ(info.timeSigNumerator, r.numerator);
        EXPECT_EQ(info.timeSigDenominator, 4);
        EXPECT_EQ(info.flags & kVstTempoValid, kVstTempoValid);
    }
}

// A file that ends before its tracks do is refused, or with allow_truncated played as far as
// it goes; one with nothing in it is no MIDI file at all.
TEST(ScheduleMidiFile, TruncatedFilesAreRefusedUnlessAllowed) {
    const std::string first = track(event(0, {0x90, 60, 100}) + event(480, {0x80, 60, 0}) + event(0, {0x90, 62, 100}) +
                                    event(480, {0x80, 62, 0}) + end_of_track());
    const std::string second = track(event(0, {0x91, 64, 100}) + event(960, {0x81, 64, 0}) + end_of_track());
    const std::string whole = header(1, 2, 480) + first + second;
    const std::string hint = " (--allow-truncated plays the part that is there)";
    struct row {
        const char* name;
        std::string bytes;
        std::string refused;     // the message without allow_truncated; empty: whole
        std::size_t played = 0;  // messages played with allow_truncated; 0: refused then too
        std::string refused_allowed;
    };
    const std::size_t cut_inside_second = whole.size() - 3;
    const row rows[] = {
        {"whole", whole, "", 6, ""},
        {"cut inside track 2", whole.substr(0, cut_inside_second),
         "the MIDI file cut.mid is truncated: it ends inside track 2 of 2, after " +
             std::to_string(second.size() - 8 - 3) + " of its " + std::to_string(second.size() - 8) + " bytes" + hint,
         6, ""},
        {"track 2 missing", header(1, 2, 480) + first,
         "the MIDI file cut.mid is truncated: it ends before track 2 of 2" + hint, 4, ""},
        {"cut inside the header of track 2", header(1, 2, 480) + first + "MTr",
         "the MIDI file cut.mid is truncated: it ends inside the header of track 2 of 2" + hint, 4, ""},
        {"cut before any note", header(1, 2, 480) + first.substr(0, 10),
         "the MIDI file cut.mid is truncated: it ends inside track 1 of 2, after 2 of its " +
             std::to_string(first.size() - 8) + " bytes" + hint,
         0,
         "the MIDI file cut.mid is truncated: it ends inside track 1 of 2, after 2 of its " +
             std::to_string(first.size() - 8) + " bytes, before any note"},
        {"cut inside the file header", whole.substr(0, 10), "the MIDI file cut.mid is truncated: it ends inside its header",
         0, "the MIDI file cut.mid is truncated: it ends inside its header"},
        {"no bytes at all", "", "cannot read the MIDI file cut.mid: not a MIDI file (it is empty)", 0,
         "cannot read the MIDI file cut.mid: not a MIDI file (it is empty)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.refused.empty()) {
            EXPECT_TRUE(vst::schedule_midi_file(r.bytes, rate, "cut.mid").truncated.empty());
        } else {
            EXPECT_EQ(error_text([&] { vst::schedule_midi_file(r.bytes, rate, "cut.mid"); }), r.refused);
        }
        if (r.played != 0) {
            const vst::midi_schedule s = vst::schedule_midi_file(r.bytes, rate, "cut.mid", vst::max_scheduled_messages, true);
            EXPECT_EQ(s.messages.size(), r.played);
            EXPECT_EQ(s.truncated.empty(), r.refused.empty());
        } else {
            EXPECT_EQ(error_text([&] { vst::schedule_midi_file(r.bytes, rate, "cut.mid", vst::max_scheduled_messages, true); }),
                      r.refused_allowed);
        }
    }
}

class OfflineRender : public ::testing::Test {
protected:
    vst::offline_render_request request(const std::string& midi) {
        vst::offline_render_request r;
        r.plugin_path = test_plugins::sine;
        r.midi_path = tmp.file("in.mid", midi);
        r.output_path = tmp / "out.wav";
        r.block_size = 256;
        r.tail_seconds = 0.1;
        return r;
    }
    temp_folder tmp;
};

TEST_F(OfflineRender, NotesSoundFromTheirFramesAtTheirPitch) {
    // The test instrument plays one sine voice, from phase 0 at the note-on frame until the
    // note-off frame, at gain 0.5. Starts off the block grid, and a note played again at its end.
    struct note {
        int key;
        uint32_t start, end; // ticks
    };
    const note notes[] = {{69, 0, 480}, {69, 480, 700}, {81, 1001, 1500}, {57, 2000, 2100}};
    std::string events;
    uint32_t at = 0;
    for (const note& n : notes) {
        events += event(n.start - at, {0x90, n.key, 100}) + event(n.end - n.start, {0x80, n.key, 0});
        at = n.end;
    }
    std::vector<float> progress;
    const vst::offline_render_result result =
        vst::render_offline(request(one_track_file(events)), [&](double f) { progress.push_back(float(f)); });

    const uint64_t last = uint64_t(std::llround(2100 * frames_per_tick));
    EXPECT_EQ(result.frames, last + 1 + uint64_t(std::llround(0.1 * rate)));
    EXPECT_EQ(result.channels, 2u);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);

    const auto wav = testing_support::read_wave_channels(tmp / "out.wav");
    ASSERT_EQ(wav.size(), 2u);
    ASSERT_EQ(wav[0].size(), result.frames);
    std::vector<int> sounding(wav[0].size(), -1);
    for (const note& n : notes)
        for (uint64_t f = uint64_t(std::llround(n.start * frames_per_tick)); f < uint64_t(std::llround(n.end * frames_per_tick)); ++f)
            sounding[f] = n.key;
    // Every frame: the sine of the sounding key from its note's start, silence elsewhere.
    uint64_t start = 0;
    for (std::size_t f = 0; f < sounding.size(); ++f) {
        if (f == 0 || sounding[f] != sounding[f - 1] || (sounding[f] == 69 && f == uint64_t(std::llround(480 * frames_per_tick))))
            start = f;
        float expected = 0.0f;
        if (sounding[f] >= 0) {
            const double frequency = 440.0 * std::pow(2.0, (sounding[f] - 69) / 12.0);
            expected = float(0.5 * std::sin(2.0 * std::numbers::pi * frequency * double(f - start) / rate));
        }
        ASSERT_NEAR(wav[0][f], expected, 2e-3) << "frame " << f;
        ASSERT_EQ(wav[1][f], wav[0][f]) << "frame " << f;
    }
}

TEST_F(OfflineRender, FailuresNameTheFileAndWriteNothing) {
    const std::string notes = one_track_file(event(0, {0x90, 60, 100}) + event(100, {0x80, 60, 0}));
    struct failure {
        const char* name;
        void (*change)(vst::offline_render_request&, const temp_folder&);
        std::string message_start;
    };
    const failure table[] = {
        {"missing plug-in", [](auto& r, auto& t) { r.plugin_path = t / "nothing.so"; }, "no plug-in at "},
        {"no entry", [](auto& r, auto&) { r.plugin_path = test_plugins::no_entry; }, "cannot load the plug-in "},
        {"missing MIDI file", [](auto& r, auto& t) { r.midi_path = t / "none.mid"; }, "cannot read the MIDI file "},
        {"instrument for another plug-in", [](auto& r, auto& t) { r.instrument_path = t / "x.qwip"; },
         "the plug-in is not Oberlune and cannot load "},
        {"an effect, which plays no notes", [](auto& r, auto&) { r.plugin_path = OBERLUNE_TEST_EFFECT_STEREO; },
         "the plug-in " OBERLUNE_TEST_EFFECT_STEREO " is an effect, not an instrument: it plays no MIDI notes"},
        {"block size", [](auto& r, auto&) { r.block_size = 0; }, "the block size must be "},
    };
    for (const failure& f : table) {
        SCOPED_TRACE(f.name);
        vst::offline_render_request r = request(notes);
        f.change(r, tmp);
        const std::string message = error_text([&] { vst::render_offline(r); });
        EXPECT_EQ(message.rfind(f.message_start, 0), 0u) << message;
        EXPECT_FALSE(std::filesystem::exists(r.output_path));
    }
}

// A note that ends 3.5 hours in: refused before the plug-in is loaded, with the file's length
// and what one WAV file holds.
TEST_F(OfflineRender, AFileTooLongForOneWavFileIsRefusedBeforeRenderingWithItsLength) {
    // 12,000,000 ticks of 45.9375 frames, the last frame, and a tail of 0.1 s: 12500.1 s.
    vst::offline_render_request r =
        request(one_track_file(event(0, {0x90, 60, 100}) + event(12000000, {0x80, 60, 0})));
    r.plugin_path = tmp / "no plug-in is looked at.so";
    EXPECT_EQ(error_text([&] { vst::render_offline(r); }),
              "the MIDI file " + r.midi_path +
                  " lasts too long for one WAV file: 3:28:21 with the tail, where one WAV file "
                  "holds 3:22:54 at 44100 Hz");
    EXPECT_FALSE(std::filesystem::exists(r.output_path));
}

} // namespace
