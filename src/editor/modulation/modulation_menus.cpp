#include "editor/modulation/modulation_menus.h"

#include <vector>

#include "engine/layer/layer_audio.h"
#include "engine/selected_layer.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_module_list.h"
#include "modulation/lfo_dsp_module.h"

namespace VST::quendel {

namespace {

using dsp::sampler::dsp_fx_module;
using dsp::sampler::dsp_module;
using dsp::sampler::layer_audio;
using platform::option_menu::node;

constexpr int32_t modmenu_disabled = platform::option_menu::disabled;
constexpr int32_t modmenu_lfo_square = 3;

// A fixed item of the menus: labels and the destination id or source kind; id -1 a separator.
struct modmenu_item {
    const char* label;
    const char* short_label;
    int32_t id;
};

constexpr modmenu_item modmenu_block_1[] = {
    {"no destination", "no destination", 0},
    {nullptr, nullptr, -1},
    {"pitch", "pitch", 1},
    {"tempo", "tempo", 149},
    {"volume", "volume", 2},
    {"panorama", "panorama", 3},
    {"skip (sample start)", "skip", 4},
    {"start delay", "start delay", 153},
    {"delay", "delay", 5},
    {nullptr, nullptr, -1},
    {"filter frequency", "filter frequency", 6},
    {"filter resonance", "filter resonance", 7},
    {nullptr, nullptr, -1},
    {"play range", "play range", 31},
};

constexpr modmenu_item modmenu_block_2[] = {
    {"note off", "note off", 36},
    {nullptr, nullptr, -1},
    {"velocity", "velocity", 38},
    {"midi player velocity", "midi player vel.", 37},
    {nullptr, nullptr, -1},
};

constexpr modmenu_item modmenu_volume_envelope[] = {
    {"attack", "att.", 9},         {"hold", "hold", 10},         {"decay", "dec.", 12},
    {"sustain", "sust.", 13},      {"release", "rel.", 15},      {nullptr, nullptr, -1},
    {"hold level", "hold l.", 11}, {"sustain level", "sust. l.", 14}, {nullptr, nullptr, -1},
    {"intensity", "int.", 8},
};

constexpr modmenu_item modmenu_lfo[] = {
    {"frequency", "freq.", 16}, {"delay", "delay", 18}, {"pulse", "pulse", 19},
    {nullptr, nullptr, -1},     {"intensity", "int.", 17},
};
constexpr modmenu_item modmenu_ahdsr[] = {
    {"attack", "A.", 21},  {"hold", "H.", 22},           {"decay", "D.", 24},
    {"sustain", "S.", 25}, {"release", "R.", 27},        {nullptr, nullptr, -1},
    {"hold level", "H. l.", 23}, {"sustain level", "S. l.", 26}, {nullptr, nullptr, -1},
    {"intensity", "int.", 20},
};
constexpr modmenu_item modmenu_glide[] = {{"time", "time", 29}, {"key range", "key", 30}};
constexpr modmenu_item modmenu_flexible[] = {{"intensity", "i.", 28}};
constexpr modmenu_item modmenu_step_modulator[] = {{"frequency", "f.", 34}, {"delay", "d.", 33}};

constexpr modmenu_item modmenu_sources[] = {
    {"fix value", "fix value", 0},
    {nullptr, nullptr, -1},
    {"velocity", "velocity", 1},
    {"release velocity", "rel. velocity", 2},
    {"random", "random", 13},
    {nullptr, nullptr, -1},
    {"pitchbend", "pitchbend", 4},
    {"mod wheel", "mod wheel", 7},
    {"mono aftertouch", "mono aftertouch", 5},
    {"poly aftertouch", "poly aftertouch", 6},
    {nullptr, nullptr, -1},
    {"midi automation", "midi automation", 8},
    {"host automation", "host automation", 18},
    {"custom control", "custom control", 23},
    {nullptr, nullptr, -1},
    {"key position", "key position", 3},
    {"key distance", "key distance", 14},
    {"key up", "key up", 15},
    {"key down", "key down", 16},
    {nullptr, nullptr, -1},
};

// What the menus read of the selected layer, looked up inside the engine's section and then
// used outside it (the editor's thread is the only one that changes the layer's structure).
layer_audio* modmenu_layer(sampler_engine* engine) { return engine ? lookup_selected_layer(*engine) : nullptr; }

// The source kind a module of the type offers; -1 for none.
int32_t modmenu_source_of_type(int32_t type) {
    switch (type) {
    case dsp::sampler::module_lfo: return dsp::sampler::source_lfo;
    case dsp::sampler::module_ahdsr: return dsp::sampler::source_ahdsr;
    case dsp::sampler::module_glide: return dsp::sampler::source_glide;
    case dsp::sampler::module_flexible_ahdsr: return dsp::sampler::source_flexible_envelope;
    case dsp::sampler::module_step_modulator: return dsp::sampler::source_step_modulator;
    case dsp::sampler::module_step_sequencer: return dsp::sampler::source_step_sequencer;
    case dsp::sampler::module_arpeggiator: return dsp::sampler::source_arpeggiator;
    case dsp::sampler::module_arranger:
    case dsp::sampler::module_step_sequencer_pro: return dsp::sampler::source_arranger;
    case dsp::sampler::module_note_off: return dsp::sampler::source_note_off;
    default: return -1;
    }
}

int32_t modmenu_pack(int32_t destination, int32_t index) { return int32_t(uint32_t(destination) << 16) + index; }

} // namespace

bool modulation_available(int32_t destination, int32_t source_kind) {
    return dsp::sampler::is_available(destination, source_kind);
}

bool is_hosted_instrument_layer(const layer_audio* layer) { return layer && layer->is_plugin_layer(); }

modulation_layer_facts modulation_layer_facts::of(const layer_audio* layer) {
    modulation_layer_facts f;
    if (!layer) return f;
    f.exists = true;
    f.hosted = is_hosted_instrument_layer(layer);
    f.layout_id = layer->get_output_configuration().get_layout_id();
    f.data_mode = layer->get_data_mode();
    return f;
}

// ---- destinations --------------------------------------------------------------------------------

mod_dest_option_menu::mod_dest_option_menu(void* owner, dsp::sampler::dsp_modifier* m,
                                           dsp::sampler::dsp_module_list* module_list, int32_t section,
                                           sampler_engine* the_engine)
    : menu_ex<modulation_pair>(owner), modifier(m), modules(module_list), section_id(section), engine(the_engine) {
    build();
}

modulation_pair mod_dest_option_menu::current_pair() const {
    if (!modifier) return {-1, -1};
    return {modmenu_pack(modifier->get_destination(), modifier->get_destination_parameter_index()),
            modifier->get_destination_object_id()};
}

node* mod_dest_option_menu::find_current() {
    const modulation_pair wanted = current_pair();
    return platform::option_menu::find_item_if<modulation_pair>(
        *this, [&](const modulation_pair& p) { return p == wanted; });
}

void mod_dest_option_menu::build() {
    layer_audio* layer = modmenu_layer(engine);
    build_from(layer, modulation_layer_facts::of(layer));
}

void mod_dest_option_menu::build_from(layer_audio* layer, const modulation_layer_facts& facts) {
    clear_children(items().first(), nullptr);
    const int32_t kind = modifier ? modifier->get_source_kind() : -1;
    const bool hosted = facts.hosted;
    const bool panorama_allowed = facts.panorama_allowed();
    const bool tempo_allowed = facts.tempo_allowed();

    const auto fixed = [&](node* parent, const modmenu_item& item, bool allowed = true) {
        if (item.id < 0) {
            add_item(parent, separator_label, modulation_pair{0, 0}, platform::option_menu::separator);
            return;
        }
        const bool on = allowed && modulation_available(item.id, kind);
        add_item(parent, item.label, item.short_label, modulation_pair{modmenu_pack(item.id, 0), 0},
                 on ? 0 : modmenu_disabled);
    };

    if (!hosted)
        for (const modmenu_item& item : modmenu_block_1)
            fixed(nullptr, item, item.id == 149 ? tempo_allowed : item.id == 3 ? panorama_allowed : true);
    fixed(nullptr, {"note on", "note on", 35});
    if (!hosted) {
        for (const modmenu_item& item : modmenu_block_2) fixed(nullptr, item);
        node* envelope = add_submenu(nullptr, "VOL ENV", modulation_pair{0, 0});
        for (const modmenu_item& item : modmenu_volume_envelope) fixed(envelope, item);
        fixed(nullptr, {nullptr, nullptr, -1});

        if (modules)
            for (dsp_module& m : *modules) {
                const modmenu_item* first = nullptr;
                std::size_t count = 0;
                switch (m.get_type_id()) {
                case dsp::sampler::module_lfo: first = modmenu_lfo, count = std::size(modmenu_lfo); break;
                case dsp::sampler::module_ahdsr: first = modmenu_ahdsr, count = std::size(modmenu_ahdsr); break;
                case dsp::sampler::module_glide: first = modmenu_glide, count = std::size(modmenu_glide); break;
                case dsp::sampler::module_flexible_ahdsr:
                    first = modmenu_flexible, count = std::size(modmenu_flexible);
                    break;
                case dsp::sampler::module_step_modulator:
                    first = modmenu_step_modulator, count = std::size(modmenu_step_modulator);
                    break;
                default: break;
                }
                if (!first) continue;
                const auto* lfo = dynamic_cast<const dsp::sampler::lfo_dsp_module*>(&m);
                const bool square = lfo && lfo->get_waveform() == modmenu_lfo_square;
                node* sub = add_submenu(nullptr, m.get_display_name(), modulation_pair{0, 0});
                for (std::size_t i = 0; i < count; ++i) {
                    const modmenu_item& item = first[i];
                    if (item.id < 0) {
                        add_item(sub, separator_label, modulation_pair{0, 0}, platform::option_menu::separator);
                        continue;
                    }
                    const bool on = modulation_available(item.id, kind) && (item.id != 19 || square);
                    add_item(sub, item.label, item.short_label, modulation_pair{modmenu_pack(item.id, 0), m.get_module_id()},
                             on ? 0 : modmenu_disabled);
                }
            }
        add_item(nullptr, effects_separator_label, modulation_pair{0, 0}, platform::option_menu::separator);
    }

    if (layer && !hosted) {
        // The first section with the id, as the layer's list holds them.
        dsp::sampler::keygroup* section = nullptr;
        for (dsp::sampler::keygroup& s : layer->get_sections())
            if (s.get_id() == section_id) {
                section = &s;
                break;
            }
        if (section) {
            // The chain's lock is held only to list its modules; their names and targets are read
            // after it, on the thread that alone changes the chain's structure.
            std::vector<dsp::sampler::dsp_fx_chain::module_node*> effects;
            section->effects().collect_nodes(effects);
            for (auto* effect_node : effects) {
                dsp_fx_module* fx = effect_node->get();
                const int32_t count = fx->get_parameter_count();
                if (count <= 0) continue;
                const bool opens = fx->is_modulation_target(-1);
                node* sub = opens ? add_submenu(nullptr, fx->get_name() + fx->get_instance_name(),
                                                modulation_pair{0, 0})
                                  : add_item(nullptr, fx->get_name() + fx->get_instance_name(), modulation_pair{0, 0},
                                             modmenu_disabled);
                sub->get()->short_label = fx->get_short_name() + fx->get_instance_name();
                const int32_t last = count - 1 < max_parameter_index ? count - 1 : max_parameter_index;
                for (int32_t i = 0; i <= last; ++i) {
                    if (!fx->is_modulation_target(i)) continue;
                    const int32_t t = fx->get_modulation_target(i);
                    // Only ids of the effect range address an effect parameter.
                    const bool in_range = (t >= 39 && t <= 148) || (t >= 150 && t <= 152);
                    const bool on = in_range && modulation_available(t, kind);
                    add_item(sub, fx->get_parameter_name(i), fx->get_parameter_short_name(i),
                             modulation_pair{in_range ? modmenu_pack(t, i) : 0, in_range ? fx->get_id() : 0},
                             on ? 0 : modmenu_disabled);
                }
            }
        }
    }

    if (node* current = find_current()) set_checked_path(current, true);
}

std::string mod_dest_option_menu::get_text() {
    const node* current = find_current();
    return current ? get_item_path_text(current, path_separator) : std::string();
}

void mod_dest_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) { build(); }

