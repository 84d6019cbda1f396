// The keyboard strip: octave pictures and the root-key marker by probe, cut at both edges; the
// view setter's redraws; notes and velocities from clicks, the button's messages, and the
// note-off of a press that loses its strip.
#include "controls/keyboard_display.h"

#include <gtest/gtest.h>

#include "bitmap_control_bench.h"
#include "engine_bench.h"

namespace {

using namespace control_bench;
using VST::quendel::keyboard_display;
using platform::gui::kLButton;
using platform::gui::kRButton;

constexpr int64_t left = 10;
constexpr int64_t top = 20;
const CRect strip_rect(left, top, 290, top + 28);

// A strip on a probe picture large enough for every zoom's octave and marker rows.
struct strip_bench {
    explicit strip_bench(CRect rect = strip_rect) : probe(gui_test::make_probe_bitmap(1000, 130)) {
        strip = b.add(new keyboard_display(rect, &listener, probe.get(), CPoint(), 0, 10, &e.engine));
    }
    dsp::sampler::layer_audio& layer_with_zones(const std::vector<std::pair<int32_t, bool>>& zones) {
        dsp::sampler::layer_audio& layer = e.add_layer();
        for (const auto& [root, selected] : zones) engine_bench::add_zone(layer, root, selected);
        return layer;
    }

