#include "modulation/midi_file_importer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "smf_writer.h"

namespace {

using midi::midi_region;
using midi::region_event;
using namespace smf_writer;

constexpr const char* invalid = "midi_file_importer::import() file not valid!";

struct note {
    int32_t start, end;
    int channel, number, velocity, release;
};

std::vector<note> notes_of(const midi_region& r) {
    std::vector<note> out;
    for (const region_event& e : r.get_events())
        if (e.kind == region_event::kind_note) out.push_back({e.start, e.end, e.channel, e.data1, e.data2, e.data3});
    return out;
}

bool operator==(const note& a, const note& b) {
    return a.start == b.start && a.end == b.end && a.channel == b.channel && a.number == b.number &&
           a.velocity == b.velocity && a.release == b.release;
}

std::string import_error(const std::string& file, midi_region& r) {
    try {
        midi_file_importer::import(file, r);
    } catch (const err::runtime_error& e) {
        return e.what();
    }
    return "";
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct writer_file {
    std::string name, bytes, expected;
};

// The files of the independent writers, written by the fixture script into a fresh folder
// that is gone again on return; none when mido or the midicsv tools are not installed.
std::vector<writer_file> writer_files(std::string& why_not) {
    namespace fs = std::filesystem;
    if (std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") != 0 ||
        std::system("command -v csvmidi >/dev/null 2>&1 && command -v midicsv >/dev/null 2>&1") != 0) {
        why_not = "python3-mido and midicsv are needed (scripts/deps installs them)";
        return {};
    }
    const fs::path folder = fs::temp_directory_path() / ("oberlune_smf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                                                         std::to_string(reinterpret_cast<std::uintptr_t>(&why_not)));
    fs::remove_all(folder);
    const fs::path script = OBERLUNE_SMF_FIXTURES;
    if (std::system(("/usr/bin/python3 '" + script.string() + "' '" + folder.string() + "'").c_str()) != 0) {
        why_not = "the fixture script failed";
        return {};
    }
    std::vector<writer_file> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".mid")
            files.push_back({entry.path().filename().string(), read_file(entry.path()), read_file(entry.path().string() + ".expected")});
    fs::remove_all(folder);
    std::sort(files.begin(), files.end(), [](const writer_file& a, const writer_file& b) { return a.name < b.name; });
    return files;
}

std::string region_lines(const midi_region& r) {
    std::vector<std::string> lines;
    for (const region_event& e : r.get_events()) {
        std::ostringstream line;
        line << e.kind << ' ' << e.start << ' ' << e.end << ' ' << int(e.channel) << ' ' << int(e.data1) << ' '
             << int(e.data2) << ' ' << int(e.data3);
        lines.push_back(line.str());
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

} // namespace

// Files from two independent writers; what each must give comes from the other tool's reading.
TEST(midi_file_importer, files_of_independent_writers) {
    std::string why_not;
    const auto files = writer_files(why_not);
    if (files.empty()) GTEST_SKIP() << why_not;
    EXPECT_EQ(files.size(), 4u);
    for (const writer_file& file : files) {
        SCOPED_TRACE(file.name);
        midi_region r;
        midi_file_importer::import(file.bytes, r);
        EXPECT_EQ(region_lines(r), file.expected);
        EXPECT_TRUE(std::is_sorted(r.get_events().begin(), r.get_events().end(),
                                   [](const region_event& a, const region_event& b) { return a.start < b.start; }));
        EXPECT_FALSE(r.has_open_notes());
    }
}

TEST(midi_file_importer, format_one_tracks_land_in_one_region_each_counted_from_zero) {
    const std::string file = header(1, 3, 960) + track(tempo(0, 500000) + end_of_track()) +
                             track(event(0, {0x90, 60, 100}) + event(960, {0x80, 60, 40}) + end_of_track()) +
                             track(event(480, {0x91, 64, 90}) + event(960, {0x91, 64, 0}) + end_of_track());
    midi_region r;
    midi_file_importer::import(file, r);
    const std::vector<note> expected = {{0, 960, 0, 60, 100, 40}, {480, 1440, 1, 64, 90, 0}};
    EXPECT_EQ(notes_of(r), expected);
    EXPECT_EQ(r.get_events()[0].id, 1);
    EXPECT_EQ(r.get_events()[1].id, 2);
    EXPECT_EQ(r.end, 3840);
    EXPECT_EQ(r.tempo, 120.0f);
}

TEST(midi_file_importer, ticks_scale_by_resolution_over_division) {
    const struct {
        int division;
        uint32_t delta;
        int32_t tick;
    } cases[] = {{480, 240, 480}, {480, 1, 2}, {96, 1, 10}, {960, 7, 7}, {7, 1, 137}, {0x8000 | 25, 1, 0}};
    for (const auto& c : cases) {
        midi_region r;
        midi_file_importer::import(header(0, 1, c.division) + track(event(c.delta, {0x90, 60, 1}) + end_of_track()), r);
        ASSERT_EQ(r.get_events().size(), 1u) << c.division;
        EXPECT_EQ(r.get_events()[0].start, c.tick) << c.division;
    }
}

TEST(midi_file_importer, running_status_and_open_notes) {
    midi_region r;
    // 60 on, 62 on, 60 off by velocity 0: 62 stays open until the track's end at 300.
    midi_file_importer::import(header(0, 1, 960) + track(event(0, {0x90, 60, 100}) + event(10, {62, 100}) +
                                                         event(10, {60, 0}) + event(280, {0xFF, 0x01, 0x00})),
                               r);
    const std::vector<note> expected = {{0, 20, 0, 60, 100, 0}, {10, 300, 0, 62, 100, 0}};
    EXPECT_EQ(notes_of(r), expected);
}

TEST(midi_file_importer, every_channel_event_kind) {
    midi_region r;
    midi_file_importer::import(
        header(0, 1, 960) + track(event(0, {0xA2, 60, 5}) + event(1, {0xB3, 7, 100}) + event(1, {0xC4, 9}) +
                                  event(1, {0xD5, 44}) + event(1, {0xE6, 0x01, 0x40}) + end_of_track()),
        r);
    const std::vector<region_event> expected = {{1, 2, 0, 0, 2, 60, 5, 0},
                                                {2, 3, 1, 0, 3, 7, 100, 0},
                                                {3, 4, 2, 0, 4, 9, 0, 0},
                                                {4, 5, 3, 0, 5, 44, 0, 0},
                                                {5, 6, 4, 0, 6, 1, 0x40, 0}};
    EXPECT_EQ(r.get_events(), expected);
}

TEST(midi_file_importer, tempo_and_time_signature_take_the_last_found) {
    const struct {
        uint32_t first, second;
        float tempo;
    } tempos[] = {{500000, 500000, 120.0f}, {500000, 600000, 100.0f}, {600000, 350000, 171.429f}, {350000, 0, 171.429f}};
    for (const auto& c : tempos) {
        midi_region r;
        midi_file_importer::import(header(1, 2, 960) + track(tempo(0, c.first) + end_of_track()) +
                                       track(tempo(0, c.second) + end_of_track()),
                                   r);
        EXPECT_EQ(r.tempo, c.tempo) << c.second;
    }
    midi_region six_eight;
    midi_file_importer::import(header(0, 1, 960) + track(event(0, {0xFF, 0x58, 4, 6, 3, 24, 8}) + event(0, {0x90, 60, 1}) +
                                                         event(100, {0x80, 60, 0}) + end_of_track()),
                               six_eight);
    EXPECT_EQ(six_eight.signature.numerator, 6);
    EXPECT_EQ(six_eight.signature.denominator, 8);
    EXPECT_EQ(six_eight.get_bar_length(), 2880);
    EXPECT_EQ(six_eight.end, 2880);
}

TEST(midi_file_importer, end_rounds_to_whole_bars) {
    const struct {
        std::string events;
        int32_t end;
    } cases[] = {
        {tempo(0, 500000) + end_of_track(), 3840}, // a tempo-only file gets one bar
        {event(0, {0x90, 60, 1}) + event(3840, {0x80, 60, 0}), 3840},
        {event(0, {0x90, 60, 1}) + event(3841, {0x80, 60, 0}), 7680},
        {event(3840, {0xB0, 1, 1}), 7680}, // starts on a bar line: the bar after it
    };
    for (const auto& c : cases) {
        midi_region r;
        midi_file_importer::import(header(0, 1, 960) + track(c.events), r);
        EXPECT_EQ(r.end, c.end);
    }
    midi_region untouched;
    midi_file_importer::import(std::string(), untouched);
    EXPECT_EQ(untouched.end, 0);
    EXPECT_EQ(untouched.change_counter, 0);
}

// The file's own timing: every time signature where it stands, the end of its longest track,
// and the bars counted in them.
TEST(midi_file_importer, the_files_timing_and_its_bars) {
    const auto meter = [](uint32_t delta, uint8_t numerator, uint8_t power) {
        return event(delta, {0xFF, 0x58, 4, numerator, power, 24, 8});
    };
    const auto note = [](uint32_t delta, uint32_t length) {
        return event(delta, {0x90, 60, 100}) + event(length, {0x80, 60, 0});
    };
    const struct {
        const char* name;
        std::string file;
        int32_t end;
        std::size_t meters;
        int32_t bars;
    } cases[] = {
        {"format 1: the meter in the first track, the notes in the second",
         header(1, 2, 960) + track(meter(0, 3, 2) + end_of_track()) + track(note(5760, 480) + end_of_track()), 6240, 1, 3},
        {"two signatures at one tick: the last read", header(0, 1, 960) + track(meter(0, 7, 3) + meter(0, 4, 2) + note(0, 3840) + end_of_track()),
         3840, 2, 1},
        {"no beats and a power of 2^9 are passed over",
         header(0, 1, 960) + track(meter(0, 0, 2) + meter(0, 3, 9) + note(0, 3841) + end_of_track()), 3841, 2, 2},
        {"ticks at half the resolution: 7/8 from its second quarter",
         header(0, 1, 480) + track(meter(480, 7, 3) + note(0, 3360) + end_of_track()), 960 + 6720, 1, 3},
        {"an end of track past the last note", header(0, 1, 960) + track(note(0, 96) + end_of_track(3840 * 2)), 7776, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        midi_region r;
        midi_file_importer::file_timing timing;
        midi_file_importer::import(c.file, r, SIZE_MAX, &timing);
        EXPECT_EQ(timing.end, c.end);
        EXPECT_EQ(timing.meters.size(), c.meters);
        EXPECT_EQ(midi_file_importer::count_bars(timing, r.resolution), c.bars);
    }
    midi_file_importer::file_timing none;
    EXPECT_EQ(midi_file_importer::count_bars(none, 960), 0);
    none.end = 100;
    EXPECT_EQ(midi_file_importer::count_bars(none, 0), 0);
}

TEST(midi_file_importer, hostile_files) {
    const std::string on = event(0, {0x90, 60, 100});
    const struct {
        const char* what;
        std::string file;
        const char* message; // empty: imported
        std::vector<note> notes;
    } cases[] = {
        {"no MThd", "MThx" + header(0, 1, 960).substr(4) + track(on), invalid, {}},
        {"header of 13 bytes", header(0, 0, 960).substr(0, 13), invalid, {}},
        {"no MTrk", header(0, 1, 960) + "MTrx" + be32(4) + on, invalid, {}},
        {"division 0", header(0, 1, 0) + track(on), "midi_file_importer::import() the division is 0 (no ticks a beat)!", {}},
        // A longer header is allowed: its extra bytes are skipped.
        {"header of 8 bytes", "MThd" + be32(8) + bytes({0, 0, 0, 1, 960 >> 8, 960 & 255, 0x55, 0x55}) + track(on), "",
         {{0, 0, 0, 60, 100, 0}}},
        {"header of 5 bytes", "MThd" + be32(5) + bytes({0, 0, 0, 1, 3}) + track(on), invalid, {}},
        {"65535 tracks declared, one present", header(1, 65535, 960) + track(on), invalid, {{0, 0, 0, 60, 100, 0}}},
        {"cut in a delta", header(0, 1, 960) + track(on + bytes({0x81})), "", {{0, 0, 0, 60, 100, 0}}},
        {"cut in a note", header(0, 1, 960) + track(on + event(5, {0x90, 61})), "", {{0, 5, 0, 60, 100, 0}}},
        {"cut in a meta length", header(0, 1, 960) + track(on + event(5, {0xFF, 0x01, 0x81})), "", {{0, 5, 0, 60, 100, 0}}},
        {"track length 0x7FFFFFFF", header(0, 1, 960) + "MTrk" + be32(0x7FFFFFFF) + on + event(4, {0x80, 60, 9}), "",
         {{0, 4, 0, 60, 100, 9}}},
        {"meta length 0x0FFFFFFF", header(0, 1, 960) + track(on + event(4, {0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F, 0x90, 61, 1})), "",
         {{0, 4, 0, 60, 100, 0}}},
        {"six-byte number", header(0, 1, 960) + track(on + bytes({0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 62, 1})), "",
         {{0, 0, 0, 60, 100, 0}}},
        {"data bytes at the start of a track", header(0, 1, 960) + track(bytes({0, 60}) + on), "", {{0, 0, 0, 60, 100, 0}}},
        {"running status across a meta event", header(0, 1, 960) + track(on + event(0, {0xFF, 0x01, 0x01, 'x'}) + event(10, {60, 0})), "",
         {{0, 10, 0, 60, 100, 0}}},
        {"escape packet with an F7 inside", header(0, 1, 960) + track(on + event(0, {0xF7, 0x02, 0xF7, 0x90}) + event(10, {0x80, 60, 3})), "",
         {{0, 10, 0, 60, 100, 3}}},
        {"sysex length past the track", header(0, 1, 960) + track(on + event(0, {0xF0, 0x7F, 1, 2})), "", {{0, 0, 0, 60, 100, 0}}},
        {"undefined statuses", header(0, 1, 960) + track(on + event(1, {0xF4}) + event(1, {0xF5}) + event(1, {0xFD}) + event(1, {0x80, 60, 0})), "",
         {{0, 4, 0, 60, 100, 0}}},
        {"tick past 32 bits", header(0, 1, 1) + track(on + event(0x0FFFFFFF, {0xB0, 1, 1}) + event(0x0FFFFFFF, {0xB0, 1, 1})), invalid,
         {{0, -1, 0, 60, 100, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        midi_region r;
        EXPECT_EQ(import_error(c.file, r), c.message);
        EXPECT_EQ(notes_of(r), c.notes);
    }
}

// A bound on the channel messages read (note-offs count, metas and sysex do not): a file past
// it is refused as it is read, before it fills memory; what came before stays.
TEST(midi_file_importer, a_file_of_more_messages_than_the_bound_is_refused) {
    const std::string file =
        header(0, 1, 960) + track(event(0, {0x90, 60, 100}) + event(0, {0xFF, 0x01, 0x01, 'x'}) +
                                  event(10, {0x80, 60, 0}) + event(0, {0xB0, 7, 99}));
    const struct {
        std::size_t bound;
        bool refused;
    } cases[] = {{3, false}, {2, true}, {0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bound);
        midi_region r;
        std::string message;
        try {
            midi_file_importer::import(file, r, c.bound);
        } catch (const err::overflow_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message,
                  c.refused ? "midi_file_importer::import() file holds too many MIDI messages!" : "");
        EXPECT_EQ(r.get_events().size(), c.refused ? std::min<std::size_t>(c.bound, 1) : 2u);
    }
}

// The bulk path of the importer against the region's own one-event-at-a-time operations on the
// same random streams: same order, ids, ends and edit count.
TEST(midi_file_importer, bulk_import_matches_adding_event_by_event) {
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        midi_region direct;
        std::string file;
        const int tracks = 1 + int(random() % 4);
        for (int t = 0; t < tracks; ++t) {
            std::string events;
            int32_t tick = 0;
            const int count = int(random() % 60);
            for (int i = 0; i < count; ++i) {
                const uint32_t delta = random() % 3 == 0 ? 0 : random() % 50;
                tick += int32_t(delta);
                const int channel = int(random() % 2), number = 60 + int(random() % 3), value = int(random() % 3) * 40;
                switch (random() % 3) {
                case 0:
                    events += event(delta, {0x90 | channel, number, value});
                    if (value) direct.add_event(1, tick, -1, uint8_t(channel), uint8_t(number), uint8_t(value));
                    else direct.close_note(tick, uint8_t(number), uint8_t(channel), 0);
                    break;
                case 1:
                    events += event(delta, {0x80 | channel, number, value});
                    direct.close_note(tick, uint8_t(number), uint8_t(channel), uint8_t(value));
                    break;
                default:
                    events += event(delta, {0xB0 | channel, number, value});
                    direct.add_event(3, tick, 0, uint8_t(channel), uint8_t(number), uint8_t(value));
                }
            }
            direct.close_open_notes(tick);
            file += track(events);
        }
        midi_region bulk;
        midi_file_importer::import(header(1, tracks, 960) + file, bulk);
        ASSERT_EQ(bulk.get_events(), direct.get_events()) << round;
        EXPECT_EQ(bulk.change_counter, direct.change_counter + 3);
    }
}

// Fixed-seed mutations of valid files: every import ends, with a region or the message, and
// never with more events than the bytes can carry.
TEST(midi_file_importer, mutated_files_end_cleanly) {
    const std::string notes = event(0, {0xC0, 5}) + event(0, {0x90, 60, 100}) + event(240, {62, 90}) +
                              event(240, {0x80, 60, 0}) + event(0, {0xB1, 7, 100}) + event(10, {0xE1, 0, 64}) +
                              event(0, {0xF0, 3, 0x7E, 0x10, 0xF7}) + event(0, {0xFF, 0x58, 4, 6, 3, 24, 8}) +
                              event(100, {62, 0}) + end_of_track();
    const std::string files[] = {
        header(0, 1, 480) + track(tempo(0, 500000) + notes),
        header(1, 3, 96) + track(tempo(0, 350000) + end_of_track()) + track(notes) + track(notes),
    };
    std::vector<std::string> originals(std::begin(files), std::end(files));
    std::string why_not;
    for (const writer_file& file : writer_files(why_not)) originals.push_back(file.bytes);
    std::mt19937 random(2024);
    for (const std::string& original : originals) {
        for (int round = 0; round < 3000; ++round) {
            std::string file = original;
            const int edits = 1 + int(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const std::size_t at = random() % file.size();
                switch (random() % 4) {
                case 0: file[at] = char(random()); break;
                case 1: file.resize(at + 1); break;
                case 2: file.insert(at, 1, char(random())); break;
                default: file[at] = char(file[at] ^ (1 << (random() % 8)));
                }
            }
            midi_region r;
            const std::string error = import_error(file, r);
            EXPECT_TRUE(error.empty() || error == invalid) << error;
            EXPECT_LE(r.get_events().size(), file.size() / 2 + 1);
        }
    }
}