void mod_dest_option_menu::item_selected(platform::option_menu::native_view*, node* item) {
    const modulation_pair* pair = data_of(item);
    if (!pair || !modifier) return;
    layer_audio* layer = modmenu_layer(engine);
    if (!layer) return;
    const int32_t packed = pair->first;
    layer->set_section_modifier_destination(section_id, modifier->get_id(), int32_t(uint32_t(packed) >> 16),
                                            pair->second, packed & 0xFFFF);
}

// ---- sources ---------------------------------------------------------------------------------------

mod_source_option_menu::mod_source_option_menu(void* owner, dsp::sampler::dsp_modifier* m,
                                               dsp::sampler::dsp_module_list* module_list, int32_t section,
                                               sampler_engine* the_engine)
    : menu_ex<modulation_pair>(owner), modifier(m), modules(module_list), section_id(section), engine(the_engine) {
    build();
}

node* mod_source_option_menu::find_current() {
    if (!modifier) return nullptr;
    if (modifier->is_module_source()) {
        const int32_t id = modifier->get_source_module_id();
        return platform::option_menu::find_item_if<modulation_pair>(*this, [&](const modulation_pair& p) {
            return dsp::sampler::is_module_source(p.first) && p.second == id;
        });
    }
    const int32_t kind = modifier->get_source_kind();
    return platform::option_menu::find_item_if<modulation_pair>(*this, [&](const modulation_pair& p) {
        return p.first == kind && p.second == 0;
    });
}

