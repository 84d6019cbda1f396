#include "editor/mapping/mapping_list_rows.h"

#include <algorithm>
#include <cstdio>

#include "engine/automation/automation_item.h"
#include "controls/clip_scope.h"
#include "engine/layer/layer_audio.h"
#include "gui/frame.h"
#include "gui/ticks.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"

namespace VST::quendel {

namespace {

using dsp::sampler::keygroup;

// The list's colours in the order the construction gives them.
enum mapping_colour : std::size_t {
    colour_background,
    colour_row,
    colour_header,
    colour_highlight,
    colour_highlighted_text,
    colour_separator,
    colour_secondary_text,
    colour_keyswitch_hold,
};

constexpr int32_t mapping_mute_parameter = 21;
constexpr int32_t mapping_icon_strip_x = 105;
constexpr int32_t mapping_icon_size = 9;

CColor mapping_colour_of(const mapping_sections_display& list, mapping_colour c) {
    return list.list_look.colours[std::size_t(c)];
}

} // namespace

std::string mapping_key_marker(int32_t key) {
    static const char* const names[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    char out[16];
    std::snprintf(out, sizeof out, "(%s%d)", names[key % 12], key / 12 - 2);
    return out;
}

bool mapping_name_less(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

bool mapping_is_listed_section(const keygroup& s) {
    return s.get_owner_alternate() == 0 && !s.is_layer_section();
}

CRect mapping_text_rect(const mapping_row& row, bool icon_column) {
    const CRect& r = row.rect;
    int32_t x = int32_t(r.left) + 5 + (icon_column || row.kind == row_header ? 3 : 0);
    if (row.kind == row_free_section || row.kind == row_group || row.kind == row_alternate) x += 15;
    if (row.kind == row_alternate_section) x += 30;
    return CRect(x, r.top, r.right - mapping_marker_room, r.bottom);
}

std::string mapping_fitted_text(CDrawContext* context, const mapping_row& row, bool icon_column) {
    std::string text = row.text;
    if (row.kind == row_header)
        for (char& c : text)
            if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    const CRect place = mapping_text_rect(row, icon_column);
    return Controls::CVSTControl::fit_text(context, place.right - place.left, text);
}

mapping_click::mapping_click(int32_t buttons)
    : command((buttons & platform::gui::kCommand) != 0),
      option((buttons & platform::gui::kAlt) != 0),
      shift((buttons & platform::gui::kShift) != 0) {
    const bool right = (buttons & platform::gui::kRButton) != 0 ||
                       ((buttons & platform::gui::kLButton) != 0 && (buttons & platform::gui::kControl) != 0);
    secondary = right && !command && !option;
}

// ---- the row sequence of the section lists ---------------------------------------------------------

void append_section_rows(std::vector<mapping_row>& out, dsp::sampler::layer_audio& layer, const CRect& list_rect,
                         int32_t& y, bool sections_layout) {
    const bool by_name = (layer.get_view_options() & dsp::sampler::layer_audio::view_alphabetical) != 0;
    const auto row_at = [&](int32_t height) {
        const CRect r(list_rect.left, y, list_rect.right, y + height);
        y += height;
        return r;
    };
    const auto separator = [&] {
        mapping_row r;
        r.kind = row_separator;
        r.rect = row_at(mapping_separator_height);
        out.push_back(std::move(r));
    };
    const auto header = [&](const char* text) {
        mapping_row r;
        r.kind = row_header;
        r.rect = row_at(mapping_row_height);
        r.text = text;
        out.push_back(std::move(r));
    };
    const auto section_row = [&](keygroup& s, mapping_row_kind kind) {
        mapping_row r;
        r.kind = kind;
        r.target = mapping_row_target::section;
        r.rect = row_at(mapping_row_height);
        r.text = s.get_name();
        r.section = &s;
        r.id = s.get_id();
        if (sections_layout) {
            r.highlighted = s.has_flag(keygroup::flag_shown);
            r.secondary = s.has_flag(keygroup::flag_mute);
            r.with_icon = true;
        } else {
            r.highlighted = s.has_flag(keygroup::flag_edit_selected);
        }
        out.push_back(std::move(r));
    };
    const auto sorted = [&](std::vector<keygroup*>& sections) {
        if (by_name)
            std::sort(sections.begin(), sections.end(),
                      [](const keygroup* a, const keygroup* b) { return mapping_name_less(a->get_name(), b->get_name()); });
    };

    std::vector<dsp::sampler::alternate*> alternates;
    for (dsp::sampler::alternate& a : layer.get_alternates()) alternates.push_back(&a);
    if (by_name)
        std::sort(alternates.begin(), alternates.end(), [](const dsp::sampler::alternate* a, const dsp::sampler::alternate* b) {
            return mapping_name_less(a->get_name(), b->get_name());
        });
    const mapping_section_index index(layer);

    if (!alternates.empty()) {
        header("alternates / sections");
        for (dsp::sampler::alternate* a : alternates) {
            mapping_row r;
            r.kind = sections_layout ? row_alternate : row_free_section;
            r.target = mapping_row_target::alternate;
            r.rect = row_at(mapping_row_height);
            r.text = "A " + a->get_name();
            r.alternate = a;
            r.id = a->get_id();
            r.section = index.find(a->own_section_id);
            if (sections_layout) {
                r.secondary = true;
            } else {
                r.highlighted = r.section != nullptr && r.section->has_flag(keygroup::flag_edit_selected);
            }
            out.push_back(std::move(r));
            std::vector<keygroup*> members = index.members_of(*a);
            sorted(members);
            for (keygroup* s : members) section_row(*s, row_alternate_section);
        }
    }
    separator();
    std::vector<keygroup*> free = index.free_sections();
    if (!free.empty()) {
        header("sections");
        sorted(free);
        for (keygroup* s : free) section_row(*s, row_free_section);
    }
}

mapping_section_index::mapping_section_index(dsp::sampler::layer_audio& layer) {
    for (keygroup& s : layer.get_sections()) {
        all_by_id_.push_back({s.get_id(), &s});
        if (mapping_is_listed_section(s)) ordinary_.push_back({s.get_id(), &s});
    }
    std::stable_sort(all_by_id_.begin(), all_by_id_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorted by id for the lookups; the position in the list keeps the list's order.
    for (std::size_t i = 0; i < ordinary_.size(); ++i) by_id_.push_back({ordinary_[i].first, i});
    std::sort(by_id_.begin(), by_id_.end());
    in_alternate_.assign(ordinary_.size(), false);
    for (const dsp::sampler::alternate& a : layer.get_alternates())
        for (std::size_t i : positions_of(a)) in_alternate_[i] = true;
}

std::vector<std::size_t> mapping_section_index::positions_of(const dsp::sampler::alternate& a) const {
    std::vector<std::size_t> found;
    const auto take = [&](const std::vector<dsp::sampler::alternate_slot>& slots) {
        for (const dsp::sampler::alternate_slot& slot : slots) {
            if (slot.section_id == 0) continue;
            const auto at = std::lower_bound(by_id_.begin(), by_id_.end(), std::pair<int32_t, std::size_t>{slot.section_id, 0});
            if (at != by_id_.end() && at->first == slot.section_id) found.push_back(at->second);
        }
    };
    take(a.main_slots);
    take(a.counter_slots);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

keygroup* mapping_section_index::find(int32_t id) const {
    const auto at = std::lower_bound(all_by_id_.begin(), all_by_id_.end(), id,
                                     [](const auto& entry, int32_t wanted) { return entry.first < wanted; });
    return at != all_by_id_.end() && at->first == id ? at->second : nullptr;
}

std::vector<keygroup*> mapping_section_index::members_of(const dsp::sampler::alternate& a) const {
    std::vector<keygroup*> out;
    for (std::size_t i : positions_of(a)) out.push_back(ordinary_[i].second);
    return out;
}

std::vector<keygroup*> mapping_section_index::free_sections() const {
    std::vector<keygroup*> out;
    for (std::size_t i = 0; i < ordinary_.size(); ++i)
        if (!in_alternate_[i]) out.push_back(ordinary_[i].second);
    return out;
}

// ---- the content part ------------------------------------------------------------------------------

bool mapping_list_content::list_dirty(const mapping_sections_display& list) const {
    const bool visible = list.name_edit.isVisible();
    bool dirty = list.CVSTControl::isDirty() || (visible && list.name_edit.isDirty());
    if (visible != remembered_field_visible_) {
        remembered_field_visible_ = visible;
        dirty = true;
    }
    return dirty;
}

CMouseEventResult mapping_list_content::list_mouse(mapping_sections_display& list, mouse kind, CPoint& where,
                                                   int32_t buttons) {
    if (kind != mouse::down) return platform::gui::kMouseEventHandled;
    // A press may rebuild what the list shows; the list stays until the press is done.
    platform::gui::reference_hold hold(&list);
    press(list, where, buttons);
    return platform::gui::kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void mapping_list_content::list_update(mapping_sections_display& list, CDrawContext* context) {
    if (list.name_edit.isVisible()) list.name_edit.update(context);
}

void mapping_list_content::end_rename_uncommitted(mapping_sections_display& list) {
    Controls::text_edit& field = list.name_edit;
    if (!field.isVisible()) return;
    field.text = field.saved_text;
    field.modified = false;
    if (platform::gui::CFrame* frame = list.getFrame(); frame && frame->getFocusView() == &field)
        frame->setFocusView(nullptr);
    else
        field.looseFocus();
    field.setVisible(false);
    list.setDirty(true);
}

void mapping_list_content::draw_rows(mapping_sections_display& list, CDrawContext* context, bool icon_column) const {
    const CRect& area = list.getViewSize();
    {
        Controls::clip_scope clip(context, area);
        if (list.layer) {
            // One copy of the layer's assignments for every icon of the drawing.
            const dsp::sampler::automation_container automation = list.layer->get_automation();
            for (const mapping_row& r : rows(list)) {
                if (r.rect.bottom <= area.top || r.rect.top >= area.bottom) continue;
                draw_row(list, context, r, icon_column, &automation);
            }
        }
        if (list.name_edit.isVisible()) {
            platform::gui::offset_scope corner(context, CPoint(area.left, area.top));
            list.name_edit.draw(context);
        }
    }
    list.CVSTControl::setDirty(false);
}

int32_t mapping_list_content::icon_state(const dsp::sampler::automation_container* automation, const keygroup* section) {
    if (!section || !automation) return 0;
    dsp::sampler::automation_item mute;
    mute.target_type = dsp::sampler::automation_item::target_section_parameter;
    mute.section_id = section->get_id();
    mute.parameter = mapping_mute_parameter;
    mute.minimum = 0.0f;
    mute.maximum = 1.0f;
    for (int32_t kind = 0; kind < dsp::sampler::automation_item::source_kinds; ++kind)
        if (automation->has_learn(kind, mute)) return 18;
    if (const dsp::sampler::automation_item* found = automation->find(dsp::sampler::automation_item::kind_any, mute))
        return found->has_flag(dsp::sampler::automation_item::flag_bypass) ? 54 : 36;
    return 0;
}

void mapping_list_content::draw_row(const mapping_sections_display& list, CDrawContext* context, const mapping_row& row,
                                    bool list_icon_column, const dsp::sampler::automation_container* automation) const {
    // Headers keep the icon column in every list.
    const bool icon_column = list_icon_column || row.kind == row_header;
    const CRect& r = row.rect;
    context->setFillColor(mapping_colour_of(list, colour_background));
    context->fillRect(CRect(r.left, r.top, r.right, r.bottom - 1));
    const bool rule = row.kind == row_separator;
    const CColor c1 = row.kind == row_header ? mapping_colour_of(list, colour_header)
                      : rule                 ? mapping_colour_of(list, colour_separator)
                                             : mapping_colour_of(list, colour_row);
    const CColor c2 = rule ? c1 : row.highlighted ? mapping_colour_of(list, colour_highlight) : c1;
    context->setFillColor(icon_column ? c1 : c2);
    context->fillRect(CRect(r.left, r.top, r.left + mapping_icon_column, r.bottom - 1));
    context->setFillColor(c2);
    context->fillRect(CRect(r.left + mapping_icon_column, r.top, r.right, r.bottom - 1));
    if (rule) return;

    context->setFont(list.font_name, list.list_look.font_size);
    const CColor text_colour = row.secondary     ? mapping_colour_of(list, colour_secondary_text)
                               : row.highlighted ? mapping_colour_of(list, colour_highlighted_text)
                                                 : list.list_look.text_colour;
    context->setFontColor(text_colour);
    const CRect place = mapping_text_rect(row, icon_column);
    const std::string shown = mapping_fitted_text(context, row, icon_column);
    if (!shown.empty()) context->drawString(shown, place, false, platform::gui::kLeftText);

    if (row.with_icon) {
        if (CBitmap* strip = list.get_bitmap(1)) {
            const int32_t v = icon_state(automation, row.section);
            const int32_t h = (r.bottom - r.top) / 2;
            const CPoint from(mapping_icon_strip_x, 1 + v + (row.secondary ? mapping_icon_size : 0));
            strip->draw(context, CRect(r.left + 4, r.top + h - 4, r.left + 4 + mapping_icon_size, r.top + h + 5), from);
        }
    }
    if (!row.section) return;
    const keygroup& s = *row.section;
    for (const mapping_marker& m : mapping_markers(s)) {
        if (m.keyswitch) {
            const bool hold = s.has_flag(keygroup::flag_keyswitch_on);
            const bool muted = s.has_flag(keygroup::flag_keyswitch_muted);
            context->setFontColor(!hold    ? mapping_colour_of(list, colour_secondary_text)
                                  : !muted ? (row.highlighted ? list.list_look.row_colour
                                                              : mapping_colour_of(list, colour_keyswitch_hold))
                                           : text_colour);
        }
        context->drawString(m.text, CRect(r.right - m.from_right, r.top, r.right - m.to_right, r.bottom), false,
                            platform::gui::kLeftText);
        if (m.keyswitch) context->setFontColor(text_colour);
    }
}

std::vector<mapping_marker> mapping_markers(const keygroup& s) {
    std::vector<mapping_marker> out;
    if (!const_cast<keygroup&>(s).effects().is_empty()) out.push_back({21, 2, "(fx)", false});
    if (!s.modifiers().empty()) out.push_back({38, 23, "(m)", false});
    if (s.keyswitch_key >= 0 && s.keyswitch_key <= 127) out.push_back({70, 40, mapping_key_marker(s.keyswitch_key), true});
    if (s.get_play_direction() != 1)
        out.push_back({92, 72, s.has_flag(keygroup::flag_downwards_only) ? "(dw)" : "(up)", false});
    if (s.get_hand_mode() != 4) out.push_back({105, 94, s.has_flag(keygroup::flag_right_hand) ? "(r)" : "(l)", false});
    return out;
}

bool mapping_list_content::take_focus_and_time(mapping_sections_display& list, bool secondary, int32_t& now) {
    if (platform::gui::CFrame* frame = list.getFrame()) frame->setFocusView(&list);
    now = platform::gui::current_ticks();
    const bool double_click = !secondary && clicked_before &&
                              platform::gui::ticks_between(last_click, now) < mapping_double_click_ms;
    last_click = now;
    clicked_before = true;
    return double_click;
}

bool mapping_list_content::empty_double_click(int32_t now) const {
    return empty_clicked_before && platform::gui::ticks_between(last_empty_click, now) <= mapping_empty_click_ms;
}

void mapping_list_content::send(mapping_sections_display& list, int32_t id, intptr_t data) {
    if (auto* listener = dynamic_cast<Controls::CVSTControlListener*>(list.getListener()))
        listener->message(id, reinterpret_cast<void*>(data));
}

void mapping_list_content::begin_rename(mapping_sections_display& list, int32_t section_id, const std::string& name,
                                        const CRect& row, int32_t text_offset) {
    mapping_section_name_edit& field = list.name_edit;
    const CRect& area = list.getViewSize();
    field.start_rename(section_id, name);
    const CRect at(row.left + mapping_icon_column - area.left, row.top + 1 - area.top, row.right - area.left,
                   row.bottom - area.top);
    field.setViewSize(at, false);
    field.setMouseableArea(at);
    field.bitmap_offsets[1] = CPoint(text_offset, 0);
    field.setVisible(true);
    if (platform::gui::CFrame* frame = list.getFrame())
        frame->setFocusView(&field);
    else
        field.takeFocus();
    list.setDirty(true);
}

} // namespace VST::quendel
