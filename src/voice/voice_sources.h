#pragma once
// What a new voice takes from the zone and the sections it was started through: live value
// objects it follows (volume gain, pitch ratio, pan) and the filter modifiers of the sections
// with a filter. The voice implements it; zones and section stacks only fill it, so neither
// needs to know the voice.
#include <memory>

#include "fx/core/parameter_values.h"

namespace dsp::modifier {
class value_modifier;
}

namespace dsp::sampler {

class voice_source_sink {
public:
    // The objects outlive the voice: zones and sections stay while their voices sound.
    virtual void add_volume_source(const values::volume_dsp_base& gain) = 0;
    virtual void add_pitch_source(const values::pitch_dsp_base& ratio) = 0;
    virtual void add_pan_source(const values::straight_float_base& pan) = 0;
    virtual void add_filter_cutoff_modifier(std::unique_ptr<modifier::value_modifier> modifier) = 0;
    virtual void add_filter_resonance_modifier(std::unique_ptr<modifier::value_modifier> modifier) = 0;

protected:
    ~voice_source_sink() = default;
};

} // namespace dsp::sampler
