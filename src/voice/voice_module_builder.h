#pragma once
// The per-voice copies of a layer's modulation modules (LFO, AHDSR, glide, flexible envelope,
// step modulator): the module's settings plus what the note-time assignments aimed at its
// parameters add, continuing a running phrase where the module does not restart per note,
// and with continuous modulators on the modulator's own parameters (nested modulation), ten
// levels deep at most so that modules modulating each other end.
#include <cstdint>

#include "modulation/note_list.h"
#include "voice/note_time_modulation.h"
#include "voice/voice_modulation_wiring.h"

namespace dsp::sampler {

class dsp_module;
class dsp_module_list;

class voice_module_builder final : public voice_module_builders {
public:
    static constexpr int32_t max_depth = 9;

    struct context {
        dsp_module_list* modules = nullptr;
        const section_stack* stack = nullptr;
        note_time_note note;
        const note_time_sources* note_sources = nullptr;
        const voice_modulation_sources* sources = nullptr;
        double sample_rate = 44100.0;
        int64_t time_offset = 0;          // the note's frame in the block
        std::size_t layer_held_notes = 0; // of the note's scope, for the glide's legato-only flag
        int32_t scope = midi::every_channel; // the note's channel on a layer that hears every channel
    };

    explicit voice_module_builder(const context& c) noexcept : c_(c) {}

    std::unique_ptr<modifier::value_modifier> build(module_kind kind, const dsp_modifier& assignment, int32_t depth,
                                                    float s, float e, bool pitch_glide) override;

private:
    dsp_module* find(const dsp_modifier& assignment, int32_t type_id) const noexcept;
    // The nested modulator of one assignment on a module parameter, range already converted by
    // scale.
    std::unique_ptr<modifier::value_modifier> nested(const dsp_modifier& m, int32_t depth, float s, float e,
                                                     float scale);
    // Calls add(parameter id, modulator) for each continuous assignment aimed at the module's
    // parameters among ids.
    template <class Add>
    void modulate(int32_t module_id, std::initializer_list<int32_t> ids, int32_t depth, Add add);

    context c_;
};

} // namespace dsp::sampler
