#include "fx/core/dsp_fx_module.h"

#include <algorithm>
#include <cstring>

#include "fx/core/fx_chunk.h"
#include "fx/core/fx_types.h"

namespace dsp::sampler {

module_interface::~module_interface() = default;

dsp_fx_module::dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                             const std::string& preset_url, float sample_rate)
    : instance_name_(instance_name), id_(id), flags_(flags), sample_rate_(sample_rate), preset_url_(preset_url) {}

dsp_fx_module::~dsp_fx_module() = default;

void dsp_fx_module::set_channel_info(const audio_channel_info& info) {
    channel_info_ = info;
    set_changed();
}

void dsp_fx_module::set_bypass(bool bypass) {
    if (bypass) {
        set_flag(fx_bypassed, true);
    } else {
        set_flag(fx_bypassed, false);
        reset();
    }
}

void dsp_fx_module::set_bypass_value(float value) {
    set_bypass(value >= 0.5f);
    set_changed();
}

void dsp_fx_module::copy_identity(const dsp_fx_module& other) {
    instance_name_ = other.instance_name_;
    id_ = other.id_;
    flags_ = other.flags_;
    sample_rate_ = other.sample_rate_;
    changed_ = other.changed_;
    channel_info_ = other.channel_info_;
}

uint32_t dsp_fx_module::get_name_limit() const noexcept {
    const fx_type_info* type = find_fx_type(get_type_id());
    return type ? type->name_limit : dfxm::default_name_limit;
}

uint32_t dsp_fx_module::fx_chunk_size(uint32_t record_size) const noexcept {
    return record_size + uint32_t(chunks::string_chunk::framed_size(preset_url_));
}

uint8_t* dsp_fx_module::begin_fx_chunk(void* buffer, uint32_t capacity, uint32_t record_size,
                                       int32_t state_version) const {
    const uint32_t size = fx_chunk_size(record_size);
    if (capacity < size || record_size < dfxm::identity_size) return nullptr;
    auto* chunk = static_cast<uint8_t*>(buffer);
    std::memset(chunk, 0, size);
    chunks::store_tag(chunk, dfxm_tag);
    dfxm::put_word(chunk, dfxm::size_offset, size - 8);
    dfxm::put_word(chunk, dfxm::container_version_offset, fx_container_version);
    dfxm::put_int(chunk, dfxm::type_id_offset, get_type_id());
    dfxm::put_int(chunk, dfxm::state_version_offset, state_version);
    dfxm::put_int(chunk, dfxm::id_offset, id_);
    const uint32_t length = std::min<uint32_t>(uint32_t(instance_name_.size()), get_name_limit());
    dfxm::put_word(chunk, dfxm::name_length_offset, length);
    std::memcpy(chunk + dfxm::name_offset, instance_name_.data(), length);
    dfxm::put_word(chunk, dfxm::flags_offset, get_flags());
    chunks::string_chunk::write_framed(chunk + record_size, 0, preset_url_);
    return chunk;
}

bool dsp_fx_module::accepts_fx_chunk(const chunks::chunk& chunk) const noexcept {
    const fx_chunk_header h = peek_fx_chunk(chunk);
    return h.is_dfxm && h.type_id == get_type_id();
}

dsp_fx_module_ex::~dsp_fx_module_ex() = default;

float dsp_fx_module_ex::get_parameter(int32_t index) const {
    const auto* entry = parameters_.find(index);
    return entry ? entry->parameter->get_normalized() : -1.0f;
}

void dsp_fx_module_ex::set_parameter(int32_t index, float value) {
    if (const auto* entry = parameters_.find(index)) entry->parameter->set_normalized(value);
    set_changed();
}

const char* dsp_fx_module_ex::get_parameter_name(int32_t index) const {
    const auto* entry = parameters_.find(index);
    return entry ? entry->name : "";
}

const char* dsp_fx_module_ex::get_parameter_short_name(int32_t index) const {
    const auto* entry = parameters_.find(index);
    return entry ? entry->short_name : "";
}

parameter_reading dsp_fx_module_ex::read_parameter(int32_t index) const {
    const auto* entry = parameters_.find(index);
    if (entry == nullptr) return dsp_fx_module::read_parameter(index);
    const double x = double(values::clamp_control(entry->parameter->get_normalized()));
    return parameter_reading::of(x * entry->shown_scale + entry->shown_offset, 1, "%");
}

void dsp_fx_module_ex::set_parameter_table(std::initializer_list<values::dsp_parameter_container::entry> entries) {
    parameters_ = values::dsp_parameter_container(entries);
}

} // namespace dsp::sampler
