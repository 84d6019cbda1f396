// The zone map's mouse: clicks cycling through overlapping zones, Command toggles, the rubber
// band with and without Shift, moves with their dead zone and edge allowance, Alt copies, the
// auto-scroll on the fake clock, the hover pointers, the secondary click's menu, the one undo
// step a press leaves (only when it changed something), and the end of an interaction when
// the layer is detached or the focus goes.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fx/core/render_buffers.h"
#include "zone_map_fixture.h"

namespace zone_map_mouse_tests {

using namespace zone_map_test;
using platform::gui::kAlt;
using platform::gui::kCommand;
using platform::gui::kControl;
using platform::gui::kCursorDefault;
using platform::gui::kCursorHSize;
using platform::gui::kCursorSizeAll;
using platform::gui::kCursorVSize;
using platform::gui::kLButton;
using platform::gui::kRButton;
using platform::gui::kShift;

struct range {
    int32_t key_low, key_high, velocity_low, velocity_high;
    friend bool operator==(const range&, const range&) = default;
};
range range_of(const zone& z) { return {z.get_key_low(), z.get_key_high(), z.get_velocity_low(), z.get_velocity_high()}; }
std::string text(const range& r) {
    return std::to_string(r.key_low) + ".." + std::to_string(r.key_high) + " / " + std::to_string(r.velocity_low) +
           ".." + std::to_string(r.velocity_high);
}

TEST(ZoneMapMouse, ClicksOnOverlappingZonesSelectThemInTurn) {
    map_fixture f;
    f.add(28, 32, 40, 80);
    f.add(30, 34, 50, 90);
    f.add(26, 30, 55, 70);
    const std::vector<bool> expected[] = {{true, false, false}, {false, true, false}, {false, false, true},
                                          {true, false, false}};
    for (const auto& e : expected) {
        f.click(f.key_x(30), f.velocity_y(60));
        EXPECT_EQ(f.selection(), e);
    }
}

TEST(ZoneMapMouse, CommandTogglesWithoutADragAndEmptyAreaClears) {
    map_fixture f;
    f.add(10, 12, 0, 127);
    f.add(20, 22, 0, 127, true);
    const CCoord y = f.velocity_y(60);
    const struct {
        const char* what;
        CCoord x;
        int32_t buttons;
        std::vector<bool> selection;
    } presses[] = {
        {"Command adds", f.key_x(11), kLButton | kCommand, {true, true}},
        {"Command again removes", f.key_x(11), kLButton | kCommand, {false, true}},
        {"empty area clears", f.key_x(40), kLButton, {false, false}},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.what);
        f.press(p.x, y, p.buttons);
        if (p.buttons & kCommand) {
            EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::none);
        }
        f.release(p.x, y, p.buttons);
        EXPECT_EQ(f.selection(), p.selection);
        EXPECT_TRUE(f.layer.has_undo());
    }
    // One step of undo: the selection before the last press.
    f.layer.undo_zones();
    EXPECT_EQ(f.selection(), (std::vector<bool>{false, true}));
}

TEST(ZoneMapMouse, RubberBandsSelectWhatTheyCover) {
    map_fixture f;
    f.add(10, 12, 40, 80, true);   // P
    f.add(20, 22, 40, 80, true);   // Q
    f.add(30, 32, 40, 80);         // R
    const int32_t hidden = f.add_section(false);
    f.add(25, 26, 40, 80, false, hidden);  // not shown: never taken by a band
    const CCoord top = f.velocity_y(100);
    {
        SCOPED_TRACE("Shift-band over Q and R with P and Q selected");
        f.press(f.key_x(18), top, kLButton | kShift);
        f.move(f.key_x(35), f.velocity_y(50), kLButton | kShift);
        EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::rubber_band);
        f.release(f.key_x(35), f.velocity_y(50), kLButton | kShift);
        EXPECT_EQ(f.selection(), (std::vector<bool>{true, false, true, false}));
    }
    {
        SCOPED_TRACE("a band without Shift starts from nothing and takes the shown zones it overlaps");
        f.press(f.key_x(40), top);
        f.move(f.key_x(21), f.velocity_y(60));
        EXPECT_EQ(f.selection(), (std::vector<bool>{false, true, true, false}));
        // Pulled back, the band gives back what it took.
        f.move(f.key_x(31), f.velocity_y(60));
        EXPECT_EQ(f.selection(), (std::vector<bool>{false, false, true, false}));
        f.release(f.key_x(31), f.velocity_y(60));
    }
}

