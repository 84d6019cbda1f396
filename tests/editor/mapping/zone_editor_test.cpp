// The zone map: its binding to a layer (the zoom and scroll the layer remembers, held to their
// ranges and written back, no layer written when none is bound), its zoom steps and scrolling,
// and its picture: zones by state, frames, crossfade gradients, keyswitch keys, octave labels,
// held notes and sounding zones, read back from the pixels.
#include "editor/mapping/zone_editor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

#include "engine/layer/layer_audio.h"
#include "zone_map_fixture.h"

namespace zone_editor_tests {

using VST::quendel::zone_editor;
using state = dsp::sampler::layer_audio::zone_editor_state;

class ZoneEditor : public ::testing::Test {
protected:
    dsp::sampler::layer_audio layer{"layer", 0};
    // 320 pixels wide, keys 8 pixels and rows 2 pixels at zoom 0.
    zone_editor view{platform::gui::CRect(0, 0, 320, 256), nullptr, -28, 8, 2};
};

TEST_F(ZoneEditor, TheRememberedScrollIsHeldToTheKeysShown) {
    const struct {
        const char* what;
        state remembered;
        int32_t keys, rows;
        state shown;
    } cases[] = {
        {"zoom 0: 40 keys, 100 becomes 88", {0, 0, 100, 0}, 40, 128, {0, 0, 88, 0}},
        {"zoom 1: 20 keys, 100 stays", {1, 0, 100, 0}, 20, 128, {1, 0, 100, 0}},
        {"negative scrolls become 0", {0, 1, -5, -9}, 40, 64, {0, 1, 0, 0}},
        {"velocity held to 128 - rows", {0, 2, 0, 200}, 40, 32, {0, 2, 0, 96}},
        {"zoom levels from a file are held", {40, -3, 3, 3}, 5, 128, {3, 0, 3, 0}},
        {"zoom held at 3 and 4", {3, 4, 127, 127}, 5, 8, {3, 4, 123, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layer.get_zone_editor_state() = c.remembered;
        view.bind_layer(&layer);
        EXPECT_EQ(view.get_visible_keys(), c.keys);
        EXPECT_EQ(view.get_visible_rows(), c.rows);
        const state& written = layer.get_zone_editor_state();
        EXPECT_EQ(written.horizontal_zoom, c.shown.horizontal_zoom);
        EXPECT_EQ(written.vertical_zoom, c.shown.vertical_zoom);
        EXPECT_EQ(written.key_scroll, c.shown.key_scroll);
        EXPECT_EQ(written.velocity_scroll, c.shown.velocity_scroll);
        EXPECT_EQ(view.get_key_scroll(), c.shown.key_scroll);
        EXPECT_EQ(view.get_velocity_scroll(), c.shown.velocity_scroll);
        EXPECT_EQ(view.get_horizontal_zoom(), c.shown.horizontal_zoom);
    }
}

TEST_F(ZoneEditor, BindingNoLayerResetsTheViewAndWritesNothing) {
    layer.get_zone_editor_state() = {2, 3, 50, 40};
    view.bind_layer(&layer);
    view.bind_layer(nullptr);
    EXPECT_EQ(view.get_layer(), nullptr);
    EXPECT_EQ(view.get_horizontal_zoom(), 0);
    EXPECT_EQ(view.get_vertical_zoom(), 0);
    EXPECT_EQ(view.get_key_scroll(), 0);
    EXPECT_EQ(view.get_velocity_scroll(), 0);
    view.set_key_scroll(30);
    EXPECT_EQ(view.get_key_scroll(), 30);
    const state& kept = layer.get_zone_editor_state();
    EXPECT_EQ(kept.horizontal_zoom, 2);
    EXPECT_EQ(kept.key_scroll, 50);
}

TEST_F(ZoneEditor, ScrollingRemembersTheNewPositionInTheLayer) {
    view.bind_layer(&layer);
    view.set_key_scroll(60);
    view.set_velocity_scroll(-1);
    EXPECT_EQ(layer.get_zone_editor_state().key_scroll, 60);
    EXPECT_EQ(layer.get_zone_editor_state().velocity_scroll, 0);
    view.set_key_scroll(500);
    EXPECT_EQ(view.get_key_scroll(), 88);
    EXPECT_EQ(layer.get_zone_editor_state().key_scroll, 88);
}

// The keys of a zone (no audio), added as an import or a paste adds it.
void add_keys(dsp::sampler::layer_audio& to, int32_t low, int32_t high) {
    dsp::sampler::zone_settings s;
    s.key_low = s.root_key = low;
    s.key_high = high;
    to.add_zone(dsp::sampler::zone(s, dsp::sampler::zone_sample(nullptr, nullptr, "")));
}

// What a bind shows: zones it has not seen come into view when none of them shows (a loaded
// layer's, an import's); a view that shows one of them stays.
TEST_F(ZoneEditor, ZonesTheMapHasNotSeenComeIntoViewWhenNoneOfThemShows) {
    using keys = std::vector<std::pair<int32_t, int32_t>>;
    const struct {
        const char* what;
        keys before;     // the layer's zones at the first bind (scroll 0: keys 0..39 shown)
        keys added;      // added before the second bind
        int32_t scroll;  // the first key shown after both
    } cases[] = {
        {"a loaded layer's zones off the view: centred", {{70, 79}}, {}, 55},
        {"one zone of the layer in view: the view stays", {{10, 12}, {70, 79}}, {}, 0},
        {"an import off the view: its zones centred", {{10, 12}}, {{80, 84}, {85, 90}}, 66},
        {"an import one of whose zones shows: the view stays", {{10, 12}}, {{38, 40}, {60, 62}}, 0},
        {"more keys than the view: from the lowest", {{10, 12}}, {{60, 127}}, 60},
        {"nothing new: the view stays", {{10, 12}}, {}, 0},
        {"no zones at all: the view stays", {}, {}, 0},
    };
    std::vector<std::unique_ptr<dsp::sampler::layer_audio>> layers;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        layers.push_back(std::make_unique<dsp::sampler::layer_audio>("loaded", 0));
        dsp::sampler::layer_audio& l = *layers.back();
        for (const auto& [low, high] : c.before) add_keys(l, low, high);
        view.bind_layer(&l);
        for (const auto& [low, high] : c.added) add_keys(l, low, high);
        view.bind_layer(&l);
        EXPECT_EQ(view.get_key_scroll(), c.scroll);
        EXPECT_EQ(l.get_zone_editor_state().key_scroll, c.scroll);
        // The same zones again move nothing, wherever the musician scrolls.
        view.set_key_scroll(20);
        view.bind_layer(&l);
        EXPECT_EQ(view.get_key_scroll(), 20);
    }
    view.bind_layer(nullptr);
}

TEST_F(ZoneEditor, ABaseWidthBelowOnePixelCountsAsOne) {
    zone_editor thin(platform::gui::CRect(0, 0, 64, 10), nullptr, -28, 0, -4);
    layer.get_zone_editor_state() = {3, 4, 0, 0};
    thin.bind_layer(&layer);
    EXPECT_EQ(thin.get_key_width(), 8);
    EXPECT_EQ(thin.get_row_height(), 16);
    EXPECT_EQ(thin.get_visible_keys(), 8);
    EXPECT_EQ(thin.get_visible_rows(), 0);
    EXPECT_EQ(thin.get_max_velocity_scroll(), 128);
}

// ---- zoom and scroll at the construction's size (561 x 257: 56 keys, 128 rows at zoom 0) ----

TEST(ZoneMapZoom, StepsKeepTheCentreAndStopAtTheirEnds) {
    zone_map_test::map_fixture f;
    zone_editor& m = *f.map;
    const struct {
        const char* what;
        void (*act)(zone_editor&);
        int32_t key_zoom, row_zoom, visible_keys, key_offset, velocity_offset;
    } steps[] = {
        {"keys in at 0: 28 keys, the centre key 28 stays", [](zone_editor& v) { v.zoom_keys_in(); }, 1, 0, 28, 14, 0},
        {"keys out again", [](zone_editor& v) { v.zoom_keys_out(); }, 0, 0, 56, 0, 0},
        {"keys out at 0: nothing", [](zone_editor& v) { v.zoom_keys_out(); }, 0, 0, 56, 0, 0},
        {"to step 3: 14 + 7 + 3", [](zone_editor& v) { v.zoom_keys_in(); v.zoom_keys_in(); v.zoom_keys_in(); }, 3, 0, 7, 24, 0},
        {"keys in at 3: nothing", [](zone_editor& v) { v.zoom_keys_in(); }, 3, 0, 7, 24, 0},
        {"velocities to step 4, the offset stays", [](zone_editor& v) {
             for (int i = 0; i < 5; ++i) v.zoom_velocities_in();
             v.set_velocity_offset(200);
         }, 3, 4, 7, 24, 120},
        {"velocities out: the offset held to the new range", [](zone_editor& v) { v.zoom_velocities_out(); }, 3, 3, 7, 24, 112},
        {"reset: both steps 0, offsets held", [](zone_editor& v) { v.reset_zoom(); }, 0, 0, 56, 24, 0},
        {"velocities out at 0: nothing", [](zone_editor& v) { v.zoom_velocities_out(); }, 0, 0, 56, 24, 0},
        {"key offset 200 at step 0", [](zone_editor& v) { v.set_key_offset(200); }, 0, 0, 56, 72, 0},
        {"key offset -5", [](zone_editor& v) { v.set_key_offset(-5); }, 0, 0, 56, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.act(m);
        EXPECT_EQ(m.get_horizontal_zoom(), s.key_zoom);
        EXPECT_EQ(m.get_vertical_zoom(), s.row_zoom);
        EXPECT_EQ(m.get_visible_keys(), s.visible_keys);
        EXPECT_EQ(m.get_key_scroll(), s.key_offset);
        EXPECT_EQ(m.get_velocity_scroll(), s.velocity_offset);
        // The layer remembers what the map shows.
        EXPECT_EQ(f.layer.get_zone_editor_state().horizontal_zoom, s.key_zoom);
        EXPECT_EQ(f.layer.get_zone_editor_state().key_scroll, s.key_offset);
    }
}

TEST(ZoneMapZoom, TheWheelScrollsKeysAndTellsTheEditor) {
    zone_map_test::map_fixture f;
    f.map->set_key_offset(10);
    const struct {
        float distance;
        int32_t offset;
    } turns[] = {{3.7f, 7}, {-2.2f, 9}, {50.0f, 0}, {-500.0f, 72}, {NAN, 72}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.distance);
        f.listener.log.clear();
        f.driver.wheel(200, 200, t.distance);
        EXPECT_EQ(f.map->get_key_scroll(), t.offset);
        if (std::isfinite(t.distance)) {
            EXPECT_EQ(f.listener.count(zone_editor::message_key_offset), 1);
        }
    }
}

// ---- the picture ----

using platform::gui::CColor;
using platform::gui::CCoord;
using dsp::sampler::keygroup;
using dsp::sampler::zone;
using zone_map_test::map_fixture;
using zone_map_test::near;
using zone_map_test::over_black;
using zone_map_test::text;

TEST(ZoneMapPicture, AZoneIsFilledInsideItsFrame) {
    map_fixture f;
    f.add(12, 12, 0, 127);
    f.render();
    const CColor fill = over_black(zone_editor::audio_fill);
    const struct {
        CCoord x, y;
        CColor expected;
    } pixels[] = {
        {121, 10, fill},  {129, 10, fill},  {125, 255, fill},                                      // the fill
        {120, 10, zone_editor::frame_colour}, {130, 10, zone_editor::frame_colour},                 // the frame's sides
        {125, 0, zone_editor::frame_colour},  {125, 256, zone_editor::frame_colour},                // top and bottom
        {131, 10, map_fixture::ground},       {119, 10, map_fixture::ground},                       // outside
    };
    for (const auto& p : pixels) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_TRUE(near(f.at(p.x, p.y), p.expected)) << text(f.at(p.x, p.y)) << " expected " << text(p.expected);
    }
}

TEST(ZoneMapPicture, ZonesAreColouredByTheirState) {
    map_fixture f;
    const int32_t hidden = f.add_section(false);
    // key, selected, section, audio, midi
    const struct {
        const char* what;
        int32_t key;
        bool selected;
        bool in_hidden;
        bool audio;
        bool midi;
        CColor fill;
        CColor frame;
    } zones[] = {
        {"audio", 2, false, false, true, false, over_black(zone_editor::audio_fill), zone_editor::frame_colour},
        {"audio selected", 4, true, false, true, false, over_black(zone_editor::audio_selected_fill),
         zone_editor::frame_selected_colour},
        {"no audio", 6, false, false, false, false, over_black(zone_editor::no_audio_fill), zone_editor::frame_colour},
        {"no audio selected", 8, true, false, false, false, over_black(zone_editor::no_audio_fill),
         zone_editor::frame_selected_colour},
        {"MIDI file", 10, false, false, true, true, over_black(zone_editor::midi_fill), map_fixture::midi_frame},
        {"MIDI file selected", 12, true, false, true, true, over_black(zone_editor::midi_selected_fill),
         map_fixture::midi_frame_selected},
        {"selected in a hidden section: faint, no frame", 14, true, true, true, false,
         over_black(zone_editor::hidden_fill), map_fixture::line_16},
        {"unselected in a hidden section: nothing", 16, false, true, true, false, map_fixture::ground,
         map_fixture::line_16},
    };
    for (const auto& z : zones) {
        if (z.midi) f.add_midi(z.key, z.key, z.selected);
        else f.add(z.key, z.key, 10, 100, z.selected, z.in_hidden ? hidden : 0, z.audio);
    }
    f.render();
    for (const auto& z : zones) {
        SCOPED_TRACE(z.what);
        const CCoord left = z.key * 10;
        const CColor inside = f.at(left + 5, f.velocity_y(50));
        EXPECT_TRUE(near(inside, z.fill)) << text(inside) << " expected " << text(z.fill);
        // The left border: the frame, or the key line under it.
        const CColor side = f.at(left, f.velocity_y(50));
        EXPECT_TRUE(near(side, z.frame)) << text(side) << " expected " << text(z.frame);
    }
}

TEST(ZoneMapPicture, CrossfadesAreGradientsOfTheirCurve) {
    map_fixture f;
    zone& z = f.add(20, 20, 40, 80);
    z.set_velocity_fade_high(10);
    z.set_velocity_fade_low(5);
    zone& bent = f.add(30, 30, 40, 80);
    bent.set_velocity_fade_high(10);
    bent.fade_high_curve().set(50.0f);
    f.render();
    const int32_t a = zone_editor::audio_fill.alpha;
    // Above: 21 rows from (127 - 80 - 10) x 2 = 74 to the zone's top at 94 (its frame), rising.
    for (int32_t i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const CColor expected = over_black(CColor{126, 190, 212, uint8_t(i * a / 21)});
        EXPECT_TRUE(near(f.at(205, 74 + i), expected)) << text(f.at(205, 74 + i));
    }
    // Below: 10 rows from the zone's bottom at 176 (its frame), falling.
    for (int32_t i = 1; i < 10; ++i) {
        SCOPED_TRACE(i);
        const CColor expected = over_black(CColor{126, 190, 212, uint8_t(a - i * a / 10)});
        EXPECT_TRUE(near(f.at(205, 176 + i), expected)) << text(f.at(205, 176 + i));
    }
    // A curve of 50 bends it: the shape t^5.5 keeps the rows above faint for longer.
    const CColor half_bent = f.at(305, 74 + 10);
    const CColor half_linear = f.at(205, 74 + 10);
    EXPECT_LT(half_bent.blue, half_linear.blue);
    EXPECT_TRUE(near(f.at(305, 74 + 10), over_black(CColor{126, 190, 212, uint8_t(std::pow(10.0 / 21, 5.5) * a)})));
}

TEST(ZoneMapPicture, LabelsKeyswitchesAndAnEmptyMap) {
    const auto white_in = [](map_fixture& f, CCoord left, CCoord right) {
        for (CCoord x = left; x < right; ++x)
            for (CCoord y = 247; y < 257; ++y)
                if (f.at(x, y).red > 150 && f.at(x, y).green > 150) return true;
        return false;
    };
    {
        SCOPED_TRACE("without a layer: ground, lines and labels; presses ignored");
        map_fixture f(false);
        f.render();
        EXPECT_TRUE(white_in(f, 2, 24));  // C-2
        EXPECT_TRUE(near(f.at(120, 20), map_fixture::line_32));  // the C of key 12
        EXPECT_TRUE(near(f.at(130, 20), map_fixture::line_16));
        EXPECT_TRUE(near(f.at(25, 64), map_fixture::line_32));   // the row of 96
        EXPECT_TRUE(near(f.at(25, 32), map_fixture::line_16));   // the row of 112
        EXPECT_TRUE(near(f.at(125, 20), map_fixture::ground));
        f.press(125, 20);
        f.release(125, 20);
        EXPECT_EQ(f.map->get_interaction(), zone_editor::interaction::none);
        EXPECT_TRUE(f.listener.log.empty());
    }
    {
        SCOPED_TRACE("scrolled to 72: C8 at key 120, nothing at key 127; a keyswitch column");
        map_fixture f;
        const int32_t section = f.add_section(true);
        keygroup& s = *f.layer.find_section(section);
        s.keyswitch_key = 100;
        s.set_flag(keygroup::flag_keyswitch_on, true);
        f.map->set_key_offset(72);
        f.render();
        EXPECT_TRUE(white_in(f, 482, 504));   // C8
        EXPECT_FALSE(white_in(f, 552, 561));  // key 127
        // Key 100 lies at x 280: its column from 281 to 289 carries the pattern at alpha 48.
        const CColor tile = over_black(CColor{255, 255, 255, zone_editor::keyswitch_alpha});
        EXPECT_TRUE(near(f.at(285, 20), tile)) << text(f.at(285, 20));
        EXPECT_TRUE(near(f.at(281, 200), tile));
        EXPECT_TRUE(near(f.at(280, 20), map_fixture::line_16));
        EXPECT_TRUE(near(f.at(295, 20), map_fixture::ground));
        s.set_flag(keygroup::flag_keyswitch_on, false);
        f.map->setDirty(true);
        f.render();
        EXPECT_TRUE(near(f.at(285, 20), map_fixture::ground));
    }
}

} // namespace zone_editor_tests
