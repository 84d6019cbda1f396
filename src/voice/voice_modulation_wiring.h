#pragma once
// The continuous modulation of a new voice: every enabled assignment of the section stack
// whose destination can change while the voice sounds (pitch, volume, pan, filter frequency
// and resonance, tempo) becomes one modulator at the end of the voice's list for it.
// Controller sources read the layer's external sources; module sources get per-voice copies of
// the layer's modules through the builders. Note-time sources were folded into the voice's
// start values before (note_time_modulation.h) and are not wired here.
#include <cstdint>
#include <memory>

#include "modulation/external_value_modifiers.h"

namespace dsp::modifier {
class value_modifier;
}

namespace dsp::sampler {

class dsp_modifier;
class section_stack;
class voice;

// The layer's external sources; null when the layer has none of that kind.
class voice_modulation_sources {
public:
    virtual modifier::external_source_ptr pitchbend() const = 0;
    virtual modifier::external_source_ptr channel_aftertouch() const = 0;
    virtual modifier::external_source_ptr poly_aftertouch(uint8_t key) const = 0;
    virtual modifier::external_source_ptr mod_wheel() const = 0;
    virtual modifier::external_source_ptr midi_controller(int32_t number) const = 0;
    virtual modifier::external_source_ptr host_automation(int32_t slot) const = 0;
    virtual modifier::external_source_ptr custom_control(int32_t index) const = 0;

protected:
    ~voice_modulation_sources() = default;
};

// The per-voice module modulators; each returns none for a missing, bypassed or mistyped
// module and for a nesting depth above 9.
class voice_module_builders {
public:
    enum class module_kind { lfo, ahdsr, glide, flexible_envelope, step_modulator };
    // s and e: the modulator's output at 0 and at 1, in the destination's domain. pitch_glide:
    // the glide makes its own pitch offset (s and e are then 0 and 127).
    virtual std::unique_ptr<modifier::value_modifier> build(module_kind kind, const dsp_modifier& assignment,
                                                            int32_t depth, float s, float e, bool pitch_glide) = 0;

protected:
    ~voice_module_builders() = default;
};

struct voice_wiring_note {
    uint8_t key = 60;
};

// 12 / ln 2 and 6 / ln 2: semitones and dB per natural-log unit.
inline constexpr double semitones_per_log_unit = 17.312340490667562;
inline constexpr double db_per_log_unit = 8.656170245333781;

// A range value of the destination in its modulation domain (LFO: the volume's log gain).
double voice_domain_value(int32_t destination, double v, bool for_lfo) noexcept;

// The factor that takes a range value of the destination into its modulation domain where
// that is a plain scale (pitch, pan, filter), else 0.
double voice_range_scale(int32_t destination) noexcept;

// The modulator an external source makes for an assignment, with s and e already in the
// destination's domain: centred for pitchbend (its range read from the assignment times
// range_scale while the note sounds, or copied where range_scale is 0), the assignment's own
// curve table copied when it has one, else the power curve. Null for a source kind that is no
// external source, or a source the layer lacks.
std::unique_ptr<modifier::value_modifier> make_external_modulator(const dsp_modifier& assignment,
                                                                  const voice_modulation_sources& sources,
                                                                  uint8_t key, float s, float e, float range_scale);

// Wires the stack's continuous assignments into the voice. True when an AHDSR or flexible
// envelope went onto the volume: the caller then leaves out its default release envelope.
bool wire_voice_modulation(const section_stack& stack, const voice_wiring_note& note,
                           const voice_modulation_sources& sources, voice_module_builders& builders, voice& target);

} // namespace dsp::sampler
