#include "editor/menus/dsp_module_options.h"

#include <span>
#include <vector>

#include "base/err/exception.h"
#include "base/files/file_name.h"
#include "base/files/folder_operations.h"
#include "base/platform/dialogs.h"
#include "base/strings/conversions.h"
#include "controls/module_rack_chunk.h"
#include "editor/menus/presets_url_base_menu.h"
#include "engine/layer/layer_audio.h"
#include "engine/sampler_engine.h"
#include "engine/selected_layer.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/arpeggiator_dsp_module.h"
#include "modulation/arranger_dsp_module.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/modulation_copy.h"
#include "modulation/note_off_dsp_module.h"
#include "modulation/step_modulator_module.h"
#include "modulation/step_sequenzer_midi_module.h"
#include "vsthost/vst_dsp_fx_module.h"

namespace VST::quendel {

namespace {

using dsp::sampler::dsp_modifier;
using dsp::sampler::dsp_module;
using dsp::sampler::keygroup;
using dsp::sampler::layer_audio;
using rack_item = platform::option_menu::menu_item_ex<modifier_preset_item>;
using rack_exclusive = dsp::sampler::ranked_hold<dsp::sampler::ranked_ticket_lock>;
using rack_shared = dsp::sampler::shared_hold;

constexpr const char* rack_line = "---------";
constexpr const char* rack_long_line = "-------------";
constexpr int32_t rack_heading = -10;
constexpr int32_t rack_midi_destination = 35;
constexpr uint32_t rack_module_selected = 0x4;
constexpr uint32_t rack_open_flags = 10; // open in the rack (2) and restarting per note (8)

// Every new assignment: the three given, the rest as the rack always makes them.
std::unique_ptr<dsp_modifier> rack_assignment(int32_t source_kind, int32_t source_parameter, int32_t destination) {
    return std::make_unique<dsp_modifier>(0, source_kind, source_parameter, 0, destination, 0.0f, 0.0f, 100.0f, -30.0f,
                                          0, 0u, 127, 0);
}

bool rack_is_midi_source(int32_t kind) { return kind == 19 || kind == 20 || kind == 21 || kind == 24; }

// A MIDI module's key area: from the lower key up to the upper key. A new one hears the whole
// keyboard, C-2 to G 8 (an area from 127 down to 0 would hold no key at all).
void rack_key_area(dsp_modifier& assignment, float lower, float upper) {
    assignment.set_lower(lower);
    assignment.set_upper(upper);
}

// The kind an existing module's item carries; 0 for a type the rack does not list.
int32_t rack_existing_kind(int32_t type_id) {
    switch (type_id) {
    case 0: return 9;
    case 1: return 10;
    case 2: return 11;
    case 3: return 12;
    case 4: return 17;
    case 5: return 19;
    case 6: return 20;
    case 7: return 21;
    case 8: return 22;
    case 9: return 24;
    default: return 0;
    }
}

struct rack_source_row {
    const char* label;
    const char* short_label; // null: the label
    int32_t kind;            // rack_heading: a separator line
};

const rack_source_row rack_sources[] = {
    {rack_line, nullptr, rack_heading},
    {"  fix value", nullptr, 0},
    {rack_line, nullptr, rack_heading},
    {"  velocity", nullptr, 1},
    {"  release velocity", "rel. velocity", 2},
    {"  random", nullptr, 13},
    {rack_line, nullptr, rack_heading},
    {"  pitchbend", nullptr, 4},
    {"  mod wheel", nullptr, 7},
    {"  mono aftertouch", nullptr, 5},
    {"  poly aftertouch", nullptr, 6},
    {rack_line, nullptr, rack_heading},
    {"  midi automation", nullptr, 8},
    {"  host automation", nullptr, 18},
    {"  custom control", nullptr, 23},
    {rack_line, nullptr, rack_heading},
    {"  key position", nullptr, 3},
    {"  key distance", nullptr, 14},
    {"  key up", nullptr, 15},
    {"  key down", nullptr, 16},
    {rack_line, nullptr, rack_heading},
};

// The new module a kind makes, unnamed fields as the rack makes them; null for another kind.
std::unique_ptr<dsp_module> rack_new_module(int32_t kind, int32_t value, const std::string& name,
                                            media_synchronization* clock) {
    using namespace dsp::sampler;
    switch (kind) {
    case dsp_module_options::rack_new_lfo: return lfo_dsp_module::create_for_rack(name, value, clock);
    case dsp_module_options::rack_new_ahdsr:
        return std::make_unique<ahdsr_dsp_module>(name, 0, rack_open_flags, ahdsr_settings::menu_defaults(), 0, clock);
    case dsp_module_options::rack_new_glide: return glide_dsp_module::create_for_rack(name, clock);
    case dsp_module_options::rack_new_free_envelope:
    case dsp_module_options::rack_new_free_envelope_bipolar:
        return std::make_unique<flexible_ahdsr_dsp_module>(
            name, 0, rack_open_flags, flexible_ahdsr_dsp_module::default_markers(),
            kind == dsp_module_options::rack_new_free_envelope ? 1 : 5, clock);
    case dsp_module_options::rack_new_step_modulator:
    case dsp_module_options::rack_new_step_modulator_bipolar:
        return step_sequenzer_modifier_module::create_for_rack(
            name, kind == dsp_module_options::rack_new_step_modulator_bipolar, clock);
    case dsp_module_options::rack_new_time_modulator: return note_off_dsp_module::create_for_rack(name, clock);
    case dsp_module_options::rack_new_arpeggiator:
        return std::make_unique<arpeggiator_dsp_module>(name, 0, rack_open_flags, clock, -1, 0, 0, 0.0f, 0, 3, 1,
                                                        midi::midi_region(960, 0), std::string(), 0);
    case dsp_module_options::rack_new_step_sequencer: return step_sequenzer_midi_module::create_for_rack(name, clock);
    case dsp_module_options::rack_new_arranger: {
        auto arranger = std::make_unique<arranger_dsp_module>(
            name, 0, rack_open_flags, clock, arranger_dsp_module::start_next_beat,
            arranger_settings(0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0, 0, 0, 127, 0, 127, -1, 0), arranger_dsp_module::mode_easy,
            0, arranger_dsp_module::option_octave_follow);
        // The text the arranger's view shows in its info field.
        arranger->set_bank_source("enter arranger info here...");
        return arranger;
    }
    default: return nullptr;
    }
}

struct rack_new_row {
    int32_t kind;
    const char* prefix;
    int32_t source_kind;
    bool midi; // destination 35, minimum 127 and maximum 0
};

const rack_new_row rack_new_rows[] = {
    {dsp_module_options::rack_new_lfo, "LFO #", 9, false},
    {dsp_module_options::rack_new_ahdsr, "AHDSR #", 10, false},
    {dsp_module_options::rack_new_glide, "GLIDE #", 11, false},
    {dsp_module_options::rack_new_free_envelope, "FREE ENV #", 12, false},
    {dsp_module_options::rack_new_free_envelope_bipolar, "FREE ENV #", 12, false},
    {dsp_module_options::rack_new_step_modulator, "STEP MOD #", 17, false},
    {dsp_module_options::rack_new_step_modulator_bipolar, "STEP MOD #", 17, false},
    {dsp_module_options::rack_new_time_modulator, "TIME MOD #", 22, false},
    {dsp_module_options::rack_new_arpeggiator, "ARPEGG #", 20, true},
    {dsp_module_options::rack_new_step_sequencer, "STEP SEQ #", 19, true},
    {dsp_module_options::rack_new_arranger, "ARRANGER #", 21, true},
};

const rack_new_row* rack_new_row_of(int32_t kind) {
    for (const rack_new_row& r : rack_new_rows)
        if (r.kind == kind) return &r;
    return nullptr;
}

// The target section's preset URL is its modifier list's name.
std::string rack_preset_url(layer_audio& layer, int32_t section_id) {
    rack_shared hold(layer.get_layer_lock());
    keygroup* s = layer.find_section(section_id);
    return s ? s->modifiers().get_name() : std::string();
}

void rack_set_preset_url(layer_audio& layer, int32_t section_id, const std::string& url) {
    rack_exclusive hold(layer.get_layer_lock());
    if (keygroup* s = layer.find_section(section_id)) s->modifiers().set_name(url);
}

} // namespace

dsp_module_options::dsp_module_options(const std::string& folder, const std::string& filter, sampler_engine& e,
                                       VST::Controls::CVSTControlListener* to, void* owner, int32_t destination)
    : dsp_module_options(preset_sources_of(e), folder, filter, e, to, owner, destination) {}

dsp_module_options::dsp_module_options(const preset_sources& with, const std::string& folder,
                                       const std::string& filter, sampler_engine& e,
                                       VST::Controls::CVSTControlListener* to, void* owner, int32_t destination)
    : menu_ex<modifier_preset_item>(owner), sources(with), event_target(to), default_destination(destination),
      engine(e), folder_url(folder), name_filter(filter) {
    url_root = sources.files ? sources.files->get_url_root(folder_url) : std::string();
    if (folder_url.size() > url_root.size()) sub_path = folder_url.substr(url_root.size());
}

void dsp_module_options::send(int32_t id, intptr_t argument) const {
    if (event_target) event_target->message(id, reinterpret_cast<void*>(argument));
}

dsp_module_options::rack_target dsp_module_options::find_target() const {
    rack_target t;
    t.layer = lookup_selected_layer(engine);
    if (!t.layer) return t;
    dsp::sampler::vst_dsp_fx_module* slot = t.layer->get_plugin_slot();
    t.instrument = slot != nullptr && slot->has_plugin();
    if (t.instrument) {
        t.section = t.layer->find_section(keygroup::layer_section_id);
        return t;
    }
    int32_t count = 0;
    for (keygroup& s : t.layer->get_sections()) {
        if (!s.has_flag(keygroup::flag_edit_selected)) continue;
        ++count;
        t.section = &s;
    }
    if (count != 1) t.section = nullptr;
    return t;
}

// ---- the tree ----

void dsp_module_options::add_preset_tree(node* submenu, int32_t file_kind) {
    // The walk of every preset menu, then its items in this menu's record.
    presets_url_base_menu walk(sources, engine, folder_url, nullptr, name_filter, extensions, true);
    walk.add_preset_roots(nullptr, false);
    struct step {
        node* from;
        node* into;
    };
    std::vector<step> pending{{walk.items().first(), submenu}};
    while (!pending.empty()) {
        const step s = pending.back();
        pending.pop_back();
        for (node* n = s.from; n; n = dynamic_cast<node*>(n->next)) {
            const platform::option_menu::menu_item& item = *n->get();
            const preset_item* v = presets_url_base_menu::data_of(n);
            const std::string url = v ? v->url : std::string();
            const bool file = v && v->kind == preset_file && !url.empty() &&
                              (item.flags & (platform::option_menu::submenu | platform::option_menu::separator)) == 0;
            node* made = append(s.into, std::make_unique<rack_item>(item.label, item.short_label, item.flags,
                                                                    modifier_preset_item{file ? file_kind : rack_heading, 0, url}));
            if (n->children().first()) pending.push_back({n->children().first(), made});
        }
    }
}

void dsp_module_options::add_module_items(node* modulators, const rack_target& t) {
    using platform::option_menu::disabled;
    using platform::option_menu::separator;
    const bool layer_section = t.section != nullptr && t.section->get_id() == keygroup::layer_section_id;
    const int32_t midi_flags = layer_section ? 0 : disabled;
    const auto line = [&] { add_item(modulators, rack_line, modifier_preset_item{rack_heading, 0, ""}, separator); };
    if (!t.instrument) {
        add_item(modulators, "AHDSR ENVELOPE", modifier_preset_item{rack_new_ahdsr, 0, ""});
        line();
        add_item(modulators, "FREE ENVELOPE", modifier_preset_item{rack_new_free_envelope, 0, ""});
        add_item(modulators, "FREE ENVELOPE (BIPOLAR)", modifier_preset_item{rack_new_free_envelope_bipolar, 0, ""});
        line();
        const char* waves[] = {"LFO sine", "LFO triangle", "LFO square", "LFO saw", "LFO random"};
        for (int32_t w = 0; w < 5; ++w) add_item(modulators, waves[w], modifier_preset_item{rack_new_lfo, w + 1, ""});
        line();
        add_item(modulators, "GLIDE", modifier_preset_item{rack_new_glide, 0, ""});
        line();
    }
    add_item(modulators, "ARPEGGIATOR", modifier_preset_item{rack_new_arpeggiator, 0, ""}, midi_flags);
    add_item(modulators, "STEP SEQUENCER", modifier_preset_item{rack_new_step_sequencer, 0, ""}, midi_flags);
    add_item(modulators, "ARRANGER", modifier_preset_item{rack_new_arranger, 0, ""}, midi_flags);
    if (!t.instrument) {
        line();
        add_item(modulators, "STEP MODULATOR", modifier_preset_item{rack_new_step_modulator, 0, ""});
        add_item(modulators, "STEP MODULATOR (BIPOLAR)", modifier_preset_item{rack_new_step_modulator_bipolar, 0, ""});
        line();
        add_item(modulators, "TIME MODULATOR", modifier_preset_item{rack_new_time_modulator, 0, ""});
    }
    if (!t.layer) return;
    rack_shared hold(t.layer->get_layer_lock());
    if (t.layer->get_modules().empty()) return;
    line();
    add_item(modulators, "EXISTING MODULATORS", modifier_preset_item{rack_heading, 0, ""}, disabled);
    line();
    for (const dsp_module& m : t.layer->get_modules()) {
        const int32_t kind = rack_existing_kind(m.get_type_id());
        if (kind == 0) continue;
        std::string label("  ");
        label += m.get_display_name();
        add_item(modulators, label, modifier_preset_item{kind, m.get_module_id(), ""},
                 rack_is_midi_source(kind) ? midi_flags : 0);
    }
}

void dsp_module_options::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) {
    using platform::option_menu::disabled;
    using platform::option_menu::separator;
    clear_children(items().first(), nullptr);
    const rack_target t = find_target();
    const auto line = [&](const char* text) { add_item(nullptr, text, modifier_preset_item{rack_heading, 0, ""}, separator); };
    if (!t.instrument) {
        node* presets = add_submenu(nullptr, "presets", modifier_preset_item{rack_presets_submenu, 0, ""});
        add_preset_tree(presets, rack_preset);
        add_item(presets, rack_long_line, modifier_preset_item{rack_heading, 0, ""}, separator);
        node* append_node = add_submenu(presets, "append preset", modifier_preset_item{rack_append_submenu, 0, ""});
        add_preset_tree(append_node, rack_append_preset);
        for (const rack_source_row& r : rack_sources) {
            if (r.kind == rack_heading)
                line(r.label);
            else
                add_item(nullptr, r.label, r.short_label ? r.short_label : r.label, modifier_preset_item{r.kind, 0, ""});
        }
    }
    node* modulators = add_submenu(nullptr, "MODULATORS", modifier_preset_item{rack_heading, 0, ""});
    add_module_items(modulators, t);
    if (!t.instrument) {
        line(rack_long_line);
        add_item(nullptr, "copy", modifier_preset_item{rack_copy, 0, ""});
        add_item(nullptr, "copy selected", modifier_preset_item{rack_copy_selected, 0, ""});
        add_item(nullptr, "paste", modifier_preset_item{rack_paste, 0, ""}, can_paste() ? 0 : disabled);
        line(rack_long_line);
        add_item(nullptr, "save as...", modifier_preset_item{rack_save_as, 0, ""});
        add_item(nullptr, "save selected modifier(s) as...", modifier_preset_item{rack_save_selected_as, 0, ""});
    }
    line(rack_long_line);
    add_item(nullptr, "remove all modifiers", modifier_preset_item{rack_remove_all, 0, ""});

    current_url = t.section ? rack_preset_url(*t.layer, t.section->get_id()) : std::string();
    if (current_url.empty()) return;
    node* marked = platform::option_menu::find_item_if<modifier_preset_item>(
        items().first(), nullptr, [&](const modifier_preset_item& v) { return modifier_preset_item_url_equals(v, current_url); });
    if (!marked) return;
    set_checked_path(marked, true);
    // The presets title itself carries no mark.
    if (node* title = platform::option_menu::find_item_if<modifier_preset_item>(
            items().first(), nullptr, [](const modifier_preset_item& v) { return v.kind == rack_presets_submenu; }))
        set_checked(title, false);
}

