#include "controls/key_menus.h"

#include <algorithm>
#include <atomic>

#include "controls/browser_key_info.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "fx/utility/reference_tone_dsp_fx_module.h"
#include "modulation/dsp_modifier.h"
#include "plugin/global_settings.h"

namespace VST::quendel {

using dsp::sampler::layer_audio;
using dsp::sampler::zone;

namespace {

layer_audio* selected_layer(sampler_engine* engine) { return engine ? lookup_selected_layer(*engine) : nullptr; }

// Keys of alternates and legato entries are read by the audio thread while the editor writes
// them: one whole store each, never a torn value.
void store_key(int32_t& field, int32_t key) { std::atomic_ref<int32_t>(field).store(key, std::memory_order_relaxed); }

// ---- zones, on a snapshot of counted references that goes on every path ----

int first_selected_zone_key(sampler_engine* engine, int32_t (zone::*read)() const noexcept) {
    layer_audio* layer = selected_layer(engine);
    if (!layer) return key_option_menu_ex::nothing;
    const dsp::sampler::zone_vector zones = layer->get_zones();
    for (const auto& z : zones)
        if (z->is_selected()) return (z.get()->*read)();
    return key_option_menu_ex::nothing;
}

void write_selected_zones(sampler_engine* engine, void (zone::*write)(int32_t) noexcept, int key, bool refresh) {
    if (key < 0 || key >= key_option_menu_ex::key_count) return;
    layer_audio* layer = selected_layer(engine);
    if (!layer) return;
    const dsp::sampler::zone_vector zones = layer->get_zones();
    bool any = false;
    for (const auto& z : zones) {
        if (!z->is_selected()) continue;
        (z.get()->*write)(key);
        any = true;
    }
    if (any && refresh) layer->refresh_sections();
}

// ---- the selected alternate and legato entry ----

dsp::sampler::alternate* selected_alternate(sampler_engine* engine) {
    layer_audio* layer = selected_layer(engine);
    return layer ? layer->find_alternate(layer->get_selected_alternate()) : nullptr;
}

dsp::sampler::legato* selected_legato(sampler_engine* engine) {
    layer_audio* layer = selected_layer(engine);
    return layer ? layer->find_legato_entry(layer->get_selected_legato()) : nullptr;
}

// A bound of a key range: the lower one never rises above the upper, nor the other way round.
void write_lower_bound(int32_t& lower, const int32_t& upper, int key) { store_key(lower, std::min<int32_t>(key, upper)); }
void write_upper_bound(int32_t& upper, const int32_t& lower, int key) { store_key(upper, std::max<int32_t>(key, lower)); }

bool is_key_or_marker(int value) {
    return (value >= 0 && value < key_option_menu_ex::key_count) || value == key_option_menu_ex::none_key ||
           value == key_option_menu_ex::learn_key;
}

} // namespace

// ---- zones ----

zone_root_key_menu::zone_root_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int zone_root_key_menu::get_key() { return first_selected_zone_key(engine, &zone::get_root_key); }
void zone_root_key_menu::key_selected(int value) { write_selected_zones(engine, &zone::set_root_key, value, false); }

zone_low_key_menu::zone_low_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int zone_low_key_menu::get_key() { return first_selected_zone_key(engine, &zone::get_key_low); }
void zone_low_key_menu::key_selected(int value) { write_selected_zones(engine, &zone::set_key_low, value, true); }

zone_high_key_menu::zone_high_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int zone_high_key_menu::get_key() { return first_selected_zone_key(engine, &zone::get_key_high); }
void zone_high_key_menu::key_selected(int value) { write_selected_zones(engine, &zone::set_key_high, value, true); }

// ---- key range ----

key_range_bottom_key_menu::key_range_bottom_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, true) {}

int key_range_bottom_key_menu::get_key() {
    layer_audio* layer = selected_layer(engine);
    return layer ? layer->get_key_low() : nothing;
}

void key_range_bottom_key_menu::key_selected(int value) {
    if (!is_key_or_marker(value)) return;
    layer_audio* layer = selected_layer(engine);
    if (!layer) return;
    const int32_t top = layer->get_key_high();
    layer->set_key_range_low(value != learn_key && value > top ? top : value);
}

key_range_top_key_menu::key_range_top_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, true) {}

int key_range_top_key_menu::get_key() {
    layer_audio* layer = selected_layer(engine);
    return layer ? layer->get_key_high() : nothing;
}

void key_range_top_key_menu::key_selected(int value) {
    if (!is_key_or_marker(value)) return;
    layer_audio* layer = selected_layer(engine);
    if (!layer) return;
    const int32_t bottom = layer->get_key_low();
    layer->set_key_range_high(value != learn_key && value < bottom ? bottom : value);
}

// ---- alternates ----