void mod_source_option_menu::build() { build_from(modulation_layer_facts::of(modmenu_layer(engine))); }

void mod_source_option_menu::build_from(const modulation_layer_facts& facts) {
    clear_children(items().first(), nullptr);
    const int32_t row = modifier ? modifier->get_destination() : -1;
    if (!facts.hosted)
        for (const modmenu_item& item : modmenu_sources) {
            if (item.id < 0) {
                add_item(nullptr, separator_label, modulation_pair{0, 0}, platform::option_menu::separator);
                continue;
            }
            add_item(nullptr, item.label, item.short_label, modulation_pair{item.id, 0},
                     modulation_available(row, item.id) ? 0 : modmenu_disabled);
        }
    if (modules)
        for (const dsp_module& m : *modules) {
            const int32_t kind = modmenu_source_of_type(m.get_type_id());
            if (kind < 0) continue;
            bool on = modulation_available(row, kind);
            const int32_t type = m.get_type_id();
            if ((type == dsp::sampler::module_step_sequencer || type == dsp::sampler::module_arpeggiator) &&
                section_id != -1)
                on = false;
            add_item(nullptr, m.get_display_name(), modulation_pair{kind, m.get_module_id()}, on ? 0 : modmenu_disabled);
        }
    if (node* current = find_current()) set_checked_path(current, true);
}

std::string mod_source_option_menu::get_text() {
    const node* current = find_current();
    return current ? current->get()->short_label : std::string();
}

void mod_source_option_menu::prepare(platform::option_menu::native_view*, const platform::gui::CPoint&) { build(); }

void mod_source_option_menu::item_selected(platform::option_menu::native_view*, node* item) {
    const modulation_pair* pair = data_of(item);
    if (!pair || !modifier) return;
    layer_audio* layer = modmenu_layer(engine);
    if (!layer) return;
    layer->set_section_modifier_source(section_id, modifier->get_id(), pair->first, pair->second);
}

} // namespace VST::quendel