bool dsp_module_options::can_paste() const {
    // An unreadable file is no paste.
    const files::filepath pasted = pasteboard_file();
    return pasted.is_valid() && tag_of(read_file_head(pasted, paste_probe_bytes)) == dsp::sampler::mmco_tag;
}

// ---- the actions ----

void dsp_module_options::item_selected(platform::option_menu::native_view* view, node* item) {
    const modifier_preset_item* chosen = data_of(item);
    if (!chosen) return;
    const rack_target t = find_target();
    if (!t.section) return;
    const int32_t kind = chosen->kind;
    if (rack_new_row_of(kind)) {
        new_module(t, *chosen);
        return;
    }
    switch (kind) {
    case 9: case 10: case 11: case 12: case 17: case 19: case 20: case 21: case 22: case 24:
        existing_module(t, *chosen);
        return;
    case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
    case 13: case 14: case 15: case 16: case 18: case 23:
        plain_source(t, *chosen);
        return;
    case rack_preset:
        if (!chosen->url.empty()) load_modifiers(chosen->url, true, false);
        return;
    case rack_append_preset:
        if (!chosen->url.empty()) load_modifiers(chosen->url, false, true);
        return;
    case rack_paste: paste(); return;
    case rack_copy: copy(false); return;
    case rack_copy_selected: copy(true); return;
    case rack_save_as: save_as(view, false); return;
    case rack_save_selected_as: save_as(view, true); return;
    case rack_remove_all: remove_all(view, t); return;
    default: return;
    }
}

