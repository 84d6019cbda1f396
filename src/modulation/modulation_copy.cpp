#include "modulation/modulation_copy.h"

#include "modulation/module_chunk.h"

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/memory/data.h"

namespace dsp::sampler {

namespace {
constexpr uint32_t at_version = 8;
constexpr uint32_t dpms_tag = chunks::make_tag("dpms");
constexpr uint32_t mdlc_tag = chunks::make_tag("mdlc");

uint32_t list_size(const dsp_modifier_list& a, bool selected_only) {
    return selected_only ? a.chunk_size_selected() : a.chunk_size();
}

uint32_t modules_size(const dsp_module_list& m, const dsp_modifier_list& a, bool selected_only) {
    return selected_only ? m.chunk_size_for_selected(a) : m.chunk_size_for_used(a);
}

// The sub-chunk at offset of the whole chunk when it is whole and has this tag.
std::optional<chunks::chunk> sub_chunk_at(const chunks::chunk& chunk, uint64_t offset, uint32_t tag) {
    std::optional<chunks::chunk> found;
    for_each_sub_chunk(chunk, offset, [&](const chunks::chunk& sub) {
        if (!found) found = sub;
    });
    if (found && found->get_tag() != tag) found.reset();
    return found;
}
} // namespace

uint32_t modulation_copy::chunk_size(const dsp_modifier_list& assignments, const dsp_module_list& modules,
                                     bool selected_only) {
    return checked_size(assignments, modules, selected_only).value_or(too_large_chunk);
}

std::optional<uint32_t> modulation_copy::checked_size(const dsp_modifier_list& assignments,
                                                      const dsp_module_list& modules, bool selected_only) {
    const uint32_t total = add_chunk_sizes(add_chunk_sizes(header_size, list_size(assignments, selected_only)),
                                           modules_size(modules, assignments, selected_only));
    if (total == too_large_chunk) return std::nullopt;
    return total;
}

bool modulation_copy::write_chunk(const dsp_modifier_list& assignments, const dsp_module_list& modules,
                                  bool selected_only, void* buffer, uint32_t capacity) {
    // Checked before a byte is written: a chunk beyond 32 bits, or a buffer too small, is
    // refused and the buffer stays as it was.
    const std::optional<uint32_t> total = checked_size(assignments, modules, selected_only);
    if (!total || !begin_chunk(buffer, capacity, mmco_tag, *total)) return false;
    const uint32_t list_bytes = list_size(assignments, selected_only);
    auto* c = static_cast<uint8_t*>(buffer);
    dfxm::put_word(c, at_version, chunk_version);
    uint8_t* list = c + header_size;
    uint8_t* used = list + list_bytes;
    const uint32_t used_bytes = modules_size(modules, assignments, selected_only);
    const bool written = selected_only ? assignments.write_selected_chunk(list, list_bytes) &&
                                             modules.write_chunk_for_selected(assignments, used, used_bytes)
                                       : assignments.write_chunk(list, list_bytes) &&
                                             modules.write_chunk_for_used(assignments, used, used_bytes);
    // A list that failed leaves no tag behind, so the bytes never pass for a whole copy.
    if (!written) chunks::store_tag(c, 0);
    return written;
}

std::optional<rack_part> modulation_copy::locate_module_list(std::span<const uint8_t> chunk) noexcept {
    constexpr uint64_t list_header = chunk_view::header;
    constexpr uint64_t list_size_at = header_size + 4;
    if (chunk.size() < header_size + list_header) return std::nullopt;
    const uint64_t offset = header_size + list_header + chunks::read_be32(chunk.data() + list_size_at);
    if (offset > chunk.size() || chunk.size() - offset < list_header) return std::nullopt;
    const uint64_t size = list_header + chunks::read_be32(chunk.data() + offset + 4);
    if (size > chunk.size() - offset) return std::nullopt;
    return rack_part{std::size_t(offset), std::size_t(size)};
}

std::unique_ptr<modulation_copy> modulation_copy::read_chunk(const chunks::chunk& chunk, media_synchronization* clock,
                                                             dsp_module_list::factory_lookup lookup) {
    const chunk_view view(chunk);
    if (chunk.get_tag() != mmco_tag || !view.holds(header_size) || view.word(at_version) > chunk_version)
        return nullptr;
    const std::optional<chunks::chunk> list = sub_chunk_at(chunk, header_size, dpms_tag);
    if (!list) return nullptr;
    auto copy = std::make_unique<modulation_copy>();
    copy->assignments.read_chunk(*list);
    // The module list stands right behind the assignment list.
    const uint64_t modules_at = header_size + chunk_view::header + list->get_size();
    if (const std::optional<chunks::chunk> modules = sub_chunk_at(chunk, modules_at, mdlc_tag))
        copy->modules.read_chunk(*modules, clock, lookup);
    return copy;
}

std::vector<module_id_change> adopt_modules(modulation_copy& copy,
                                            const std::function<int32_t(std::unique_ptr<dsp_module>)>& add_module) {
    std::vector<module_id_change> changes;
    while (!copy.modules.empty()) {
        std::unique_ptr<dsp_module> module = std::move(copy.modules.first_node()->holder());
        copy.modules.pop_front();
        const int32_t old_id = module->get_module_id();
        changes.push_back({old_id, add_module(std::move(module))});
    }
    return changes;
}

void remap_module_ids(dsp_modifier_list& assignments, const std::vector<module_id_change>& changes) noexcept {
    auto mapped = [&](int32_t id) {
        for (const module_id_change& c : changes)
            if (c.old_id == id) return c.new_id;
        return id;
    };
    for (dsp_modifier& a : assignments) {
        if (a.has_flag(modifier_locked)) continue;
        if (a.is_module_source()) a.set_source_module_id(mapped(a.get_source_module_id()));
        if (a.is_continuous_destination()) a.set_destination_object_id(mapped(a.get_destination_object_id()));
    }
}

std::unique_ptr<modulation_copy> read_modifier_preset(std::span<const uint8_t> bytes, media_synchronization* clock) {
    if (bytes.size() < 8 || chunks::read_be32(bytes.data() + 4) > bytes.size() - 8 ||
        !modulation_copy::locate_module_list(bytes))
        throw err::runtime_error("cannot load modifiers! the file is damaged!");
    const std::size_t size = chunks::read_be32(bytes.data() + 4);
    // A payload exactly as long as the chunk says.
    memory::data_ptr payload(new memory::heap_data(size == 0 ? 1 : size, bytes.data() + 8, size));
    std::unique_ptr<modulation_copy> copy =
        modulation_copy::read_chunk(chunks::chunk(chunks::load_tag(bytes.data()), payload), clock);
    if (!copy) throw err::runtime_error("cannot load modifiers! the file holds no modulation set-up!");
    return copy;
}

} // namespace dsp::sampler
