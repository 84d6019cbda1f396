#include "voice/note_time_modulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "fx/core/parameter_values.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "script/external_mod_source.h"
#include "voice/keygroup.h"
#include "voice/random_unit.h"

namespace dsp::sampler {

namespace {

enum note_time_destination : int32_t {
    dest_pitch = 1,
    dest_volume = 2,
    dest_panorama = 3,
    dest_skip = 4,
    dest_delay = 5,
    dest_filter_frequency = 6,
    dest_filter_resonance = 7,
    dest_intensity = 8,
    dest_attack = 9,
    dest_hold = 10,
    dest_hold_level = 11,
    dest_decay = 12,
    dest_sustain = 13,
    dest_sustain_level = 14,
    dest_release = 15,
    dest_play_range = 31,
    dest_tempo = 149,
    dest_start_delay = 153,
};

bool is_continuous(int32_t destination) noexcept {
    switch (destination) {
    case dest_pitch:
    case dest_volume:
    case dest_panorama:
    case dest_filter_frequency:
    case dest_filter_resonance:
    case dest_tempo: return true;
    default: return false;
    }
}

std::optional<double> controller_value(const modifier::external_mod_source* source) {
    if (source == nullptr || !source->is_active()) return std::nullopt;
    return double(source->get_value());
}

double gain_of(double db) noexcept { return double(values::volume_base::gain_of(float(db))); }
double tempo_factor_of(double percent) noexcept { return percent == 0.0 ? 100.0 : 100.0 / percent; }

// "play range": its own source values, over the whole key span.
std::optional<double> play_range_value(const dsp_modifier& m, const note_time_note& note,
                                       const note_time_sources& sources) {
    const int32_t k = note.key;
    switch (m.get_source_kind()) {
    case source_key_distance: return std::abs(k - note.last_key) / 127.0;
    case source_key_up:
        if (k <= note.last_key) return std::nullopt;
        return (k - note.last_key) / 127.0;
    case source_key_down:
        if (k >= note.last_key) return std::nullopt;
        return (note.last_key - k) / 127.0;
    case source_mod_wheel:
    case source_midi_automation:
    case source_host_automation:
    case source_custom_control: return note_time_source_value(m, note, sources, false).value_or(0.0);
    case source_fix_value: return std::nullopt;
    default: return note_time_source_value(m, note, sources, false);
    }
}

} // namespace

double apply_curve(const dsp_modifier& m, double x, double a, double b) noexcept {
    x = std::clamp(x, 0.0, 1.0);
    if (m.has_flag(modifier_custom_curve)) {
        const auto& table = m.get_custom_curve();
        return m.has_flag(modifier_stepped) ? table.steps(float(x), float(a), float(b))
                                            : table.polyline(float(x), float(a), float(b));
    }
    const double k = std::clamp(double(m.get_curve()) / 100.0, -1.0, 1.0);
    double s = x;
    if (k < 0.0) s = std::pow(x, 1.0 - 9.0 * k);
    else if (k > 0.0) s = 1.0 - std::pow(1.0 - x, 1.0 + 9.0 * k);
    return a + (b - a) * s;
}

std::optional<double> note_time_source_value(const dsp_modifier& m, const note_time_note& note,
                                             const note_time_sources& sources, bool continuous) {
    const int32_t k = note.key;
    const double steps = double(std::max(m.get_key_range(), 1));
    switch (m.get_source_kind()) {
    case source_velocity: return note.velocity / 127.0;
    case source_key_position: return k / 127.0;
    case source_random: return random_unit();
    case source_key_distance: return std::min(double(std::abs(k - note.last_key)), steps) / steps;
    case source_key_up:
    case source_key_down: {
        const int32_t d = m.get_source_kind() == source_key_up ? k - note.last_key : note.last_key - k;
        if (d <= 0) return std::nullopt;
        if (steps < 2.0) return 1.0;
        return (std::min(double(d), steps) - 1.0) / (steps - 1.0);
    }
    case source_note_off: {
        const std::optional<float> v = sources.note_off_value(m.get_source_module_id(), note.key);
        if (!v) return std::nullopt;
        return double(*v);
    }
    case source_mod_wheel: return continuous ? std::nullopt : controller_value(sources.mod_wheel());
    case source_midi_automation:
        return continuous ? std::nullopt : controller_value(sources.midi_controller(m.get_controller()));
    case source_host_automation:
        return continuous ? std::nullopt : controller_value(sources.host_automation(m.get_controller()));
    case source_custom_control:
        return continuous ? std::nullopt : controller_value(sources.custom_control(m.get_controller()));
    default: return std::nullopt;
    }
}

void evaluate_note_time(const section_stack& stack, const note_time_note& note, const note_time_sources& sources,
                        note_time_values& v) {
    for (std::size_t i = 0; i < stack.size(); ++i) {
        for (const dsp_modifier& m : stack[i]->modifiers()) {
            if (m.is_off()) continue;
            const int32_t destination = m.get_destination();
            const double a = m.get_lower();
            const double b = m.get_upper();
            if (destination == dest_play_range) {
                const std::optional<double> x = play_range_value(m, note, sources);
                if (x && (*x < a / 127.0 || *x > b / 127.0)) v.vetoed = true;
                continue;
            }
            const bool fix = m.get_source_kind() == source_fix_value;
            std::optional<double> x;
            if (!fix) {
                x = note_time_source_value(m, note, sources, is_continuous(destination));
                if (!x) continue;
            }
            // The contribution between the two converted range values; "fix value" takes the end.
            auto curve = [&](double from, double to) { return fix ? to : apply_curve(m, *x, from, to); };
            switch (destination) {
            case dest_pitch: v.pitch_ratio *= std::exp2(curve(a, b) / 12.0); break;
            case dest_volume: v.gain *= curve(gain_of(a), gain_of(b)); break;
            case dest_panorama: v.pan += curve(a / 100.0, b / 100.0); break;
            case dest_skip: v.skip_ms += curve(a, b); break;
            case dest_delay: v.delay_ms += curve(a, b); break;
            case dest_filter_frequency: v.filter_frequency += curve(a / 100.0, b / 100.0); break;
            case dest_filter_resonance: v.filter_resonance += curve(a / 100.0, b / 100.0); break;
            case dest_intensity: v.envelope_intensity *= curve(a / 100.0, b / 100.0); break;
            case dest_attack: v.attack_ms += curve(a, b); break;
            case dest_hold: v.hold_ms += curve(a, b); break;
            case dest_hold_level: v.hold_factor *= curve(gain_of(a), gain_of(b)); break;
            case dest_decay: v.decay_ms += curve(a, b); break;
            case dest_sustain: v.sustain_ms += curve(a, b); break;
            case dest_sustain_level: v.sustain_factor *= curve(gain_of(a), gain_of(b)); break;
            case dest_release: v.release_ms += curve(a, b); break;
            case dest_tempo: v.tempo_factor *= curve(tempo_factor_of(a), tempo_factor_of(b)); break;
            case dest_start_delay: v.start_delay_ms += curve(a, b); break;
            default: break;
            }
        }
    }
}

// ---- module parameters -------------------------------------------------------------------------

namespace {

bool multiplies(int32_t id) noexcept { return id == 17 || id == 20 || id == 23 || id == 26 || id == 28 || id == 32; }
bool percent_scaled(int32_t id) noexcept { return multiplies(id) || id == 19; }

} // namespace

int32_t module_parameter_values::keys(int32_t id) const noexcept { return int32_t(std::floor(added(id) + 0.5)); }

bool is_module_parameter(int32_t destination) noexcept {
    return destination >= module_parameter_values::first_id && destination <= module_parameter_values::last_id &&
           destination != dest_play_range;
}

bool is_continuous_module_parameter(int32_t destination) noexcept {
    switch (destination) {
    case 16: case 17: case 19: case 20: case 28: case 32: case 34: return true;
    default: return false;
    }
}

module_parameter_values evaluate_module_parameters(const section_stack& stack, int32_t module_id,
                                                   const note_time_note& note, const note_time_sources& sources) {
    module_parameter_values p;
    for (std::size_t i = 0; i < stack.size(); ++i) {
        for (const dsp_modifier& m : stack[i]->modifiers()) {
            const int32_t id = m.get_destination();
            if (m.is_off() || !is_module_parameter(id) || m.get_destination_object_id() != module_id) continue;
            const bool fix = m.get_source_kind() == source_fix_value;
            std::optional<double> x;
            if (!fix) {
                x = note_time_source_value(m, note, sources, is_continuous_module_parameter(id));
                if (!x) continue;
            }
            const double scale = percent_scaled(id) ? 0.01 : 1.0;
            const double a = m.get_lower() * scale;
            const double b = m.get_upper() * scale;
            const double value = fix ? b : apply_curve(m, *x, a, b);
            const int32_t slot = id - module_parameter_values::first_id;
            if (multiplies(id)) p.product[slot] *= value;
            else p.sum[slot] += value;
        }
    }
    return p;
}

} // namespace dsp::sampler
