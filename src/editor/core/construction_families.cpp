#include "editor/core/construction_families.h"

#include "controls/automation_controls.h"
#include "controls/buttons.h"
#include "controls/option_menu_control.h"
#include "controls/param_display_deluxe.h"
#include "controls/peak_lamp.h"
#include "editor/core/editor_palette.h"
#include "editor/core/vst_effect_editor.h"

namespace VST::quendel {

using VST::Controls::CVSTParamDisplayDeluxe;

namespace {

// The automation-bound displays offer custom-control learning, not the panels' own entries.
constexpr bool family_offer_custom_learn = true;
constexpr bool family_offer_extended_entries = false;
// The trailing values of every value display and text field: two font styles and no message.
constexpr int32_t family_font_style = 0;
constexpr int32_t family_font_style2 = -1;
constexpr int32_t family_message_id = 0;

platform::gui::CControlListener* family_listener(construction_plan& plan) { return plan.listener(); }

platform::gui::CBitmap* family_bitmap(construction_plan& plan, const picture& p) {
    return p.bitmap != 0 ? plan.bitmap(p.bitmap) : nullptr;
}

int32_t family_entry(int32_t tag) { return entry_of_tag(tag); }

} // namespace

CColor palette(int32_t x, int32_t y) {
    if (const CColor* colour = palette_variable(x, y)) return *colour;
    throw construction_error(-1, "palette (" + std::to_string(x) + ", " + std::to_string(y) +
                                     ") is not a point the editor reads its palette from");
}

dsp::sampler::automation_item make_automation_item(const automation_target& target) {
    dsp::sampler::automation_item item;
    item.target_type = target.type;
    item.group_id = target.group;
    item.parameter = target.index;
    item.minimum = 0.0f;
    item.maximum = 1.0f;
    return item;
}

// ---- value displays ------------------------------------------------------------------------------------

CVSTParamDisplayDeluxe* build_value_display(construction_plan& plan, const value_display_spec& s) {
    CVSTEffectEditor& editor = plan.editor();
    platform::gui::CBitmap* background = family_bitmap(plan, s.background);
    platform::gui::CBitmap* extra = family_bitmap(plan, s.extra);
    platform::gui::CBitmap* second = family_bitmap(plan, s.second);
    platform::gui::CBitmap* third = family_bitmap(plan, s.third);
    const CPoint extra_at = s.extra_at.value_or(s.extra.bitmap != 0 ? s.extra.at : s.background.at);
    const CPoint second_at = s.second.bitmap != 0 ? s.second.at : s.background.at;
    const std::string no_text;
    CVSTParamDisplayDeluxe* display = nullptr;
    if (s.kind == display_kind::plain) {
        display = new CVSTParamDisplayDeluxe(
            s.rect, family_listener(plan), s.tag, background, extra, s.scale, s.offset, s.steps, s.origin, s.coarse,
            second, s.style, s.drag_pixels, s.fine_drag_pixels, construction_font, s.text_colour, s.fill,
            s.highlight_fill, s.text_offset, s.font_size, s.align, s.formatter, true, s.background.at, extra_at,
            second_at, s.active_colour, third, s.third.at, nullptr, CPoint(), no_text, s.max_length, s.last_colour,
            family_font_style, family_font_style2, family_message_id, nullptr);
    } else {
        // The item is a temporary: the display keeps its own copy.
        const dsp::sampler::automation_item item = make_automation_item(s.target);
        automation_access* access = editor.shared_menus.get_automation_access();
        const VST::Controls::menu_ref menu(editor.shared_menus.get_automation_options());
        const auto arguments = [&](auto make) {
            return make(s.rect, family_listener(plan), s.tag, access, menu, CPoint(), item, background, extra, s.scale,
                        s.offset, s.steps, s.origin, s.coarse, second, s.style, s.drag_pixels, s.fine_drag_pixels,
                        construction_font, s.text_colour, palette(117, 2), palette(32, 2), palette(112, 2), s.fill,
                        s.highlight_fill, s.text_offset, s.font_size, s.align, s.formatter, true, s.background.at,
                        extra_at, second_at, s.active_colour, third, s.third.at, nullptr, CPoint(), no_text,
                        s.max_length, s.last_colour, family_font_style, family_font_style2, family_message_id,
                        nullptr, family_offer_custom_learn, family_offer_extended_entries);
        };
        if (s.kind == display_kind::automation)
            display = arguments([](auto&&... a) -> CVSTParamDisplayDeluxe* { return new automation_param_display(a...); });
        else
            display =
                arguments([](auto&&... a) -> CVSTParamDisplayDeluxe* { return new obl_automation_param_display(a...); });
    }
    return plan.place(family_entry(s.tag), s.into, display, s.then);
}

// ---- option menus --------------------------------------------------------------------------------------

VST::Controls::vst_option_menu* build_option_menu(construction_plan& plan, const option_menu_spec& s,
                                                  platform::option_menu::menu* menu) {
    const CPoint at = s.background.at;
    auto* control = new VST::Controls::vst_option_menu(
        s.rect, family_listener(plan), s.tag, family_bitmap(plan, s.background),
        s.pressed_bitmap != 0 ? plan.bitmap(s.pressed_bitmap) : nullptr, at, s.style, s.fill, s.pressed_fill,
        construction_font, s.text_colour, s.text_offset, s.font_size, s.align, menu, s.initial_text, s.drag_stepping,
        s.step_pixels, s.pressed_at.value_or(at), s.hover_at.value_or(at), s.hover_text_colour, s.disabled_at,
        s.popup_offset, s.text_rect);
    return plan.place(family_entry(s.tag), s.into, control, s.then);
}

VST::Controls::dynamic_option_menu_ex* build_dynamic_option_menu(construction_plan& plan, const option_menu_spec& s,
                                                                 platform::option_menu::menu* menu) {
    const CPoint at = s.background.at;
    auto* control = new VST::Controls::dynamic_option_menu_ex(
        s.rect, family_listener(plan), s.tag, menu, family_bitmap(plan, s.background),
        s.pressed_bitmap != 0 ? plan.bitmap(s.pressed_bitmap) : nullptr, at, s.style, s.fill, s.pressed_fill,
        construction_font, s.text_colour, s.text_offset, s.font_size, s.align, s.pressed_at.value_or(at),
        s.hover_at.value_or(at), s.hover_text_colour, s.disabled_at, s.popup_offset);
    return plan.place(family_entry(s.tag), s.into, control, s.then);
}

// ---- buttons and lamps ---------------------------------------------------------------------------------

namespace {
int32_t family_image_height(const button_spec& s) {
    return s.image_height > 0 ? s.image_height : int32_t(s.rect.height());
}
} // namespace

VST::Controls::CVSTKickButton* build_kick_button(construction_plan& plan, const button_spec& s) {
    auto* button = new VST::Controls::CVSTKickButton(s.rect, family_listener(plan), s.tag, family_image_height(s),
                                                     family_bitmap(plan, s.strip), nullptr, s.strip.at, s.style, false);
    return plan.place(family_entry(s.tag), s.into, button, s.then);
}

VST::Controls::CVSTOnOffButton* build_on_off_button(construction_plan& plan, const button_spec& s) {
    auto* button = new VST::Controls::CVSTOnOffButton(s.rect, family_listener(plan), s.tag,
                                                      family_bitmap(plan, s.strip), nullptr, s.style, s.strip.at,
                                                      family_image_height(s), false);
    return plan.place(family_entry(s.tag), s.into, button, s.then);
}

VST::Controls::CVSTPeakMeter* build_peak_lamp(construction_plan& plan, const peak_lamp_spec& s) {
    // No listener: the editor lights it.
    auto* lamp = new VST::Controls::CVSTPeakMeter(s.rect, s.tag, family_bitmap(plan, s.strip), nullptr, s.images,
                                                  s.image_height, 0, s.hold, s.fall, s.strip.at);
    return plan.place(family_entry(s.tag), s.into, lamp, s.then);
}

} // namespace VST::quendel
