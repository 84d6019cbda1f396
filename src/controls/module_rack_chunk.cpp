#include "controls/module_rack_chunk.h"

namespace VST::quendel {

bool write_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                             const dsp::sampler::dsp_module_list& modules, void* buffer, uint32_t capacity) {
    return dsp::sampler::modulation_copy::write_chunk(assignments, modules, false, buffer, capacity);
}

bool write_selected_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                                      const dsp::sampler::dsp_module_list& modules, void* buffer,
                                      uint32_t capacity) {
    return dsp::sampler::modulation_copy::write_chunk(assignments, modules, true, buffer, capacity);
}

} // namespace VST::quendel
