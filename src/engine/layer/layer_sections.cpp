// Section editing of a layer: the edit and list selections, the counts the menus show,
// deleting sections, names for new items, and the values of all edit-selected sections at
// once. Only ordinary sections (alternate link 0) take part; the layer section and the
// alternates' own sections are never listed, counted or deleted here.
#include <algorithm>

#include "base/platform/dialogs.h"
#include "base/strings/conversions.h"
#include "engine/layer/layer_audio.h"
#include "engine/layer/layer_holders.h"
#include "engine/layer/unique_name.h"
#include "engine/mixer/mixer.h"

namespace dsp::sampler {

namespace {

using structure_hold = ordered_hold<ranked_ticket_lock, ranked_spin_lock>;
using exclusive = ranked_hold<ranked_ticket_lock>;
constexpr const char* dialog_title = "Holvo Oberlune";

bool is_ordinary(const keygroup& s) noexcept { return s.get_owner_alternate() == 0; }
bool is_edit_selected(const keygroup& s) noexcept { return s.has_flag(keygroup::flag_edit_selected); }
bool is_list_selected(const keygroup& s) noexcept { return is_ordinary(s) && s.has_flag(keygroup::flag_shown); }

// The common value over the edit-selected sections: how many, and whether they differ.
template <class Value>
struct common_value {
    int32_t count = 0;
    bool differ = false;
    Value value{};

