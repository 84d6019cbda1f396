// The zone map's binding to a layer: the zoom and scroll the layer remembers, held to their
// ranges and written back, and no layer written when none is bound.
#include "editor/mapping/zone_editor.h"

#include <gtest/gtest.h>

#include "engine/layer_audio.h"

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

} // namespace zone_editor_tests
