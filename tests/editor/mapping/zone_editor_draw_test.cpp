// The zone map drawn through its narrow picture against the same map drawn at full width:
// byte for byte, over layouts that overlap, fade with every curve, clip at the view's edges
// and change colour between zones, at several zooms and scrolls.
#include <cairo.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zone_map_fixture.h"

namespace zone_editor_draw_tests {

using namespace zone_map_test;

// The map's own drawing into a picture of the frame's size, as raw pixel bytes.
std::vector<unsigned char> drawn_bytes(zone_editor& map) {
    platform::gui::COffscreenContext target(map_fixture::frame_rect.width(), map_fixture::frame_rect.height());
    map.setDirty(true);
    map.draw(&target);
    cairo_surface_flush(target.surface());
    const unsigned char* data = cairo_image_surface_get_data(target.surface());
    return std::vector<unsigned char>(
        data, data + std::size_t(cairo_image_surface_get_stride(target.surface())) * std::size_t(target.getHeight()));
}

std::size_t differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) count += a[i] != b[i] ? 1 : 0;
    return count + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

void fade(zone& z, int32_t high, int32_t low, float high_curve = 0, float low_curve = 0) {
    z.set_velocity_fade_high(high);
    z.set_velocity_fade_low(low);
    z.fade_high_curve().set(high_curve);
    z.fade_low_curve().set(low_curve);
}

TEST(ZoneMapNarrowPicture, DrawsTheSamePixelsAsTheFullWidth) {
    const struct {
        const char* what;
        std::function<void(map_fixture&)> fill;
        int32_t keyswitch_key;  // in view, the map draws at full width; -1 for none
    } layouts[] = {
        {"velocity layers of two overlapping sections, crossfaded",
         [](map_fixture& f) {
             const int32_t a = f.add_section(true), b = f.add_section(true);
             for (int32_t key = 0; key < 128; key += 3)
                 for (int32_t v = 0; v < 8; ++v) {
                     fade(f.add(key, key + 1, v * 16, v * 16 + 15, key % 4 == 0, a), v < 7 ? 6 : 0, v > 0 ? 6 : 0);
                     f.add(key, key + 1, v * 16, v * 16 + 15, false, b);
                 }
         },
         -1},
        {"overlaps of every width with crossfades of every curve and length",
         [](map_fixture& f) {
             const float curves[] = {-100, -55, -10, 0, 10, 45, 100};
             for (int32_t i = 0; i < 21; ++i) {
                 zone& z = f.add(i * 5, i * 5 + i % 7, 20 + i * 3, 60 + i * 3, i % 5 == 0);
                 fade(z, (i * 13) % 70, (i * 7) % 50, curves[i % 7], curves[(i + 3) % 7]);
             }
             // Whole-range fades give every alpha the map blends; stacked fades of other alphas
             // blend over each other.
             fade(f.add(60, 90, 0, 127), 127, 127, 0, 0);
             fade(f.add(70, 75, 30, 90), 40, 40, 100, -100);
             fade(f.add(72, 80, 30, 90), 40, 40, -100, 100);
             fade(f.add(0, 127, 64, 64), 63, 64, 30, -30);
         },
         -1},
        {"every state, the colour changing from zone to zone",
         [](map_fixture& f) {
             const int32_t hidden = f.add_section(false);
             for (int32_t key = 0; key < 120; key += 4) {
                 fade(f.add(key, key + 2, 10, 100, key % 8 == 0, key % 12 == 0 ? hidden : 0, key % 3 != 0), 10, 10);
                 f.add_midi(key + 1, key + 3, key % 16 == 0);
                 fade(f.add(key + 2, key + 5, 40, 70, key % 8 == 4, 0, true), 5, 30, -40, 40);
             }
         },
         -1},
        {"zones at both ends of the keys and velocities",
         [](map_fixture& f) {
             fade(f.add(0, 0, 0, 127), 0, 0);
             fade(f.add(0, 3, 100, 127, true), 20, 20);
             fade(f.add(127, 127, 0, 127), 0, 0);
             fade(f.add(120, 127, 0, 20), 30, 20, 50, 50);
             fade(f.add(30, 40, 127, 127), 10, 10);
             fade(f.add(50, 60, 0, 0), 10, 10);
         },
         -1},
        {"fades of different alphas over the same pixels, in one colour and across colours",
         [](map_fixture& f) {
             // One zone's rising fade over another's falling one, a thin zone inside both, and
             // a selected one (another colour) over all three.
             fade(f.add(10, 20, 20, 40), 20, 0, 30, 0);
             fade(f.add(15, 30, 50, 80), 0, 20, 0, -60);
             fade(f.add(12, 25, 45, 47), 10, 10, 100, -100);
             fade(f.add(18, 22, 55, 60, true), 12, 12);
             fade(f.add(19, 21, 30, 35), 6, 6, -20, 20);
         },
         -1},
        {"a keyswitch column: drawn at full width",
         [](map_fixture& f) {
             const int32_t section = f.add_section(true);
             keygroup& s = *f.layer.find_section(section);
             s.keyswitch_key = 45;
             s.set_flag(keygroup::flag_keyswitch_on, true);
             for (int32_t key = 40; key < 50; ++key) fade(f.add(key, key, 20, 80, key == 45, section), 10, 10);
         },
         45},
    };
    // (keys zoom, rows zoom)
    const int32_t zooms[][2] = {{0, 0}, {1, 2}, {2, 1}, {3, 4}, {0, 3}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.what);
        map_fixture f;
        layout.fill(f);
        for (const auto& zoom : zooms) {
            f.map->reset_zoom();
            for (int32_t k = 0; k < zoom[0]; ++k) f.map->zoom_keys_in();
            for (int32_t v = 0; v < zoom[1]; ++v) f.map->zoom_velocities_in();
            const int32_t keys = f.map->get_max_key_scroll(), rows = f.map->get_max_velocity_scroll();
            for (const int32_t key : {0, keys / 2 + 1, keys})
                for (const int32_t row : {0, rows / 3, rows}) {
                    SCOPED_TRACE("zoom " + std::to_string(zoom[0]) + "/" + std::to_string(zoom[1]) + ", scroll " +
                                 std::to_string(key) + "/" + std::to_string(row));
                    f.map->set_key_offset(key);
                    f.map->set_velocity_offset(row);
                    f.map->set_narrow_drawing(false);
                    const std::vector<unsigned char> wide = drawn_bytes(*f.map);
                    EXPECT_FALSE(f.map->drew_narrow());
                    f.map->set_narrow_drawing(true);
                    const std::vector<unsigned char> narrow = drawn_bytes(*f.map);
                    const CCoord w = f.map->get_key_width();
                    const bool keyswitch_shown = layout.keyswitch_key >= 0 &&
                                                 (layout.keyswitch_key + 1 - key) * w > 0 &&
                                                 (layout.keyswitch_key - key) * w + 1 < map_fixture::map_rect.width();
                    EXPECT_EQ(f.map->drew_narrow(), !keyswitch_shown);
                    EXPECT_EQ(differing(wide, narrow), 0u);
                }
        }
    }
}

