// Layers of the Saro format play through the layer section, which carries the fixed objects
// of that format under fixed negative ids; the import gives such a layer those objects, the
// named custom controls that drive them and the fixed host and MIDI assignments.
#include <algorithm>
#include <memory>
#include <utility>

#include "engine/layer/layer_audio.h"
#include "fx/core/dsp_fx_chain.h"
#include "fx/delay/saro_delay_dsp_fx_module.h"
#include "fx/distortion/tube_distortion_dsp_fx_module.h"
#include "fx/reverb/saro_reverb_one_dsp_fx_module.h"
#include "fx/utility/saro_volume_dsp_fx_module.h"
#include "modulation/ahdsr_dsp_module.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"

namespace dsp::sampler {

namespace {

using exclusive = ranked_hold<ranked_ticket_lock>;

// The fixed ids.
constexpr int32_t velocity_id = -2;
constexpr int32_t pitchbend_id = -3;
constexpr int32_t envelope_id = -4;
constexpr int32_t envelope_assignment_id = -5;
constexpr int32_t delay_id = -6;
constexpr int32_t reverb_id = -7;
constexpr int32_t filter_gain_id = -8;
constexpr int32_t distortion_id = -9;

// Permanent and locked: the editor neither drops nor rewires them.
constexpr uint32_t fixed_assignment = modifier_permanent | modifier_locked;
constexpr float shortest_attack_ms = 10.0f;

// Assigns a source (host parameter, MIDI controller or custom control) to a target.
struct assignment {
    int32_t kind;
    int32_t source;
    int32_t target_type;
    int32_t section_id;
    int32_t group_id;
    int32_t parameter;
    float minimum = 0.0f;
    float maximum = 1.0f;
    uint32_t flags = 0;
    float curve = 0.0f;
};

void apply(layer_audio& layer, const assignment& a) {
    automation_item r;
    r.kind = a.kind;
    r.source_number = a.source;
    r.target_type = a.target_type;
    r.section_id = a.section_id;
    r.group_id = a.group_id;
    r.parameter = a.parameter;
    r.minimum = a.minimum;
    r.maximum = a.maximum;
    r.flags = a.flags;
    r.curve = a.curve;
    layer.apply_automation_item(r);
}

constexpr int32_t section = keygroup::layer_section_id;
constexpr uint32_t inverted = automation_item::flag_invert;
constexpr uint32_t unscaled = automation_item::flag_no_range_scaling;

// Targets, by their addresses.
assignment section_param(int32_t control, int32_t parameter, float lo = 0.0f, float hi = 1.0f, uint32_t flags = 0) {
    return {automation_item::kind_custom, control, automation_item::target_section_parameter, section, 0, parameter,
            lo, hi, flags};
}
assignment effect(int32_t control, int32_t id, int32_t parameter) {
    return {automation_item::kind_custom, control, automation_item::target_section_insert, section, id, parameter};
}
assignment module(int32_t control, int32_t parameter, float lo = 0.0f, float hi = 1.0f) {
    return {automation_item::kind_custom, control, automation_item::target_layer_module, 0, envelope_id, parameter, lo, hi};
}
assignment layer_param(int32_t kind, int32_t source, int32_t parameter, float lo = 0.0f, float hi = 1.0f,
                       uint32_t flags = 0, float curve = 0.0f) {
    return {kind, source, automation_item::target_layer_value, 0, 0, parameter, lo, hi, flags, curve};
}
assignment control(int32_t kind, int32_t source, int32_t control, float curve = 0.0f, uint32_t flags = 0) {
    return {kind, source, automation_item::target_custom_control, 0, 0, control, 0.0f, 1.0f, flags, curve};
}

const std::pair<int32_t, const char*> control_names[] = {
    {0, "filter attack"},    {1, "filter decay"},     {2, "filter sustain"},  {3, "filter release"},
    {4, "filter cutoff"},    {5, "filter resonance"}, {6, "filter velocity"}, {7, "filter gain"},
    {8, "AHDSR bypass"},     {9, "filter bypass"},    {10, "delay bypass"},   {11, "reverb  bypass"},
    {12, "distortion bypass"}, {16, "dynamics"},      {17, "dynamics curve"}, {18, "midi in curve"},
    {19, "delay time"},      {20, "delay level"},     {21, "reverb size"},    {22, "reverb level"},
    {23, "transpose"},       {32, "master tune"},     {33, "voices"},         {34, "filter type"},
};

// A fixed assignment, made before it is linked into a list.
std::unique_ptr<dsp_modifier> fixed_assignment_of(int32_t id, int32_t source_kind, int32_t destination,
                                                  int32_t source_module_id = 0) {
    auto made = std::make_unique<dsp_modifier>();
    made->set_id(id);
    made->set_source_kind(source_kind);
    made->set_source_module_id(source_module_id);
    made->set_destination(destination);
    made->set_flags(fixed_assignment);
    return made;
}

void set_both_curves(dsp_modifier& m, float amount) noexcept {
    m.set_curve(amount);
    m.set_lower_curve(amount);
}

bool chain_has(dsp_fx_chain& chain, int32_t id) {
    return chain.find_by_id(id, [](dsp_fx_module&) {});
}

// An added effect is named as a loaded chain names its modules (the type's next number), so
// that a saved layer reads back with the same names.
void append_named(dsp_fx_chain& chain, std::unique_ptr<dsp_fx_module> module) {
    module->set_instance_name(chain.make_instance_name(module->get_type_id()));
    chain.append_module(std::move(module));
}

} // namespace

int32_t layer_audio::add_saro_default_modules() {
    keygroup* own = find_section(section);
    if (own == nullptr) return get_transpose();
    dsp_modifier_list& list = own->modifiers();
    // What is missing is made first: the render takes the layer lock, under which the objects
    // are only linked in and marked. This thread is the one that changes the structure, so it
    // may look without the lock.
    std::unique_ptr<dsp_modifier> velocity, pitchbend, envelope_assignment;
    if (list.find_by_id(velocity_id) == nullptr)
        velocity = fixed_assignment_of(velocity_id, source_velocity, destination_filter_frequency);
    if (list.find_by_id(pitchbend_id) == nullptr)
        pitchbend = fixed_assignment_of(pitchbend_id, source_pitchbend, destination_pitch);
    std::unique_ptr<dsp_module> new_envelope;
    if (modules_.find_by_id(envelope_id) == nullptr)
        new_envelope = std::make_unique<ahdsr_dsp_module>("FILTER AHDSR", envelope_id, 0u, ahdsr_settings{}, 0, clock_);
    if (list.find_by_id(envelope_assignment_id) == nullptr) {
        envelope_assignment =
            fixed_assignment_of(envelope_assignment_id, source_ahdsr, destination_filter_frequency, envelope_id);
        // Fixed against normalised sets only once the range is in place.
        envelope_assignment->set_upper_normalized(0.0f);
        envelope_assignment->set_lower_normalized(0.5f);
        envelope_assignment->set_flags(envelope_assignment->get_flags() | modifier_lower_fixed | modifier_upper_fixed);
    }
    {
        exclusive hold(layer_lock_);
        // Each inserted at the front of the list, as the format keeps them.
        if (velocity) list.push_front(std::move(velocity));
        dsp_modifier& fixed_velocity = *list.find_by_id(velocity_id);
        fixed_velocity.set_flag(modifier_off, false);
        float amount = -40.0f;
        if (fixed_velocity.get_upper() < 0.0f) {
            fixed_velocity.set_lower(0.0f);
        } else if (fixed_velocity.get_lower() < 0.0f) {
            fixed_velocity.set_upper(0.0f);
            amount = 40.0f;
        }
        set_both_curves(fixed_velocity, amount);

        if (pitchbend) list.push_front(std::move(pitchbend));
        list.find_by_id(pitchbend_id)->set_flag(modifier_off, false);

        dsp_module& envelope = new_envelope ? modules_.add(std::move(new_envelope)) : *modules_.find_by_id(envelope_id);
        envelope.set_flag(module_off, false);
        if (auto* ahdsr = dynamic_cast<ahdsr_dsp_module*>(&envelope)) {
            // Setting the time recomputes its frames at the module's rate.
            if (ahdsr->settings().attack.get_ms() < shortest_attack_ms) ahdsr->settings().attack.set(shortest_attack_ms);
        }

        if (envelope_assignment) list.push_front(std::move(envelope_assignment));
        list.find_by_id(envelope_assignment_id)->set_flag(modifier_off, false);

        tune_.set(std::clamp(tune_.get(), -12.0f, 12.0f));
        if (own->volume().get_value().get() > 0.0f) own->set_volume_db(0.0f);
    }
    // The chain guards its own list; its new modules are made and set up outside it.
    dsp_fx_chain& chain = own->effects();
    if (!chain_has(chain, filter_gain_id))
        append_named(chain, std::make_unique<saro_volume_dsp_fx_module>("filter gain", filter_gain_id, 10u, 0.0f));
    const bool filter_on = (own->get_flags() & keygroup::flag_filter_on) != 0;
    chain.find_by_id(filter_gain_id, [&](dsp_fx_module& m) { m.set_bypass(!filter_on); });
    if (!chain_has(chain, delay_id)) append_named(chain, saro_delay_dsp_fx_module::create_for_layer_import(clock_));
    if (!chain_has(chain, reverb_id)) append_named(chain, saro_reverb_one_dsp_fx_module::create_for_layer_import());

    set_midi_input(0, -1);
    set_transpose_semitones(std::clamp(get_transpose(), -36, 36));
    return get_transpose();
}

void layer_audio::import_saro_layer_settings() {
    if (custom_panel_name_ == saro_panel_name) return;
    custom_panel_name_ = saro_panel_name;

    constexpr int32_t host = automation_item::kind_host;
    constexpr int32_t midi = automation_item::kind_midi;
    constexpr int32_t custom = automation_item::kind_custom;
    const assignment controls[] = {
        section_param(8, 23),
        section_param(9, 22, 0.0f, 1.0f, inverted),
        effect(9, filter_gain_id, -1),
        effect(10, delay_id, -1),
        effect(11, reverb_id, -1),
        layer_param(custom, 32, 2, 0.25f, 0.75f),
        layer_param(custom, 23, 21, 0.2f, 0.8f),
        effect(19, delay_id, 12),
        effect(20, delay_id, 7),
        effect(21, reverb_id, 1),
        effect(22, reverb_id, 5),
        layer_param(custom, 16, 4, 0.0f, 1.0f, inverted),
        layer_param(custom, 17, 19),
        layer_param(custom, 18, 20),
        effect(7, filter_gain_id, 0),
        section_param(4, 0),
        section_param(5, 1),
        module(0, 1, 0.0f, 0.10101f),
        module(1, 5, 0.000101f, 0.40404f),
        module(2, 7),
        module(3, 9, 0.0f, 0.10101f),
        section_param(33, 2, 0.0f, 0.249023f),
        {custom, 6, automation_item::target_section_modulation, section, velocity_id, 1, 0.0f, 0.5f, unscaled},
        {custom, 6, automation_item::target_section_modulation, section, velocity_id, 2, 0.0f, 0.5f, inverted | unscaled},
        section_param(34, 24),
    };
    for (const assignment& a : controls) apply(*this, a);

    if (keygroup* own = find_section(section)) {
        exclusive hold(layer_lock_);
        if (dsp_modifier* velocity = own->modifiers().find_by_id(velocity_id)) set_both_curves(*velocity, -15.0f);
    }
    if (auto* envelope = dynamic_cast<ahdsr_dsp_module*>(modules_.find_by_id(envelope_id)))
        envelope->settings().envelope_flags = envelope->settings().envelope_flags.load() | envelope_note_off_marks_only;

    for (const auto& [index, name] : control_names)
        if (index != 12) set_custom_control_name(index, name);

    const assignment hosts[] = {
        layer_param(host, 0, 0, 0.0f, 1.0f, 0, 2.0f), layer_param(host, 1, 1),
        control(host, 2, 23), control(host, 3, 32),
        layer_param(host, 4, 14, 0.0f, 1.0f, 0, -2.0f), layer_param(host, 5, 16, 0.0f, 1.0f, 0, -2.0f),
        layer_param(host, 6, 17), layer_param(host, 7, 18, 0.0f, 1.0f, 0, -2.0f),
        control(host, 8, 4, -2.0f), control(host, 9, 5), control(host, 10, 6), control(host, 11, 7),
        control(host, 12, 0, -2.0f), control(host, 13, 1, -2.0f), control(host, 14, 2), control(host, 15, 3, -2.0f),
        control(host, 16, 19), control(host, 17, 20), control(host, 18, 21, -2.0f), control(host, 19, 22),
        control(host, 20, 16), control(host, 21, 17), control(host, 22, 18),
        control(host, 23, 8), control(host, 24, 9, 0.0f, inverted), control(host, 25, 10), control(host, 26, 11),
    };
    for (const assignment& a : hosts) apply(*this, a);

    const assignment controllers[] = {
        layer_param(midi, 7, 0, 0.0f, 1.0f, 0, 2.0f), layer_param(midi, 10, 1),
        control(midi, 15, 23), control(midi, 14, 32),
        layer_param(midi, 73, 14, 0.0f, 1.0f, 0, -2.0f), layer_param(midi, 75, 16, 0.0f, 1.0f, 0, -2.0f),
        layer_param(midi, 80, 17), layer_param(midi, 72, 18, 0.0f, 1.0f, 0, -2.0f),
        control(midi, 71, 4, -2.0f), control(midi, 74, 5), control(midi, 81, 6), control(midi, 82, 7),
        control(midi, 102, 0, -2.0f), control(midi, 103, 1, -2.0f), control(midi, 104, 2), control(midi, 105, 3, -2.0f),
        control(midi, 94, 19), control(midi, 93, 20), control(midi, 92, 21, -2.0f), control(midi, 91, 22),
        control(midi, 108, 16), control(midi, 109, 17), control(midi, 110, 18),
    };
    for (const assignment& a : controllers) apply(*this, a);

    sync_custom_controls_from_targets();
    // No demo MIDI files come with this system: the layer gets no demo zone.
    refresh_sections();
}

void layer_audio::import_saro_distortion_settings() {
    keygroup* own = find_section(section);
    if (own == nullptr || custom_panel_name_ != saro_panel_name) return;
    dsp_fx_chain& chain = own->effects();
    if (!chain_has(chain, filter_gain_id) || !chain_has(chain, delay_id) || !chain_has(chain, reverb_id)) return;
    if (chain_has(chain, distortion_id)) return;
    auto distortion = tube_distortion_dsp_fx_module::create_default();
    distortion->set_id(distortion_id);
    distortion->set_bypass(true);
    append_named(chain, std::move(distortion));
    constexpr int32_t host = automation_item::kind_host;
    const assignment added[] = {
        effect(12, distortion_id, -1), effect(35, distortion_id, 0), effect(36, distortion_id, 2),
        effect(37, distortion_id, 1),
        control(host, 27, 12), control(host, 28, 35), control(host, 29, 36), control(host, 30, 37),
    };
    for (const assignment& a : added) apply(*this, a);
    set_custom_control_name(12, "distortion bypass");
    set_custom_control_name(35, "distortion drive");
    set_custom_control_name(36, "distortion hicut");
    set_custom_control_name(37, "distortion lowcut");
}

} // namespace dsp::sampler
