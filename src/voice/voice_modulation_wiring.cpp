#include "voice/voice_modulation_wiring.h"

#include <cmath>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "voice/keygroup.h"
#include "voice/voice.h"

namespace dsp::sampler {

namespace {

enum continuous_destination : int32_t {
    dest_pitch = 1,
    dest_volume = 2,
    dest_panorama = 3,
    dest_filter_frequency = 6,
    dest_filter_resonance = 7,
    dest_tempo = 149,
};

modifier::value_modifier_list* list_for(voice& v, int32_t destination) noexcept {
    switch (destination) {
    case dest_pitch: return &v.get_pitch_list();
    case dest_volume: return &v.get_volume_list();
    case dest_panorama: return &v.get_pan_list();
    case dest_filter_frequency: return &v.get_filter().get_cutoff_modifiers();
    case dest_filter_resonance: return &v.get_filter().get_resonance_modifiers();
    case dest_tempo: return &v.get_tempo_list();
    default: return nullptr;
    }
}

modifier::external_source_ptr source_for(const dsp_modifier& m, const voice_modulation_sources& sources,
                                         uint8_t key) {
    switch (m.get_source_kind()) {
    case source_pitchbend: return sources.pitchbend();
    case source_mono_aftertouch: return sources.channel_aftertouch();
    case source_poly_aftertouch: return sources.poly_aftertouch(key);
    case source_mod_wheel: return sources.mod_wheel();
    case source_midi_automation: return sources.midi_controller(m.get_controller());
    case source_host_automation: return sources.host_automation(m.get_controller());
    case source_custom_control: return sources.custom_control(m.get_controller());
    default: return {};
    }
}

} // namespace

double voice_domain_value(int32_t destination, double v, bool for_lfo) noexcept {
    switch (destination) {
    case dest_pitch: return v / semitones_per_log_unit;
    case dest_volume: return for_lfo ? v / db_per_log_unit : double(values::volume_base::gain_of(float(v)));
    case dest_panorama:
    case dest_filter_frequency:
    case dest_filter_resonance: return v / 100.0;
    case dest_tempo: return v == 0.0 ? 100.0 : 100.0 / v;
    default: return v;
    }
}

double voice_range_scale(int32_t destination) noexcept {
    switch (destination) {
    case dest_pitch: return 1.0 / semitones_per_log_unit;
    case dest_panorama:
    case dest_filter_frequency:
    case dest_filter_resonance: return 0.01;
    default: return 0.0;
    }
}

std::unique_ptr<modifier::value_modifier> make_external_modulator(const dsp_modifier& m,
                                                                  const voice_modulation_sources& sources,
                                                                  uint8_t key, float s, float e, float range_scale) {
    modifier::external_source_ptr source = source_for(m, sources, key);
    if (!source) return nullptr;
    if (m.get_source_kind() == source_pitchbend && range_scale != 0.0f) {
        // The bend's range is read from the assignment while the note sounds: a range changed
        // under it (RPN 0) reaches it. Voices go before their assignments do.
        const modifier::centered_following_mapping mapping{&m, range_scale, m.get_neutral()};
        return std::make_unique<modifier::external_centered_following_modifier>(std::move(source), mapping);
    }
    if (m.get_source_kind() == source_pitchbend) {
        // The mapping is copied: the voice keeps no reference to the assignment.
        const modifier::centered_mapping mapping{e, s, m.get_neutral(),
                                                 m.get_curve_factor(), m.get_lower_curve_factor()};
        return std::make_unique<modifier::external_value_modifier<modifier::centered_mapping>>(std::move(source),
                                                                                              mapping);
    }
    if (m.has_flag(modifier_custom_curve)) {
        const modifier::matrix_mapping mapping(e, s, m.get_smoothing_bend() / 100.0f, m.get_custom_curve(),
                                               m.has_flag(modifier_stepped), m.get_step_smoothing() / 100.0f);
        return std::make_unique<modifier::external_value_modifier<modifier::matrix_mapping>>(std::move(source),
                                                                                            mapping);
    }
    const modifier::linear_mapping mapping{e, s, m.get_curve_factor()};
    return std::make_unique<modifier::external_value_modifier<modifier::linear_mapping>>(std::move(source), mapping);
}

bool wire_voice_modulation(const section_stack& stack, const voice_wiring_note& note,
                           const voice_modulation_sources& sources, voice_module_builders& builders, voice& target) {
    using kind = voice_module_builders::module_kind;
    bool volume_envelope = false;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        for (const dsp_modifier& m : stack[i]->modifiers()) {
            if (m.is_off()) continue;
            const int32_t destination = m.get_destination();
            modifier::value_modifier_list* list = list_for(target, destination);
            if (list == nullptr) continue;
            const float s = float(voice_domain_value(destination, m.get_lower(), false));
            const float e = float(voice_domain_value(destination, m.get_upper(), false));
            std::unique_ptr<modifier::value_modifier> made;
            switch (m.get_source_kind()) {
            case source_pitchbend:
            case source_mono_aftertouch:
            case source_poly_aftertouch:
            case source_mod_wheel:
            case source_midi_automation:
            case source_host_automation:
            case source_custom_control:
                made = make_external_modulator(m, sources, note.key, s, e, float(voice_range_scale(destination)));
                break;
            case source_lfo: {
                // The LFO swings around the voice's value: depth e from 0 (tempo: the range itself).
                const float depth = float(voice_domain_value(destination, m.get_upper(), true));
                made = destination == dest_tempo ? builders.build(kind::lfo, m, 0, s, e, false)
                                                 : builders.build(kind::lfo, m, 0, 0.0f, depth, false);
                break;
            }
            case source_ahdsr:
                made = builders.build(kind::ahdsr, m, 0, s, e, false);
                volume_envelope |= made != nullptr && destination == dest_volume;
                break;
            case source_glide:
                made = destination == dest_pitch ? builders.build(kind::glide, m, 0, 0.0f, 127.0f, true)
                                                 : builders.build(kind::glide, m, 0, s, e, false);
                break;
            case source_flexible_envelope:
                made = builders.build(kind::flexible_envelope, m, 0, s, e, false);
                volume_envelope |= made != nullptr && destination == dest_volume;
                break;
            case source_step_modulator: made = builders.build(kind::step_modulator, m, 0, s, e, false); break;
            default: break;
            }
            if (made) list->add(std::move(made));
        }
    }
    return volume_envelope;
}

} // namespace dsp::sampler
