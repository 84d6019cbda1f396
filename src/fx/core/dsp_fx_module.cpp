#include "fx/core/dsp_fx_module.h"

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

void dsp_fx_module_ex::set_parameter_table(std::initializer_list<values::dsp_parameter_container::entry> entries) {
    parameters_ = values::dsp_parameter_container(entries);
}

} // namespace dsp::sampler