void dsp_module_options::new_module(const rack_target& t, const modifier_preset_item& item) {
    const rack_new_row* row = rack_new_row_of(item.kind);
    layer_audio& layer = *t.layer;
    const int32_t section_id = t.section->get_id();
    layer.deselect_section_modifiers(section_id);
    layer.deselect_modules();
    // Built whole before the layer sees it; then module and assignment in two locked steps,
    // between which a block only ever meets a module without assignment.
    std::unique_ptr<dsp_module> module =
        rack_new_module(item.kind, item.value, layer.make_module_name(row->prefix), layer.get_host_clock());
    if (!module) return;
    const int32_t id = layer.add_dsp_module(std::move(module));
    std::unique_ptr<dsp_modifier> assignment =
        rack_assignment(row->source_kind, id, row->midi ? rack_midi_destination : default_destination);
    if (row->midi) rack_key_area(*assignment, 0.0f, 127.0f);
    {
        rack_exclusive hold(layer.get_layer_lock());
        layer.add_section_modifier_unlocked(section_id, std::move(assignment));
    }
    send(full_update_event);
    send(routing_to_end_event);
    send(rack_to_end_event);
}

void dsp_module_options::existing_module(const rack_target& t, const modifier_preset_item& item) {
    layer_audio& layer = *t.layer;
    const int32_t section_id = t.section->get_id();
    layer.deselect_section_modifiers(section_id);
    layer.deselect_modules();
    const bool midi = rack_is_midi_source(item.kind);
    std::unique_ptr<dsp_modifier> assignment =
        rack_assignment(item.kind, item.value, midi ? rack_midi_destination : default_destination);
    if (item.kind == 19)
        rack_key_area(*assignment, 36.0f, 36.0f);
    else if (midi)
        rack_key_area(*assignment, 0.0f, 127.0f);
    {
        rack_exclusive hold(layer.get_layer_lock());
        layer.add_section_modifier_unlocked(section_id, std::move(assignment));
        if (dsp_module* m = layer.get_modules().find_by_id(item.value)) m->set_flag(rack_module_selected, true);
    }
    send(full_update_event);
    send(routing_to_end_event);
    send(rack_to_module_event, item.value);
}

