// Gallery page 6: pads, curve and envelope displays, pictures and the zone displays. Its
// pictures are bitmaps 600 to 699 of the gallery catalogue.
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "control_gallery.h"
#include "gallery_caption.h"
#include "controls/ahdsr_display.h"
#include "controls/curve_display.h"
#include "controls/option_menu.h"
#include "controls/picture_controls.h"
#include "controls/value_formatters.h"
#include "controls/xy_pad.h"
#include "controls/zone_param_display.h"
#include "gallery_engine.h"
#include "gui/fonts.h"
#include "voice/zone.h"

namespace control_gallery {

namespace {

using namespace VST::Controls;
using platform::gui::CColor;
using platform::gui::CDrawContext;
using platform::gui::CPoint;
using platform::gui::CRect;
using platform::gui::CView;
using VST::quendel::zone_options_param_display;
using VST::quendel::zone_param_display;

// The page's bitmaps in the gallery catalogue.
enum bitmap : int32_t {
    pad_field = 600,
    pad_field_lit = 601,
    pad_handle = 602,
    pad_handle_lit = 603,
    trapezoid_field = 604,
    trapezoid_field_lit = 605,
    curve_field = 606,
    envelope_field = 607,
    picture_strip = 608,
    image = 609,
    zone_field = 610,
    small_envelope_field = 611,
};

constexpr int32_t picture_frames = 8;
constexpr int32_t picture_frame_height = 20;

constexpr CColor title_colour{232, 236, 240, 255};
constexpr CColor label_colour{160, 170, 182, 255};
constexpr CColor text_colour{232, 236, 240, 255};
constexpr CColor fill_colour{47, 127, 184, 255};
constexpr CColor line_colour{220, 235, 255, 255};

void title(CViewContainer& c, const std::string& text, CCoord x, CCoord y, CCoord width = 560) {
    add_caption(c, CRect(x, y, x + width, y + 14), text, 11, title_colour);
}

void label(CViewContainer& c, const std::string& text, CCoord x, CCoord y, CCoord width) {
    add_caption(c, CRect(x, y, x + width, y + 12), text, 9, label_colour);
}

// The envelope displays' partners and the engine the zone displays read; the partners are
// not owned by their display.
struct page6_state : gallery_engine {
    ~page6_state() override {
        for (CControl* c : partners) c->forget();
    }
    std::vector<CControl*> partners;
};

// ---- pads --------------------------------------------------------------------------------------

struct pad_look {
    const char* name;
    float x, y;
    bool highlighted = false;
    bool disabled = false;
};

constexpr pad_look pad_looks[] = {
    {"x 0, y 0", 0.0f, 0.0f},      {"x 1, y 0", 1.0f, 0.0f},      {"centre", 0.5f, 0.5f},
    {"x 0, y 1", 0.0f, 1.0f},      {"x 1, y 1", 1.0f, 1.0f},      {"highlighted", 0.5f, 0.5f, true},
    {"disabled", 0.5f, 0.5f, false, true},
};

// The pad's two slaves (x, then y) go into the container beside it, as the editor adds them.
void add_pad(CViewContainer& c, CVST2DControl* pad, const pad_look& look) {
    c.addView(pad);
    auto* x = new CVSTSlaveControl(pad->getViewSize(), nullptr, 1, pad);
    auto* y = new CVSTSlaveControl(pad->getViewSize(), nullptr, 2, pad);
    c.addView(x);
    c.addView(y);
    x->setValue(look.x);
    y->setValue(look.y);
    if (look.highlighted) pad->setHighlight();
    if (look.disabled) pad->setEnabled(false);
}

void add_pads(CViewContainer& c, const pictures& skin) {
    title(c, "x/y pad: handle at the corners and the centre", 12, 8);
    for (size_t i = 0; i < std::size(pad_looks); ++i) {
        const CCoord left = 12 + CCoord(i) * 122, top = 40;
        label(c, pad_looks[i].name, left, top - 14, 110);
        // Travel 0..90 x 0..50 for a 10 x 10 handle in a 100 x 60 field.
        add_pad(c,
                new CVST2DControl(CRect(left, top, left + 100, top + 60), nullptr, 0, skin[pad_field],
                                  skin[pad_field_lit], skin[pad_handle], skin[pad_handle_lit], 0, 50, 0, 90, false,
                                  false, 0, 128, CPoint(), CPoint(), 10, 10),
                pad_looks[i]);
    }
    title(c, "trapezoid pad: wider at the top", 12, 110);
    for (size_t i = 0; i < std::size(pad_looks) - 1; ++i) {
        const CCoord left = 12 + CCoord(i) * 143, top = 142;
        label(c, pad_looks[i].name, left, top - 14, 130);
        // At y 1 the handle runs over 20..90; at y 0 over 5..105.
        add_pad(c,
                new trapez_2d_control(CRect(left, top, left + 130, top + 60), nullptr, 0, skin[trapezoid_field],
                                      skin[trapezoid_field_lit], skin[pad_handle], skin[pad_handle_lit], 0, 50, 20,
                                      90, false, false, 0, 128, CPoint(), CPoint(), 10, 10, 5, 60, 20, 45),
                pad_looks[i]);
    }
}

// ---- curves and pictures -----------------------------------------------------------------------

void add_curves(CViewContainer& c, const pictures& skin) {
    title(c, "curve display: bends of the segment curve", 12, 212, 460);
    struct curve {
        const char* name;
        float bend, start, end;
    };
    const curve curves[] = {
        {"bend -1", -1.0f, 0.0f, 1.0f},  {"bend -0.5", -0.5f, 0.0f, 1.0f}, {"bend 0", 0.0f, 0.0f, 1.0f},
        {"bend 0.5", 0.5f, 0.0f, 1.0f},  {"bend 1", 1.0f, 0.0f, 1.0f},     {"falling, 0.5", 0.5f, 1.0f, 0.2f},
    };
    for (size_t i = 0; i < std::size(curves); ++i) {
        const CCoord left = 12 + CCoord(i) * 92, top = 244;
        label(c, curves[i].name, left, top - 14, 88);
        auto* d = new curve_display(CRect(left, top, left + 80, top + 44), nullptr, 0, skin[curve_field]);
        d->fill_color = fill_colour;
        d->line_color = line_colour;
        d->start_level = curves[i].start;
        d->end_level = curves[i].end;
        d->setValue((curves[i].bend + 1.0f) / 2.0f);
        c.addView(d);
    }
}

void add_pictures(CViewContainer& c, const pictures& skin) {
    title(c, "pictures: strip frames and an image", 572, 212, 300);
    struct frame_look {
        const char* name;
        float value;
        bool inverted;
    };
    const frame_look looks[] = {{"value 0", 0.0f, false},
                                {"value 0.5", 0.5f, false},
                                {"value 1", 1.0f, false},
                                {"inv. 0.25", 0.25f, true}};
    for (size_t i = 0; i < std::size(looks); ++i) {
        const CCoord left = 572 + CCoord(i) * 54, top = 244;
        label(c, looks[i].name, left, top - 14, 54);
        auto* p = new CVSTPictureControl(CRect(left, top, left + 40, top + picture_frame_height), 0,
                                         skin[picture_strip], picture_frames, picture_frame_height);
        if (looks[i].inverted) p->style |= CVSTPictureControl::invert_value;
        p->setValue(looks[i].value);
        c.addView(p);
    }
    label(c, "image", 806, 230, 60);
    c.addView(new CVSTImageControl(CRect(806, 244, 866, 288), nullptr, 0, skin[image]));
}

// ---- envelopes ---------------------------------------------------------------------------------

void add_envelopes(CViewContainer& c, const pictures& skin, page6_state& state) {
    title(c, "envelope display", 12, 302, 400);
    struct envelope {
        const char* name;
        CRect size;
        int32_t field;
        int32_t level_labels;  // 0 decibels with the unity line, 1 percent
        // attack, its curve, peak, hold, decay, its curve, sustain time, sustain level, release,
        // its curve, horizontal zoom, vertical zoom
        float values[vst_ahdsr_display::partner_count];
        // Where a zoomed view looks: the view centre as a fraction of the content width, and
        // the vertical scroll (held to the content).
        float centre = 0.5f;
        int32_t scroll_y = 0;
    };
    const envelope envelopes[] = {
        {"zoom 1, peak above 0 dB",
         CRect(12, 334, 282, 484),
         envelope_field,
         0,
         {0.004f, 0.3f, 0.95f, 0.002f, 0.01f, 0.7f, 0.03f, 0.5f, 0.02f, 0.6f, 0.0f, 0.0f}},
        {"zoom 3.1 x 1.5, on the decay",
         CRect(294, 334, 564, 484),
         envelope_field,
         0,
         {0.004f, 0.3f, 0.8f, 0.002f, 0.01f, 0.7f, 0.03f, 0.5f, 0.02f, 0.6f, 0.3f, 0.25f},
         0.3f,
         1000},
        {"levels in percent",
         CRect(586, 500, 866, 590),
         small_envelope_field,
         1,
         {0.01f, 0.5f, 0.7f, 0.0f, 0.02f, 0.4f, 0.0f, 0.4f, 0.03f, 0.5f, 0.0f, 0.0f}},
    };
    for (const envelope& e : envelopes) {
        const CRect& r = e.size;
        label(c, e.name, r.left, r.top - 14, r.width());
        const CCoord w = r.width(), h = r.height();
        auto* d = new vst_ahdsr_display(r, nullptr, 0, skin[e.field], nullptr, CPoint(), 0, fill_colour,
                                        line_colour, true, CRect(10, 8, w - 10, h - 34),
                                        platform::gui::bundle_font_name, 10, e.level_labels,
                                        CColor{220, 220, 220, 255}, CRect(10, h - 30, w - 8, h - 16),
                                        CColor{90, 100, 110, 255});
        for (size_t p = 0; p < vst_ahdsr_display::partner_count; ++p) {
            auto* partner = new CVSTControl(CRect(0, 0, 1, 1), nullptr, int32_t(p));
            partner->setValue(e.values[p]);
            state.partners.push_back(partner);
            d->add_partner(partner);
        }
        d->centre_ratio = e.centre;
        d->scroll_y = e.scroll_y;
        c.addView(d);
    }
}

// ---- zone displays -----------------------------------------------------------------------------

// The zone displays' mode from a layer's selection, as the zone editor sets it.
int32_t root_key_mode(const dsp::sampler::layer_audio& layer) {
    const int32_t selected = layer.count_selected_zones();
    return selected == 0 ? VST::quendel::zone_display::mode_none
           : selected == 1 ? VST::quendel::zone_display::mode_single
                           : VST::quendel::zone_display::mode_multi;
}

// 0 none selected, -1 differing, else the common play mode.
int32_t play_mode_mode(int32_t play_mode) {
    return play_mode == 0 ? VST::quendel::zone_display::mode_none
           : play_mode < 0 ? VST::quendel::zone_display::mode_multi
                           : VST::quendel::zone_display::mode_single;
}

class play_mode_menu : public platform::option_menu::option_menu_ex<int> {
public:
    explicit play_mode_menu(int32_t mode) : option_menu_ex<int>(0) {
        for (int32_t m = 1; m < dsp::sampler::zone::play_mode_count; ++m)
            add_item(nullptr, dsp::sampler::zone::play_mode_text(m), m);
        set_value(mode);
    }
};

// Three layers: no zone selected; one (root 60, looping); two that differ in root key and play
// mode.
struct zone_layers {
    dsp::sampler::layer_audio* none;
    dsp::sampler::layer_audio* one;
    dsp::sampler::layer_audio* two;
};

zone_layers make_zone_layers(gallery_engine& engine) {
    zone_layers l{&engine.add_layer(), &engine.add_layer(), &engine.add_layer()};
    gallery_engine::add_zone(*l.none, 60, false);
    gallery_engine::add_zone(*l.one, 60, true);
    l.one->set_selected_zones_play_mode(dsp::sampler::zone::play_loop_forward);
    gallery_engine::add_zone(*l.two, 64, true);
    l.two->set_selected_zones_play_mode(dsp::sampler::zone::play_one_shot);
    gallery_engine::add_zone(*l.two, 67, true);
    return l;
}

zone_param_display* root_key_display(const CRect& size, const pictures& skin, int32_t mode, float value) {
    // The change while dragging: whole keys from the drag's middle value 0.5.
    auto* d = new zone_param_display(size, nullptr, 0, skin[zone_field], nullptr, 127, 0, 127, 0, 1, nullptr, 0, 4,
                                     8, platform::gui::bundle_font_name, text_colour, CColor{}, CColor{}, CPoint(6, 0),
                                     11, 0, format_integer, true, CPoint(), CPoint(), CPoint(), text_colour, nullptr,
                                     CPoint(), nullptr, CPoint(), "", 32, CColor{}, 0, 0, 0, nullptr, 127, -63.5, 127,
                                     0, format_semitones_signed);
    d->mode = mode;
    d->setValue(value);
    return d;
}

zone_options_param_display* play_mode_display(const CRect& size, const pictures& skin, int32_t mode,
                                              int32_t play_mode) {
    auto* menu = new play_mode_menu(play_mode);
    auto* d = new zone_options_param_display(
        size, nullptr, 0, skin[zone_field], nullptr, CPoint(), 0, CColor{}, CColor{}, platform::gui::bundle_font_name,
        text_colour, CPoint(6, 0), 11, platform::gui::kLeftText, menu, menu->text, true, 4, CPoint(), CPoint(),
        text_colour, CPoint(), CPoint(), CRect(), 7.0f, -3.5f, 7.0f, 0.0f, format_signed_integer);
    d->mode = mode;
    return d;
}

void add_zone_displays(CViewContainer& c, const pictures& skin, page6_state& state) {
    const CCoord left = 586, control_left = 720;
    title(c, "zone displays, by zone selection", left, 302, 280);
    const zone_layers layers = make_zone_layers(state);
    const auto first_root = [](const dsp::sampler::layer_audio& layer) {
        const dsp::sampler::zone_ptr z = layer.get_first_selected_zone();
        return z ? float(z->get_root_key()) / 127.0f : 0.0f;
    };
    CCoord top = 324;
    const auto row = [&](const std::string& name, CView* display) {
        label(c, name, left, top + 1, control_left - left - 4);
        c.addView(display);
        top += 22;
    };
    struct root_row {
        const char* name;
        const dsp::sampler::layer_audio* layer;
        bool dragging;
    };
    const root_row roots[] = {{"root key, none", layers.none, false},
                              {"root key, one zone", layers.one, false},
                              {"root key, differing", layers.two, false},
                              {"root key, dragged +3", layers.two, true}};
    for (const root_row& r : roots) {
        zone_param_display* d = root_key_display(CRect(control_left, top, control_left + 130, top + 14), skin,
                                                 root_key_mode(*r.layer), first_root(*r.layer));
        if (r.dragging) {
            // Mid-drag: the value starts at 0.5 and moved three keys up.
            d->dragging = true;
            d->setValue(0.5f + 3.0f / 127.0f);
        }
        row(r.name, d);
    }
    struct mode_row {
        const char* name;
        const dsp::sampler::layer_audio* layer;
    };
    const mode_row modes[] = {{"play mode, none", layers.none},
                              {"play mode, one zone", layers.one},
                              {"play mode, differing", layers.two}};
    for (const mode_row& r : modes) {
        const int32_t play_mode = r.layer->get_selected_zones_play_mode();
        row(r.name, play_mode_display(CRect(control_left, top, control_left + 130, top + 14), skin,
                                      play_mode_mode(play_mode), play_mode));
    }
}

} // namespace

page pads_and_envelopes_page() {
    return {"pads_and_envelopes", "Pads, curve and envelope displays", page_width, page_height,
            [](CViewContainer& container, const pictures& skin) -> std::unique_ptr<page_state> {
                auto state = std::make_unique<page6_state>();
                add_pads(container, skin);
                add_curves(container, skin);
                add_pictures(container, skin);
                add_envelopes(container, skin, *state);
                add_zone_displays(container, skin, *state);
                return state;
            }};
}

} // namespace control_gallery
