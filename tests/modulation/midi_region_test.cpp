#include "modulation/midi_region.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"

namespace {

using midi::midi_region;
using midi::region_event;

std::vector<uint8_t> write(const midi_region& r) {
    std::vector<uint8_t> bytes(r.chunk_size());
    EXPECT_TRUE(r.write_chunk(bytes.data(), bytes.size()));
    return bytes;
}

std::string hex(const uint8_t* p, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

// An older chunk built by hand: header fields at their offsets, events after `offset`.
std::vector<uint8_t> old_chunk(int32_t version, std::size_t offset, const std::vector<region_event>& events) {
    std::vector<uint8_t> b(offset + 20 * events.size(), 0);
    chunks::write_be32(b.data(), midi_region::chunk_tag);
    chunks::write_be32(b.data() + 4, uint32_t(b.size() - 8));
    chunks::write_be32(b.data() + 8, uint32_t(version));
    chunks::write_be32(b.data() + 12, 480);
    chunks::write_be32(b.data() + 16, uint32_t(events.size()));
    b[20] = 3;
    b[21] = 4;
    chunks::write_be32(b.data() + 44, 10);
    chunks::write_be32(b.data() + 48, 1920);
    for (std::size_t i = 0; i < events.size(); ++i) {
        uint8_t* p = b.data() + offset + 20 * i;
        chunks::write_be32(p, uint32_t(events[i].id));
        chunks::write_be32(p + 4, uint32_t(events[i].kind));
        chunks::write_be32(p + 8, uint32_t(events[i].start));
        chunks::write_be32(p + 12, uint32_t(events[i].end));
        p[16] = events[i].channel;
        p[17] = events[i].data1;
        p[18] = events[i].data2;
        p[19] = events[i].data3;
    }
    return b;
}

const std::vector<region_event> two_events = {{7, 1, 0, 480, 2, 60, 100, 5}, {9, 3, 240, 0, 0, 7, 99, 0}};

void expect_defaults(const midi_region& r) {
    EXPECT_EQ(r.resolution, 960);
    EXPECT_EQ(r.signature.numerator, 4);
    EXPECT_EQ(r.signature.denominator, 4);
    EXPECT_EQ(r.transpose.get(), 0);
    EXPECT_EQ(r.delay, -1);
    EXPECT_EQ(r.play_mode, 1);
    EXPECT_EQ(r.grid, -1);
    EXPECT_EQ(r.input_velocity_low.get(), 0);
    EXPECT_EQ(r.input_velocity_high.get(), 127);
    EXPECT_EQ(r.output_velocity_low.get(), 0);
    EXPECT_EQ(r.output_velocity_high.get(), 127);
    EXPECT_EQ(r.swing.get(), 0.0f);
    EXPECT_EQ(r.name, "");
    EXPECT_EQ(r.tempo, 120.0f);
    EXPECT_TRUE(r.get_events().empty());
}

} // namespace

TEST(midi_region, add_event_orders_by_start_with_the_later_of_equal_starts_first) {
    midi_region r;
    expect_defaults(r);
    r.add_event(1, 480, -1, 0, 60, 100);
    r.add_event(1, 0, -1, 0, 62, 100);
    r.add_event(3, 480, 0, 1, 7, 90);
    r.add_event(1, 960, -1, 0, 64, 100);
    const int32_t expected_ids[] = {2, 3, 1, 4};
    const int32_t expected_starts[] = {0, 480, 480, 960};
    ASSERT_EQ(r.get_events().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r.get_events()[std::size_t(i)].id, expected_ids[i]);
        EXPECT_EQ(r.get_events()[std::size_t(i)].start, expected_starts[i]);
    }
    EXPECT_EQ(r.change_counter, 4);
}

TEST(midi_region, closing_notes_and_the_change_counter) {
    midi_region r;
    r.add_event(1, 100, -1, 0, 60, 100);
    r.add_event(1, 200, -1, 0, 60, 100);
    r.add_event(1, 300, -1, 1, 60, 100);
    const int32_t before = r.change_counter;

    r.close_note(50, 60, 0, 33); // the first open match, ended no earlier than its start
    EXPECT_EQ(r.get_events()[0].end, 100);
    EXPECT_EQ(r.get_events()[0].data3, 33);
    EXPECT_EQ(r.get_events()[1].end, -1);
    EXPECT_EQ(r.change_counter, before + 1);

    r.close_note(400, 61, 0, 1); // not open: nothing changes, not even the counter
    r.close_note(400, 60, 5, 1);
    EXPECT_EQ(r.change_counter, before + 1);

    r.close_open_notes(250);
    EXPECT_EQ(r.get_events()[1].end, 250);
    EXPECT_EQ(r.get_events()[2].end, 300);
    EXPECT_EQ(r.get_events()[2].data3, 0);
    EXPECT_EQ(r.change_counter, before + 2);
    r.close_open_notes(900); // counts even with nothing open
    EXPECT_EQ(r.change_counter, before + 3);
}

