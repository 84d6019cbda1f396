// The zone map's resizing: the three-pixel bands that start it, key edges (with Shift stopping
// at the neighbouring selected zones), the velocity re-split of zones stacked on the same keys,
// Shift's crossfade widths, and the re-split's promise for any drag: ordered, non-empty ranges
// inside 0..127 that overlap none of their group.
#include <gtest/gtest.h>

#include <map>

#include "zone_map_fixture.h"

namespace zone_map_resize_tests {

using namespace zone_map_test;
using dsp::sampler::zone_ptr;
using dsp::sampler::zone_vector;
using platform::gui::kLButton;
using platform::gui::kShift;
using VST::quendel::velocity_split_group;
using VST::quendel::velocity_split_groups;

struct range {
    int32_t low, high;
    friend bool operator==(const range&, const range&) = default;
};
range keys_of(const zone& z) { return {z.get_key_low(), z.get_key_high()}; }
range velocities_of(const zone& z) { return {z.get_velocity_low(), z.get_velocity_high()}; }

TEST(ZoneMapResize, TheBandAtABorderResizesAndOnePixelInMoves) {
    const struct {
        const char* what;
        CCoord x;
        zone_editor::interaction started;
        range keys_after;  // the mouse then moves three keys right
    } presses[] = {
        {"one pixel before the left border", 99, zone_editor::interaction::resize, {12, 14}},
        {"on the left border", 100, zone_editor::interaction::resize, {13, 14}},
        {"one pixel inside", 101, zone_editor::interaction::resize, {13, 14}},
        {"two pixels inside: a move", 102, zone_editor::interaction::move, {13, 17}},
        {"right border's band", 150, zone_editor::interaction::resize, {10, 18}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        map_fixture f;
        zone& z = f.add(10, 14, 0, 127, true);
        f.press(p.x, 100);
        EXPECT_EQ(f.map->get_interaction(), p.started);
        f.move(p.x + 30, 100);
        f.release(p.x + 30, 100);
        EXPECT_EQ(keys_of(z), p.keys_after);
    }
}

TEST(ZoneMapResize, ACommonBoundaryOfTwoSelectedZonesMovesThem) {
    map_fixture f;
    zone& a = f.add(0, 4, 0, 127, true);
    zone& b = f.add(5, 9, 0, 127, true);
    f.press(50, 100);
    EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::move);
    f.move(70, 100);
    f.release(70, 100);
    EXPECT_EQ(keys_of(a), (range{2, 6}));
    EXPECT_EQ(keys_of(b), (range{7, 11}));
}

TEST(ZoneMapResize, StackedZonesAreResplitAndShiftWidensTheCrossfade) {
    // The lower zone's top border lies at y 128 (velocity 63 | 64).
    const struct {
        const char* what;
        CCoord dy;
        int32_t buttons;
        range lower, upper;
        int32_t lower_fade_high, upper_fade_high;
    } drags[] = {
        {"up 10 velocities", -20, kLButton, {0, 73}, {74, 127}, 0, 0},
        {"down 70: every zone keeps one velocity", 140, kLButton, {0, 0}, {1, 127}, 0, 0},
        {"up 10 with Shift: the crossfade", -20, kLButton | kShift, {0, 63}, {64, 127}, 10, 0},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.what);
        map_fixture f;
        zone& lower = f.add(20, 24, 0, 63, true);
        zone& upper = f.add(20, 24, 64, 127, true);
        f.press(225, 128);
        EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::resize);
        f.move(225, 128 + d.dy, d.buttons);
        f.release(225, 128 + d.dy, d.buttons);
        EXPECT_EQ(velocities_of(lower), d.lower);
        EXPECT_EQ(velocities_of(upper), d.upper);
        EXPECT_EQ(lower.get_fade_high(), d.lower_fade_high);
        EXPECT_EQ(upper.get_fade_high(), d.upper_fade_high);
        EXPECT_EQ(keys_of(lower), (range{20, 24}));
    }
}

