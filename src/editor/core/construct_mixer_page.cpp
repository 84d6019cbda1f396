// Page 6, the mixer page: the row of channel strips in the channel panel, with its scroll bar,
// the channel list (with its list-panel button) and the group list in the
// upper panel. The row holds what every strip is built from, the strip's own effect column
// included; the strips come with the mixer's full update (set_mixer).
#include "editor/core/construct_mixer_page.h"

#include <algorithm>

#include "editor/core/construct_section_page.h"
#include "editor/core/construction_areas.h"
#include "editor/core/construction_families.h"
#include "editor/core/vst_effect_editor.h"
#include "editor/mixer/channel_edit_view.h"
#include "editor/mixer/mixer_channels_display_edit.h"
#include "controls/buttons.h"
#include "plugin/global_settings.h"

namespace VST::quendel::mixer_page {

namespace {

// An output count of the settings, as a strip's output menu can offer it.
int32_t mixer_output_count(int32_t stored) {
    return std::clamp(stored, 0, ::quendel::settings::global_settings::max_outputs);
}

fx_view_context mixer_strip_effect_views(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    fx_view_context c;
    // The strip is its own effect column's listener.
    c.bitmaps = e.effect_view_bitmaps;
    c.header_bitmap = plan.bitmap(44);
    set_effect_view_colours(c);
    c.font_name = construction_font;
    c.preset_context = e.menu_owner_block.data();
    c.automation_menu = e.shared_menus.get_automation_options();
    c.bitmap_b = plan.bitmap(45);
    c.bitmap_c = plan.bitmap(47);
    c.file_services = {&e.settings, &e.audio_pools, &e.audio_pools};
    c.engine = &e.engine;
    c.automation = e.shared_menus.get_automation_access();
    return c;
}

void mixer_make_channel_row(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    channel_strip_parameters p;
    p.listener = &e;
    p.ground = plan.bitmap(33);
    p.buttons = plan.bitmap(32);
    p.font_size = construction_font_size;
    p.label_colour = palette(107, 2);
    p.send_off_colour = palette(32, 7);
    p.font_name = construction_font;
    p.menu_bitmaps = {plan.bitmap(15), plan.bitmap(15), plan.bitmap(15), plan.bitmap(15)};
    p.menu_heights = {11, 11, 11, 11};
    p.menu_owner = e.menu_owner_block.data();
    p.knob = plan.bitmap(47);
    p.knob_frames = 127;
    // The settings are the process's; another instance's settings page may change them.
    p.mono_outputs = mixer_output_count(e.settings.mono_outputs);
    p.stereo_outputs = mixer_output_count(e.settings.stereo_outputs);
    p.engine = &e.engine;
    p.meters = plan.bitmap(34);
    p.meter_segment = 3;
    p.name_colours = {palette(17, 2), palette(12, 2), palette(102, 2), palette(92, 2), palette(77, 2), palette(22, 2)};
    p.effect_views = mixer_strip_effect_views(plan);
    p.effect_scroll_bar.rect = strip_effect_bar;
    p.effect_scroll_bar.background = plan.bitmap(12);
    p.effect_scroll_bar.handle = plan.bitmap(2);
    p.effect_scroll_bar.background_offset = strip_effect_bar_ground;
    p.effect_scroll_bar.style = VST::Controls::slider_style::hit_across;
    channel_scroll_bar_setup bar;
    bar.rect = channel_row_bar;
    bar.listener = &e.mixer_listener;
    bar.background = plan.bitmap(mixer_bitmap);
    bar.handle = plan.bitmap(2);
    bar.background_offset = channel_row_bar_ground;
    auto* row = new channel_edit_view(channel_row_rect, plan.bitmap(mixer_bitmap), channel_row_ground, 0, p, bar,
                                      &e.engine);
    plan.place(channel_row_entry, container_id::channel_panel, row);
    plan.keep(e.channel_strips, row);
    plan.keep(e.mixer_listener.view, row);
}

// mixer list views: what the upper panel's two lists share.
mixer_list_setup mixer_list_base(construction_plan& plan, const CRect& rect, const CPoint& ground,
                                 const CPoint& rows_ground, const CPoint& bar_ground) {
    CVSTEffectEditor& e = plan.editor();
    mixer_list_setup s;
    s.rect = rect;
    s.background = plan.bitmap(mixer_bitmap);
    s.background_origin = ground;
    s.display_rect = list_rows_rect;
    s.display_origin = rows_ground;
    s.bar.rect = list_bar_rect;
    s.bar.background = plan.bitmap(mixer_bitmap);
    s.bar.handle = plan.bitmap(2);
    s.bar.background_offset = bar_ground;
    s.font_name = construction_font;
    s.font_size = construction_font_size;
    s.colours = {palette(17, 2), palette(2, 7), palette(12, 2), palette(12, 2), palette(17, 2)};
    s.menu_owner = e.menu_owner_block.data();
    s.editor = &e;
    return s;
}

// mixer list views: the channel list with its layout button and the group list.
void mixer_make_lists(construction_plan& plan) {
    CVSTEffectEditor& e = plan.editor();
    mixer_channels_headers h;
    h.engine = &e.engine;
    h.button_bitmap = plan.bitmap(list_panel_button_bitmap);
    h.button_look = list_panel_button_look;
    auto* channels = new mixer_channels_display_edit(
        mixer_list_base(plan, channel_list_rect, channel_list_ground, channel_list_rows_ground, channel_list_bar_ground),
        h);
    plan.place(channel_list_entry, container_id::mixer_upper_panel, channels);
    // The list holds its button; the plan holds one more reference until the commit takes it.
    VST::Controls::CVSTOnOffButton* button = channels->get_layout_button();
    button->remember();
    plan.place_member(list_panel_button_entry, button, channel_list_entry);
    plan.closing([button](construction_plan&) { button->forget(); });
    auto* groups = new mixer_groups_edit_view(
        mixer_list_base(plan, group_list_rect, group_list_ground, group_list_rows_ground, group_list_bar_ground),
        palette(17, 2), palette(12, 2));
    plan.place(group_list_entry, container_id::mixer_upper_panel, groups);
}

} // namespace

} // namespace VST::quendel::mixer_page

namespace VST::quendel {

void construct_mixer_page(construction_plan& plan) {
    using namespace mixer_page;
    mixer_make_channel_row(plan);

    // mixer list views: the channel list (with its layout button, registered at 315) and the group list
    mixer_make_lists(plan);
}

} // namespace VST::quendel
