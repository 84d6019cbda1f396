#include "editor/mapping/mapping_list_sections.h"

#include <algorithm>

#include "controls/automation_options.h"
#include "engine/layer/layer_audio.h"
#include "engine/project/zone_clipboard.h"
#include "gui/frame.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

constexpr int32_t sections_list_empty_height = 49;
constexpr int32_t sections_list_free_room = 21;
constexpr int32_t sections_text_offset_free = 4;
constexpr int32_t sections_text_offset_alternate = 19;

// The files' row flags and every section's shown flag cleared: nothing is shown.
void sections_list_show_nothing(layer_audio& layer) {
    layer.clear_flags(layer_audio::flag_show_unsectioned | layer_audio::flag_show_midi_file_zones);
    for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_shown, false);
}

void sections_list_toggle_layer_flag(layer_audio& layer, uint32_t flag) {
    // One atomic and or or on the one bit: a bit the audio thread or another view sets meanwhile stays.
    if ((layer.get_flags() & flag) != 0)
        layer.clear_flags(flag);
    else
        layer.set_flags(flag);
}

dsp::sampler::automation_item sections_list_mute_target(int32_t section_id) {
    dsp::sampler::automation_item mute;
    mute.target_type = dsp::sampler::automation_item::target_section_parameter;
    mute.section_id = section_id;
    mute.parameter = 21;
    mute.minimum = 0.0f;
    mute.maximum = 1.0f;
    return mute;
}

} // namespace

void mapping_sections_content::draw_list(mapping_sections_display& list, CDrawContext* context) {
    draw_rows(list, context, true);
}

int32_t mapping_sections_content::content_height(const mapping_sections_display& list) const {
    if (!list.layer) return sections_list_empty_height;
    const mapping_section_index index(*list.layer);
    const int32_t sections = int32_t(index.listed_count());
    const int32_t alternates = int32_t(list.layer->get_alternates().size());
    return mapping_row_height * (sections + alternates + 2 + (alternates > 0 ? 1 : 0) +
                                 (index.has_free_section() ? 1 : 0)) +
           sections_list_free_room;
}

std::vector<mapping_row> mapping_sections_content::rows(const mapping_sections_display& list) const {
    std::vector<mapping_row> out;
    if (!list.layer) return out;
    layer_audio& layer = *list.layer;
    const CRect& area = list.getViewSize();
    int32_t y = int32_t(area.top) - scroll_offset;
    const auto group = [&](const char* text, mapping_row_target target, uint32_t flag) {
        mapping_row r;
        r.kind = row_group;
        r.target = target;
        r.rect = CRect(area.left, y, area.right, y + mapping_row_height);
        r.text = text;
        r.highlighted = (layer.get_flags() & flag) != 0;
        y += mapping_row_height;
        out.push_back(std::move(r));
    };
    group("unassigned audio files", mapping_row_target::unassigned_files, layer_audio::flag_show_unsectioned);
    group("midi files", mapping_row_target::midi_files, layer_audio::flag_show_midi_file_zones);
    mapping_row rule;
    rule.kind = row_separator;
    rule.rect = CRect(area.left, y, area.right, y + mapping_separator_height);
    y += mapping_separator_height;
    out.push_back(std::move(rule));
    append_section_rows(out, layer, area, y, true);
    return out;
}

bool mapping_sections_content::find_last_shown_section_row(const mapping_sections_display& list,
                                                           mapping_row& found) const {
    bool any = false;
    for (mapping_row& r : rows(list)) {
        if (r.target != mapping_row_target::section || !r.section->has_flag(keygroup::flag_shown)) continue;
        found = std::move(r);
        any = true;
    }
    return any;
}

void mapping_sections_content::press(mapping_sections_display& list, const CPoint& where, int32_t buttons) {
    const mapping_click click(buttons);
    int32_t now = 0;
    const bool double_click = take_focus_and_time(list, click.secondary, now);
    if (!list.layer) return;
    for (const mapping_row& r : rows(list)) {
        if (r.kind == row_header || r.kind == row_separator) continue;
        if (where.x < r.rect.left || where.x >= r.rect.right || where.y < r.rect.top || where.y >= r.rect.bottom)
            continue;
        press_row(list, r, where, buttons, double_click);
        return;
    }
    press_empty(list, where, click, now);
}

void mapping_sections_content::press_row(mapping_sections_display& list, const mapping_row& row, const CPoint& where,
                                         int32_t buttons, bool double_click) {
    layer_audio& layer = *list.layer;
    const mapping_click click(buttons);
    switch (row.target) {
    case mapping_row_target::unassigned_files:
    case mapping_row_target::midi_files: {
        const bool files = row.target == mapping_row_target::unassigned_files;
        const uint32_t flag = files ? layer_audio::flag_show_unsectioned : layer_audio::flag_show_midi_file_zones;
        if (click.command) {
            sections_list_toggle_layer_flag(layer, flag);
            layer.deselect_invisible_zones();
        } else {
            sections_list_show_nothing(layer);
            layer.set_flags(flag);
            if (files)
                layer.select_unassigned_zones();
            else
                layer.select_midi_zones();
        }
        break;
    }
    case mapping_row_target::alternate: {
        const int32_t n = layer.count_sections_in_alternate(row.id);
        const int32_t shown = layer.count_selected_sections_in_alternate(row.id);
        if (click.command) {
            if (shown == n)
                layer.deselect_sections_in_alternate(row.id);
            else
                layer.select_sections_in_alternate(row.id);
        } else if (!(click.secondary && shown == n)) {
            layer.deselect_all_zones();
            sections_list_show_nothing(layer);
            layer.select_sections_in_alternate(row.id);
            layer.select_visible_zones();
        }
        break;
    }
    case mapping_row_target::section:
        // A rename that starts sends nothing.
        if (press_section(list, row, where, click, double_click)) return;
        break;
    default: return;
    }
    list.setDirty(true);
    send(list, event_zones_changed);
}

