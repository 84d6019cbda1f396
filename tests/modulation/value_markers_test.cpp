#include "modulation/value_markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/err/exception.h"
#include "fx/core/chunk_bytes.h"
#include "modulation/chunk_sweep.h"

using namespace dsp::modifier;
using fx_test::bytes;
using fx_test::chunk_of;
using fx_test::word_at;

namespace {

value_markers envelope_list() { return value_markers(0.0, 99000.0, 0.0f, 1.0f, -100.0f, 100.0f, 1.0); }

// Markers at the given positions, each with the given flags.
value_markers list_of(const std::vector<std::pair<double, int32_t>>& points) {
    value_markers m = envelope_list();
    for (const auto& [position, flags] : points) m.insert(value_marker(position, 0.5f, 0, 0.0f, flags));
    return m;
}

std::vector<double> positions(const value_markers& m) {
    std::vector<double> p;
    for (const value_marker& v : m.markers()) p.push_back(v.position);
    return p;
}

bytes written(const value_markers& m) {
    bytes out(m.chunk_size());
    uint32_t size = 0;
    EXPECT_TRUE(m.write_chunk(out.data(), uint32_t(out.size()), size));
    EXPECT_EQ(size, out.size());
    return out;
}

uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

// A 'vmrc' spelled out, with its size word and version.
fx_test::writer& vmrc(fx_test::writer& w, double position, float value, int32_t tag, float curve, int32_t flags,
                      uint32_t size = 40, uint32_t version = 1000) {
    const uint64_t p = std::bit_cast<uint64_t>(position);
    w.tag("vmrc").word(size).word(version).word(uint32_t(p >> 32)).word(uint32_t(p));
    w.word(bits(value)).word(uint32_t(tag)).word(bits(curve)).word(uint32_t(flags)).zeros(size - 28);
    return w;
}

bytes vlcc_header(uint32_t count, uint32_t payload, uint32_t version = 1000) {
    fx_test::writer w;
    w.tag("vlcc").word(payload).word(version).word(count).zeros(16);
    return w.out;
}

} // namespace

TEST(value_markers, insert_keeps_order_and_overwrites_at_equal_position) {
    value_markers m = list_of({{0, marker_main | marker_fixed}, {1000, marker_main | marker_loop_start},
                               {2000, marker_main | marker_release}});
    m.insert(value_marker(500.0, 0.25f, 7, 10.0f, 0));
    EXPECT_EQ(positions(m), (std::vector<double>{0, 500, 1000, 2000}));
    m.insert(value_marker(3000.0, 0.0f, 0, 0.0f, 0));
    EXPECT_EQ(positions(m), (std::vector<double>{0, 500, 1000, 2000, 3000}));

    // Same position: value, tag and curve replaced; only the selection bit is taken.
    struct overwrite_case {
        double position;
        int32_t kept;
    };
    for (const overwrite_case c : {overwrite_case{0, marker_main | marker_fixed},
                                   overwrite_case{1000, marker_main | marker_loop_start},
                                   overwrite_case{2000, marker_main | marker_release}}) {
        m.insert(value_marker(c.position, 0.75f, 9, -20.0f, marker_selected | marker_release | marker_loop_start));
        const value_marker& v = *std::find_if(m.markers().begin(), m.markers().end(),
                                               [&](const value_marker& x) { return x.position == c.position; });
        SCOPED_TRACE(c.position);
        EXPECT_EQ(v.value, 0.75f);
        EXPECT_EQ(v.tag, 9);
        EXPECT_EQ(v.curve, -20.0f);
        EXPECT_EQ(v.flags, c.kept | marker_selected);
    }
    EXPECT_EQ(m.size(), 5u);
}