void dsp_module_options::plain_source(const rack_target& t, const modifier_preset_item& item) {
    {
        rack_exclusive hold(t.layer->get_layer_lock());
        t.layer->add_section_modifier_unlocked(t.section->get_id(), rack_assignment(item.kind, 0, default_destination));
    }
    send(full_update_event);
    send(routing_to_end_event);
}

void dsp_module_options::paste() {
    const files::filepath pasted = pasteboard_file();
    if (!pasted.is_valid() || sources.files == nullptr) return;
    const std::string url = sources.files->get_url_for_file(pasted);
    if (!url.empty()) load_modifiers(url, false, true);
}

void dsp_module_options::copy(bool selected) {
    try {
        if (sources.files == nullptr) return;
        const files::filepath temp = pasteboard_folder(*sources.files);
        if (!temp.is_valid()) return;
        const files::filepath file = files::create_unique_file(temp, "qwp");
        const std::string url = sources.files->get_url_for_file(file);
        if (!url.empty()) save(url, false, selected);
        platform::copy_file_to_pasteboard(file);
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("modifier rack menu copy", e.what());
    } catch (...) {
        log_unexpected("modifier rack menu copy", "an unknown error");
    }
}

void dsp_module_options::save_as(platform::option_menu::native_view* view, bool selected) {
    try {
        if (sources.files != nullptr) {
            files::filepath folder = sources.files->get_file_reference_for_url(std::string("com.files.home") + sub_path);
            std::string name;
            if (platform::save_file_dialog("", folder, name, extensions, view)) {
                files::file_name chosen(name);
                chosen.ensure_extension("qwp");
                const std::string url = url_for_file_in(*sources.files, folder, chosen.get_file_name());
                // The target is found again inside: the selection may have changed meanwhile.
                if (!url.empty()) save(url, !selected, selected);
            }
        }
    } catch (const err::exception& e) {
        report_save_error(e.what());
    } catch (const std::exception& e) {
        log_unexpected("modifier rack menu save as", e.what());
    } catch (...) {
        log_unexpected("modifier rack menu save as", "an unknown error");
    }
    send(layer_update_event);
}

