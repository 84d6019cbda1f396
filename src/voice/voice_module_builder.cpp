#include "voice/voice_module_builder.h"

#include <algorithm>
#include <cstdlib>

#include "modulation/ahdsr_dsp_module.h"
#include "modulation/ahdsr_mod.h"
#include "modulation/dsp_modifier.h"
#include "modulation/dsp_modifier_tables.h"
#include "modulation/dsp_module_list.h"
#include "modulation/flexible_ahdsr_dsp_module.h"
#include "modulation/flexible_env_mod.h"
#include "modulation/glide_dsp_module.h"
#include "modulation/lfo_dsp_module.h"
#include "modulation/lfo_mod.h"
#include "modulation/ramp_mod.h"
#include "modulation/step_modifier_mod.h"
#include "modulation/step_modulator_module.h"
#include "voice/keygroup.h"

namespace dsp::sampler {

namespace {

enum module_parameter : int32_t {
    lfo_frequency = 16,
    lfo_intensity = 17,
    lfo_delay = 18,
    lfo_pulse = 19,
    ahdsr_intensity = 20,
    ahdsr_attack = 21,
    ahdsr_hold = 22,
    ahdsr_hold_level = 23,
    ahdsr_decay = 24,
    ahdsr_sustain = 25,
    ahdsr_sustain_level = 26,
    ahdsr_release = 27,
    flexible_intensity = 28,
    glide_time = 29,
    glide_key_range = 30,
    step_intensity = 32,
    step_delay = 33,
    step_frequency = 34,
};

uint64_t frames_at_least_0(int64_t frames) noexcept { return uint64_t(std::max<int64_t>(frames, 0)); }

} // namespace

dsp_module* voice_module_builder::find(const dsp_modifier& assignment, int32_t type_id) const noexcept {
    if (c_.modules == nullptr) return nullptr;
    dsp_module* module = c_.modules->find_by_id(assignment.get_source_module_id());
    if (module == nullptr || module->get_type_id() != type_id || module->has_flag(module_off)) return nullptr;
    return module;
}

std::unique_ptr<modifier::value_modifier> voice_module_builder::build(module_kind kind, const dsp_modifier& a,
                                                                      int32_t depth, float s, float e,
                                                                      bool pitch_glide) {
    if (depth > max_depth) return nullptr;
    const double rate = c_.sample_rate;
    switch (kind) {
    case module_kind::lfo: {
        auto* module = static_cast<lfo_dsp_module*>(find(a, module_lfo));
        if (module == nullptr) return nullptr;
        const module_parameter_values p = evaluate_module_parameters(*c_.stack, module->get_module_id(), c_.note, *c_.note_sources);
        modifier::dsp_lfo_mod::voice_offsets o;
        o.frequency_hz = p.added(lfo_frequency);
        o.delay_frames = p.frames(lfo_delay, rate);
        o.width = float(p.added(lfo_pulse));
        o.intensity = float(p.factor(lfo_intensity));
        o.note_offset = c_.time_offset;
        auto lfo = modifier::dsp_lfo_mod::create_for_voice(*module, &a, uint64_t(depth), s, e, o);
        modulate(module->get_module_id(), {lfo_frequency, lfo_intensity, lfo_pulse}, depth, [&](int32_t id, auto m) {
            if (id == lfo_frequency) lfo->add_frequency(std::move(m));
            else if (id == lfo_intensity) lfo->add_amplitude(std::move(m));
            else lfo->add_width(std::move(m));
        });
        return lfo;
    }
    case module_kind::ahdsr: {
        auto* module = static_cast<ahdsr_dsp_module*>(find(a, module_ahdsr));
        if (module == nullptr) return nullptr;
        const module_parameter_values p = evaluate_module_parameters(*c_.stack, module->get_module_id(), c_.note, *c_.note_sources);
        modifier::envelope_shape shape = modifier::envelope_shape::of(module->settings());
        auto add_time = [&](uint64_t t, int32_t id) { return frames_at_least_0(int64_t(t) + p.frames(id, rate)); };
        shape.attack = add_time(shape.attack, ahdsr_attack);
        shape.hold = add_time(shape.hold, ahdsr_hold);
        shape.decay = add_time(shape.decay, ahdsr_decay);
        shape.sustain = add_time(shape.sustain, ahdsr_sustain);
        shape.release = add_time(shape.release, ahdsr_release);
        shape.hold_level *= float(p.factor(ahdsr_hold_level));
        shape.sustain_level *= float(p.factor(ahdsr_sustain_level));
        const float upper = s + (e - s) * float(p.factor(ahdsr_intensity));
        auto env = std::make_unique<modifier::ahdsr_mod>(shape, s, upper, uint64_t(depth),
                                                         module->settings().envelope_flags.load());
        const int64_t elapsed = module->elapsed_since_first_held_note(c_.note.key, c_.time_offset);
        if (elapsed > 0) env->fast_forward(uint64_t(elapsed));
        modulate(module->get_module_id(), {ahdsr_intensity}, depth,
                 [&](int32_t id, auto m) { env->add_child(id, std::move(m)); });
        return env;
    }
    case module_kind::glide: {
        auto* module = static_cast<glide_dsp_module*>(find(a, module_glide));
        if (module == nullptr) return nullptr;
        const module_parameter_values p = evaluate_module_parameters(*c_.stack, module->get_module_id(), c_.note, *c_.note_sources);
        const auto slide = module->next_note(c_.note.key, p.frames(glide_time, rate), p.keys(glide_key_range),
                                             c_.layer_held_notes, c_.scope);
        if (!slide || slide->interval == 0) return nullptr;
        float start = 0.0f, end = 0.0f;
        if (pitch_glide) {
            // From the previous key's pitch to the voice's own.
            start = slide->pitch_offset();
        } else {
            start = slide->interval < 0 ? s : e;
            end = slide->interval < 0 ? e : s;
        }
        return std::make_unique<modifier::ramp_mod>(slide->length, slide->curve, start, end);
    }
    case module_kind::flexible_envelope: {
        auto* module = static_cast<flexible_ahdsr_dsp_module*>(find(a, module_flexible_ahdsr));
        if (module == nullptr) return nullptr;
        const module_parameter_values p = evaluate_module_parameters(*c_.stack, module->get_module_id(), c_.note, *c_.note_sources);
        const float upper = s + (e - s) * float(p.factor(flexible_intensity));
        auto env = std::make_unique<modifier::dsp_flexible_env_mod>(uint32_t(depth), a, *module, module->get_clock(), s,
                                                                    upper);
        const int64_t elapsed = module->elapsed_since_first_held_note(c_.note.key, c_.time_offset);
        if (elapsed > 0) env->advance(uint64_t(elapsed));
        modulate(module->get_module_id(), {flexible_intensity}, depth,
                 [&](int32_t id, auto m) { env->add_child(id, std::move(m)); });
        return env;
    }
    case module_kind::step_modulator: {
        auto* module = static_cast<step_sequenzer_modifier_module*>(find(a, module_step_modulator));
        if (module == nullptr) return nullptr;
        const module_parameter_values p = evaluate_module_parameters(*c_.stack, module->get_module_id(), c_.note, *c_.note_sources);
        modifier::dsp_step_modifier_mod::voice_offsets o;
        o.rate = p.added(step_frequency);
        o.delay_frames = p.frames(step_delay, rate);
        o.intensity = float(p.factor(step_intensity));
        o.note_offset = int32_t(c_.time_offset);
        o.elapsed = frames_at_least_0(module->elapsed_since_first_held_note(c_.note.key, c_.time_offset));
        auto step = modifier::dsp_step_modifier_mod::create_for_voice(*module, uint64_t(depth), s, e, o);
        modulate(module->get_module_id(), {step_intensity, step_frequency}, depth, [&](int32_t id, auto m) {
            if (id == step_intensity) step->add_amplitude(std::move(m));
            else step->add_rate(std::move(m));
        });
        return step;
    }
    }
    return nullptr;
}

std::unique_ptr<modifier::value_modifier> voice_module_builder::nested(const dsp_modifier& m, int32_t depth, float s,
                                                                       float e, float scale) {
    switch (m.get_source_kind()) {
    case source_lfo: return build(module_kind::lfo, m, depth, s, e, false);
    case source_ahdsr: return build(module_kind::ahdsr, m, depth, s, e, false);
    case source_glide: return build(module_kind::glide, m, depth, s, e, false);
    case source_flexible_envelope: return build(module_kind::flexible_envelope, m, depth, s, e, false);
    case source_step_modulator: return build(module_kind::step_modulator, m, depth, s, e, false);
    default: return c_.sources ? make_external_modulator(m, *c_.sources, c_.note.key, s, e, scale) : nullptr;
    }
}

template <class Add>
void voice_module_builder::modulate(int32_t module_id, std::initializer_list<int32_t> ids, int32_t depth, Add add) {
    for (std::size_t i = 0; i < c_.stack->size(); ++i) {
        for (const dsp_modifier& m : (*c_.stack)[i]->modifiers()) {
            const int32_t id = m.get_destination();
            if (m.is_off() || m.get_destination_object_id() != module_id) continue;
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) continue;
            // Frequencies become cycles per frame, the rest are percentages.
            const bool frequency = id == lfo_frequency || id == step_frequency;
            const double scale = frequency ? 1.0 / c_.sample_rate : 0.01;
            auto made = nested(m, depth + 1, float(m.get_lower() * scale), float(m.get_upper() * scale), float(scale));
            if (made) add(id, std::move(made));
        }
    }
}

} // namespace dsp::sampler