TEST(value_markers, queries) {
    value_markers m = list_of({{0, 0}, {1000, marker_release}, {2000, 0}, {3000, marker_release}});
    EXPECT_EQ(m.next_marker_after(-1.0).position, 0.0);
    EXPECT_EQ(m.next_marker_after(0.0).position, 1000.0);
    EXPECT_EQ(m.next_marker_after(2999.0).position, 3000.0);
    const value_marker none = m.next_marker_after(3000.0);
    EXPECT_EQ(none.position, -1.0);
    EXPECT_EQ(none.value, 0.0f);
    EXPECT_EQ(none.flags, 0);
    EXPECT_FALSE(none.exists());

    EXPECT_EQ(m.find_release_from(0.0)->position, 1000.0);
    EXPECT_EQ(m.find_release_from(1000.0)->position, 1000.0);
    EXPECT_EQ(m.find_release_from(1001.0)->position, 3000.0);
    EXPECT_EQ(m.find_release_from(3001.0), m.end());

    EXPECT_EQ(m.end_position(), 3000.0);
    EXPECT_EQ(envelope_list().end_position(), 0.0);
    EXPECT_EQ(m.first_selected(), nullptr);
    EXPECT_EQ(m.first_selected_position(), 0.0);
    m.select_from(2000.0);
    EXPECT_EQ(m.count_selected(), 2u);
    EXPECT_EQ(m.first_selected_position(), 2000.0);
    m.deselect_all();
    m.select_at(1000.0);
    m.select_at(1500.0); // no marker there
    EXPECT_EQ(m.count_selected(), 1u);
    m.remove_selected();
    EXPECT_EQ(positions(m), (std::vector<double>{0, 2000, 3000}));
}

TEST(value_markers, cached_loop_points) {
    value_markers m = list_of({{0, 0}, {1000, marker_loop_start}, {2000, marker_release}, {3000, 0}});
    EXPECT_EQ(m.loop_start().position, 1000.0);
    EXPECT_EQ(m.after_loop_start().position, 2000.0);
    EXPECT_EQ(m.release_point().position, 2000.0);
    EXPECT_EQ(m.after_release().position, 3000.0);

    // A removed loop start stays cached until another marker takes its place.
    m.select_at(1000.0);
    m.remove_selected();
    EXPECT_EQ(m.loop_start().position, 1000.0);
    EXPECT_EQ(m.after_loop_start().position, 2000.0);
    m.insert(value_marker(500.0, 0.2f, 0, 0.0f, marker_loop_start));
    EXPECT_EQ(m.loop_start().position, 500.0);
    EXPECT_EQ(m.after_loop_start().position, 2000.0);

    // Both bits: loop start only. Several: the last of each.
    value_markers both = list_of({{0, marker_loop_start | marker_release}, {1000, marker_release}, {2000, marker_release}});
    EXPECT_EQ(both.loop_start().position, 0.0);
    EXPECT_EQ(both.release_point().position, 2000.0);
    EXPECT_EQ(both.after_release().position, 2000.0); // set by the release at 1000, kept by the last
    // An empty list sets nothing.
    const value_markers empty = envelope_list();
    EXPECT_EQ(empty.loop_start().position, -1.0);
    EXPECT_EQ(empty.after_release().position, -1.0);
}

TEST(value_markers, value_and_curve_changes_stay_in_range) {
    value_markers m = list_of({{0, 0}, {1000, 0}});
    m.select_at(1000.0);
    m.add_to_selected_values(0.4f);
    EXPECT_EQ(m[1].value, 0.9f);
    m.add_to_selected_values(0.4f);
    EXPECT_EQ(m[1].value, 1.0f);
    m.set_selected_values(-3.0f);
    EXPECT_EQ(m[1].value, 0.0f);
    m.add_to_selected_curves(150.0f);
    EXPECT_EQ(m[1].curve, 100.0f);
    m.set_selected_curves(-250.0f);
    EXPECT_EQ(m[1].curve, -100.0f);
    EXPECT_EQ(m[0].value, 0.5f); // unselected: untouched
    EXPECT_EQ(m[0].curve, 0.0f);
}

