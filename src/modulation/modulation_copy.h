#pragma once
// The copy and preset form of a modulation rack: a section's assignments with the modules they
// use, written for "save as...", "copy" and their "selected" variants, read for "presets",
// "append preset" and "paste".
//
// Chunk 'mmco' (version 1000), big-endian:
//    0 "mmco"   4 size - 8   8 version 1000   12 zero up to 64
//   64 the assignments' 'dpms' (its size word at 68), then the 'mdlc' of the modules they use
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/chunks/chunk.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_module_list.h"

class media_synchronization;

namespace dsp::sampler {

inline constexpr uint32_t mmco_tag = chunks::make_tag("mmco");

// A part of a chunk: its offset and its whole size, header included.
struct rack_part {
    std::size_t offset = 0;
    std::size_t size = 0;
};

struct modulation_copy {
    static constexpr uint32_t chunk_version = 1000;
    static constexpr uint32_t header_size = 64;

    dsp_modifier_list assignments;
    dsp_module_list modules;

    // All assignments (or the selected ones) of a list and the modules of `modules` they use;
    // 0xFFFFFFFF for a copy too large for 32 bits (which write_chunk refuses).
    static uint32_t chunk_size(const dsp_modifier_list& assignments, const dsp_module_list& modules,
                               bool selected_only);
    // The same, none when the copy does not fit 32 bits.
    static std::optional<uint32_t> checked_size(const dsp_modifier_list& assignments, const dsp_module_list& modules,
                                                bool selected_only);
    // False, nothing written, when capacity is below the size or the copy does not fit 32
    // bits; false too when a list's writer fails.
    static bool write_chunk(const dsp_modifier_list& assignments, const dsp_module_list& modules,
                            bool selected_only, void* buffer, uint32_t capacity);
    // Where the module list of a copy's bytes lies (at 64 + 8 + the size stored at 68); none
    // when the bytes are shorter than the header or a size points past them.
    static std::optional<rack_part> locate_module_list(std::span<const uint8_t> chunk) noexcept;
    // The copy a chunk holds; null when it is not a whole 'mmco' of a version this reads.
    static std::unique_ptr<modulation_copy> read_chunk(const chunks::chunk& chunk, media_synchronization* clock,
                                                       dsp_module_list::factory_lookup lookup = &find_module_factory);
};

// A modifier preset file's bytes read whole: the copy they hold. Throws err::runtime_error
// "cannot load modifiers! the file is damaged!" when the file's or a list's stored length points
// past its end, and "cannot load modifiers! the file holds no modulation set-up!" when the
// chunk is no whole "mmco" of a version this reads (the bytes must begin with "mmco").
std::unique_ptr<modulation_copy> read_modifier_preset(std::span<const uint8_t> bytes, media_synchronization* clock);

// A pasted module's id in the copy and the id the layer gave it.
struct module_id_change {
    int32_t old_id;
    int32_t new_id;
};

// Hands every module of the copy, in order, to add_module (the layer's add, which answers the
// new id) and returns the id changes. The copy's module list is empty afterwards.
std::vector<module_id_change> adopt_modules(modulation_copy& copy,
                                            const std::function<int32_t(std::unique_ptr<dsp_module>)>& add_module);

// Points the assignments at the new ids: the source module of module sources and the
// destination module of continuous destinations, by the first change whose old id matches.
// Locked assignments keep their ids.
void remap_module_ids(dsp_modifier_list& assignments, const std::vector<module_id_change>& changes) noexcept;

} // namespace dsp::sampler