void dsp_module_options::remove_all(platform::option_menu::native_view* view, const rack_target& asked) {
    const int32_t section_id = asked.section->get_id();
    if (!platform::message_box_ok_cancel("Are you sure to remove all modifiers?", platform::alert_title, view)) return;
    // The layer or its section may have gone while the question was open.
    const rack_target t = find_target();
    if (!t.section || t.layer != asked.layer || t.section->get_id() != section_id) return;
    // The section's preset URL stays; the modules no section uses any more go.
    const std::string kept = rack_preset_url(*t.layer, section_id);
    t.layer->clear_section_modifiers(section_id);
    rack_set_preset_url(*t.layer, section_id, kept);
    t.layer->reset_and_refresh();
    send(layer_update_event);
}

// ---- the files ----

void dsp_module_options::load_modifiers(const std::string& url, bool set_url, bool append) {
    try {
        rack_target t = find_target();
        if (!t.section || sources.files == nullptr) return;
        const std::string bytes = read_preset_url(*sources.files, url);
        if (bytes.empty()) return;
        if (tag_of(bytes) == dsp::sampler::mmco_tag) {
            // Parsed whole before the section changes; lengths that point past the end refuse it.
            std::unique_ptr<dsp::sampler::modulation_copy> copy = dsp::sampler::read_modifier_preset(
                std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                t.layer->get_host_clock());
            // The layer may have changed while the file was read.
            t = find_target();
            if (!t.section) return;
            layer_audio& layer = *t.layer;
            const int32_t section_id = t.section->get_id();
            if (append) {
                layer.deselect_section_modifiers(section_id);
                layer.deselect_modules();
            } else {
                layer.clear_section_modifiers(section_id);
            }
            const auto changes = dsp::sampler::adopt_modules(*copy, [&](std::unique_ptr<dsp_module> m) {
                m->set_flag(rack_module_selected, true);
                return layer.add_dsp_module(std::move(m));
            });
            dsp::sampler::remap_module_ids(copy->assignments, changes);
            {
                rack_exclusive hold(layer.get_layer_lock());
                for (const dsp_modifier& a : copy->assignments) {
                    auto added = std::make_unique<dsp_modifier>(a);
                    added->set_flag(dsp::sampler::modifier_selected, true);
                    // A MIDI-module source outside the section -1 is refused; its module stays
                    // until the refresh below finds no use for it.
                    layer.add_section_modifier_unlocked(section_id, std::move(added));
                }
            }
            layer.reset_and_refresh();
            send(layer_update_event);
        }
        if (set_url) rack_set_preset_url(*t.layer, t.section->get_id(), url);
    } catch (const err::exception& e) {
        show_load_alert(e.what());
    } catch (const std::exception& e) {
        log_unexpected("modifier rack menu load", e.what());
    } catch (...) {
        log_unexpected("modifier rack menu load", "an unknown error");
    }
}