TEST(value_markers, move_selected) {
    struct move_case {
        const char* name;
        std::vector<std::pair<double, int32_t>> points;
        std::vector<double> select;
        double dx;
        std::vector<double> expected;
    };
    const int32_t main = marker_main;
    const move_case cases[] = {
        {"left stops one spacing after a main point", {{0, main}, {1000, 0}, {2000, 0}}, {1000}, -5000, {0, 1, 2000}},
        {"left without a main point stops at the time minimum, deleting what it passes", {{100, 0}, {1000, 0}}, {1000}, -5000, {0}},
        {"left within reach", {{0, main}, {1000, 0}}, {1000}, -300, {0, 700}},
        {"right across two plain markers deletes both", {{0, main}, {1000, 0}, {1500, 0}, {1800, 0}, {3000, 0}}, {1000}, 900,
         {0, 1900, 3000}},
        {"right stops one spacing before a main point", {{0, main}, {1000, 0}, {1500, 0}, {2000, main}, {2500, 0}}, {1000},
         5000, {0, 1999, 2000, 2500}},
        {"right without a main point stops at the time maximum", {{0, main}, {1000, 0}}, {1000}, 1e9, {0, 99000}},
        {"right when a main point is within the spacing", {{0, 0}, {1000, 0}, {1000.5, main}}, {1000}, 100, {0, 1000, 1000.5}},
        {"fixed markers stay", {{0, marker_main | marker_fixed}, {1000, 0}}, {0, 1000}, 200, {0, 1200}},
        {"a drag passing plain markers to the left deletes them", {{0, main}, {500, 0}, {700, 0}, {1000, 0}}, {1000}, -400,
         {0, 500, 600}},
    };
    for (const move_case& c : cases) {
        SCOPED_TRACE(c.name);
        value_markers m = list_of(c.points);
        for (double x : c.select) m.select_at(x);
        m.move_selected(c.dx);
        EXPECT_EQ(positions(m), c.expected);
    }
}

TEST(value_markers, copies_and_saved_copy) {
    value_markers m = list_of({{0, 0}, {1000, marker_release}, {2000, 0}});
    m.save_copy();
    m.select_at(1000.0);
    m.move_selected(500.0);
    EXPECT_EQ(positions(m), (std::vector<double>{0, 1500, 2000}));
    m.restore_copy();
    EXPECT_EQ(positions(m), (std::vector<double>{0, 1000, 2000}));
    EXPECT_EQ(m.release_point().position, 1000.0);

    const value_markers copy(m);
    EXPECT_EQ(positions(copy), positions(m));
    EXPECT_TRUE(copy.saved_copy().empty());
    EXPECT_EQ(copy.release_point().position, 1000.0);
    value_markers target = list_of({{5, 0}});
    target.save_copy();
    target = m;
    EXPECT_TRUE(target.saved_copy().empty());
    EXPECT_EQ(positions(target), positions(m));
}

TEST(value_markers, vlcc_round_trip_byte_by_byte) {
    value_markers m = envelope_list();
    m.insert(value_marker(0.0, 0.0f, 0, 0.0f, 12));
    m.insert(value_marker(1000.0, 1.0f, 3, -50.0f, 20));
    m.insert(value_marker(2000.0, 0.5f, 0, 25.0f, 36));
    m.insert(value_marker(3000.5, 0.0f, -1, 0.0f, 0));
    const bytes out = written(m);
    ASSERT_EQ(out.size(), 224u);

    fx_test::writer expected;
    expected.tag("vlcc").word(216).word(1000).word(4).zeros(16);
    vmrc(expected, 0.0, 0.0f, 0, 0.0f, 12);
    vmrc(expected, 1000.0, 1.0f, 3, -50.0f, 20);
    vmrc(expected, 2000.0, 0.5f, 0, 25.0f, 36);
    vmrc(expected, 3000.5, 0.0f, -1, 0.0f, 0);
    EXPECT_EQ(out, expected.out);

    value_markers back = envelope_list();
    back.read_chunk(chunk_of(out));
    EXPECT_EQ(written(back), out);
    EXPECT_EQ(back.release_point().position, 2000.0);

    // Empty list: the header alone; a buffer one byte short is left alone.
    EXPECT_EQ(envelope_list().chunk_size(), 32u);
    bytes small(223, 0xAB);
    uint32_t size = 0;
    EXPECT_FALSE(m.write_chunk(small.data(), 223, size));
    EXPECT_EQ(small, bytes(223, 0xAB));

    // One marker through its own reader.
    fx_test::writer one;
    vmrc(one, 1234.0, 0.25f, 5, 10.0f, 4);
    const value_marker v = value_marker::read_chunk(chunk_of(one.out));
    EXPECT_EQ(v.position, 1234.0);
    EXPECT_EQ(v.value, 0.25f);
    EXPECT_EQ(v.tag, 5);
    EXPECT_EQ(v.curve, 10.0f);
    EXPECT_EQ(v.flags, 4);
}

