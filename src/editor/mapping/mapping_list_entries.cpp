#include "editor/mapping/mapping_list_entries.h"

#include <atomic>
#include <memory>

#include "engine/layer/layer_audio.h"
#include "gui/frame.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"
#include "voice/legato.h"

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;

constexpr int32_t entries_list_room = 15;
constexpr int32_t entries_modules_room = 7;

// Bypass bits the audio thread reads are flipped in one atomic exclusive-or.
void entries_toggle_bypass(int32_t& flags, int32_t bit) {
    std::atomic_ref<int32_t>(flags).fetch_xor(bit, std::memory_order_relaxed);
}

bool entries_hit(const mapping_row& r, const CPoint& where) {
    return where.x >= r.rect.left && where.x < r.rect.right && where.y >= r.rect.top && where.y < r.rect.bottom;
}

mapping_row entries_row(const CRect& area, int32_t& y) {
    mapping_row r;
    r.kind = row_group;
    r.rect = CRect(area.left, y, area.right, y + mapping_row_height);
    r.with_icon = true;
    y += mapping_row_height;
    return r;
}

} // namespace

// ---- alternates ------------------------------------------------------------------------------------

void alternates_list_content::draw_list(mapping_sections_display& list, CDrawContext* context) {
    draw_rows(list, context, true);
}

int32_t alternates_list_content::content_height(const mapping_sections_display& list) const {
    if (!list.layer) return entries_list_room;
    return mapping_row_height * int32_t(list.layer->get_alternates().size()) + entries_list_room;
}

std::vector<mapping_row> alternates_list_content::rows(const mapping_sections_display& list) const {
    std::vector<mapping_row> out;
    if (!list.layer) return out;
    layer_audio& layer = *list.layer;
    const CRect& area = list.getViewSize();
    int32_t y = int32_t(area.top) - scroll_offset;
    const bool all_bypassed = (layer.get_flags() & flag_all_alternates_bypassed) != 0;
    // Never sorted: the list order is the alternates' own.
    for (dsp::sampler::alternate& a : layer.get_alternates()) {
        mapping_row r = entries_row(area, y);
        r.target = mapping_row_target::alternate;
        r.text = a.get_name();
        r.alternate = &a;
        r.id = a.get_id();
        r.highlighted = a.get_id() == layer.get_selected_alternate();
        r.secondary = all_bypassed || a.has_flag(dsp::sampler::alternate_info::flag_bypass);
        r.section = layer.find_section(a.own_section_id);
        out.push_back(std::move(r));
    }
    return out;
}

void alternates_list_content::press(mapping_sections_display& list, const CPoint& where, int32_t buttons) {
    const mapping_click click(buttons);
    int32_t now = 0;
    take_focus_and_time(list, click.secondary, now);
    if (!list.layer) return;
    const CRect& area = list.getViewSize();
    for (const mapping_row& r : rows(list)) {
        if (r.rect.bottom <= area.top || r.rect.top >= area.bottom || !entries_hit(r, where)) continue;
        if (click.option || where.x < r.rect.left + mapping_icon_zone)
            entries_toggle_bypass(r.alternate->flags, dsp::sampler::alternate_info::flag_bypass);
        else
            list.layer->set_selected_alternate(r.id);
        list.setDirty(true);
        send(list, event_refresh_page);
        return;
    }
    if (empty_double_click(now) && !make_alternate(list)) return;
    last_empty_click = now;
    empty_clicked_before = true;
}

bool alternates_list_content::make_alternate(mapping_sections_display& list) {
    layer_audio& layer = *list.layer;
    const std::string name = layer.make_unique_alternate_name(new_alternate_prefix);
    dsp::sampler::keygroup_settings made;
    made.name = name;
    const int32_t section_id = layer.add_keygroup(std::make_unique<keygroup>(made));
    if (layer.find_section(section_id) == nullptr) return false;
    const int32_t id = layer.add_alternate(dsp::sampler::alternate(name, 0, section_id));
    // Linked only once the alternate exists: the layer's rebuild drops a section whose alternate
    // is missing.
    {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock> hold(layer.get_layer_lock());
        if (keygroup* own = layer.find_section(section_id)) own->set_owner_alternate(id);
    }
    layer.refresh_sections();
    layer.set_selected_alternate(id);
    list.setDirty(true);
    send(list, event_alternate_made, id);
    send(list, event_refresh_page);
    send(list, event_lists_changed);
    return true;
}

// ---- legato entries --------------------------------------------------------------------------------

void legato_list_content::draw_list(mapping_sections_display& list, CDrawContext* context) {
    draw_rows(list, context, true);
}

int32_t legato_list_content::content_height(const mapping_sections_display& list) const {
    if (!list.layer) return entries_list_room;
    return mapping_row_height * int32_t(list.layer->get_legatos().size()) + entries_list_room;
}

std::vector<mapping_row> legato_list_content::rows(const mapping_sections_display& list) const {
    std::vector<mapping_row> out;
    if (!list.layer) return out;
    layer_audio& layer = *list.layer;
    const CRect& area = list.getViewSize();
    int32_t y = int32_t(area.top) - scroll_offset;
    const bool all_bypassed = layer.is_legato_bypassed();
    for (const std::unique_ptr<dsp::sampler::legato>& l : layer.get_legatos()) {
        mapping_row r = entries_row(area, y);
        r.text = l->get_name();
        r.id = l->get_id();
        r.highlighted = l->get_id() == layer.get_selected_legato();
        r.secondary = all_bypassed || l->is_bypassed();
        out.push_back(std::move(r));
    }
    return out;
}