TEST(ZoneMapNarrowPicture, KeysTooNarrowToGainDrawAtFullWidth) {
    // Key columns of 1 and 2 pixels: the map's own base width, the rows of the fixture.
    for (const int32_t width : {1, 2}) {
        SCOPED_TRACE(width);
        map_fixture f;
        auto* small = new zone_editor(CRect(100, 100, 400, 300), &f.listener, -29, width, 2);
        f.frame->addView(small);
        small->setParentFrame(f.frame);
        small->set_layer(&f.layer);
        fade(f.add(3, 9, 10, 90), 20, 20);
        drawn_bytes(*small);
        EXPECT_FALSE(small->drew_narrow());
        small->set_layer(nullptr);
    }
}

// Drawn straight into the caller's context, the map leaves its state as it found it and draws
// only inside the map and the clip.
TEST(ZoneMapNarrowPicture, TheCallersContextIsLeftAsItWas) {
    map_fixture f;
    fade(f.add(0, 60, 0, 127, true), 10, 10);
    f.map->set_key_offset(0);
    platform::gui::COffscreenContext target(map_fixture::frame_rect.width(), map_fixture::frame_rect.height(),
                                            CColor{9, 9, 9, 255});
    const CColor fill{1, 2, 3, 4}, frame{5, 6, 7, 8}, font{9, 10, 11, 12};
    target.setFillColor(fill);
    target.setFrameColor(frame);
    target.setFontColor(font);
    target.setFont("Some Font", 13, platform::gui::kBoldFace);
    target.setClipRect(CRect(0, 0, 300, 200));
    f.map->draw(&target);
    EXPECT_TRUE(f.map->drew_narrow());
    EXPECT_EQ(target.getFillColor(), fill);
    EXPECT_EQ(target.getFrameColor(), frame);
    EXPECT_EQ(target.getFontColor(), font);
    EXPECT_EQ(target.getFontName(), "Some Font");
    EXPECT_EQ(target.getFontSize(), 13);
    EXPECT_EQ(target.getFontStyle(), platform::gui::kBoldFace);
    CRect clip;
    EXPECT_EQ(target.getClipRect(clip), CRect(0, 0, 300, 200));
    EXPECT_EQ(target.getOffset(), CPoint());
    // Inside the map and the clip: drawn; outside either: the ground as it was.
    EXPECT_NE(target.getPixel(150, 150), (CColor{9, 9, 9, 255}));
    EXPECT_EQ(target.getPixel(350, 150), (CColor{9, 9, 9, 255}));
    EXPECT_EQ(target.getPixel(99, 150), (CColor{9, 9, 9, 255}));
    EXPECT_EQ(target.getPixel(150, 99), (CColor{9, 9, 9, 255}));
}

// A zone whose body is scrolled above the view still shows the part of its low fade that
// reaches into it, drawn narrow or at full width, and in its own colour when a zone of another
// colour follows it.
TEST(ZoneMapNarrowPicture, ALowFadeShowsUnderABodyScrolledAboveTheView) {
    std::vector<unsigned char> drawn[2][2];  // [narrow][with the low fade]
    for (const int32_t low_fade : {0, 40}) {
        map_fixture f;
        fade(f.add(10, 20, 100, 127), 0, low_fade);
        f.add(30, 40, 0, 60, false, 0, false);
        for (int32_t i = 0; i < 8 && f.map->get_max_velocity_scroll() < 28; ++i) f.map->zoom_velocities_in();
        f.map->set_velocity_offset(28);
        ASSERT_EQ(f.map->get_velocity_scroll(), 28);
        for (const bool narrow : {false, true}) {
            f.map->set_narrow_drawing(narrow);
            drawn[narrow][low_fade != 0] = drawn_bytes(*f.map);
            EXPECT_EQ(f.map->drew_narrow(), narrow);
        }
        EXPECT_EQ(differing(drawn[0][low_fade != 0], drawn[1][low_fade != 0]), 0u) << "low fade " << low_fade;
    }
    EXPECT_GT(differing(drawn[0][0], drawn[0][1]), 0u);
}

} // namespace zone_editor_draw_tests