    void add(Value v) noexcept {
        if (count++ == 0)
            value = v;
        else if (v < value || value < v)
            differ = true;
    }
};

template <class Value, class Read>
common_value<Value> over_edit_selected(const keygroups& sections, Read&& read) {
    common_value<Value> c;
    for (const keygroup& s : sections)
        if (is_edit_selected(s)) c.add(read(s));
    return c;
}

int32_t integer_answer(const common_value<int32_t>& c, int32_t differing) noexcept {
    return c.count == 0 ? -2 : c.differ ? differing : c.value;
}

} // namespace

// ---- selections and counts ----------------------------------------------------------------------

bool layer_audio::is_free_section(const keygroup& s) const noexcept {
    return is_ordinary(s) &&
           std::none_of(alternates_.begin(), alternates_.end(), [&](const alternate& a) { return a.contains_section(s.get_id()); });
}

void layer_audio::mark_alternate_sections(int32_t alternate_id, uint32_t flag, bool on) {
    const alternate* a = find_alternate(alternate_id);
    if (a == nullptr) return;
    for (keygroup& s : sections_)
        if (is_ordinary(s) && a->contains_section(s.get_id())) s.set_flag(flag, on);
}

void layer_audio::mark_sections(bool members, bool on) {
    for (keygroup& s : sections_)
        if (is_ordinary(s) && is_free_section(s) != members) s.set_flag(keygroup::flag_edit_selected, on);
}

bool layer_audio::is_default_section_edit_selected() const noexcept {
    const keygroup* d = sections_.find_by_id(keygroup::layer_section_id);
    return d != nullptr && is_edit_selected(*d);
}

int32_t layer_audio::count_edit_selected_sections() const noexcept {
    return int32_t(std::count_if(sections_.begin(), sections_.end(), is_edit_selected));
}

keygroup* layer_audio::get_single_edit_selected_section() const noexcept {
    keygroup* found = nullptr;
    for (const keygroup& s : sections_) {
        if (!is_edit_selected(s)) continue;
        if (found != nullptr) return nullptr;
        found = const_cast<keygroup*>(&s);
    }
    return found;
}

int32_t layer_audio::count_sections_in_alternate(int32_t alternate_id) const {
    const alternate* a = find_alternate(alternate_id);
    if (a == nullptr) return 0;
    return int32_t(std::count_if(sections_.begin(), sections_.end(),
                                 [&](const keygroup& s) { return is_ordinary(s) && a->contains_section(s.get_id()); }));
}

int32_t layer_audio::count_selected_sections_in_alternate(int32_t alternate_id) const {
    const alternate* a = find_alternate(alternate_id);
    if (a == nullptr) return 0;
    return int32_t(std::count_if(sections_.begin(), sections_.end(),
                                 [&](const keygroup& s) { return is_list_selected(s) && a->contains_section(s.get_id()); }));
}

int32_t layer_audio::count_selected_mapping_rows() const noexcept {
    int32_t rows = 0;
    for (const keygroup& s : sections_) rows += s.has_flag(keygroup::flag_shown) ? 1 : 0;
    const uint32_t flags = get_flags();
    if ((flags & flag_show_unsectioned) != 0) ++rows;
    if ((flags & flag_show_midi_file_zones) != 0) ++rows;
    return rows;
}

int32_t layer_audio::count_free_sections() const {
    return int32_t(std::count_if(sections_.begin(), sections_.end(), [&](const keygroup& s) { return is_free_section(s); }));
}

int32_t layer_audio::count_empty_sections() const {
    int32_t empty = 0;
    for (const keygroup& s : sections_) {
        if (!is_ordinary(s)) continue;
        shared_hold zones(zone_lock_);
        if (std::none_of(zones_.begin(), zones_.end(), [&](const zone_ptr& z) { return z->get_section_id() == s.get_id(); }))
            ++empty;
    }
    return empty;
}

// ---- deleting sections -------------------------------------------------------------------------------

void layer_audio::unlink_selected_sections(keygroups& removed) {
    for (auto it = sections_.begin(); it != sections_.end();) {
        const auto next = std::next(it);
        if (is_list_selected(*it)) removed.splice(removed.end(), sections_, it);
        it = next;
    }
}

// The remember list is rebuilt by the caller once the locks are gone: it may read the disk.
void layer_audio::finish_section_deletion() {
    ensure_edit_selection();
    refresh_sections_locked();
    drop_dangling_automation_locked();
}

void layer_audio::delete_selected_sections() {
    if (sections_.empty()) return;
    keygroups removed; // destroyed after the locks
    {
        structure_hold hold(layer_lock_, automation_lock_);
        clear_undo();
        unlink_selected_sections(removed);
        // Voices point at the sections they were started through.
        if (!removed.empty()) reset_hard();
        modified_ = 1;
        finish_section_deletion();
    }
    rebuild_remember_list();
}

void layer_audio::delete_selected_sections_with_zones(bool ask, const void* parent_window) {
    if (sections_.empty()) return;
    if (ask && !platform::message_box_yes_no("Are you sure to delete the selected Section(s) incl. Audio File(s)?",
                                             dialog_title, parent_window))
        return;
    keygroups removed;
    zone_vector removed_zones; // their references go after the locks
    {
        structure_hold hold(layer_lock_, automation_lock_);
        reset_hard();
        clear_undo();
        clear_remember_list();
        for (const keygroup& s : sections_) {
            if (!is_list_selected(s)) continue;
            exclusive zones(zone_lock_);
            const auto kept = std::stable_partition(zones_.begin(), zones_.end(),
                                                    [&](const zone_ptr& z) { return z->get_section_id() != s.get_id(); });
            removed_zones.insert(removed_zones.end(), kept, zones_.end());
            zones_.erase(kept, zones_.end());
        }
        unlink_selected_sections(removed);
        modified_ = 1;
        zones_changed_ = 1;
        zone_change_count_.fetch_add(1, std::memory_order_relaxed);
        finish_section_deletion();
    }
    rebuild_remember_list();
}

void layer_audio::delete_all_sections(::project& owner, const void* parent_window) {
    if (sections_.empty()) return;
    if (!platform::message_box_yes_no("Are you sure to delete all Sections?", dialog_title, parent_window)) return;
    {
        ranked_hold<ranked_spin_lock> outer(outer_lock_of(owner));
        const int32_t set_index = layer_set_ != nullptr ? index_of(*layer_set_) : 0;
        for (const keygroup& s : sections_)
            if (is_ordinary(s)) mixer_of(owner).remove_layer_channel(set_index, id_, s.get_id());
        remove_free_sections();
    }
    rebuild_remember_list();
    ensure_edit_selection();
    drop_dangling_automation();
}

void layer_audio::remove_free_sections() {
    keygroups removed;
    structure_hold hold(layer_lock_, automation_lock_);
    for (auto it = sections_.begin(); it != sections_.end();) {
        const auto next = std::next(it);
        if (is_ordinary(*it)) removed.splice(removed.end(), sections_, it);
        it = next;
    }
    if (removed.empty()) return;
    reset_hard();
    modified_ = 1;
    refresh_sections_locked();
}

// ---- names and marks -----------------------------------------------------------------------------------

std::string layer_audio::make_unique_name(const std::string& prefix) const {
    return dsp::sampler::make_unique_name(prefix, sections_, [](const keygroup& s) -> const std::string& { return s.get_name(); });
}

std::string layer_audio::make_unique_alternate_name(const std::string& prefix) const {
    return dsp::sampler::make_unique_name(prefix, alternates_,
                                          [](const alternate& a) -> const std::string& { return a.get_name(); });
}

std::string layer_audio::make_unique_legato_name(const std::string& prefix) const {
    return dsp::sampler::make_unique_name(prefix, legatos_, [](const auto& l) -> const std::string& { return l->get_name(); });
}

std::string layer_audio::make_unique_module_name(const std::string& prefix) const {
    return dsp::sampler::make_unique_name(prefix, modules_,
                                          [](const dsp_module& m) -> const std::string& { return m.get_display_name(); });
}

std::string layer_audio::make_module_name(const std::string& prefix) const {
    const auto starts_no_case = [](std::string_view name, std::string_view head) {
        return name.size() >= head.size() && strings::compare_no_case(name.substr(0, head.size()), head) == 0;
    };
    int64_t n = 1;
    for (const dsp_module& m : modules_) {
        const std::string_view name = m.get_display_name();
        if (name.size() < prefix.size() + 2 || !starts_no_case(name, prefix)) continue;
        // The blank after the prefix is skipped; digits are read as far as they go.
        int64_t number = 0;
        for (std::size_t i = prefix.size() + 1; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
            number = std::min<int64_t>(number * 10 + (name[i] - '0'), INT32_MAX);
        n = std::max(n, number);
    }
    for (;; ++n) {
        const std::string candidate = prefix + " " + std::to_string(n);
        const bool taken = std::any_of(modules_.begin(), modules_.end(), [&](const dsp_module& m) {
            return strings::compare_no_case(m.get_display_name(), candidate) == 0;
        });
        if (!taken) return candidate;
    }
}

void layer_audio::clear_modifier_marks(int32_t section_id) {
    keygroup* s = sections_.find_by_id(section_id);
    if (s == nullptr) return;
    for (dsp_modifier& m : s->modifiers()) m.set_flag(0x1, false);
}

void layer_audio::clear_module_marks(uint32_t flag) {
    for (dsp_module& m : modules_) m.set_flag(flag, false);
}

// ---- values of the edit-selected sections -----------------------------------------------------------------

float layer_audio::get_selected_sections_normalized(int32_t index) const {
    const auto c = over_edit_selected<double>(sections_, [&](const keygroup& s) { return s.get_automation_value(index).value; });
    return c.count == 0 ? -2.0f : c.differ ? -1.0f : float(c.value);
}

void layer_audio::set_selected_sections_normalized(int32_t index, float n) {
    modified_ = 1;
    for (keygroup& s : sections_)
        if (is_edit_selected(s)) s.set_automation_value(index, n);
}

void layer_audio::set_selected_sections_start_offset(float n) {
    set_selected_sections_normalized(13, n);
    rebuild_remember_list();
}

float layer_audio::get_selected_sections_switch(uint32_t flag) const {
    const bool layer_only = flag == keygroup::flag_own_filter || flag == keygroup::flag_editor_switch;
    if (layer_only && is_default_section_edit_selected()) return -2.0f;
    const auto c = over_edit_selected<float>(sections_, [&](const keygroup& s) { return s.has_flag(flag) ? 1.0f : 0.0f; });
    return c.count == 0 ? -2.0f : c.differ ? 0.5f : c.value;
}

void layer_audio::set_selected_sections_switch(uint32_t flag, float value) {
    const bool layer_only = flag == keygroup::flag_own_filter || flag == keygroup::flag_editor_switch;
    if (layer_only && is_default_section_edit_selected()) return;
    modified_ = 1;
    for (keygroup& s : sections_)
        if (is_edit_selected(s)) s.set_flag(flag, value == 1.0f);
    if (flag == keygroup::flag_no_start_delays) rebuild_remember_list();
}

float layer_audio::get_selected_sections_envelope_switch(int32_t option) const {
    if (option == 0x2 && is_default_section_edit_selected()) return -2.0f;
    const auto c = over_edit_selected<float>(
        sections_, [&](const keygroup& s) { return (s.envelope().options & option) != 0 ? 1.0f : 0.0f; });
    return c.count == 0 ? -2.0f : c.differ ? 0.5f : c.value;
}

void layer_audio::set_selected_sections_envelope_switch(int32_t option, float value) {
    if (option == 0x2 && is_default_section_edit_selected()) return;
    modified_ = 1;
    for (keygroup& s : sections_) {
        if (!is_edit_selected(s)) continue;
        int32_t& options = s.envelope().options;
        options = value == 1.0f ? options | option : options & ~option;
    }
}

int32_t layer_audio::get_selected_sections_output() const {
    return integer_answer(over_edit_selected<int32_t>(sections_, [](const keygroup& s) { return s.output_channel; }), -1);
}

void layer_audio::set_selected_sections_output(int32_t channel) {
    modified_ = 1;
    for (keygroup& s : sections_)
        if (is_edit_selected(s)) s.output_channel = channel;
}

int32_t layer_audio::get_selected_sections_play_direction() const {
    return integer_answer(over_edit_selected<int32_t>(sections_, [](const keygroup& s) { return s.get_play_direction(); }),
                          -1);
}

void layer_audio::set_selected_sections_play_direction(int32_t direction) {
    modified_ = 1;
    for (keygroup& s : sections_)
        if (is_edit_selected(s)) s.set_play_direction(direction);
}

int32_t layer_audio::get_selected_sections_hand_mode() const {
    return integer_answer(over_edit_selected<int32_t>(sections_, [](const keygroup& s) { return s.get_hand_mode(); }), -1);
}

void layer_audio::set_selected_sections_hand_mode(int32_t mode) {
    modified_ = 1;
    for (keygroup& s : sections_)
        if (is_edit_selected(s)) s.set_hand_mode(mode);
    hand_mode_ = sections_.has_hand_sections() ? 1 : 0;
}

// The tables follow the sections; the keyboard display follows the count.
void layer_audio::keyswitches_edited() {
    rebuild_keyswitches();
    zone_change_count_.fetch_add(1, std::memory_order_relaxed);
}

void layer_audio::set_selected_sections_keyswitch_active(float value) {
    modified_ = 1;
    for (keygroup& s : sections_) {
        if (!is_edit_selected(s)) continue;
        if (value == 1.0f) {
            s.set_flag(keygroup::flag_keyswitch_on, true);
        } else {
            s.set_flag(keygroup::flag_keyswitch_on, false);
            s.set_flag(keygroup::flag_keyswitch_muted, false);
        }
    }
    keyswitches_edited();
}

int32_t layer_audio::get_selected_sections_keyswitch_key() const {
    return integer_answer(over_edit_selected<int32_t>(sections_, [](const keygroup& s) { return s.keyswitch_key; }), -3);
}

void layer_audio::set_selected_sections_keyswitch_key(int32_t key) {
    modified_ = 1;
    for (keygroup& s : sections_) {
        if (!is_edit_selected(s)) continue;
        s.keyswitch_key = key;
        if (keyswitches_.is_key_used(key)) s.keyswitch_mode = keyswitches_.get_key_mode(key);
    }
    keyswitches_edited();
}

int32_t layer_audio::get_selected_sections_keyswitch_mode() const {
    if (sections_.empty() || is_default_section_edit_selected()) return -2;
    return integer_answer(over_edit_selected<int32_t>(sections_, [](const keygroup& s) { return s.keyswitch_mode; }), -3);
}

void layer_audio::set_selected_sections_keyswitch_mode(int32_t mode) {
    modified_ = 1;
    for (keygroup& s : sections_) {
        if (!is_edit_selected(s)) continue;
        s.keyswitch_mode = mode;
        if (s.keyswitch_key < 0 || s.keyswitch_key > 127) continue;
        for (keygroup& other : sections_)
            if (other.keyswitch_key == s.keyswitch_key) other.keyswitch_mode = mode;
    }
    keyswitches_edited();
}

} // namespace dsp::sampler