void legato_list_content::press(mapping_sections_display& list, const CPoint& where, int32_t buttons) {
    const mapping_click click(buttons);
    int32_t now = 0;
    take_focus_and_time(list, click.secondary, now);
    if (!list.layer) return;
    layer_audio& layer = *list.layer;
    const CRect& area = list.getViewSize();
    for (const mapping_row& r : rows(list)) {
        if (r.rect.bottom <= area.top || r.rect.top >= area.bottom || !entries_hit(r, where)) continue;
        if (click.option || where.x < r.rect.left + mapping_icon_zone) {
            if (dsp::sampler::legato* l = layer.find_legato_entry(r.id))
                entries_toggle_bypass(l->flags, dsp::sampler::legato::flag_bypass);
        } else {
            layer.set_selected_legato(r.id);
        }
        list.setDirty(true);
        send(list, event_refresh_page);
        return;
    }
    if (empty_double_click(now)) {
        const int32_t id = layer.add_legato(dsp::sampler::legato(layer.make_unique_legato_name(new_legato_prefix), 0));
        layer.set_selected_legato(id);
        list.setDirty(true);
        send(list, event_legato_to_end, id);
        send(list, event_refresh_page);
        send(list, event_legato_made, id);
    }
    last_empty_click = now;
    empty_clicked_before = true;
}

// ---- modules and surround --------------------------------------------------------------------------

void modules_list_content::draw_list(mapping_sections_display& list, CDrawContext* context) {
    draw_rows(list, context, false);
}

int32_t modules_list_content::content_height(const mapping_sections_display& list) const {
    if (!list.layer) return entries_modules_room;
    const mapping_section_index index(*list.layer);
    const int32_t sections = int32_t(index.listed_count());
    const int32_t alternates = int32_t(list.layer->get_alternates().size());
    return mapping_row_height * (1 + sections + alternates + (alternates > 0 ? 1 : 0) +
                                 (index.has_free_section() ? 1 : 0)) +
           entries_modules_room;
}

std::vector<mapping_row> modules_list_content::rows(const mapping_sections_display& list) const {
    std::vector<mapping_row> out;
    if (!list.layer) return out;
    layer_audio& layer = *list.layer;
    const CRect& area = list.getViewSize();
    int32_t y = int32_t(area.top) - scroll_offset;
    mapping_row whole = entries_row(area, y);
    whole.with_icon = false;
    whole.target = mapping_row_target::layer_section;
    whole.text = "layer";
    whole.id = keygroup::layer_section_id;
    whole.section = layer.find_section(keygroup::layer_section_id);
    whole.highlighted = is_row_selected(whole.section);
    out.push_back(std::move(whole));
    mapping_row rule;
    rule.kind = row_separator;
    rule.rect = CRect(area.left, y, area.right, y + mapping_separator_height);
    y += mapping_separator_height;
    out.push_back(std::move(rule));
    append_section_rows(out, layer, area, y, false);
    return out;
}

bool modules_list_content::is_row_selected(const keygroup* section) {
    return section != nullptr && section->has_flag(keygroup::flag_edit_selected);
}

void modules_list_content::press(mapping_sections_display& list, const CPoint& where, int32_t buttons) {
    const mapping_click click(buttons);
    int32_t now = 0;
    take_focus_and_time(list, click.secondary, now);
    if (!list.layer) return;
    for (const mapping_row& r : rows(list)) {
        if (r.kind == row_header || r.kind == row_separator || !entries_hit(r, where)) continue;
        // An alternate's row stands for the alternate's own section.
        const int32_t id = r.target == mapping_row_target::alternate ? r.alternate->own_section_id : r.id;
        select_id(list, id);
        list.setDirty(true);
        send(list, event_page_update);
        return;
    }
}

int32_t modules_list_content::get_selected_id(const mapping_sections_display&) const { return 0; }

void modules_list_content::select_id(mapping_sections_display& list, int32_t id) {
    if (!list.layer) return;
    layer_audio& layer = *list.layer;
    keygroup* chosen = layer.find_section(id);
    if (!chosen) return;
    // The modifiers of the latest event, not the click's word (a query of the pointer would
    // add nothing to them but a wait for the display).
    platform::gui::CFrame* frame = list.getFrame();
    const bool command = frame && (frame->getLastButtons() & platform::gui::kCommand) != 0;
    if (command) {
        if (!chosen->has_flag(keygroup::flag_edit_selected))
            chosen->set_flag(keygroup::flag_edit_selected, true);
        else if (layer.count_edit_selected_sections() > 1)
            chosen->set_flag(keygroup::flag_edit_selected, false);
        return;
    }
    for (keygroup& s : layer.get_sections())
        if (&s != chosen) s.set_flag(keygroup::flag_edit_selected, false);
    chosen->set_flag(keygroup::flag_edit_selected, true);
}

int32_t surround_list_content::get_selected_id(const mapping_sections_display& list) const {
    return list.layer ? list.layer->get_surround_target() : 0;
}

void surround_list_content::select_id(mapping_sections_display& list, int32_t id) {
    if (list.layer) list.layer->set_surround_target(id);
}

} // namespace VST::quendel