bool mapping_sections_content::press_section(mapping_sections_display& list, const mapping_row& row,
                                             const CPoint& where, const mapping_click& click, bool double_click) {
    layer_audio& layer = *list.layer;
    keygroup& s = *row.section;
    const bool in_icon = where.x >= row.rect.left && where.x < row.rect.left + mapping_icon_zone;
    const int32_t text_offset =
        row.kind == row_free_section ? sections_text_offset_free : sections_text_offset_alternate;
    if (click.option) {
        toggle_mute(list, s);
        return false;
    }
    if (in_icon) {
        if (click.secondary)
            popup_mute_automation(list, row);
        else
            toggle_mute(list, s);
        return false;
    }
    if (click.command) {
        s.set_flag(keygroup::flag_shown, !s.has_flag(keygroup::flag_shown));
        layer.deselect_invisible_zones();
        return false;
    }
    if (click.secondary && list.menu) {
        const int32_t id = row.id;
        const bool free_row = row.kind == row_free_section;
        const int32_t chosen = list.popup_section_menu(where);
        // The menu acted already: the rows are read again.
        if (!list.layer) return true;
        if (chosen == menu_item_rename) {
            for (const mapping_row& r : rows(list))
                if (r.target == mapping_row_target::section && r.id == id) {
                    begin_rename(list, id, r.section->get_name(), r.rect, text_offset);
                    return true;
                }
        } else if (chosen == menu_item_duplicate && free_row) {
            mapping_row last;
            if (find_last_shown_section_row(list, last)) {
                begin_rename(list, last.id, last.section->get_name(), last.rect, sections_text_offset_free);
                return true;
            }
        }
        return false;
    }
    const bool shown = s.has_flag(keygroup::flag_shown);
    if (double_click && shown && layer.count_selected_mapping_rows() == 1) {
        begin_rename(list, s.get_id(), s.get_name(), row.rect, text_offset);
        return true;
    }
    if (click.secondary && shown) return false;
    sections_list_show_nothing(layer);
    s.set_flag(keygroup::flag_shown, true);
    layer.select_section_zones(s.get_id());
    return false;
}

void mapping_sections_content::press_empty(mapping_sections_display& list, const CPoint& where,
                                           const mapping_click& click, int32_t now) {
    layer_audio& layer = *list.layer;
    if (click.secondary && list.menu) {
        for (keygroup& s : layer.get_sections()) s.set_flag(keygroup::flag_shown, false);
        layer.deselect_all_zones();
        send(list, event_clear_sample_editor);
        send(list, event_zones_changed);
        list.popup_section_menu(where);
        return;
    }
    if (empty_double_click(now)) {
        dsp::sampler::keygroup_settings made;
        made.name = layer.make_unique_name(new_section_prefix);
        const int32_t id = layer.add_keygroup(std::make_unique<keygroup>(made));
        dsp::sampler::zone_clipboard::move_to_section(layer, id);
        list.setDirty(true);
        send(list, event_section_made, id);
        send(list, event_lists_changed);
        send(list, event_zones_changed);
    }
    last_empty_click = now;
    empty_clicked_before = true;
}

void mapping_sections_content::toggle_mute(mapping_sections_display& list, keygroup& section) {
    const bool muted = !section.has_flag(keygroup::flag_mute);
    // One atomic or or and: a voice that starts meanwhile reads the old or the new word.
    section.set_flag(keygroup::flag_mute, muted);
    list.layer->set_automation_value(sections_list_mute_target(section.get_id()), muted ? 1.0f : 0.0f);
}

void mapping_sections_content::popup_mute_automation(mapping_sections_display& list, const mapping_row& row) {
    auto* menu = dynamic_cast<automation_options_ex*>(list.automation_menu.get());
    if (!menu) return;
    platform::gui::held_views held;
    held.add(&list);
    platform::gui::CFrame* frame = list.getFrame();
    if (frame) held.add(frame);
    memory::intrusive_ptr<platform::option_menu::menu> holding(menu);
    menu->set_target(sections_list_mute_target(row.id), true, false);
    const CPoint origin = list.getFrameOrigin();
    const CPoint at(origin.x + row.rect.left, origin.y + row.rect.bottom);
    list.popup_active = true;
    Controls::control_tracking = 1;
    try {
        if (frame && frame->hasNativeView())
            menu->popup(frame, at);
        else
            menu->popup_unavailable(frame, at);
    } catch (...) {
        Controls::control_tracking = 0;
        list.popup_active = false;
        throw;
    }
    Controls::control_tracking = 0;
    list.popup_active = false;
    list.setDirty(true);
}

} // namespace VST::quendel