TEST(value_markers, vlcc_errors) {
    const value_markers target = list_of({{0, 0}, {100, 0}});
    fx_test::writer good_marker;
    vmrc(good_marker, 10.0, 0.5f, 0, 0.0f, 0);

    struct error_case {
        const char* name;
        bytes chunk;
        std::string message;
        std::size_t kept;
    };
    auto with_markers = [](uint32_t count, uint32_t payload, const std::vector<bytes>& markers) {
        fx_test::writer w;
        w.raw(vlcc_header(count, payload));
        for (const bytes& b : markers) w.raw(b);
        return w.out;
    };
    fx_test::writer foreign;
    foreign.tag("vmrX").word(40).word(1000).zeros(36);
    fx_test::writer newer;
    vmrc(newer, 5.0, 0.0f, 0, 0.0f, 0, 40, 1001);
    fx_test::writer short_size;
    vmrc(short_size, 5.0, 0.0f, 0, 0.0f, 0, 39);
    fx_test::writer huge_size;
    vmrc(huge_size, 5.0, 0.0f, 0, 0.0f, 0);
    huge_size.out[7] = 0xFF; // size word past the payload
    bytes tagged = vlcc_header(0, 24);
    const bytes header = vlcc_header(0, 24);
    tagged[3] = 'x';

    const error_case cases[] = {
        {"foreign tag", tagged, "not a valid value markers chunk!", 2},
        {"newer version", vlcc_header(0, 24, 1001), "cannot load value markers data chunk! newer version needed!", 2},
        {"header cut short", bytes(header.begin(), header.begin() + 20),
         "value markers chunk 'vlcc' is cut short!", 2},
        {"foreign marker after a good one", with_markers(2, 120, {good_marker.out, foreign.out}),
         "not a valid value marker chunk!", 1},
        {"newer marker", with_markers(1, 72, {newer.out}), "cannot load value_marker_data chunk! newer version needed!", 0},
        {"size word below 40", with_markers(1, 72, {short_size.out}), "value markers chunk 'vlcc': marker 1 of 1 is not whole!", 0},
        {"size word past the payload", with_markers(2, 120, {good_marker.out, huge_size.out}),
         "value markers chunk 'vlcc': marker 2 of 2 is not whole!", 1},
        {"count the payload cannot hold", with_markers(1000000, 72, {good_marker.out}),
         "value markers chunk 'vlcc': marker 2 of 1000000 is not whole!", 1},
    };
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        value_markers m = target;
        std::string message;
        try {
            m.read_chunk(chunk_of(c.chunk));
        } catch (const err::exception& e) {
            message = e.what();
        }
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(m.size(), c.kept);
    }
    // A foreign 'vmrc' handed on its own.
    EXPECT_THROW(value_marker::read_chunk(chunk_of(foreign.out)), err::runtime_error);
}

TEST(value_markers, vlcc_hostile_bytes_stay_in_bounds_and_in_range) {
    // Out of file order, equal positions, NaN and values beyond the ranges: read in file order,
    // each field taken into its range (NaN position and value as the minimum, NaN curve straight).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    fx_test::writer w;
    w.raw(vlcc_header(5, 24 + 5 * 48));
    vmrc(w, 2000.0, 0.5f, 0, 0.0f, 0);
    vmrc(w, 1000.0, 2.0f, 0, 500.0f, 0);
    vmrc(w, 1000.0, -1.0f, 0, -500.0f, 0);
    vmrc(w, nan, float(nan), 0, float(nan), 0);
    vmrc(w, 1e300, 0.25f, 0, 0.0f, 0);
    value_markers m = envelope_list();
    m.read_chunk(chunk_of(w.out));
    ASSERT_EQ(m.size(), 5u);
    const std::vector<double> p{2000, 1000, 1000, 0, 99000};
    EXPECT_EQ(positions(m), p);
    EXPECT_EQ(m[1].value, 1.0f);
    EXPECT_EQ(m[1].curve, 100.0f);
    EXPECT_EQ(m[2].value, 0.0f);
    EXPECT_EQ(m[2].curve, -100.0f);
    EXPECT_EQ(m[3].value, 0.0f);
    EXPECT_EQ(m[3].curve, 0.0f);

    // Every truncation and random damage of a good chunk: read or refused, never past the end.
    int taken = module_test::sweep_chunk(w.out, [](const chunks::chunk& c) {
        value_markers r = envelope_list();
        try {
            r.read_chunk(c);
            return true;
        } catch (const err::exception&) {
            return false;
        }
    });
    EXPECT_GT(taken, 0);
}