TEST(midi_region, remove_non_note_events_keeps_notes_in_order_and_counts_only_a_removal) {
    midi_region r;
    r.add_event(1, 0, 10, 0, 60, 100);
    r.add_event(3, 5, 0, 0, 7, 100);
    r.add_event(1, 20, 30, 0, 62, 100);
    const int32_t before = r.change_counter;
    r.remove_non_note_events();
    ASSERT_EQ(r.get_events().size(), 2u);
    EXPECT_EQ(r.get_events()[0].data1, 60);
    EXPECT_EQ(r.get_events()[1].data1, 62);
    EXPECT_EQ(r.change_counter, before + 1);
    r.remove_non_note_events();
    EXPECT_EQ(r.change_counter, before + 1);
    r.add_event(1, 40, -1, 0, 64, 1);
    EXPECT_EQ(r.get_events().back().id, 4); // the largest present + 1
}

TEST(midi_region, bar_rounded_end) {
    const struct {
        int32_t last_end; // -1: empty region
        int32_t expected;
    } cases[] = {{-1, 0}, {1920, 3840}, {3840, 3840}, {3841, 7680}};
    for (const auto& c : cases) {
        midi_region r;
        if (c.last_end >= 0) r.add_event(1, 0, c.last_end, 0, 60, 100);
        EXPECT_EQ(r.get_bar_rounded_end(), c.expected) << c.last_end;
    }
    midi_region six_eight;
    six_eight.signature = {6, 8};
    six_eight.add_event(1, 0, 100, 0, 60, 100);
    EXPECT_EQ(six_eight.get_bar_rounded_end(), 2880);
}

TEST(midi_region, grid_speed_and_window) {
    midi_region r;
    EXPECT_EQ(r.get_grid_length(), 0.0);
    r.grid = 21;
    EXPECT_EQ(r.get_grid_length(), 0.25);
    r.grid = 39;
    EXPECT_EQ(r.get_grid_length(), 0.0);
    r.start = 960;
    r.end = 960 * 5;
    const double factors[] = {1, 0.5, 2, 0.25, 4, 1, 1};
    const int32_t speeds[] = {0, 1, 2, 3, 4, 5, -1};
    for (int i = 0; i < 7; ++i) {
        r.speed = speeds[i];
        EXPECT_EQ(r.get_speed_factor(), factors[i]);
        EXPECT_EQ(r.get_window_length_beats(), 4.0 / factors[i]);
    }
}

TEST(midi_region_chunk, round_trip_with_exact_bytes) {
    midi_region r;
    r.signature = {3, 8};
    r.transpose.set(-5);
    r.velocity_offset.set(10);
    r.flags = 8;
    r.delay = 21;
    r.reserved = 77;
    r.speed = 2;
    r.play_mode = 0;
    r.start = 10;
    r.end = 3840;
    r.swing.set(25.0f);
    r.input_velocity_low.set(1);
    r.input_velocity_high.set(126);
    r.grid = 21;
    r.output_velocity_low.set(2);
    r.output_velocity_high.set(125);
    r.name = "groove.mid";
    r.tempo = 100.5f;
    r.add_event(1, 0, -1, 2, 60, 100);
    r.add_event(6, 480, 0, 15, 0x7F, 0x40);
    r.close_note(240, 60, 2, 64);

    const std::vector<uint8_t> bytes = write(r);
    ASSERT_EQ(bytes.size(), 200u);
    EXPECT_EQ(hex(bytes.data(), 80),
              "74657263" "000000c0" "000003ec" "000003c0" "00000002" "0308fb0a" "00000008" "00000015"
              "0000004d" "00000002" "00000000" "0000000a" "00000f00" "41c80000" "00000001" "0000007e"
              "00000015" "00000002" "0000007d" "0000000a");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 80), 10), "groove.mid");
    for (std::size_t i = 90; i < 112; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(hex(bytes.data() + 112, 4), "42c90000");
    for (std::size_t i = 116; i < 160; ++i) EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(hex(bytes.data() + 160, 40),
              "00000001" "00000001" "00000000" "000000f0" "023c6440"
              "00000002" "00000006" "000001e0" "00000000" "0f7f4000");

    midi_region back;
    back.load(bytes.data(), bytes.size());
    EXPECT_EQ(write(back), bytes);
    EXPECT_EQ(back.get_events(), r.get_events());

    std::vector<uint8_t> small(bytes.size() - 1, 0xAB);
    EXPECT_FALSE(r.write_chunk(small.data(), small.size()));
    EXPECT_EQ(small[0], 0xAB); // nothing written
}