TEST(ZoneMapResize, KeyEdgesMoveEverySelectedZone) {
    {
        SCOPED_TRACE("a Shift-dragged left edge stops one key above the selected zone below");
        map_fixture f;
        zone& a = f.add(0, 4, 0, 127, true);
        zone& b = f.add(10, 14, 0, 127, true);
        f.press(100, 100);
        f.move(10, 100, kLButton | kShift);
        f.release(10, 100, kLButton | kShift);
        EXPECT_EQ(keys_of(b), (range{5, 14}));
        EXPECT_EQ(keys_of(a), (range{0, 4}));
    }
    {
        SCOPED_TRACE("without Shift it passes over it");
        map_fixture f;
        f.add(0, 4, 0, 127, true);
        zone& b = f.add(10, 14, 0, 127, true);
        f.press(100, 100);
        f.move(10, 100);
        f.release(10, 100);
        EXPECT_EQ(keys_of(b), (range{1, 14}));
    }
    {
        SCOPED_TRACE("the right edge of one of two zones on different keys: both +3");
        map_fixture f;
        zone& a = f.add(10, 14, 0, 60, true);
        zone& b = f.add(30, 34, 70, 127, true);
        f.press(150, f.velocity_y(30));
        f.move(175, f.velocity_y(30));
        f.release(175, f.velocity_y(30));
        EXPECT_EQ(keys_of(a), (range{10, 17}));
        EXPECT_EQ(keys_of(b), (range{30, 37}));
    }
    {
        SCOPED_TRACE("a corner: key and velocity together");
        map_fixture f;
        zone& a = f.add(10, 14, 20, 60, true);
        f.press(100, f.velocity_y(60) - 1);  // top left corner
        EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::resize);
        f.move(80, f.velocity_y(70) - 1);
        f.release(80, f.velocity_y(70) - 1);
        EXPECT_EQ(keys_of(a), (range{8, 14}));
        EXPECT_EQ(velocities_of(a), (range{20, 70}));
    }
}

// The re-split on its own: groups of stacked zones, their drag copies as they were at the
// press, and every drag from far down to far up.
TEST(ZoneMapResize, AnyResplitLeavesOrderedNonEmptyRangesThatDoNotOverlap) {
    const struct {
        const char* what;
        std::vector<range> zones;  // lowest first, all selected, all on keys 40..44
        int32_t boundary;          // S
    } groups[] = {
        {"two halves", {{0, 63}, {64, 127}}, 63},
        {"four layers, split in the middle", {{0, 31}, {32, 63}, {64, 95}, {96, 127}}, 63},
        {"four layers, split at the first", {{0, 31}, {32, 63}, {64, 95}, {96, 127}}, 31},
        {"thin layers at the top", {{0, 100}, {101, 101}, {102, 102}, {103, 127}}, 100},
        {"gaps between layers", {{10, 20}, {40, 50}, {90, 100}}, 50},
        {"the top zone ends below 127", {{0, 40}, {41, 80}, {81, 90}}, 40},
        {"one zone, its top", {{30, 60}}, 60},
        {"one zone, its bottom", {{30, 60}}, 29},
        {"one zone from 0, its bottom", {{0, 60}}, -1},
    };
    for (const auto& g : groups) {
        map_fixture f;
        for (const range& r : g.zones) f.add(40, 44, r.low, r.high, true);
        dsp::sampler::zone_vector zones = f.layer.get_zones();
        f.clipboard.set_drag_zones(f.layer);
        velocity_split_groups built;
        built.build(zones, g.boundary);
        ASSERT_FALSE(built.empty()) << g.what;
        for (int32_t dv = -140; dv <= 140; dv += 3) {
            SCOPED_TRACE(std::string(g.what) + ", dv " + std::to_string(dv));
            for (const velocity_split_group& group : built.get_groups())
                VST::quendel::resplit_velocity_group(group, dv, [&](int32_t id) { return f.clipboard.find_drag_zone(id); });
            int32_t previous_high = -1;
            for (const zone_ptr& z : zones) {
                EXPECT_LE(0, z->get_velocity_low());
                EXPECT_LE(z->get_velocity_low(), z->get_velocity_high());
                EXPECT_LE(z->get_velocity_high(), 127);
                EXPECT_GT(z->get_velocity_low(), previous_high) << "overlaps the zone below";
                previous_high = z->get_velocity_high();
            }
        }
    }
}

TEST(ZoneMapResize, AGroupIsOnlyIndexedWithinIt) {
    map_fixture f;
    f.add(40, 44, 0, 63, true);
    f.add(40, 44, 64, 127, true);
    f.add(40, 44, 64, 127, false);  // not selected: no member
    f.add(41, 44, 64, 127, true);   // other keys: no member
    const zone_vector zones = f.layer.get_zones();
    const velocity_split_group group(zones[0], zones, 63);
    EXPECT_EQ(group.size(), 2u);
    EXPECT_EQ(group.get_split_count(), 1);
    EXPECT_EQ(group[1]->get_id(), zones[1]->get_id());
    EXPECT_EQ(group[2].get(), nullptr);
}

} // namespace zone_map_resize_tests
