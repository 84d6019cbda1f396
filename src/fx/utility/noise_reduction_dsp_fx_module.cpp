#include "fx/utility/noise_reduction_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

noise_reduction_dsp_fx_module::noise_reduction_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags, float threshold_db)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), threshold_(threshold_db) {}

std::unique_ptr<noise_reduction_dsp_fx_module> noise_reduction_dsp_fx_module::create_default() {
    return std::make_unique<noise_reduction_dsp_fx_module>("noise reduction", 0, fx_open, 0.0f);
}

std::unique_ptr<noise_reduction_dsp_fx_module> noise_reduction_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<noise_reduction_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(),
                                                             r->float_at(96));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool noise_reduction_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, threshold_.get_db());
    return true;
}

bool noise_reduction_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<noise_reduction_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    threshold_ = other->threshold_;
    take_preset_url(*other);
    reset();
    return true;
}

void noise_reduction_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0) threshold_.set_normalized(value);
    set_changed();
}

} // namespace dsp::sampler
