#pragma once
// What the host's parameter list shows of each of the plug-in's 128 parameters: a parameter
// that an automation assignment drives is named after its target, with the target's value in
// the target's own unit; one that drives nothing keeps its numbered name and its plain value.
// Each text is at most kVstMaxParamStrLen (8) characters, as VST 2.4 limits them.
//
// Formed from a copy of the assignment and the parameter's value, with no engine lock held.
#include <array>
#include <cstdint>

#include "engine/automation/automation_item.h"

namespace oberlune {

struct host_parameter_texts {
    static constexpr std::size_t length = 8;
    std::array<char, length + 1> name{};
    std::array<char, length + 1> label{};
    std::array<char, length + 1> display{};
};

// Parameter `number` (0..127) at the host's value 0..1; `assigned` is the assignment that
// drives it, or null for none.
host_parameter_texts texts_of_host_parameter(int32_t number, const dsp::sampler::automation_item* assigned,
                                             float value) noexcept;

} // namespace oberlune