alternate_bottom_key_menu::alternate_bottom_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int alternate_bottom_key_menu::get_key() {
    auto* a = selected_alternate(engine);
    return a ? a->main_keys.lowest : nothing;
}
void alternate_bottom_key_menu::key_selected(int value) {
    if (auto* a = selected_alternate(engine); a && is_key_or_marker(value))
        write_lower_bound(a->main_keys.lowest, a->main_keys.highest, value);
}

alternate_top_key_menu::alternate_top_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int alternate_top_key_menu::get_key() {
    auto* a = selected_alternate(engine);
    return a ? a->main_keys.highest : nothing;
}
void alternate_top_key_menu::key_selected(int value) {
    if (auto* a = selected_alternate(engine); a && is_key_or_marker(value))
        write_upper_bound(a->main_keys.highest, a->main_keys.lowest, value);
}

alternate_counter_bottom_key_menu::alternate_counter_bottom_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int alternate_counter_bottom_key_menu::get_key() {
    auto* a = selected_alternate(engine);
    return a ? a->counter_keys.lowest : nothing;
}
void alternate_counter_bottom_key_menu::key_selected(int value) {
    if (auto* a = selected_alternate(engine); a && is_key_or_marker(value))
        write_lower_bound(a->counter_keys.lowest, a->counter_keys.highest, value);
}

alternate_counter_top_key_menu::alternate_counter_top_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int alternate_counter_top_key_menu::get_key() {
    auto* a = selected_alternate(engine);
    return a ? a->counter_keys.highest : nothing;
}
void alternate_counter_top_key_menu::key_selected(int value) {
    if (auto* a = selected_alternate(engine); a && is_key_or_marker(value))
        write_upper_bound(a->counter_keys.highest, a->counter_keys.lowest, value);
}

perfprmance_reset_key_menu::perfprmance_reset_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, true, true) {}
int perfprmance_reset_key_menu::get_key() {
    auto* a = selected_alternate(engine);
    return a ? a->reset_key : nothing;
}
void perfprmance_reset_key_menu::key_selected(int value) {
    if (auto* a = selected_alternate(engine); a && is_key_or_marker(value)) store_key(a->reset_key, value);
}

// ---- legato entries ----

legato_bottom_key_menu::legato_bottom_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int legato_bottom_key_menu::get_key() {
    auto* l = selected_legato(engine);
    return l ? l->lowest_key : nothing;
}
void legato_bottom_key_menu::key_selected(int value) {
    if (auto* l = selected_legato(engine); l && is_key_or_marker(value))
        write_lower_bound(l->lowest_key, l->highest_key, value);
}

legato_top_key_menu::legato_top_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}
int legato_top_key_menu::get_key() {
    auto* l = selected_legato(engine);
    return l ? l->highest_key : nothing;
}
void legato_top_key_menu::key_selected(int value) {
    if (auto* l = selected_legato(engine); l && is_key_or_marker(value))
        write_upper_bound(l->highest_key, l->lowest_key, value);
}

legato_ghost_key_menu::legato_ghost_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, true, false) {}
int legato_ghost_key_menu::get_key() {
    auto* l = selected_legato(engine);
    return l ? l->ghost_key : nothing;
}
void legato_ghost_key_menu::key_selected(int value) {
    if (auto* l = selected_legato(engine); l && is_key_or_marker(value)) store_key(l->ghost_key, value);
}

// ---- section keyswitch ----

section_keyswitch_menu::section_keyswitch_menu(void* owner, sampler_engine* e, int32_t id, int default_key)
    : key_option_menu_ex(owner, e, default_key, true, true), layer_id(id) {}

void section_keyswitch_menu::make_items() {
    key_option_menu_ex::make_items();
    add_separator(nullptr, start_value);
    mode_items_[0] = add_item(nullptr, "default mode", default_mode_item);
    mode_items_[1] = add_item(nullptr, "next note mode", next_note_mode_item);
    mode_items_[2] = add_item(nullptr, "hold mode", hold_mode_item);
}

layer_audio* section_keyswitch_menu::layer() {
    if (!engine) return nullptr;
    return layer_id != 0 ? engine->get_layer(layer_id) : lookup_selected_layer(*engine);
}

int section_keyswitch_menu::get_key() {
    layer_audio* l = layer();
    return l ? l->get_selected_sections_keyswitch_key() : nothing;
}

void section_keyswitch_menu::prepare(platform::option_menu::native_view* view, const platform::gui::CPoint& point) {
    option_menu_ex<int>::prepare(view, point);
    layer_audio* l = layer();
    if (!l) return;
    const int32_t mode = l->get_selected_sections_keyswitch_mode();
    for (int32_t i = 0; i < 3; ++i) {
        set_enabled(mode_items_[i], mode != nothing);
        set_checked(mode_items_[i], mode == i);
    }
}

