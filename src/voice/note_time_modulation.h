#pragma once
// Note-on evaluation of modulation assignments: the sources that stay fixed for a voice's life
// (velocity, key, a random draw, the distance to the last key, the note-off module, and, for
// destinations that exist only at note time, the controllers' present positions) are folded
// into plain start values when a voice is prepared, so that the voice carries no modulator
// for them. Continuous destinations take only the note sources here; their controllers and
// modules become modulators.
#include <cstdint>
#include <optional>

namespace dsp::modifier {
class external_mod_source;
}

namespace dsp::sampler {

class dsp_modifier;
class section_stack;

// What a layer offers note-on evaluation; null sources are taken as inactive.
class note_time_sources {
public:
    virtual const modifier::external_mod_source* mod_wheel() const = 0;
    virtual const modifier::external_mod_source* midi_controller(int32_t number) const = 0;
    virtual const modifier::external_mod_source* host_automation(int32_t slot) const = 0;
    virtual const modifier::external_mod_source* custom_control(int32_t index) const = 0;
    // The value for the key of the note-off module with that id; none where there is no such
    // module, it is off, or it has no value at this moment (its mode measures up to an event
    // still to come).
    virtual std::optional<float> note_off_value(int32_t module_id, uint8_t key) const = 0;

protected:
    ~note_time_sources() = default;
};

struct note_time_note {
    uint8_t key = 60;
    uint8_t velocity = 127;
    int32_t last_key = 60; // the layer's last played key
};

// The voice's own start values; the caller seeds pitch ratio, gain and tempo factor with its
// own start values.
struct note_time_values {
    double pitch_ratio = 1.0;
    double gain = 1.0;
    double pan = 0.0;
    double skip_ms = 0.0;
    double delay_ms = 0.0;
    double start_delay_ms = 0.0;
    double filter_frequency = 0.0;
    double filter_resonance = 0.0;
    double envelope_intensity = 1.0;
    double attack_ms = 0.0, hold_ms = 0.0, decay_ms = 0.0, sustain_ms = 0.0, release_ms = 0.0;
    double hold_factor = 1.0;
    double sustain_factor = 1.0;
    double tempo_factor = 1.0;
    // A "play range" assignment refused the note: no voice.
    bool vetoed = false;
};

// The assignment's mapping of a source value x: a at 0, b at 1, through its custom table when
// it has one, else the power curve of its curve amount.
double apply_curve(const dsp_modifier& assignment, double x, double a, double b) noexcept;

// The note-time source value of an assignment; none when the source is skipped (not a
// note-time source for this destination, an inactive controller, a key that did not move the
// right way, no note-off module). "fix value" answers none as well: see is_fix_value.
// continuous: the destination also gets modulators, so controllers are not sampled.
std::optional<double> note_time_source_value(const dsp_modifier& assignment, const note_time_note& note,
                                             const note_time_sources& sources, bool continuous);

// Evaluates every enabled assignment of the stack, outer section first and in list order,
// into the voice's start values. Each "random" source draws a new value in that order.
void evaluate_note_time(const section_stack& stack, const note_time_note& note, const note_time_sources& sources,
                        note_time_values& values);

// The note-time contributions to one module's parameters (destination ids 16..34 aimed at the
// module's id): times, frequencies, pulse and key range add up, intensities and levels
// multiply. Parameters that also take modulators (continuous) sample no controllers here.
struct module_parameter_values {
    static constexpr int32_t first_id = 16;
    static constexpr int32_t last_id = 34;
    double sum[last_id - first_id + 1] = {};
    double product[last_id - first_id + 1] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

    double added(int32_t id) const noexcept { return sum[id - first_id]; }
    double factor(int32_t id) const noexcept { return product[id - first_id]; }
    // Milliseconds of a time parameter as frames: trunc(ms * 0.001 * rate).
    int64_t frames(int32_t id, double sample_rate) const noexcept {
        return int64_t(added(id) * 0.001 * sample_rate);
    }
    // The key range offset: the sum rounded half up.
    int32_t keys(int32_t id) const noexcept;
};

bool is_module_parameter(int32_t destination) noexcept;
bool is_continuous_module_parameter(int32_t destination) noexcept;

module_parameter_values evaluate_module_parameters(const section_stack& stack, int32_t module_id,
                                                   const note_time_note& note, const note_time_sources& sources);

} // namespace dsp::sampler
