// Gallery page 3: text fields and value displays. Its pictures are bitmaps 300 to 399 of the gallery
// catalogue.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "control_gallery.h"
#include "controls/caption_and_selector_controls.h"
#include "controls/param_display_deluxe.h"
#include "controls/text_edit.h"
#include "controls/tune_item_edit.h"
#include "controls/value_formatters.h"
#include "controls/value_steps.h"
#include "gallery_engine.h"
#include "knobs_and_sliders_page_labels.h"
#include "modulation/note_names.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"
#include "voice/tuning.h"

namespace control_gallery {

namespace {

using namespace VST::Controls;
using dsp::sampler::keygroup;
using platform::gui::CColor;
using platform::gui::CPoint;
using platform::gui::CRect;

enum picture : int32_t {
    field_background = 300,
    display_looks = 301,
    caption_strip = 302,
    tuning_column = 303,
    key_column = 304,
};

constexpr CColor ink{232, 236, 240, 255};
constexpr CColor dark_ink{20, 24, 30, 255};
constexpr CColor field_colour{29, 35, 42, 255};
constexpr CColor selection_colour{79, 159, 216, 255};
constexpr CColor active_ink{240, 180, 60, 255};
constexpr CColor inactive_ink{93, 104, 117, 255};

constexpr CCoord field_width = 190;
constexpr CCoord field_height = 20;
constexpr CCoord display_width = 120;
constexpr CCoord display_height = 16;
constexpr CCoord caption_width = 220;
constexpr CCoord caption_height = 18;
// The display looks are stacked in their picture: plain, hovered, dragged, disabled.
constexpr CCoord look_height = 16;

constexpr int32_t tuning_rows = 14;
constexpr int32_t tuning_row_height = 14;
constexpr int32_t tuning_row_gap = 2;

// A key display's text: the note name of the value, "--" for no key.
void format_note_name(char* buffer, std::string_view, double value, double scale, double offset) {
    const double x = value * scale + offset;
    const std::string name = std::isfinite(x) ? midi::note_to_name(clamp_to_int(round_half_up(x))) : std::string();
    write_formatted(buffer, name.empty() ? "--" : name);
}

// The engines the captions and search fields read (one per caption: each shows the selected
// layer of its own), and the tuning the tuning columns show.
struct text_and_value_state : page_state {
    std::vector<std::unique_ptr<gallery_engine>> engines;
    tuning scale;
};

// A layer with the sections a caption names: its own entry, "Strings", "Brass" and the own
// section of the alternate "Alt 1", which plays "Brass" in its first main slot.
struct caption_sections {
    explicit caption_sections(dsp::sampler::layer_audio& l) : layer(l) {
        strings = layer.add_keygroup(section("Strings"));
        brass = layer.add_keygroup(section("Brass"));
        alternate_own = layer.add_keygroup(section("Alt 1 section"));
        dsp::sampler::alternate a("Alt 1", 0, alternate_own);
        a.main_slots.push_back({brass, 0});
        const int32_t alternate_id = layer.add_alternate(a);
        layer.find_section(alternate_own)->set_owner_alternate(alternate_id);
    }
    static std::unique_ptr<keygroup> section(const std::string& name) {
        dsp::sampler::keygroup_settings s;
        s.name = name;
        return std::make_unique<keygroup>(s);
    }
    // The sections selected for editing, as the module editor's list selects them.
    void select_only(const std::vector<int32_t>& ids) {
        for (keygroup& s : layer.get_sections())
            s.set_flag(keygroup::flag_edit_selected, std::find(ids.begin(), ids.end(), s.get_id()) != ids.end());
    }

