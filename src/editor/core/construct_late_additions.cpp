// What the construction makes among the custom control pages for other pages: the covers of
// page 1 and of the layer strip, hidden until the selected layer hosts a plug-in; the section
// page's two switches of the sections' flag word for the layer's EL data modes; the zone page's tempo display and tempo-analysis
// button, hidden until the zone page shows them with its zone values; the legato editor's sixth
// section choice and second chance, hidden for good; the information pages' styles and
// instruments lines. Each goes into a container of the frame at its own entry, so that it lies
// among its page's controls as the run makes them; nothing here needs a view of another area.
#include "editor/core/construct_late_additions.h"

#include "controls/buttons.h"
#include "controls/picture_controls.h"
#include "controls/value_formatters.h"
#include "controls/zone_param_display.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"

namespace VST::quendel::late_additions {

namespace {

using namespace VST::Controls;

//   entry, container, rect, picture
const cover_row late_covers[] = {
    {651, container_id::page_1, {0, 0, 573, 206}, {24, {0, 0}}},
    {652, container_id::left_strip, {0, 4, 124, 117}, {10, {0, 164}}},
    {653, container_id::left_strip, {0, 320, 124, 395}, {10, {130, 160}}},
};

const switch_row late_switches[] = {
    {-791, {471, 5, 517, 19}, {127, 329}},
    {-793, {410, 5, 466, 19}, {174, 329}},
};

// Section choice 5 draws choice 1's place of the page; the second chance draws the first's.
const alternates_page::section_choice_row late_choice_5{-825, {321, 530, 561, 545}, {321, 515}, 5, true};
const alternates_page::display_row late_chance_2{
    -826, {137, 529, 199, 544}, {-14, 1}, {100, 0, 1000, 0, 10}, format_percent_one_decimal, 0.0f, CPoint(137, 514),
    true};

// Both rows draw the categories line's place of the page.
constexpr CRect late_styles_rect{17, 337, 556, 348};
constexpr CRect late_instruments_rect{17, 375, 556, 386};
constexpr CPoint late_line_look{17, 261};
const info_pages::line_row late_style_lines[] = {
    {-819, 0, late_styles_rect, late_line_look, 128},      {-820, 1, late_styles_rect, late_line_look, 128},
    {-821, 2, late_styles_rect, late_line_look, 128},      {-822, 0, late_instruments_rect, late_line_look, 128},
    {-823, 1, late_instruments_rect, late_line_look, 128}, {-824, 2, late_instruments_rect, late_line_look, 128},
};

// A picture over its place, never hit: while hidden it is not drawn either.
void make_cover(construction_plan& plan, const cover_row& r) {
    auto* cover = new CVSTImageControl(r.rect, nullptr, INT32_MIN, plan.bitmap(r.look.bitmap));
    cover->bitmap_offsets[0] = r.look.at;
    cover->setTransparency(false);
    after_adding then;
    then.hidden = true;
    plan.place(r.entry, r.into, cover, then);
}

void make_section_switch(construction_plan& plan, const switch_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = container_id::page_1;
    s.rect = r.rect;
    s.strip = {switch_bitmap, r.look};
    s.image_height = switch_image_height;
    s.then.default_value = 0.0f;
    build_on_off_button(plan, s);
}

// -792: the selected zones' tempo, 0 to 999; several zones shift by -999 to +999. A tempo
// below 1 is no tempo: it shows "undefined".
void make_tempo_display(construction_plan& plan) {
    platform::gui::CBitmap* sheet = plan.bitmap(zone_sheet_bitmap);
    auto* tempo = new zone_param_display(
        tempo_rect, plan.listener(), -792, sheet, nullptr, 999, 0, 999000, 0, 1000, sheet, 0, 2, 3, construction_font,
        palette(112, 2), fixed_colour::grey_182, fixed_colour::grey_182, CPoint(-3, -1), construction_font_size, 2,
        format_three_decimals_or_undefined, true, tempo_look, tempo_edit_look, tempo_edit_look, palette(17, 2), sheet,
        tempo_edit_look, nullptr, CPoint(), "", 8, fixed_colour::white, 0, -1, 0, nullptr, 1998, -999, 1998000, 0,
        format_three_decimals);
    after_adding then;
    then.default_value = 0.0f;
    then.hidden = true;
    plan.place(792, container_id::page_2, tempo, then);
}

void make_analysis_button(construction_plan& plan) {
    button_spec s;
    s.tag = -794;
    s.into = container_id::page_2;
    s.rect = analysis_rect;
    s.strip = {zone_sheet_bitmap, analysis_look};
    s.image_height = analysis_image_height;
    s.then.hidden = true;
    build_kick_button(plan, s);
}

} // namespace

std::span<const cover_row> covers() { return late_covers; }
std::span<const switch_row> section_switches() { return late_switches; }
const alternates_page::section_choice_row& legato_choice_5() { return late_choice_5; }
const alternates_page::display_row& legato_chance_2() { return late_chance_2; }
std::span<const info_pages::line_row> style_lines() { return late_style_lines; }

} // namespace VST::quendel::late_additions

namespace VST::quendel {

void construct_late_additions(construction_plan& plan) {
    using namespace late_additions;
    for (const cover_row& r : covers()) make_cover(plan, r);
    for (const switch_row& r : section_switches()) make_section_switch(plan, r);
    make_tempo_display(plan);
    make_analysis_button(plan);
    alternates_page::make_section_choice(plan, legato_choice_5());
    alternates_page::make_display(plan, legato_chance_2());
    for (const info_pages::line_row& r : style_lines()) info_pages::make_line(plan, r);
    // Entries 827 to 829 stay empty; 830 begins custom control page 5.
}

} // namespace VST::quendel
