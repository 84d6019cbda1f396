#include "modulation/placeholder_dsp_module.h"

#include <climits>
#include <cstring>
#include <optional>

#include "modulation/module_chunk.h"

namespace dsp::sampler {

placeholder_dsp_module::placeholder_dsp_module(const std::string& display_name, int32_t module_id, uint32_t flags,
                                               media_synchronization* clock, int32_t type_id,
                                               std::vector<uint8_t> bytes)
    : dsp_module(display_name, module_id, flags, clock), type_id_(type_id), bytes_(std::move(bytes)),
      stored_name_(display_name) {}

std::unique_ptr<dsp_module> placeholder_dsp_module::create(const chunks::chunk& chunk, media_synchronization* clock) {
    // Only the identity part is known for every type, whatever its data version.
    const std::optional<module_chunk_reader> r = read_module_chunk(chunk, dsmd::payload_offset, INT_MAX);
    if (!r) return nullptr;
    std::optional<std::vector<uint8_t>> bytes = framed_chunk_bytes(chunk);
    if (!bytes) return nullptr;
    std::unique_ptr<placeholder_dsp_module> m(
        new placeholder_dsp_module(r->get_name(), r->get_id(), r->get_flags(), clock, r->get_type_id(), std::move(*bytes)));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool placeholder_dsp_module::save_chunk(void* buffer, uint32_t capacity) const {
    if (capacity < get_chunk_size()) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, bytes_.data(), bytes_.size());
    // The identity as it is now: the rack may have renumbered, renamed, switched off or selected it.
    put_identity(out, get_module_id(), get_flags(), get_display_name(), stored_name_, dsmd::name_limit);
    return true;
}

const char* placeholder_dsp_module::get_type_name() const {
    const char* name = module_type_name(type_id_);
    return name ? name : "unknown module";
}

std::unique_ptr<dsp_module> placeholder_dsp_module::create_from_chunk(const chunks::chunk& chunk) const {
    return create(chunk, get_clock());
}

void placeholder_dsp_module::take_settings(dsp_module& other) {
    auto& o = static_cast<placeholder_dsp_module&>(other);
    dsp_module::operator=(o);
    bytes_ = std::move(o.bytes_);
    stored_name_ = o.stored_name_;
}

} // namespace dsp::sampler
