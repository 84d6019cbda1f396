#pragma once
// The modulation rack menu's preset data ("save as...", "copy" and their selected forms): the
// rack's assignment list with the modules its assignments use, as one "mmco" chunk. The
// layout and the reader belong to the modulation copy; these are the menu's two writers.
#include <cstdint>

#include "modulation/modulation_copy.h"

namespace VST::quendel {

// The assignments at 64 and the modules they use after them. False, and not a byte written,
// when the chunk does not fit the capacity (or 32 bits); false when a list's writer fails.
bool write_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                             const dsp::sampler::dsp_module_list& modules, void* buffer, uint32_t capacity);
// The same with the selected assignments and the modules they use.
bool write_selected_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                                      const dsp::sampler::dsp_module_list& modules, void* buffer,
                                      uint32_t capacity);

} // namespace VST::quendel
