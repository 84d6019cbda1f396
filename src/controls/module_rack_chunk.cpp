#include "controls/module_rack_chunk.h"

#include <cstring>

#include "base/chunks/byte_order.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/dsp_module_list.h"

namespace VST::quendel {

namespace {

struct rack_sizes {
    uint32_t assignments = 0;
    uint32_t modules = 0;
};

rack_sizes sizes_of(const dsp::sampler::dsp_modifier_list& assignments, const dsp::sampler::dsp_module_list& modules,
                    bool selected_only) {
    if (selected_only) return {assignments.chunk_size_selected(), modules.chunk_size_for_selected(assignments)};
    return {assignments.chunk_size(), modules.chunk_size_for_used(assignments)};
}

std::optional<uint32_t> total_of(const rack_sizes& s) {
    const uint64_t total = uint64_t(s.assignments) + s.modules + module_rack_header_size;
    if (total > 0xFFFFFFFFu) return std::nullopt;
    return uint32_t(total);
}

bool write_rack(const dsp::sampler::dsp_modifier_list& assignments, const dsp::sampler::dsp_module_list& modules,
                void* buffer, uint32_t capacity, bool selected_only) {
    const rack_sizes s = sizes_of(assignments, modules, selected_only);
    const std::optional<uint32_t> total = total_of(s);
    if (!total || !buffer || capacity < *total) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    uint8_t* list = out + module_rack_header_size;
    const bool written =
        selected_only ? assignments.write_selected_chunk(list, s.assignments) &&
                            modules.write_chunk_for_selected(assignments, list + s.assignments, s.modules)
                      : assignments.write_chunk(list, s.assignments) &&
                            modules.write_chunk_for_used(assignments, list + s.assignments, s.modules);
    if (!written) return false;
    // The header last: a failed list write never leaves a chunk that looks whole.
    std::memset(out, 0, module_rack_header_size);
    chunks::store_tag(out, module_rack_tag);
    chunks::write_be32(out + 4, *total - 8);
    chunks::write_be32(out + 8, module_rack_version);
    return true;
}

} // namespace

bool write_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                             const dsp::sampler::dsp_module_list& modules, void* buffer, uint32_t capacity) {
    return write_rack(assignments, modules, buffer, capacity, false);
}

bool write_selected_module_rack_chunk(const dsp::sampler::dsp_modifier_list& assignments,
                                      const dsp::sampler::dsp_module_list& modules, void* buffer,
                                      uint32_t capacity) {
    return write_rack(assignments, modules, buffer, capacity, true);
}

std::optional<uint32_t> module_rack_chunk_size(const dsp::sampler::dsp_modifier_list& assignments,
                                               const dsp::sampler::dsp_module_list& modules, bool selected_only) {
    return total_of(sizes_of(assignments, modules, selected_only));
}

std::optional<rack_part> locate_rack_module_list(std::span<const uint8_t> chunk) {
    constexpr std::size_t list_header = 8;
    if (chunk.size() < module_rack_header_size + list_header) return std::nullopt;
    const uint64_t offset = uint64_t(module_rack_header_size) + list_header + chunks::read_be32(chunk.data() + 68);
    if (offset > chunk.size() || chunk.size() - offset < list_header) return std::nullopt;
    const uint64_t size = list_header + uint64_t(chunks::read_be32(chunk.data() + offset + 4));
    if (size > chunk.size() - offset) return std::nullopt;
    return rack_part{std::size_t(offset), std::size_t(size)};
}

} // namespace VST::quendel
