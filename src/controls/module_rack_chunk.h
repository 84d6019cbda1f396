#pragma once
// The modulation rack's preset data: an assignment list and the modules its assignments use
// as sources, in one "mmco" chunk that the rack menu saves as a preset file or keeps for paste.
//
// Big-endian: 0 "mmco"   4 56 + M + N   8 version 1000   12 zero (52 bytes)
//   64 the "dpms" assignment list (M bytes)   64 + M the "mdlc" module list (N bytes)
// A reader finds the module list at 64 + 8 + the size stored at 68.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/chunks/chunk.h"

namespace dsp::sampler {
class dsp_modifier_list;
class dsp_module_list;
}

namespace VST::quendel {

inline constexpr uint32_t module_rack_tag = chunks::make_tag("mmco");
inline constexpr uint32_t module_rack_version = 1000;
inline constexpr uint32_t module_rack_header_size = 64;

// The assignments at 64 and the modules they use after them. False, and not a byte written,
// when the chunk does not fit the capacity (or 32 bits); false when a list's writer fails.
bool write_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                             const dsp::sampler::dsp_module_list& modules, void* buffer, uint32_t capacity);
// The same with the selected assignments and the modules they use.
bool write_selected_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                                      const dsp::sampler::dsp_module_list& modules, void* buffer,
                                      uint32_t capacity);
// The bytes the writers need: M + N + 64, or none when that does not fit 32 bits.
std::optional<uint32_t> module_rack_chunk_size(const dsp::sampler::dsp_modifier_list& assignments,
                                               const dsp::sampler::dsp_module_list& modules, bool selected_only);

// Where the module list of a rack chunk lies: its offset and its whole size (header
// included). None when the chunk is shorter than its header, or the size stored at 68 or the
// module list's own size points outside the bytes.
struct rack_part {
    std::size_t offset = 0;
    std::size_t size = 0;
};
std::optional<rack_part> locate_rack_module_list(std::span<const uint8_t> chunk);

} // namespace VST::quendel