void section_keyswitch_menu::key_selected(int value) {
    layer_audio* l = layer();
    if (!l) return;
    if (is_key_or_marker(value)) {
        const int32_t old_key = l->get_selected_sections_keyswitch_key();
        l->set_selected_sections_keyswitch_key(value);
        const int32_t new_key = l->get_selected_sections_keyswitch_key();
        // A pending learn keeps the sections' keyswitch flag as it was.
        if (old_key != learn_key) l->set_selected_sections_keyswitch_active(new_key == none_key ? 0.0f : 1.0f);
    } else if (value >= hold_mode_item && value <= default_mode_item) {
        l->set_selected_sections_keyswitch_mode(default_mode_item - value);
    }
}

// ---- tuning ----

tuning_root_key_menu::tuning_root_key_menu(void* owner, sampler_engine* e, int default_key)
    : key_option_menu_ex(owner, e, default_key, false, false) {}

int tuning_root_key_menu::get_key() {
    layer_audio* layer = selected_layer(engine);
    return layer ? layer->get_tuning().get_root_key() : nothing;
}

void tuning_root_key_menu::key_selected(int value) {
    if (value < 0 || value >= key_count) return;
    layer_audio* layer = selected_layer(engine);
    if (!layer) return;
    layer->set_modified(true);
    tuning& t = layer->get_tuning();
    t.set_root_key(value);
    t.update_table();
    t.set_flags(t.get_flags() | root_changed_flag);
}

// ---- modifier key areas ----

namespace {
// v / 127 in single precision, as the area setters take it.
float area_of_key(int key) { return float(key) * 0.007874016f; }
} // namespace

modifier_max_area_key_menu::modifier_max_area_key_menu(void* owner, sampler_engine* e, int default_key,
                                                       dsp::sampler::dsp_modifier* m, int32_t section)
    : key_option_menu_ex(owner, e, default_key, false, false), modifier(m), section_id(section) {}

int modifier_max_area_key_menu::get_key() { return modifier ? int(modifier->get_upper()) : nothing; }

void modifier_max_area_key_menu::key_selected(int value) {
    if (!modifier || value < 0 || value >= key_count) return;
    float f = area_of_key(value);
    if (!modifier->has_key_area()) f = std::max(f, modifier->get_lower_normalized());
    if (layer_audio* layer = selected_layer(engine))
        layer->set_section_modifier_max_area_key(section_id, modifier->get_id(), f);
}

modifier_min_area_key_menu::modifier_min_area_key_menu(void* owner, sampler_engine* e, int default_key,
                                                       dsp::sampler::dsp_modifier* m, int32_t section)
    : key_option_menu_ex(owner, e, default_key, false, false), modifier(m), section_id(section) {}

int modifier_min_area_key_menu::get_key() { return modifier ? int(modifier->get_lower()) : nothing; }

void modifier_min_area_key_menu::key_selected(int value) {
    if (!modifier || value < 0 || value >= key_count) return;
    float f = area_of_key(value);
    if (!modifier->has_key_area()) f = std::min(f, modifier->get_upper_normalized());
    if (layer_audio* layer = selected_layer(engine))
        layer->set_section_modifier_min_area_key(section_id, modifier->get_id(), f);
}

// ---- outside the layer ----

reference_tone_key_menu::reference_tone_key_menu(void* owner, sampler_engine* e, int default_key,
                                                 dsp::sampler::reference_tone_dsp_fx_module* m)
    : key_option_menu_ex(owner, e, default_key, false, false), module(m) {}

int reference_tone_key_menu::get_key() { return module ? module->get_key() : nothing; }

// The module tunes itself: frequency from the key, phase step from its rate (none at rate 0).
void reference_tone_key_menu::key_selected(int value) {
    if (module && value >= 0 && value < key_count) module->set_key(value);
}

pref_root_key_menu::pref_root_key_menu(void* owner, sampler_engine* e, int default_key,
                                       ::quendel::settings::global_settings* s)
    : key_option_menu_ex(owner, e, default_key, false, false), settings(s) {}

int pref_root_key_menu::get_key() { return settings ? settings->default_root_key : nothing; }

void pref_root_key_menu::key_selected(int value) {
    if (settings && value >= 0 && value < key_count) settings->default_root_key = value;
}

browser_key_menu::browser_key_menu(void* owner, sampler_engine* e, int default_key, browser_key_info* b)
    : key_option_menu_ex(owner, e, default_key, false, false), browser(b) {}

int browser_key_menu::get_key() { return browser ? browser->get_browser_key() : nothing; }

void browser_key_menu::key_selected(int value) {
    if (browser && value >= 0 && value < key_count) browser->set_browser_key(value);
}

audio_browser_key_menu::audio_browser_key_menu(void* owner, sampler_engine* e, int default_key, browser_key_info* b)
    : key_option_menu_ex(owner, e, default_key, false, false), browser(b) {}

int audio_browser_key_menu::get_key() { return browser ? browser->get_audio_browser_key() : nothing; }

void audio_browser_key_menu::key_selected(int value) {
    if (browser && value >= 0 && value < key_count) browser->set_audio_browser_key(value);
}

} // namespace VST::quendel