void dsp_module_options::save_modifiers(const std::string& url, bool set_url) { save(url, set_url, false); }
void dsp_module_options::save_selected_modifiers(const std::string& url, bool set_url) { save(url, set_url, true); }

void dsp_module_options::save(const std::string& url, bool set_url, bool selected) {
    const rack_target t = find_target();
    if (!t.section || sources.files == nullptr) return;
    const std::string path = path_for_url(*sources.files, url);
    layer_audio& layer = *t.layer;
    const int32_t section_id = t.section->get_id();
    std::string bytes;
    {
        rack_exclusive hold(layer.get_layer_lock());
        keygroup* s = layer.find_section(section_id);
        if (!s) return;
        // The written list carries the new URL as its name; the section keeps its own until the
        // file is whole.
        const std::string old_name = s->modifiers().get_name();
        if (set_url) s->modifiers().set_name(url);
        const uint32_t size = dsp::sampler::modulation_copy::chunk_size(s->modifiers(), layer.get_modules(), selected);
        bool written = size != 0xFFFFFFFFu;
        if (written) {
            bytes.assign(size, '\0');
            written = selected ? write_selected_module_rack_chunk(s->modifiers(), layer.get_modules(), bytes.data(), size)
                               : write_module_rack_chunk(s->modifiers(), layer.get_modules(), bytes.data(), size);
        }
        s->modifiers().set_name(old_name);
        if (!written) {
            std::string message("cannot write the modifiers! the set-up is too large: ");
            message += url;
            throw err::runtime_error(message);
        }
    }
    write_preset_file(path, bytes);
    if (set_url) rack_set_preset_url(layer, section_id, url);
}

} // namespace VST::quendel
