// Gallery page 8: keyboard strip, key pads and layer-set grid. Its pictures are bitmaps 800 to 899 of the gallery
// catalogue.
//
// One engine stands behind every control of the page: layer sets 3 and 9 hold a layer each, and set 6 (the
// selected one) holds the selected layer, whose one selected zone has root key 64 (the strips' marker) and which
// holds key 64 (played into its MIDI input and one block, as a host's note would be: the pads that carry it light).
#include <string>
#include <vector>

#include "control_gallery.h"
#include "gallery_caption.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/keyboard_display.h"
#include "controls/keyboard_key_display.h"
#include "gallery_engine.h"
#include "gui/draw_context.h"
#include "gui/fonts.h"
#include "modulation/midi_message.h"

namespace control_gallery {

namespace {

using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;

constexpr int32_t keyboard_picture = 800;
constexpr int32_t pad_pictures[] = {801, 802, 803};
// The grid pictures number their cells row by row: one picture for each column count.
constexpr int32_t grid_5_picture = 804;
constexpr int32_t grid_4_picture = 805;

constexpr int32_t root_key = 64;    // E3: a white key, so the marker shows its upper and lower part
constexpr int32_t held_key = 64;
constexpr int32_t selected_set = 5;  // shown as set 6
constexpr int32_t used_sets[] = {2, 8};

constexpr CCoord margin = 16;
constexpr CCoord strip_height = 28;
constexpr CCoord pad_width = 80;
constexpr CCoord pad_height = 48;
constexpr CCoord cell_width = 48;
constexpr CCoord cell_height = 26;

void heading(CViewContainer& page, CCoord top, const std::string& text) {
    add_caption(page, CRect(margin, top, page_width - margin, top + 16), text, 12, {232, 236, 240, 255});
}

void note(CViewContainer& page, CCoord left, CCoord top, CCoord width, const std::string& text) {
    add_caption(page, CRect(left, top, left + width, top + 13), text, 10, {170, 178, 190, 255});
}

// Sets 3 and 9 used, set 6 selected with the layer the strips and pads read.
dsp::sampler::layer_audio& fill_engine(gallery_engine& e) {
    project& p = e.engine.get_project();
    for (const int32_t set : used_sets) {
        p.set_selected_multi(set);
        e.add_layer();  // into the selected set
    }
    p.set_selected_multi(selected_set);
    dsp::sampler::layer_audio& layer = e.add_layer();
    gallery_engine::add_zone(layer, root_key, true);
    gallery_engine::add_zone(layer, root_key + 3, false);
    layer.receive_midi_message(midi::midi_message(0x90, uint8_t(held_key), 100, 0, 0), false);
    e.block(layer);
    return layer;
}

void add_strips(CViewContainer& page, const pictures& skin, gallery_engine& e, CCoord top) {
    heading(page, top, "Keyboard strip (keyboard_display): the marker is the selected zone's root key 64 (E3)");
    struct view {
        int32_t first_key;
        int32_t zoom;
        const char* text;
    };
    const view views[] = {
        {0, 0, "zoom 0 (10 px a key) from key 0: the marker's upper and lower part on a white key"},
        {48, 1, "zoom 1 (20 px a key) scrolled to key 48 (C2): the strip cuts the octave pictures at both edges"},
    };
    CCoord y = top + 22;
    for (const view& v : views) {
        note(page, margin, y, page_width - 2 * margin, v.text);
        auto* strip = new VST::quendel::keyboard_display(CRect(margin, y + 16, page_width - margin, y + 16 + strip_height),
                                                         nullptr, skin[keyboard_picture], CPoint(), 0, 10, &e.engine);
        strip->set_view(v.first_key, v.zoom);
        page.addView(strip);
        y += 16 + strip_height + 12;
    }
}

void add_pads(CViewContainer& page, const pictures& skin, gallery_engine& e, CCoord top) {
    heading(page, top, "Key pads (keyboard_key_display): the layer holds key 64 (E3), sent to its MIDI input");
    struct pad {
        std::vector<int32_t> keys;
        const char* text;
    };
    const pad pads[] = {
        {{60}, "idle: key 60"},
        {{62, 64}, "lit: keys 62 and 64"},
        {{-1}, "no key (-1): plays nothing"},
    };
    const CCoord y = top + 24;
    CCoord x = margin;
    for (size_t i = 0; i < std::size(pads); ++i) {
        auto* view = new VST::quendel::keyboard_key_display(CRect(x, y, x + pad_width, y + pad_height), nullptr,
                                                            skin[pad_pictures[i]], CPoint(), 0, int32_t(pad_height),
                                                            &e.engine, pads[i].keys, 20, 127);
        // What the editor's idle does: the light from the layer's held keys.
        view->update(nullptr);
        page.addView(view);
        note(page, x, y + pad_height + 6, 170, pads[i].text);
        x += 180;
    }
}

void add_grids(CViewContainer& page, const pictures& skin, gallery_engine& e, CCoord top) {
    heading(page, top, "Layer-set grid (layer_set_switch_2d): set 6 selected, sets 3 and 9 hold a layer, the others empty");
    struct grid {
        int32_t columns;
        int32_t picture;
        const char* text;
    };
    const grid grids[] = {
        {4, grid_4_picture, "4 x 4: the project's 16 layer sets"},
        {5, grid_5_picture, "5 x 4: cells 17 to 20 lie past the 16 sets and draw empty"},
    };
    constexpr int32_t rows = 4;
    const CCoord y = top + 24;
    CCoord x = margin;
    for (const grid& g : grids) {
        // Each look is a whole grid in the picture: empty at (0, 0), used at (0, 104), selected at (0, 208).
        auto* view = new VST::quendel::layer_set_switch_2d(
            CRect(x, y, x + g.columns * cell_width, y + rows * cell_height), nullptr, 0, skin[g.picture], nullptr,
            CPoint(0, 0), CPoint(0, 2 * rows * cell_height), CPoint(0, rows * cell_height), g.columns, rows, &e.engine);
        page.addView(view);
        note(page, x, y + rows * cell_height + 6, 380, g.text);
        x += 5 * cell_width + 140;
    }
}

} // namespace

page keyboard_page() {
    return {"keyboard", "Keyboard strip, key pads and layer-set grid", page_width, page_height,
            [](CViewContainer& page, const pictures& skin) -> std::unique_ptr<page_state> {
                auto e = std::make_unique<gallery_engine>();
                fill_engine(*e);
                add_strips(page, skin, *e, 14);
                add_pads(page, skin, *e, 170);
                add_grids(page, skin, *e, 300);
                return e;
            }};
}

} // namespace control_gallery
