// Gallery page 1: knobs and sliders. Its pictures are bitmaps 100 to 199 of the gallery
// catalogue.
#include <memory>
#include <string>
#include <vector>

#include "control_gallery.h"
#include "controls/horizontal_slider.h"
#include "controls/knob.h"
#include "controls/slider.h"
#include "controls/slider_scrolling.h"
#include "controls/vertical_slider.h"
#include "knobs_and_sliders_page_labels.h"

namespace control_gallery {

namespace {

using namespace VST::Controls;
using platform::gui::CPoint;
using platform::gui::CRect;

// The catalogue's pictures of this page.
enum picture : int32_t {
    knob_strip = 100,
    knob_hover_strip = 101,
    knob_strip_150 = 102,
    knob_strip_90 = 103,
    fader_background = 104,
    fader_handle = 105,
    slider_background = 106,
    slider_handle = 107,
    scroll_track = 108,
    scroll_pieces = 109,
    vertical_scroll_track = 110,
    vertical_scroll_pieces = 111,
};

constexpr CCoord knob_side = 48;
constexpr int32_t knob_frames = 49;
constexpr CCoord fader_width = 24;
constexpr CCoord fader_height = 160;
constexpr CCoord fader_handle_height = 14;
constexpr CCoord slider_width = 180;
constexpr CCoord slider_height = 20;
constexpr CCoord slider_handle_width = 12;
constexpr CCoord scroll_length = 200;
constexpr CCoord scroll_thickness = 14;
constexpr CCoord scroll_piece = 6;

// The scroll models and the drivers of the scroll bars outlive the views.
struct knobs_and_sliders_state : page_state {
    slider_info& model(int64_t first, int64_t end, int64_t page, int64_t position) {
        models.push_back(std::make_unique<slider_info>(first, end, page, position));
        return *models.back();
    }
    std::vector<std::unique_ptr<slider_info>> models;
    std::unique_ptr<slider_scrolling> scrolling;
    std::unique_ptr<VST::quendel::audio_scrolling> follower;
};

struct knob_look {
    int32_t strip;
    int32_t start_angle;
    int32_t end_angle;
};

struct knob_state {
    const char* name;
    float value;
    bool hovered;
};

// A row of knobs of one look, a caption over each.
void add_knobs(CViewContainer& page, const pictures& skin, const knob_look& look, bool with_menu, CCoord left,
               CCoord top, const std::vector<knob_state>& states) {
    CCoord x = left;
    for (const knob_state& s : states) {
        add_state_label(page, s.name, x, top, 64);
        const CRect place(x, top + 14, x + knob_side, top + 14 + knob_side);
        CVSTKnob* knob = nullptr;
        if (with_menu)
            knob = new knob_ex(place, nullptr, 1, nullptr, CPoint(), knob_frames, knob_side, 10.0f, 0.0f,
                               skin[look.strip], skin[knob_hover_strip], look.start_angle, look.end_angle, CPoint(),
                               false, 0);
        else
            knob = new CVSTKnob(place, nullptr, 1, knob_frames, knob_side, 10.0f, 0.0f, skin[look.strip],
                                skin[knob_hover_strip], look.start_angle, look.end_angle, CPoint(), false, 0);
        knob->setValue(s.value);
        if (s.hovered) knob->setHighlight();
        page.addView(knob);
        x += 66;
    }
}

struct fader_state {
    const char* name;
    float value;
    uint32_t style;
};

// Faders side by side from left, each 40 pixels apart.
void add_faders(CViewContainer& page, const pictures& skin, bool with_menu, CCoord left, CCoord top,
                const std::vector<fader_state>& states) {
    CCoord x = left;
    for (const fader_state& s : states) {
        add_state_label(page, s.name, x - 4, top, 40);
        const CRect place(x, top + 14, x + fader_width, top + 14 + fader_height);
        // The handle's top travels from the track's top to its bottom less the handle.
        const auto min_position = int32_t(place.top);
        const auto max_position = int32_t(place.bottom - fader_handle_height);
        CVSTVerticalSlider* fader = nullptr;
        if (with_menu)
            fader = new vertical_slider_ex(place, nullptr, 1, nullptr, CPoint(), min_position, max_position, 10.0f,
                                           0.0f, skin[fader_background], nullptr, skin[fader_handle], nullptr,
                                           CPoint(), CPoint(), false, false, s.style, 128, CPoint(fader_width, 0));
        else
            fader = new CVSTVerticalSlider(place, nullptr, 1, min_position, max_position, 10.0f, 0.0f,
                                           skin[fader_background], nullptr, skin[fader_handle], nullptr, CPoint(),
                                           CPoint(), false, false, s.style, 128, true, CPoint(fader_width, 0), 0, 0);
        fader->setValue(s.value);
        page.addView(fader);
        x += 40;
    }
}

// Horizontal sliders stacked from top, a caption over each.
void add_sliders(CViewContainer& page, const pictures& skin, bool with_menu, CCoord left, CCoord top,
                 const std::vector<fader_state>& states) {
    CCoord y = top;
    for (const fader_state& s : states) {
        add_state_label(page, s.name, left, y, slider_width);
        const CRect place(left, y + 13, left + slider_width, y + 13 + slider_height);
        const auto min_pos = int32_t(place.left);
        const auto max_pos = int32_t(place.right - slider_handle_width);
        CVSTHorizontalSlider* control = nullptr;
        if (with_menu)
            control = new horizontal_slider_ex(place, nullptr, 1, nullptr, CPoint(), min_pos, max_pos, 10.0f, 0.0f,
                                              skin[slider_background], nullptr, skin[slider_handle], nullptr,
                                              CPoint(), CPoint(), false, false, s.style, 128, CPoint());
        else
            control = new CVSTHorizontalSlider(place, nullptr, 1, min_pos, max_pos, 10.0f, 0.0f,
                                              skin[slider_background], nullptr, skin[slider_handle], nullptr,
                                              CPoint(), CPoint(), false, false, s.style, true, true,
                                              CPoint(0, slider_height), 0, 0);
        control->setValue(s.value);
        page.addView(control);
        y += 40;
    }
}

enum class scroll_kind { model, dynamic, touch };

struct scroll_bar {
    const char* name;
    scroll_kind kind;
    int64_t end;       // of the range 0..end
    int64_t per_page;  // positions per page
    int64_t position;
};

// A horizontal scroll bar with its caption; the plain slider's model is the page state's.
slider* add_scroll_bar(CViewContainer& page, const pictures& skin, knobs_and_sliders_state& state,
                       const scroll_bar& bar, CCoord left, CCoord top) {
    add_state_label(page, bar.name, left, top, scroll_length + 10);
    const CRect place(left, top + 14, left + scroll_length, top + 14 + scroll_thickness);
    slider* made = nullptr;
    switch (bar.kind) {
    case scroll_kind::model:
        made = new slider(place, nullptr, 1, skin[scroll_track], skin[scroll_pieces], nullptr, CPoint(), false,
                          slider_style::horizontal, 0, scroll_piece, scroll_thickness, CPoint(),
                          &state.model(0, bar.end, bar.per_page, bar.position));
        break;
    case scroll_kind::dynamic:
        made = new dynamic_slider(place, nullptr, 1, skin[scroll_track], skin[scroll_pieces], nullptr, CPoint(), false,
                                  slider_style::horizontal, 0, 0, bar.end, bar.per_page, bar.position, scroll_piece,
                                  scroll_thickness, CPoint());
        break;
    case scroll_kind::touch:
        made = new touch_slider(place, nullptr, 1, skin[scroll_track], skin[scroll_pieces], nullptr, CPoint(), false,
                                slider_style::horizontal, 0, 0, bar.end, bar.per_page, bar.position, scroll_piece,
                                scroll_thickness, CPoint());
        break;
    }
    page.addView(made);
    return made;
}

void add_knob_rows(CViewContainer& page, const pictures& skin) {
    add_heading(page, "CVSTKnob (-135 to 135 degrees)", 16, 8, 300);
    add_knobs(page, skin, {knob_strip, -135, 135}, false, 16, 26,
              {{"min", 0.0f, false}, {"middle", 0.5f, false}, {"max", 1.0f, false}, {"hovered", 0.7f, true}});
    add_heading(page, "knob_ex, start -150 / end 150", 16, 100, 200);
    add_knobs(page, skin, {knob_strip_150, -150, 150}, true, 16, 118,
              {{"min", 0.0f, false}, {"middle", 0.5f, false}, {"max", 1.0f, false}});
    add_heading(page, "knob_ex, start -90 / end 90", 230, 100, 200);
    add_knobs(page, skin, {knob_strip_90, -90, 90}, true, 230, 118,
              {{"min", 0.0f, false}, {"middle", 0.5f, false}, {"max", 1.0f, false}});
}

void add_slider_groups(CViewContainer& page, const pictures& skin) {
    constexpr uint32_t upward = CVSTVerticalSlider::drag_down_lowers;
    add_heading(page, "CVSTVerticalSlider", 466, 8, 200);
    add_faders(page, skin, false, 470, 26,
               {{"min", 0.0f, upward},
                {"middle", 0.5f, upward},
                {"max", 1.0f, upward},
                {"bar", 0.7f, upward | style::bar_mode},
                {"centred", 0.3f, upward | style::bar_mode | CVSTVerticalSlider::centred_bar}});
    add_heading(page, "vertical_slider_ex", 686, 8, 180);
    add_faders(page, skin, true, 690, 26,
               {{"min", 0.0f, upward}, {"middle", 0.5f, upward}, {"max", 1.0f, upward}});

    add_heading(page, "CVSTHorizontalSlider", 16, 194, 200);
    add_sliders(page, skin, false, 16, 212,
                {{"min", 0.0f, style::horizontal_grow_right},
                 {"middle", 0.5f, style::horizontal_grow_right},
                 {"max", 1.0f, style::horizontal_grow_right}});
    add_heading(page, "horizontal_slider_ex", 230, 194, 200);
    add_sliders(page, skin, true, 230, 212,
                {{"min", 0.0f, style::horizontal_grow_right},
                 {"middle", 0.5f, style::horizontal_grow_right},
                 {"max", 1.0f, style::horizontal_grow_right}});
    add_heading(page, "CVSTHorizontalSlider, bar looks", 466, 214, 260);
    add_sliders(page, skin, false, 466, 232,
                {{"level bar at 0.7", 0.7f, style::horizontal_grow_right | style::bar_mode},
                 {"centred bar at 0.25", 0.25f, style::horizontal_grow_right | style::bar_mode | style::auto_repeat},
                 {"centred bar at 0.75", 0.75f, style::horizontal_grow_right | style::bar_mode | style::auto_repeat}});
}

void add_scroll_bars(CViewContainer& page, const pictures& skin, knobs_and_sliders_state& state) {
    add_heading(page, "slider, dynamic_slider, touch_slider: scroll bars over 0..100, a page of 10", 16, 350, 620);
    const scroll_bar rows[][3] = {
        {{"slider: start (0)", scroll_kind::model, 100, 10, 0},
         {"slider: middle (45)", scroll_kind::model, 100, 10, 45},
         {"slider: end (90)", scroll_kind::model, 100, 10, 90}},
        {{"slider: page 150 over 0..100", scroll_kind::model, 100, 150, 0},
         {"dynamic_slider: middle (45)", scroll_kind::dynamic, 100, 10, 45},
         {"touch_slider: 30, a page of 40", scroll_kind::touch, 100, 40, 30}},
    };
    CCoord top = 370;
    for (const auto& row : rows) {
        CCoord left = 16;
        for (const scroll_bar& bar : row) {
            add_scroll_bar(page, skin, state, bar, left, top);
            left += 222;
        }
        top += 40;
    }
    // The drivers: each holds the bar it moves; the follower is set up as a waveform editor sets
    // it, not started (the page runs no clock).
    add_heading(page, "slider_scrolling and audio_scrolling targets", 16, 456, 400);
    slider* scrolled =
        add_scroll_bar(page, skin, state, {"slider_scrolling: end (90)", scroll_kind::model, 100, 10, 90}, 16, 476);
    state.scrolling = std::make_unique<slider_scrolling>(scrolled);
    slider* followed = add_scroll_bar(
        page, skin, state, {"audio_scrolling: frame 441000 of 1 s pages", scroll_kind::dynamic, 2205000, 44100, 441000},
        238, 476);
    state.follower = std::make_unique<VST::quendel::audio_scrolling>(followed, followed);
    state.follower->set_sample_rate(44100.0);
    state.follower->play_position = 441000.0;

    // Vertical bars at the start, middle and end of the range, and a page larger than it.
    add_heading(page, "slider, vertical: a page of 20", 686, 356, 190);
    const scroll_bar columns[] = {
        {"0", scroll_kind::model, 100, 20, 0},
        {"40", scroll_kind::model, 100, 20, 40},
        {"80", scroll_kind::model, 100, 20, 80},
        {"page 150", scroll_kind::model, 100, 150, 0},
    };
    CCoord left = 690;
    for (const scroll_bar& bar : columns) {
        add_state_label(page, bar.name, left - 6, 376, 56);
        page.addView(new slider(CRect(left, 392, left + scroll_thickness, 392 + fader_height), nullptr, 1,
                                skin[vertical_scroll_track], skin[vertical_scroll_pieces], nullptr, CPoint(), false, 0,
                                0, scroll_thickness, scroll_piece, CPoint(),
                                &state.model(0, bar.end, bar.per_page, bar.position)));
        left += 40;
    }
}

} // namespace

page knobs_and_sliders_page() {
    return {"knobs_and_sliders", "Knobs and sliders", page_width, page_height,
            [](CViewContainer& page, const pictures& skin) -> std::unique_ptr<page_state> {
                auto state = std::make_unique<knobs_and_sliders_state>();
                add_knob_rows(page, skin);
                add_slider_groups(page, skin);
                add_scroll_bars(page, skin, *state);
                return state;
            }};
}

} // namespace control_gallery
