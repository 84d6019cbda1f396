#include "fx/eq/eq_dsp_fx_module.h"

#include <algorithm>

#include "base/chunks/byte_order.h"
#include "fx/core/parameter_values.h"

namespace dsp::sampler {

namespace {
constexpr uint32_t bands_offset = dfxm::parameters_offset;
} // namespace

eq_dsp_fx_module::eq_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                   std::span<const parameter> parameters, uint32_t record_size,
                                   float output_gain_db)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), parameters_(parameters),
      record_size_(record_size), output_gain_(output_gain_db), output_ramp_(output_gain_.get_gain()) {}

eq_dsp_fx_module::~eq_dsp_fx_module() = default;

bool eq_dsp_fx_module::read_chunk(const chunks::chunk& chunk, eq_dsp_fx_module& module,
                                  std::span<const int32_t> kinds) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, module.record_size_, state_version, r) != fx_chunk_reader::result::ok)
        return false;
    uint32_t offset = bands_offset;
    for (std::size_t i = 0; i < module.bands_.size(); ++i) {
        uint8_t record[dsp_eq_item::record_size];
        for (uint32_t w = 0; w < dsp_eq_item::record_size; w += 4) chunks::write_be32(record + w, r->word(offset + w));
        dsp_eq_item& band = module.bands_[i];
        band = dsp_eq_item(record, default_sample_rate);
        if (!kinds.empty()) band.set_kind(kinds[i]);
        offset += dsp_eq_item::record_size;
    }
    module.output_gain_.set(r->float_at(offset));
    module.output_ramp_.jump_to(module.output_gain_.get_gain());
    module.set_instance_name(r->get_name());
    module.set_id(r->get_id());
    module.set_flags(r->get_flags());
    module.set_preset_url(r->get_preset_url());
    module.reset();
    return true;
}

bool eq_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size_, state_version);
    if (!chunk) return false;
    uint32_t offset = bands_offset;
    for (const dsp_eq_item& band : bands_) {
        band.write_record(chunk + offset);
        offset += dsp_eq_item::record_size;
    }
    dfxm::put_float(chunk, offset, output_gain_.get());
    return true;
}

uint64_t eq_dsp_fx_module::ramp_length(float rate) noexcept { return value_ramp::glide_length(rate); }

void eq_dsp_fx_module::set_sample_rate(float rate) {
    dsp_fx_module::set_sample_rate(rate);
    const uint64_t length = ramp_length(rate);
    for (dsp_eq_item& band : bands_) {
        band.set_sample_rate(rate);
        band.set_ramp_length(length);
    }
    output_ramp_.set_length(length);
}

void eq_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) {
    const uint32_t m = uint32_t(std::max(get_channel_info().get_channel_count(), 0));
    for (dsp_eq_item& band : bands_) band.process(channels, frames, m, ctx);
    output_ramp_.process(channels, frames, m);
}

void eq_dsp_fx_module::reset() {
    for (dsp_eq_item& band : bands_) band.clear_state();
}

void eq_dsp_fx_module::process_bypassed(uint32_t, render_buffers&) {
    for (dsp_eq_item& band : bands_) band.process_bypassed();
}

void eq_dsp_fx_module::modulation_hook() {
    for (dsp_eq_item& band : bands_) band.modulation_hook();
}

bool eq_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<eq_dsp_fx_module*>(&source);
    if (other == nullptr || other->get_type_id() != get_type_id() || other->bands_.size() != bands_.size())
        return false;
    const float rate = get_sample_rate();
    for (std::size_t i = 0; i < bands_.size(); ++i) {
        bands_[i] = other->bands_[i]; // modulators and history stay
        bands_[i].set_sample_rate(rate);
    }
    output_gain_ = other->output_gain_;
    output_ramp_ = other->output_ramp_;
    take_preset_url(*other);
    reset();
    return true;
}

float eq_dsp_fx_module::get_parameter(int32_t index) const {
    if (index < 0 || std::size_t(index) >= parameters_.size()) return -1.0f;
    const parameter& p = parameters_[std::size_t(index)];
    switch (p.what) {
    case setting::frequency: return bands_[std::size_t(p.band)].get_frequency_normalized();
    case setting::gain: return bands_[std::size_t(p.band)].get_gain_normalized();
    case setting::bandwidth: return bands_[std::size_t(p.band)].get_bandwidth_normalized();
    case setting::output: break;
    }
    return output_gain_.get_normalized();
}

void eq_dsp_fx_module::set_output_gain_normalized(float x) noexcept {
    output_gain_.set_normalized(x);
    output_ramp_.set_target(output_gain_.get_gain());
}

void eq_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index >= 0 && std::size_t(index) < parameters_.size()) {
        const parameter& p = parameters_[std::size_t(index)];
        switch (p.what) {
        case setting::frequency: bands_[std::size_t(p.band)].set_frequency_normalized(value); break;
        case setting::gain: bands_[std::size_t(p.band)].set_gain_normalized(value); break;
        case setting::bandwidth: bands_[std::size_t(p.band)].set_bandwidth_normalized(value); break;
        case setting::output: set_output_gain_normalized(value); break;
        }
    }
    set_changed();
}

void eq_dsp_fx_module::add_modifier(int32_t index, std::unique_ptr<dsp::modifier::value_modifier> modifier) {
    if (!is_modulation_target(index) || index < 0) return; // dropped
    const parameter& p = parameters_[std::size_t(index)];
    dsp_eq_item& band = bands_[std::size_t(p.band)];
    switch (p.what) {
    case setting::frequency: band.add_frequency_modifier(std::move(modifier)); break;
    case setting::gain: band.add_gain_modifier(std::move(modifier)); break;
    case setting::bandwidth: band.add_bandwidth_modifier(std::move(modifier)); break;
    case setting::output: break;
    }
}

void eq_dsp_fx_module::clear_modifiers() {
    for (dsp_eq_item& band : bands_) band.clear_modifiers();
}

bool eq_dsp_fx_module::is_modulation_target(int32_t index) const {
    return index == -1 || get_modulation_target(index) != 0;
}

int32_t eq_dsp_fx_module::get_modulation_target(int32_t index) const {
    if (index < 0 || std::size_t(index) >= parameters_.size()) return 0;
    return parameters_[std::size_t(index)].destination;
}

const char* eq_dsp_fx_module::get_parameter_name(int32_t index) const {
    if (index < 0 || std::size_t(index) >= parameters_.size()) return "";
    return parameters_[std::size_t(index)].name;
}

const char* eq_dsp_fx_module::get_parameter_short_name(int32_t index) const {
    if (index < 0 || std::size_t(index) >= parameters_.size()) return "";
    return parameters_[std::size_t(index)].short_name;
}

parameter_reading eq_dsp_fx_module::read_parameter(int32_t index) const {
    if (index < 0 || std::size_t(index) >= parameters_.size()) return dsp_fx_module::read_parameter(index);
    const parameter& p = parameters_[std::size_t(index)];
    if (p.what == setting::output) return parameter_reading::of(output_gain_.get(), 1, "dB");
    const dsp_eq_item& band = bands_[std::size_t(p.band)];
    switch (p.what) {
    case setting::frequency: return parameter_reading::of(band.get_frequency(), 0, "Hz");
    case setting::gain: return parameter_reading::of(band.get_gain_db(), 1, "dB");
    default: {
        const double shown = double(values::clamp_control(float(double(band.get_bandwidth()) * 0.2)));
        return parameter_reading::of(
            shown * dsp_eq_item::shown_bandwidth_scale + dsp_eq_item::shown_bandwidth_offset, 1, "");
    }
    }
}

} // namespace dsp::sampler