TEST(midi_region_chunk, older_versions_read_their_events_at_their_offsets) {
    const struct {
        int32_t version;
        std::size_t offset;
    } cases[] = {{1000, 64}, {1001, 64}, {1002, 96}, {1003, 160}, {1004, 160}};
    for (const auto& c : cases) {
        std::vector<uint8_t> b = old_chunk(c.version, c.offset, two_events);
        // Fields the version does not have yet hold values that must not be read.
        if (c.offset > 64) chunks::write_be32(b.data() + 56, 5);
        if (c.offset > 64) chunks::write_be32(b.data() + 64, 21);
        if (c.version == 1003 || c.version == 1004) {
            chunks::write_be32(b.data() + 76, 3);
            std::memcpy(b.data() + 80, "abc", 3);
        }
        midi_region r;
        r.add_event(1, 0, 1, 0, 1, 1);
        r.load(b.data(), b.size());
        SCOPED_TRACE(c.version);
        EXPECT_EQ(r.resolution, 480);
        EXPECT_EQ(r.signature.numerator, 3);
        EXPECT_EQ(r.start, 10);
        EXPECT_EQ(r.end, 1920);
        EXPECT_EQ(r.get_events(), two_events);
        EXPECT_EQ(r.input_velocity_low.get(), c.version >= 1002 ? 5 : 0);
        EXPECT_EQ(r.input_velocity_high.get(), c.version >= 1002 ? 0 : 127);
        EXPECT_EQ(r.grid, c.version >= 1002 ? 21 : -1);
        EXPECT_EQ(r.name, c.version >= 1003 ? "abc" : "");
        EXPECT_EQ(r.tempo, c.version >= 1004 ? 0.0f : 120.0f);
        EXPECT_EQ(r.change_counter, 0);
    }
}

TEST(midi_region_chunk, header_bytes_are_clamped) {
    const struct {
        uint8_t numerator, denominator, transpose, velocity;
        int8_t numerator_read, denominator_read;
        int32_t transpose_read, velocity_read;
    } cases[] = {
        {0, 0, 0x80, 0x7F, 4, 4, -127, 127},
        {100, 3, 0x81, 0x80, 64, 4, -127, -127},
        {0xFF, 64, 5, 0xFB, 1, 32, 5, -5},
        {7, 0xFE, 0, 0, 7, 2, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> b = old_chunk(1004, 160, {});
        b[20] = c.numerator;
        b[21] = c.denominator;
        b[22] = c.transpose;
        b[23] = c.velocity;
        // Swing and velocity bounds outside their ranges.
        chunks::write_be32(b.data() + 52, 0x43C80000); // 400.0
        chunks::write_be32(b.data() + 56, uint32_t(-3));
        chunks::write_be32(b.data() + 72, 1000);
        chunks::write_be32(b.data() + 76, 200); // a name length past 31 is cut to 31
        midi_region r;
        r.load(b.data(), b.size());
        EXPECT_EQ(r.signature.numerator, c.numerator_read);
        EXPECT_EQ(r.signature.denominator, c.denominator_read);
        EXPECT_EQ(r.transpose.get(), c.transpose_read);
        EXPECT_EQ(r.velocity_offset.get(), c.velocity_read);
        EXPECT_EQ(r.swing.get(), 100.0f);
        EXPECT_EQ(r.input_velocity_low.get(), 0);
        EXPECT_EQ(r.output_velocity_high.get(), 127);
        EXPECT_EQ(r.name.size(), 31u);
    }
}

TEST(midi_region_chunk, refused_chunks_leave_the_defaults_and_no_events) {
    const std::vector<uint8_t> good = old_chunk(1004, 160, two_events);
    auto with = [&](auto change) {
        std::vector<uint8_t> b = good;
        change(b);
        return b;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {"wrong tag", with([](auto& b) { b[0] = 'x'; }), "this is not a valid region chunk!"},
        {"version 1005", with([](auto& b) { chunks::write_be32(b.data() + 8, 1005); }), "unknown track region format!"},
        {"cut in the header", std::vector<uint8_t>(good.begin(), good.begin() + 100), "this is not a valid region chunk!"},
        {"cut in the events", std::vector<uint8_t>(good.begin(), good.end() - 1), "this is not a valid region chunk!"},
        {"count past the chunk", with([](auto& b) { chunks::write_be32(b.data() + 16, 3); }), "this is not a valid region chunk!"},
        {"huge count", with([](auto& b) { chunks::write_be32(b.data() + 16, 0xFFFFFFFF); }), "this is not a valid region chunk!"},
        {"size field short", with([](auto& b) { chunks::write_be32(b.data() + 4, 150); }), "this is not a valid region chunk!"},
        {"version 1000 cut", std::vector<uint8_t>(good.begin(), good.begin() + 63), "this is not a valid region chunk!"},
        {"four bytes", std::vector<uint8_t>(good.begin(), good.begin() + 4), "this is not a valid region chunk!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        midi_region r;
        r.name = "kept?";
        r.add_event(1, 0, 5, 0, 60, 1);
        try {
            r.load(c.bytes.data(), c.bytes.size());
            ADD_FAILURE() << "loaded";
        } catch (const err::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        expect_defaults(r);
    }
}