    bench b;
    engine_bench e;
    message_listener listener;
    held<CBitmap> probe;
    keyboard_display* strip = nullptr;
};

TEST(KeyboardDisplay, OctavePicturesLandAtTheirSourceAndAreCutAtBothEdges) {
    struct row {
        int32_t first_key;
        int32_t zoom;
        int64_t dx;  // from the strip's left edge
        int64_t dy;  // from its top
        CPoint source;
    };
    // Key 0 starts at left + 1 - first_key x unit; each octave picture repeats every 12 units.
    const row rows[] = {
        {0, 0, 0, 0, {120, 1}},      // the last column of the octave before key 0, cut at the left
        {0, 0, 1, 0, {1, 1}},        // key 0 at its origin
        {0, 0, 121, 5, {1, 6}},      // the next octave starts again at the origin
        {0, 0, 279, 27, {39, 28}},   // the last column inside the right edge
        {36, 1, 0, 0, {361, 1}},     // zoom 1: unit 20, the octave 240 wide from x 122
        {36, 1, 1, 10, {122, 11}},
        {5, 2, 0, 0, {562, 1}},      // zoom 2: 5 keys of 40 into the octave from x 363
        {120, 0, 0, 3, {120, 4}},    // far right: key 120 lies one pixel in
        {3, 3, 0, 0, {240, 30}},     // zoom 3 from (1, 30), unit 80
        {3, 3, 279, 27, {519, 57}},
    };
    for (const row& r : rows) {
        strip_bench s;
        s.strip->set_view(r.first_key, r.zoom);
        EXPECT_EQ(s.b.source_at(left + r.dx, top + r.dy), r.source)
            << "first key " << r.first_key << " zoom " << r.zoom << " at +" << r.dx << ",+" << r.dy;
        EXPECT_EQ(s.b.pixel(left - 1, top + r.dy), frame_colour) << "nothing left of the strip";
        EXPECT_EQ(s.b.pixel(290, top + r.dy), frame_colour) << "nothing right of the strip";
    }
}

TEST(KeyboardDisplay, MarkerPartsOfTheSelectedZonesRootKey) {
    struct row {
        const char* name;
        int32_t first_key;
        int32_t zoom;
        int32_t root;
        int64_t dx;
        int64_t dy;
        CPoint source;
    };
    const row rows[] = {
        {"white C, upper part", 48, 0, 60, 121, 0, {1, 61}},
        {"white C, upper part's last pixel", 48, 0, 60, 130, 15, {10, 76}},
        {"white C, lower part", 48, 0, 60, 135, 16, {15, 77}},
        {"white C, lower part's last row", 48, 0, 60, 135, 27, {15, 88}},
        {"black C#, upper part", 48, 0, 61, 131, 0, {11, 61}},
        {"black C#, upper part's end", 48, 0, 61, 139, 15, {19, 76}},
        {"black C#, no lower part", 48, 0, 61, 131, 20, {11, 21}},
        {"zoom 1, white E, upper", 60, 1, 64, 80, 0, {201, 61}},
        {"zoom 1, white E, lower", 60, 1, 64, 71, 16, {192, 77}},
        {"zoom 1, white E, lower end", 60, 1, 64, 100, 27, {221, 88}},
        {"zoom 2, white D, upper", 60, 2, 62, 80, 0, {442, 61}},
        {"zoom 2, white D, lower", 60, 2, 62, 61, 16, {423, 77}},
        {"zoom 3, black C#, upper", 60, 3, 61, 81, 3, {81, 93}},
        {"zoom 3, white C, lower", 60, 3, 60, 1, 16, {1, 106}},
        {"scrolled off to the left, upper cut", 61, 0, 60, 0, 0, {10, 61}},
        {"scrolled off to the left, lower cut", 61, 0, 60, 0, 16, {10, 77}},
        {"scrolled off to the left, lower end", 61, 0, 60, 5, 16, {15, 77}},
        {"scrolled off to the left, past the lower part", 61, 0, 60, 6, 16, {16, 17}},
    };
    for (const row& r : rows) {
        strip_bench s;
        s.layer_with_zones({{r.root, true}, {r.root + 2, false}});
        s.strip->set_view(r.first_key, r.zoom);
        EXPECT_EQ(s.b.source_at(left + r.dx, top + r.dy), r.source) << r.name;
    }
}

TEST(KeyboardDisplay, NoMarkerWithoutExactlyOneSelectedZoneOrWhenTheLayerHidesIt) {
    struct row {
        const char* name;
        std::vector<std::pair<int32_t, bool>> zones;
        bool hide;
    };
    const row rows[] = {
        {"none selected", {{60, false}}, false},
        {"two selected", {{60, true}, {60, true}}, false},
        {"hidden by flag bit 30", {{60, true}}, true},
        {"root key above 127", {{130, true}}, false},
        {"root key below 0", {{-3, true}}, false},
    };
    for (const row& r : rows) {
        strip_bench s;
        dsp::sampler::layer_audio& layer = s.layer_with_zones(r.zones);
        if (r.hide) layer.set_flags(keyboard_display::hide_root_key_flag);
        s.strip->set_view(48, 0);
        // Where key 60's marker would be, the octave picture shows.
        EXPECT_EQ(s.b.source_at(left + 121, top), CPoint(1, 1)) << r.name;
        EXPECT_EQ(s.b.source_at(left + 121, top + 16), CPoint(1, 17)) << r.name;
    }
    strip_bench no_layer;
    no_layer.strip->set_view(48, 0);
    EXPECT_EQ(no_layer.b.source_at(left + 121, top), CPoint(1, 1)) << "no layer";
}

TEST(KeyboardDisplay, SetViewRedrawsOnlyOnAChange) {
    strip_bench s;
    s.b.driver.render();
    EXPECT_FALSE(s.strip->isDirty());
    s.strip->set_view(0, 0);
    EXPECT_FALSE(s.strip->isDirty()) << "unchanged";
    s.strip->set_view(12, 0);
    EXPECT_TRUE(s.strip->isDirty());
    s.b.driver.render();
    s.strip->set_view(12, 2);
    EXPECT_TRUE(s.strip->isDirty());
    s.b.driver.render();
    s.strip->set_view(12, 9);
    EXPECT_EQ(s.strip->zoom, 3) << "held to the zooms there are";
}

TEST(KeyboardDisplay, ClicksPlayTheKeyUnderThePointerWithTheVelocityOfItsHeight) {
    struct row {
        const char* name;
        int32_t first_key;
        int32_t zoom;
        int64_t dx;
        int64_t y;
        int32_t buttons;
        std::vector<std::string> expected;
    };
    const row rows[] = {
        {"key 38 at the top row", 36, 1, 50, top, kLButton,
         {"message 0x10020 note=38 velocity=127", "message 0x10021 note=38 velocity=127"}},
        {"the bottom row", 36, 1, 50, top + 27, kLButton,
         {"message 0x10020 note=38 velocity=0", "message 0x10021 note=38 velocity=0"}},
        {"half way", 0, 0, 0, top + 13, kLButton,
         {"message 0x10020 note=0 velocity=66", "message 0x10021 note=0 velocity=66"}},
        {"the right button plays into the project", 36, 1, 50, top, kRButton,
         {"message 0x10034 note=38 velocity=127", "message 0x10035 note=38 velocity=127"}},
        {"key 127 on a strip scrolled far right", 120, 0, 79, top, kLButton,
         {"message 0x10020 note=127 velocity=127", "message 0x10021 note=127 velocity=127"}},
        {"past key 127 nothing plays", 120, 0, 80, top, kLButton, {}},
    };
    for (const row& r : rows) {
        strip_bench s;
        s.strip->set_view(r.first_key, r.zoom);
        // The release is made with the left button whatever the press was.
        s.b.driver.mouse_down(left + r.dx, r.y, r.buttons);
        EXPECT_EQ(VST::Controls::control_tracking, 1) << r.name;
        s.b.driver.mouse_up(left + r.dx, r.y, kLButton);
        EXPECT_EQ(s.listener.messages, r.expected) << r.name;
    }
}

TEST(KeyboardDisplay, MovingDoesNotChangeTheNoteAndTheReleaseCarriesThePress) {
    strip_bench s;
    s.strip->set_view(36, 1);
    s.b.driver.drag({{left + 50, top}, {left + 150, top + 20}, {left + 250, top + 27}});
    EXPECT_EQ(s.listener.messages, (std::vector<std::string>{"message 0x10020 note=38 velocity=127",
                                                             "message 0x10021 note=38 velocity=127"}));
}

TEST(KeyboardDisplay, AStripOnePixelHighPlaysWithoutDividingByZero) {
    strip_bench s(CRect(left, top, 290, top + 1));
    s.b.driver.click(left + 5, top);
    EXPECT_EQ(s.listener.messages, (std::vector<std::string>{"message 0x10020 note=0 velocity=127",
                                                             "message 0x10021 note=0 velocity=127"}));
}

TEST(KeyboardDisplay, AStripRemovedMidPressEndsItsNote) {
    for (int32_t buttons : {kLButton, kRButton}) {
        strip_bench s;
        s.strip->set_view(36, 1);
        s.b.driver.mouse_down(left + 50, top, buttons);
        s.b.frame->removeView(s.strip);
        const std::string off = buttons == kRButton ? "0x10035" : "0x10021";
        ASSERT_EQ(s.listener.messages.size(), 2u);
        EXPECT_EQ(s.listener.messages[1], "message " + off + " note=38 velocity=127");
        EXPECT_EQ(VST::Controls::control_tracking, 0);
        s.b.driver.mouse_up(left + 50, top);
        EXPECT_EQ(s.listener.messages.size(), 2u) << "one note-off only";
    }
}

} // namespace