TEST(ZoneMapMouse, MovesStopAtTheMapsEdgesAndKeepTheirVelocitiesInTheDeadZone) {
    const struct {
        const char* what;
        CCoord dx, dy;  // pixels from the press
        range first, second;
    } moves[] = {
        {"one key left of key 0: stays", -10, 0, {0, 3, 40, 60}, {5, 8, 40, 60}},
        {"the mouse six keys left of the press key: two beyond the allowance", -70, 0, {0, 3, 40, 60}, {3, 6, 40, 60}},
        {"three keys right", 30, 0, {3, 6, 40, 60}, {8, 11, 40, 60}},
        {"20 pixels up: the dead zone", 0, -20, {0, 3, 40, 60}, {5, 8, 40, 60}},
        {"22 pixels up: one velocity", 0, -22, {0, 3, 41, 61}, {5, 8, 41, 61}},
        {"far down: stops at velocity 0", 0, 200, {0, 3, 0, 20}, {5, 8, 0, 20}},
    };
    for (const auto& m : moves) {
        SCOPED_TRACE(m.what);
        map_fixture f;
        f.add(0, 3, 40, 60, true);
        f.add(5, 8, 40, 60, true);
        const CCoord x = f.key_x(1);
        const CCoord y = f.velocity_y(50);
        f.press(x, y);
        EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::move);
        f.move(x + m.dx, y + m.dy);
        f.release(x + m.dx, y + m.dy);
        EXPECT_EQ(range_of(f.zone_at(0)), m.first) << text(range_of(f.zone_at(0)));
        EXPECT_EQ(range_of(f.zone_at(1)), m.second) << text(range_of(f.zone_at(1)));
    }
}

TEST(ZoneMapMouse, RootKeysFollowAMoveWhenTheLayerAsks) {
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        map_fixture f;
        f.layer.set_second_flags(follow ? zone_editor::root_keys_follow : 0);
        zone& z = f.add(10, 12, 0, 127, true);
        f.press(f.key_x(11), 100);
        f.move(f.key_x(16), 100);
        f.release(f.key_x(16), 100);
        EXPECT_EQ(z.get_key_low(), 15);
        EXPECT_EQ(z.get_root_key(), follow ? 15 : 10);
    }
}

TEST(ZoneMapMouse, AltMovesCopiesAndLeavesTheOriginals) {
    map_fixture f;
    f.add(10, 12, 20, 60, true);
    f.add(40, 42, 20, 60);
    f.press(f.key_x(11), f.velocity_y(40), kLButton | kAlt);
    f.move(f.key_x(16), f.velocity_y(40), kLButton | kAlt);
    f.move(f.key_x(18), f.velocity_y(40), kLButton | kAlt);
    f.release(f.key_x(18), f.velocity_y(40), kLButton | kAlt);
    ASSERT_EQ(f.layer.get_zone_count(), 3u);
    EXPECT_EQ(range_of(f.zone_at(0)), (range{10, 12, 20, 60}));
    EXPECT_FALSE(f.zone_at(0).is_selected());
    EXPECT_EQ(range_of(f.zone_at(2)), (range{17, 19, 20, 60}));
    EXPECT_TRUE(f.zone_at(2).is_selected());
    // Undo takes the copy away again.
    f.layer.undo_zones();
    EXPECT_EQ(f.layer.get_zone_count(), 2u);
}

