#include "fx/core/placeholder_dsp_fx_module.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>

#include "fx/core/fx_chunk.h"
#include "fx/core/fx_types.h"

namespace dsp::sampler {

placeholder_dsp_fx_module::placeholder_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                     int32_t type_id, std::vector<uint8_t> bytes)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), type_id_(type_id), bytes_(std::move(bytes)),
      stored_name_(instance_name) {}

std::unique_ptr<dsp_fx_module> placeholder_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    const fx_chunk_header h = peek_fx_chunk(chunk);
    const fx_type_info* type = find_fx_type(h.type_id);
    // Only the identity part is known for every type; a known type's newer state is refused as
    // that type itself would refuse it.
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, dfxm::identity_size, type ? type->highest_state_version : INT_MAX, r) !=
        fx_chunk_reader::result::ok)
        return nullptr;
    std::optional<std::vector<uint8_t>> bytes = framed_chunk_bytes(chunk);
    if (!bytes) return nullptr;
    return std::unique_ptr<dsp_fx_module>(
        new placeholder_dsp_fx_module(r->get_name(), r->get_id(), r->get_flags(), h.type_id, std::move(*bytes)));
}

bool placeholder_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    if (capacity < get_chunk_size()) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    std::memcpy(out, bytes_.data(), bytes_.size());
    // The identity as it is now: the chain may have renumbered, renamed, bypassed or selected it.
    put_identity(out, get_id(), get_flags(), get_instance_name(), stored_name_, get_name_limit());
    return true;
}

void placeholder_dsp_fx_module::load_chunk(const chunks::chunk& chunk) {
    if (!accepts_fx_chunk(chunk)) return;
    std::unique_ptr<dsp_fx_module> loaded = create_from_chunk(chunk);
    if (!loaded) return;
    auto& other = static_cast<placeholder_dsp_fx_module&>(*loaded);
    bytes_ = std::move(other.bytes_);
    stored_name_ = other.stored_name_;
}

const char* placeholder_dsp_fx_module::get_name() const {
    const fx_type_info* type = find_fx_type(type_id_);
    return type ? type->name : "unknown effect";
}

const char* placeholder_dsp_fx_module::get_short_name() const {
    const fx_type_info* type = find_fx_type(type_id_);
    return type ? type->short_name : "unknown";
}

} // namespace dsp::sampler
