// The tuning page (page 12): the tuning's title menu and reset button, the switch of its
// second list, the root-key menu, the steps per octave, the direction of the second list, both
// lists of cent values with their key scales and two hidden covers; and the layer strip's menu
// of the same tuning. What they show of the layer's tuning the first update fills in.
#include "editor/core/construct_tuning_page.h"

#include <climits>

#include "controls/buttons.h"
#include "controls/key_menus.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/picture_controls.h"
#include "controls/tune_item_edit.h"
#include "editor/core/construction_areas.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/menus/alternate_tune_mode.h"
#include "editor/menus/tune_options_menu.h"

namespace VST::quendel::tuning_page {

namespace {

using namespace VST::Controls;
using left_column::button_class;
using left_column::pal;

constexpr container_id page12 = container_id::page_12;
constexpr container_id strip = container_id::left_strip;

constexpr std::optional<float> none = std::nullopt;

// ---- the menus ------------------------------------------------------------------------------------
//   tag, container, rect, background, pressed look, style, text colour, hover text colour, text
//   offset, align, caption, model, text rect
const tuning_menu_row page_menus[] = {
    // In the layer strip, over its own field of bitmap 1 (the strip lies 135 rows down).
    {-338, strip, {34, 99, 122, 114}, {1, {34, 234}}, {46, {34, 234}}, 0x100000, pal(7, 2), pal(7, 2), {-6, 0}, 1, "",
     tuning_menu::pending_presets_strip, {36, 101, 109, 112}},
    // The page's title bar.
    {-339, page12, {5, 4, 582, 19}, {41, {5, 4}}, {41, {5, 4}}, 0x100000, pal(7, 2), pal(7, 2), {90, 0}, 0, "",
     tuning_menu::pending_presets_title, {95, 4, 492, 19}},
    {-375, page12, {90, 35, 133, 49}, {42, {46, 1}}, {42, {46, 15}}, 0, pal(12, 2), pal(17, 2), {3, -1}, 1, "C 1",
     tuning_menu::root_key, {}},
    {-376, page12, {393, 35, 461, 49}, {42, {90, 1}}, {42, {90, 15}}, 0, pal(12, 2), pal(17, 2), {-3, -1}, 2,
     "upwards", tuning_menu::pending_direction, {}},
};

// ---- the buttons ----------------------------------------------------------------------------------
//   tag, container, rect, class, strip and first image, image height, style, default
const button_row page_buttons[] = {
    // Back to the standard tuning.
    {-340, page12, {523, 5, 567, 20}, button_class::kick, {42, {1, 1}}, 15, 0, none},
    // The second list on or off; its on image comes first.
    {-360, page12, {346, 60, 355, 69}, button_class::on_off, {42, {159, 1}}, 9, 16, none},
};

// ---- the step lists and their key scales ------------------------------------------------------------
//   tag, list, rect, the scale's entry, the scale's rect
const step_list_row page_step_lists[] = {
    {-378, 0, {47, 76, 257, 551}, 380, {11, 76, 37, 551}},
    {-379, 1, {316, 76, 527, 551}, 381, {536, 76, 562, 551}},
};

// ---- the covers, hidden --------------------------------------------------------------------------------
const cover_row page_covers[] = {
    {394, {158, 23, 573, 56}, {158, 597}},
    {395, {0, 56, 573, 592}, {0, 630}},
};

// ---- making the rows -----------------------------------------------------------------------------------

CPoint corner(const CRect& r) { return {r.left, r.top}; }

menu_holder make_model(construction_plan& plan, tuning_menu model) {
    CVSTEffectEditor& e = plan.editor();
    switch (model) {
    // The tuning files: mode 0 in the layer strip ("edit"), 1 in the title bar ("exit").
    case tuning_menu::pending_presets_strip:
        return make_menu<tune_options_menu_ex>(e.engine, &e, "com.files.main/presets/Tune Models",
                                               e.menu_owner_block.data(), "", 0, "qwp");
    case tuning_menu::pending_presets_title:
        return make_menu<tune_options_menu_ex>(e.engine, &e, "com.files.main/presets/Tune Models",
                                               e.menu_owner_block.data(), "", 1, "qwp");
    case tuning_menu::root_key: return make_menu<tuning_root_key_menu>(e.menu_owner_block.data(), &e.engine, 36);
    // The alternate tuning direction, "upwards" 0 and "downwards" 1.
    case tuning_menu::pending_direction: return make_menu<alternate_tune_mode>(e.menu_owner_block.data(), e.engine);
    }
    return {};
}

void make_menu_row(construction_plan& plan, const tuning_menu_row& r) {
    option_menu_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.background = r.background;
    s.pressed_bitmap = r.hover.bitmap;
    s.style = r.style;
    s.text_colour = r.text.resolve();
    s.hover_text_colour = r.hover_text.resolve();
    s.text_offset = r.text_offset;
    s.align = r.align;
    s.initial_text = r.caption;
    s.step_pixels = 2;
    s.pressed_at = r.background.at;
    s.hover_at = r.hover.at;
    s.text_rect = r.text_rect;
    // The control takes its own reference; the holder drops the construction's.
    const menu_holder model = make_model(plan, r.model);
    build_option_menu(plan, s, model.get());
}

void make_button(construction_plan& plan, const button_row& r) {
    button_spec s;
    s.tag = r.tag;
    s.into = r.into;
    s.rect = r.rect;
    s.strip = r.strip;
    s.image_height = r.image_height;
    s.style = r.style;
    if (r.kind == button_class::kick)
        build_kick_button(plan, s);
    else
        build_on_off_button(plan, s);
}

// A typed or dragged count stays within 1 to 24: the display's range holds it. Its fourth
// picture (bitmap 19, the disabled look) is never drawn with style 0.
void make_steps_display(construction_plan& plan) {
    value_display_spec s;
    s.tag = steps_tag;
    s.into = page12;
    s.rect = steps_rect;
    s.scale = 23;
    s.offset = 1;
    s.steps = 23;
    s.origin = 1;
    s.coarse = 1;
    s.formatter = format_integer;
    s.align = 2;
    s.max_length = 2;
    s.text_colour = palette(12, 2);
    s.fill = fixed_colour::pale_green;
    s.highlight_fill = fixed_colour::pale_green;
    s.active_colour = palette(17, 2);
    s.text_offset = {-3, -1};
    s.background = {page_bitmap, corner(steps_rect)};
    s.extra = {cell_bitmap, cell_look};
    s.second = {cell_bitmap, cell_look};
    s.third = {cell_bitmap, cell_edit_look};
    s.then.default_value = steps_default;
    build_value_display(plan, s);
}

// The row field's edit look is bitmap 8 at (27, 120); the lists take no further picture of
// bitmap 19.
void make_step_list(construction_plan& plan, const step_list_row& r) {
    auto* list = new tune_item_edit(r.rect, plan.listener(), r.tag, plan.bitmap(page_bitmap), plan.bitmap(cell_bitmap),
                                    corner(r.rect), cell_look, 0, nullptr, palette(12, 2), palette(17, 2),
                                    fixed_colour::dark_grey, fixed_colour::black, fixed_colour::white,
                                    construction_font, construction_font_size, palette(22, 2), r.list,
                                    list_row_height, list_row_gap, list_rows, plan.bitmap(cell_bitmap), cell_edit_look);
    plan.place(-r.tag, page12, list);
}

// No tag of its own; the root key stays unset until the update sets it.
void make_scale(construction_plan& plan, const step_list_row& r) {
    auto* scale = new tune_item_scale(r.scale_rect, plan.listener(), plan.bitmap(page_bitmap), nullptr,
                                      corner(r.scale_rect), 0, palette(12, 2), construction_font,
                                      construction_font_size, scale_row_height);
    plan.place(r.scale_entry, page12, scale);
}

// Hidden covers that nothing shows; a hidden view is neither drawn nor hit.
void make_cover(construction_plan& plan, const cover_row& r) {
    auto* cover = new CVSTImageControl(r.rect, nullptr, INT32_MIN, plan.bitmap(page_bitmap));
    cover->bitmap_offsets[0] = r.picture_at;
    cover->setTransparency(false);
    after_adding then;
    then.hidden = true;
    plan.place(r.entry, page12, cover, then);
}

} // namespace

std::span<const tuning_menu_row> menus() { return page_menus; }
std::span<const button_row> buttons() { return page_buttons; }
std::span<const step_list_row> step_lists() { return page_step_lists; }
std::span<const cover_row> covers() { return page_covers; }

} // namespace VST::quendel::tuning_page

namespace VST::quendel {

void construct_tuning_page(construction_plan& plan) {
    using namespace tuning_page;
    for (const tuning_menu_row& r : menus()) make_menu_row(plan, r);
    for (const button_row& r : buttons()) make_button(plan, r);
    make_steps_display(plan);
    for (const step_list_row& r : step_lists()) make_step_list(plan, r);
    for (const step_list_row& r : step_lists()) make_scale(plan, r);
    for (const cover_row& r : covers()) make_cover(plan, r);
}

} // namespace VST::quendel