TEST(ZoneMapMouse, AClickThatChangesNothingKeepsTheEarlierUndoStep) {
    map_fixture f;
    zone& z = f.add(10, 12, 0, 127, true);
    f.layer.save_undo_zones();
    z.set_key_high(22);
    z.set_key_low(20);
    f.click(f.key_x(21), 100);
    EXPECT_TRUE(f.zone_at(0).is_selected());
    EXPECT_TRUE(f.layer.has_undo());
    f.layer.undo_zones();
    EXPECT_EQ(f.zone_at(0).get_key_low(), 10);
}

TEST(ZoneMapMouse, TheSecondaryClickOpensTheMenuAndChangesNoZone) {
    for (const int32_t buttons : {int32_t(kRButton), int32_t(kLButton | kControl)}) {
        SCOPED_TRACE(buttons);
        map_fixture f;
        f.add(10, 12, 0, 127, true);
        f.add(20, 22, 0, 127);
        std::vector<CPoint> opened;
        f.map->open_zone_menu = [&](zone_editor& map, const CPoint& where) {
            EXPECT_EQ(&map, f.map);
            EXPECT_EQ(f.listener.log, (std::vector<int32_t>{-1}));  // inside beginEdit
            opened.push_back(where);
        };
        f.press(f.key_x(21), 100, buttons);
        f.release(f.key_x(21), 100, buttons);
        EXPECT_EQ(opened, (std::vector<CPoint>{CPoint(map_fixture::map_rect.left + f.key_x(21), map_fixture::map_rect.top + 100)}));
        EXPECT_EQ(f.listener.log, (std::vector<int32_t>{-1, -2}));
        EXPECT_EQ(f.selection(), (std::vector<bool>{true, false}));
        EXPECT_FALSE(f.layer.has_undo());
        EXPECT_EQ(f.frame->getFocusView(), nullptr);
    }
}

TEST(ZoneMapMouse, TheHoverPointerShowsTheEdgeUnderTheMouse) {
    map_fixture f;
    f.add(10, 14, 40, 80, true);
    // The zone's left border at x 100, its top at y 94.
    const struct {
        const char* what;
        CCoord x, y;
        int32_t buttons;
        platform::gui::CCursorType pointer;
    } hovers[] = {
        {"left edge", 100, 150, 0, kCursorHSize},
        {"inside", 120, 150, 0, kCursorDefault},
        {"right edge, one pixel beyond", 151, 150, 0, kCursorHSize},
        {"top edge", 120, 93, 0, kCursorVSize},
        {"bottom edge", 120, 177, 0, kCursorVSize},
        {"top left corner", 101, 95, 0, kCursorSizeAll},
        {"left edge with Shift", 100, 150, kShift, kCursorDefault},
        {"two pixels outside", 97, 150, 0, kCursorDefault},
    };
    for (const auto& h : hovers) {
        SCOPED_TRACE(h.what);
        f.move(h.x, h.y, h.buttons);
        ASSERT_FALSE(f.driver.cursors().empty());
        EXPECT_EQ(f.driver.cursors().back(), h.pointer);
    }
}

