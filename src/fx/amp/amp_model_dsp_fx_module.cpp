#include "fx/amp/amp_model_dsp_fx_module.h"

#include <cmath>

namespace dsp::sampler {

int32_t amp_model_dsp_fx_module::factor_for(float sample_rate) noexcept {
    if (sample_rate >= 176400.0f) return 1;
    if (sample_rate >= 88200.0f) return 2;
    return 4;
}

amp_model_dsp_fx_module::amp_model_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                 const amp_frame_table& table)
    : dsp_fx_module_ex(instance_name, id, flags, "", default_sample_rate), anti_alias_first_(table.anti_alias_first),
      anti_alias_second_(table.anti_alias_second), anti_alias_q_(table.anti_alias_q) {
    for (const amp_pole_spec& p : table.poles) {
        if (pole_count_ == pole_limit) break;
        poles_[std::size_t(pole_count_++)] = p;
    }
}

amp_model_dsp_fx_module& amp_model_dsp_fx_module::operator=(const amp_model_dsp_fx_module& other) {
    if (this == &other) return *this;
    dsp_fx_module_ex::operator=(other);
    for (std::size_t i = 0; i < stored_count_ && i < other.stored_count_; ++i) stored_[i]->set(other.stored_[i]->get());
    return *this;
}

void amp_model_dsp_fx_module::set_amp_parameters(std::initializer_list<values::dsp_parameter_container::entry> entries) {
    set_parameter_table(entries);
    stored_count_ = 0;
    for (const auto& e : entries) {
        // Every entry of the family is a float value; the chunk stores what get() gives.
        auto* value = dynamic_cast<values::dsp_parameter_ex*>(e.parameter);
        if (value && stored_count_ < stored_.size()) stored_[stored_count_++] = value;
    }
}

bool amp_model_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    for (std::size_t i = 0; i < stored_count_; ++i)
        dfxm::put_float(chunk, uint32_t(dfxm::parameters_offset + 4 * i), stored_[i]->get());
    return true;
}

double amp_model_dsp_fx_module::base_rate() const noexcept {
    const double fs = get_sample_rate();
    return std::isfinite(fs) && fs > 0.0 ? fs : 0.0;
}

void amp_model_dsp_fx_module::set_frame_rate(float sample_rate) {
    dsp_fx_module_ex::set_sample_rate(sample_rate);
    const double fs = base_rate();
    factor_ = factor_for(float(fs));
    oversampled_rate_ = fs * factor_;
    const double aa_rate = amp::clamp(oversampled_rate_, amp_biquad::min_rate, amp_biquad::max_rate);
    for (channel_state& c : channels_) {
        for (auto* pair : {&c.up, &c.down}) {
            (*pair)[0].set(amp_biquad::bilinear_low_pass, anti_alias_first_, anti_alias_q_, aa_rate);
            (*pair)[1].set(amp_biquad::bilinear_low_pass, anti_alias_second_, anti_alias_q_, aa_rate);
            (*pair)[0].design();
            (*pair)[1].design();
        }
        for (int32_t j = 0; j < pole_count_; ++j) {
            const amp_pole_spec& p = poles_[std::size_t(j)];
            c.poles[std::size_t(j)].set(p.frequency, p.oversampled ? oversampled_rate_ : fs);
        }
    }
}

void amp_model_dsp_fx_module::clear_frame() noexcept {
    for (channel_state& c : channels_) {
        for (amp_biquad& b : c.up) b.clear();
        for (amp_biquad& b : c.down) b.clear();
        for (amp_one_pole& p : c.poles) p.clear();
        c.extra = 0.0;
    }
    ramp_count_ = 0;
}

void amp_model_dsp_fx_module::tidy(channel_state& c) noexcept {
    for (amp_biquad& b : c.up) b.tidy();
    for (amp_biquad& b : c.down) b.tidy();
    for (amp_one_pole& p : c.poles) p.tidy();
    amp::tidy(c.extra);
}

int32_t amp_model_dsp_fx_module::active_channels() const noexcept {
    return std::clamp(get_channel_info().get_channel_count(), 0, channel_limit);
}

} // namespace dsp::sampler