    dsp::sampler::layer_audio& layer;
    int32_t strings = 0;
    int32_t brass = 0;
    int32_t alternate_own = 0;
};

// A text field's arguments after its rectangle, tag and listener, in text_edit's order.
template <class Field, class... Owner>
Field* make_field(const CRect& place, CBitmap* background, const std::string& text, const std::string& hint,
                  Owner... owner) {
    return new Field(owner..., place, nullptr, 1, background, CPoint(), 0.0, 0.0, nullptr, CPoint(), nullptr, CPoint(),
                     ink, dark_ink, field_colour, selection_colour, CColor{}, 0u, true, text, 63,
                     std::string(platform::gui::bundle_font_name), 11, CPoint(5, 0), 0, 0, 0, nullptr, CPoint(), 0,
                     nullptr, hint);
}

void add_text_fields(CViewContainer& page, const pictures& skin) {
    add_heading(page, "text_edit", 16, 8, 200);
    add_state_label(page, "idle, with its text", 16, 26, field_width);
    page.addView(make_field<text_edit>(CRect(16, 40, 16 + field_width, 40 + field_height), skin[field_background],
                                       "Grand Piano", "name"));
    add_state_label(page, "empty: its hint \"name\"", 236, 26, field_width);
    page.addView(make_field<text_edit>(CRect(236, 40, 236 + field_width, 40 + field_height), skin[field_background],
                                       "", "name"));

    // Clicked, End, then Shift+Left five times: "Piano" selected. Only one field of a frame edits
    // at a time: it holds the frame's focus.
    add_state_label(page, "editing: a selection (End, Shift+Left x5)", 16, 70, 260);
    text_edit* editing = make_field<text_edit>(CRect(16, 84, 16 + field_width, 84 + field_height),
                                               skin[field_background], "Grand Piano", "name");
    page.addView(editing);
    editing->takeFocus();
    VstKeyCode end{0, VKEY_END, 0};
    editing->onKeyDown(end);
    for (int i = 0; i < 5; ++i) {
        VstKeyCode left{0, VKEY_LEFT, MODIFIER_SHIFT};
        editing->onKeyDown(left);
    }
}

void add_search_fields(CViewContainer& page, const pictures& skin, sampler_engine& without_search,
                       sampler_engine& with_search) {
    using VST::quendel::search_text_edit;
    add_heading(page, "search_text_edit", 16, 116, 200);
    add_state_label(page, "idle, no search text: the hint", 16, 134, field_width + 20);
    page.addView(make_field<search_text_edit>(CRect(16, 148, 16 + field_width, 148 + field_height),
                                              skin[field_background], "", "", &without_search));
    // What the editor does when the field commits: the owner keeps the search text.
    with_search.set_search_text("strings");
    add_state_label(page, "idle, searching \"strings\"", 236, 134, field_width);
    page.addView(make_field<search_text_edit>(CRect(236, 148, 236 + field_width, 148 + field_height),
                                              skin[field_background], "strings", "", &with_search));
}

void add_captions(CViewContainer& page, const pictures& skin, text_and_value_state& state) {
    using VST::quendel::modules_edit_text;
    add_heading(page, "modules_edit_text (the module caption)", 16, 184, 400);
    struct caption_case {
        const char* name;
        bool layer;
        std::vector<int32_t (*)(const caption_sections&)> selected;
    };
    const auto own_entry = [](const caption_sections&) { return keygroup::layer_section_id; };
    const auto strings = [](const caption_sections& c) { return c.strings; };
    const auto brass = [](const caption_sections& c) { return c.brass; };
    const auto alternate_own = [](const caption_sections& c) { return c.alternate_own; };
    const caption_case cases[] = {
        {"the layer's own entry", true, {own_entry}},
        {"nothing selected", true, {}},
        {"a section", true, {strings}},
        {"an alternate's own section", true, {alternate_own}},
        {"a section the alternate plays", true, {brass}},
        {"two sections", true, {strings, brass}},
        {"no layer: the strip only", false, {}},
    };
    int32_t index = 0;
    for (const caption_case& c : cases) {
        auto& engine = *state.engines.emplace_back(std::make_unique<gallery_engine>());
        if (c.layer) {
            caption_sections sections(engine.add_layer());
            std::vector<int32_t> ids;
            for (auto pick : c.selected) ids.push_back(pick(sections));
            sections.select_only(ids);
        }
        const CCoord left = 16 + (index % 2) * 236;
        const CCoord top = 202 + (index / 2) * 34;
        add_state_label(page, c.name, left, top, caption_width);
        page.addView(make_field<modules_edit_text>(CRect(left, top + 13, left + caption_width, top + 13 + caption_height),
                                                   skin[caption_strip], "", "", &engine.engine));
        ++index;
    }
}

struct display_case {
    const char* name;
    string_convert convert;
    const char* units;
    double scale;   // of the shown value
    double offset;
    float value;
    enum look { plain, hovered, dragged, disabled } look = plain;
};

CVSTParamDisplayDeluxe* make_display(const CRect& place, const pictures& skin, const display_case& d, bool with_menu,
                                     double value_scale) {
    CBitmap* looks = skin[display_looks];
    const bool enabled = d.look != display_case::disabled;
    CVSTParamDisplayDeluxe* display = nullptr;
    if (with_menu)
        display = new param_display_deluxe_ex(
            place, nullptr, 1, nullptr, CPoint(), looks, looks, d.scale, d.offset, value_scale, 0.0, 1.0, looks,
            style::disabled_look, 2, 10, platform::gui::bundle_font_name, ink, field_colour, field_colour,
            CPoint(5, 0), 10, 0, d.convert, enabled, CPoint(0, 0), CPoint(0, look_height), CPoint(0, 2 * look_height),
            active_ink, nullptr, CPoint(), looks, CPoint(0, 3 * look_height), "", 32, CColor{}, 0, 0, 0, nullptr);
    else
        display = new CVSTParamDisplayDeluxe(
            place, nullptr, 1, looks, looks, d.scale, d.offset, value_scale, 0.0, 1.0, looks, style::disabled_look, 2,
            10, platform::gui::bundle_font_name, ink, field_colour, field_colour, CPoint(5, 0), 10, 0, d.convert,
            enabled, CPoint(0, 0), CPoint(0, look_height), CPoint(0, 2 * look_height), active_ink, nullptr, CPoint(),
            looks, CPoint(0, 3 * look_height), "", 32, CColor{}, 0, 0, 0, nullptr);
    display->convert_text = d.units;
    display->setValue(d.value);
    if (d.look == display_case::hovered) display->setHighlight();
    // Drawn as while the value is dragged: the pressed look and the active text colour.
    if (d.look == display_case::dragged) display->popup_active = true;
    return display;
}

void add_value_displays(CViewContainer& page, const pictures& skin) {
    add_heading(page, "CVSTParamDisplayDeluxe", 490, 8, 360);
    const display_case cases[] = {
        {"decibel", format_decibel, "", 132.0, -120.0, 0.5f},
        {"percent", format_percent, "", 100.0, 0.0, 0.75f},
        {"time, below a second", format_time, "", 10000.0, 0.0, 0.025f},
        {"time, seconds", format_time, "", 10000.0, 0.0, 0.25f},
        {"note", format_note_name, "", 127.0, 0.0, 60.0f / 127.0f},
        {"NaN from the host: --", format_decibel, "", 132.0, -120.0, std::nanf("")},
        {"differing values (-1): --", format_decibel, "", 132.0, -120.0, -1.0f},
        {"cut with ...", format_by_pattern, "#,## Hz centre of the band", 20000.0, 0.0, 0.5f},
        {"hovered", format_decibel, "", 132.0, -120.0, 0.5f, display_case::hovered},
        {"dragged", format_decibel, "", 132.0, -120.0, 0.5f, display_case::dragged},
        {"disabled", format_decibel, "", 132.0, -120.0, 0.5f, display_case::disabled},
    };
    int32_t index = 0;
    for (const display_case& d : cases) {
        const CCoord left = 490 + (index % 3) * 126;
        const CCoord top = 26 + (index / 3) * 36;
        add_state_label(page, d.name, left, top, display_width + 4);
        page.addView(
            make_display(CRect(left, top + 14, left + display_width, top + 14 + display_height), skin, d, false, 100.0));
        ++index;
    }
    // The display with its right-click menu looks the same.
    const CCoord left = 490 + (index % 3) * 126;
    const CCoord top = 26 + (index / 3) * 36;
    add_state_label(page, "param_display_deluxe_ex", left, top, display_width + 14);
    page.addView(make_display(CRect(left, top + 14, left + display_width, top + 14 + display_height), skin,
                              {"", format_hertz, "", 20000.0, 0.0, 0.022f}, true, 100.0));
}

// Displays stepped once by the keyboard through a step callback, as the arrow keys step them.
void add_value_steps(CViewContainer& page, const pictures& skin) {
    add_heading(page, "large_value_step and medium_value_step: one key step", 16, 356, 420);
    constexpr double units = 200000.0;  // of the value 0..1
    struct step_case {
        const char* name;
        step_function step;
        double from;
        double steps;
    };
    const step_case cases[] = {
        {"large, 10050 down", VST::quendel::large_value_step, 10050.0, -1.0},
        {"large, 10050 up", VST::quendel::large_value_step, 10050.0, 1.0},
        {"medium, 1005 down", VST::quendel::medium_value_step, 1005.0, -1.0},
    };
    int32_t index = 0;
    for (const step_case& s : cases) {
        const CCoord left = 16 + index * 126;
        add_state_label(page, s.name, left, 374, display_width + 4);
        CVSTParamDisplayDeluxe* display =
            make_display(CRect(left, 388, left + display_width, 388 + display_height), skin,
                         {"", format_integer, "", units, 0.0, float(s.from / units)}, false, units);
        display->step_callback = s.step;
        display->step_value(s.steps);
        page.addView(display);
        ++index;
    }
}

void add_tuning_columns(CViewContainer& page, const pictures& skin, tuning& scale) {
    using VST::quendel::tune_item_edit;
    using VST::quendel::tune_item_scale;
    // Twelve steps with three just intervals typed into the first table; the second table is
    // in use and differs in its fifth.
    scale.set_steps(12);
    scale.set_flags(tuning::flag_two_tables);
    scale.set_entry_text(4, "5/4");
    scale.set_entry_text(5, "4/3");
    scale.set_entry_text(7, "3/2");
    scale.set_second_entry_text(7, "701.955");
    scale.update_table();

    add_heading(page, "tune_item_edit and tune_item_scale (12 steps)", 490, 190, 370);
    const CCoord top = 222;
    const CCoord height = tuning_rows * (tuning_row_height + tuning_row_gap);
    const char* names[] = {"first table", "second table"};
    for (int32_t column = 0; column < 2; ++column) {
        const CCoord left = 490 + column * 110;
        add_state_label(page, names[column], left, top - 14, 100);
        page.addView(new tune_item_edit(CRect(left, top, left + 100, top + height), nullptr, 3 + column,
                                        skin[tuning_column], nullptr, CPoint(), CPoint(), 0, &scale, ink, dark_ink,
                                        field_colour, selection_colour, CColor{}, platform::gui::bundle_font_name, 10,
                                        inactive_ink, column, tuning_row_height, tuning_row_gap, tuning_rows, nullptr,
                                        CPoint()));
    }
    add_state_label(page, "keys", 710, top - 14, 40);
    auto* keys = new tune_item_scale(CRect(710, top, 750, top + height), nullptr, skin[key_column], nullptr, CPoint(),
                                     0, ink, platform::gui::bundle_font_name, 10,
                                     tuning_row_height + tuning_row_gap);
    keys->set_first_key(59);  // names from C3
    page.addView(keys);
    add_state_label(page, "rows 13 and 14:", 760, top + 12 * 16, 100);
    add_state_label(page, "past the steps", 760, top + 12 * 16 + 12, 100);
}

} // namespace

page text_and_value_page() {
    return {"text_and_value", "Text fields and value displays", page_width, page_height,
            [](CViewContainer& page, const pictures& skin) -> std::unique_ptr<page_state> {
                auto state = std::make_unique<text_and_value_state>();
                add_captions(page, skin, *state);
                add_search_fields(page, skin, state->engines[0]->engine, state->engines[2]->engine);
                add_value_displays(page, skin);
                add_value_steps(page, skin);
                add_tuning_columns(page, skin, state->scale);
                // Last: the field that edits takes the frame's focus.
                add_text_fields(page, skin);
                return state;
            }};
}

} // namespace control_gallery