TEST(ZoneMapMouse, DraggingPastTheEdgeScrollsOnTheClock) {
    const struct {
        const char* what;
        CCoord x;
        int32_t keys_per_second;
    } cases[] = {
        {"100 pixels left: every 100 ms", -100, 10},
        {"170 pixels left: every 30 ms", -170, 34},
        {"300 pixels left: still every 30 ms", -300, 34},
        {"inside: no scroll", 100, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        map_fixture f;
        f.map->set_key_offset(72);
        f.press(200, 100);  // empty area: a rubber band
        f.move(c.x, 100);
        f.listener.log.clear();
        for (int i = 0; i < 100; ++i) {
            f.driver.advance_ms(10);
            f.driver.idle();
        }
        EXPECT_EQ(f.map->get_key_scroll(), 72 - c.keys_per_second);
        EXPECT_EQ(f.listener.count(zone_editor::message_key_offset) > 0, c.keys_per_second > 0);
        f.release(c.x, 100);
        // After the release nothing scrolls.
        f.driver.advance_ms(500);
        f.driver.idle();
        EXPECT_EQ(f.map->get_key_scroll(), 72 - c.keys_per_second);
    }
}

TEST(ZoneMapMouse, AMoveFollowsTheScrollWhileTheMouseRests) {
    map_fixture f;
    f.map->set_key_offset(40);
    zone& z = f.add(50, 52, 0, 127, true);
    f.press(f.key_x(51), 100);
    f.move(-100, 100);
    const int32_t first = z.get_key_low();
    for (int i = 0; i < 50; ++i) {
        f.driver.advance_ms(10);
        f.driver.idle();
    }
    // Five keys scrolled: the zone is five keys further left with the mouse standing still.
    EXPECT_EQ(f.map->get_key_scroll(), 35);
    EXPECT_EQ(z.get_key_low(), first - 5);
    f.release(-100, 100);
}

TEST(ZoneMapMouse, DetachingTheLayerOrLosingTheFocusEndsTheInteraction) {
    {
        SCOPED_TRACE("detached mid-drag: nothing more is written");
        map_fixture f;
        zone& z = f.add(10, 12, 0, 127, true);
        f.press(f.key_x(11), 100);
        f.move(f.key_x(13), 100);
        EXPECT_EQ(z.get_key_low(), 12);
        f.map->set_layer(nullptr);
        EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::none);
        f.move(f.key_x(20), 100);
        f.release(f.key_x(20), 100);
        EXPECT_EQ(z.get_key_low(), 12);
        f.map->set_layer(&f.layer);
    }
    {
        SCOPED_TRACE("focus lost mid-drag: the move stays, as one undo step");
        map_fixture f;
        zone& z = f.add(10, 12, 0, 127, true);
        f.press(f.key_x(11), 100);
        f.move(f.key_x(14), 100);
        f.frame->setFocusView(nullptr);
        EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::none);
        f.move(f.key_x(20), 100);
        EXPECT_EQ(z.get_key_low(), 13);
        f.layer.undo_zones();
        EXPECT_EQ(f.zone_at(0).get_key_low(), 10);
    }
}

// The block reads the zones when a note starts; each drag step writes them in one hold of the
// layer's locks, so this is clean under ThreadSanitizer.
TEST(ZoneMapMouse, DragsWhileAnotherThreadPlaysNotesIntoTheLayer) {
    map_fixture f;
    f.layer.set_sample_rate(44100.0f);
    for (int32_t k = 0; k < 8; ++k) f.add(k * 10, k * 10 + 4, 0, 127, k % 2 == 0);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        dsp::sampler::render_buffers scratch(64);
        uint8_t key = 0;
        while (!stop.load()) {
            f.layer.receive_midi_message(midi::midi_message(0x90, key, 100, 0, 0), false);
            f.layer.process_block(64, scratch);
            f.layer.receive_midi_message(midi::midi_message(0x80, key, 0, 0, 0), false);
            f.layer.process_block(64, scratch);
            key = uint8_t((key + 7) % 90);
        }
    });
    for (int round = 0; round < 20; ++round) {
        f.press(f.key_x(2), 100);
        for (int step = 1; step <= 6; ++step) f.move(f.key_x(2 + step), 100 + step);
        f.release(f.key_x(8), 106);
        f.render();
        f.press(f.key_x(6), 100);
        for (int step = 1; step <= 6; ++step) f.move(f.key_x(6 - step), 100 - step);
        f.release(f.key_x(0), 94);
    }
    stop.store(true);
    audio.join();
    EXPECT_EQ(f.zone_at(0).get_key_low(), 0);
}

} // namespace zone_map_mouse_tests
