// Sheets for a person to look at, written as PNGs to the build's review folder: the keyboard
// strip on the skin generator's octave-keyboard picture at each zoom, scrolled, with the root-key
// marker on a white and a black key, and key pads idle and lit by a key the layer holds. Each
// sheet also checks what it can of its picture: the strip's marker lies on the root key's parts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/keyboard_display.h"
#include "controls/keyboard_key_display.h"
#include "engine_bench.h"
#include "modulation/midi_message.h"
#include "review_pictures.h"

namespace {

using platform::gui::CColor;
using platform::gui::CCoord;
using platform::gui::COffscreenContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using review_sheet::label;
using review_sheet::review_path;
using VST::quendel::keyboard_display;
using VST::quendel::keyboard_key_display;

constexpr const char* review_catalogue = R"(
# the keyboard strip's octave pictures and markers
1 0 0 961 118 keyboard white=#ece9e0 black=#1c1e24 line=#70747c marker=#f0a53c fill=#1b2027
# a key pad, idle over lit
2 0 0 80 80 buttons frames=2 height=40 shades=#3a4452,#e8a23c frame=#12161c
)";

constexpr CColor white{0xec, 0xe9, 0xe0, 255};
constexpr CColor marker{0xf0, 0xa5, 0x3c, 255};
constexpr CColor pad_idle{0x3a, 0x44, 0x52, 255};
constexpr CColor pad_lit{0xe8, 0xa2, 0x3c, 255};

struct pictures : review_sheet::catalogue_pictures {
    pictures() : catalogue_pictures(review_catalogue) {}
};

// An engine whose selected layer has one selected zone on the root key.
struct rooted_engine {
    explicit rooted_engine(int32_t root) {
        dsp::sampler::layer_audio& layer = e.add_layer();
        control_bench::engine_bench::add_zone(layer, root, true);
        control_bench::engine_bench::add_zone(layer, root + 5, false);
    }
    control_bench::engine_bench e;
};

TEST(ReviewSheet, KeyboardStripAtEachZoomWithTheRootKeyMarker) {
    pictures p;
    rooted_engine white_root(60), black_root(61);
    struct row {
        int32_t first_key;
        int32_t zoom;
        rooted_engine* engine;
        const char* text;
        CCoord marker_x;  // from the strip's left edge: a column inside the root key's upper part
        bool lower_marked;
    };
    // Key k's octave starts at 1 + (k / 12 x 12 - first key) x unit; the upper part of C spans
    // bounds 0..1 of the octave, C# bounds 1..2.
    const row rows[] = {
        {0, 0, &white_root, "zoom 0 from key 0, root 60 (C3, white)", 605, true},
        {0, 0, &black_root, "zoom 0 from key 0, root 61 (C#3, black)", 615, false},
        {48, 1, &white_root, "zoom 1 from key 48, root 60", 250, true},
        {50, 1, &black_root, "zoom 1 scrolled to key 50, root 61", 230, false},
        {55, 2, &white_root, "zoom 2 from key 55, root 60", 220, true},
        {57, 3, &white_root, "zoom 3 from key 57, root 60", 280, true},
        {57, 3, &black_root, "zoom 3 from key 57, root 61", 360, false},
        {61, 0, &white_root, "zoom 0 scrolled past root 60: the marker cut at the left edge", 0, true},
    };
    constexpr CCoord left = 10, width = 800, pitch = 50;
    COffscreenContext sheet(left + width + 10, 10 + pitch * CCoord(std::size(rows)), CColor{27, 32, 39, 255});
    for (size_t i = 0; i < std::size(rows); ++i) {
        const row& r = rows[i];
        const CCoord top = 24 + pitch * CCoord(i);
        label(sheet, r.text, left, top - 16, width);
        auto* strip = new keyboard_display(CRect(left, top, left + width, top + 28), nullptr, p[1], CPoint(), 0, 10,
                                           &r.engine->e.engine);
        strip->set_view(r.first_key, r.zoom);
        strip->draw(&sheet);
        strip->forget();
        SCOPED_TRACE(r.text);
        EXPECT_EQ(sheet.getPixel(left + r.marker_x, top + 2), marker);
        EXPECT_EQ(sheet.getPixel(left + r.marker_x, top + 16 + 6), r.lower_marked ? marker : white);
    }
    EXPECT_TRUE(sheet.savePNG(review_path("keyboard_strip.png")));
}

TEST(ReviewSheet, KeyPadsIdleAndLitByAKeyTheLayerHolds) {
    pictures p;
    control_bench::engine_bench e;
    dsp::sampler::layer_audio& layer = e.add_layer();
    layer.receive_midi_message(midi::midi_message(0x90, 64, 100, 0, 0), false);
    e.block(layer);
    struct pad {
        std::vector<int32_t> keys;
        const char* text;
        bool lit;
    };
    const pad pads[] = {
        {{60}, "key 60: idle", false},
        {{64}, "key 64: lit", true},
        {{60, 62, 64}, "keys 60 62 64: lit", true},
        {{-1}, "no key: idle", false},
    };
    COffscreenContext sheet(10 + 130 * CCoord(std::size(pads)), 80, CColor{27, 32, 39, 255});
    for (size_t i = 0; i < std::size(pads); ++i) {
        const CCoord x = 10 + 130 * CCoord(i);
        label(sheet, pads[i].text, x, 8, 120);
        auto* view = new keyboard_key_display(CRect(x, 26, x + 80, 66), nullptr, p[2], CPoint(), 0, 40, &e.engine,
                                              pads[i].keys, 1, 127);
        view->update(nullptr);
        view->draw(&sheet);
        EXPECT_EQ(view->lit, pads[i].lit) << pads[i].text;
        EXPECT_EQ(sheet.getPixel(x + 40, 46), pads[i].lit ? pad_lit : pad_idle) << pads[i].text;
        view->forget();
    }
    EXPECT_TRUE(sheet.savePNG(review_path("key_pads.png")));
}

} // namespace
