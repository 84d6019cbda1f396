#pragma once
// What the host's parameter list shows of each of the plug-in's 128 parameters: a parameter
// that an automation assignment drives is named after its target, with the target's value in
// the target's own unit; an effect's parameter as the effect names it, with its value as the
// effect's view shows it; one that drives nothing keeps its numbered name and its plain value.
// Each text is at most kVstMaxParamStrLen (8) characters, as VST 2.4 limits them.
//
// Formed from copies of the assignment and of what the effect said, and the parameter's value,
// with no engine lock held.
#include <array>
#include <cstdint>

#include "engine/automation/automation_item.h"
#include "fx/core/parameter_reading.h"

namespace oberlune {

struct host_parameter_texts {
    static constexpr std::size_t length = 8;
    std::array<char, length + 1> name{};
    std::array<char, length + 1> label{};
    std::array<char, length + 1> display{};
};

// Parameter `number` (0..127) at the host's value 0..1; `assigned` is the assignment that
// drives it, or null for none; `effect` what the effect said of the target when it is an
// effect's parameter (null otherwise). `qualified` names such a parameter with its effect's
// initials and instance first ("xf1freq."), for one that would read like another.
host_parameter_texts texts_of_host_parameter(int32_t number, const dsp::sampler::automation_item* assigned,
                                             float value, const dsp::sampler::effect_parameter_view* effect = nullptr,
                                             bool qualified = false) noexcept;

} // namespace oberlune
