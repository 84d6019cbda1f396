#include "fx/utility/chromatic_tuner_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

chromatic_tuner_dsp_fx_module::chromatic_tuner_dsp_fx_module(const std::string& instance_name, int32_t id,
                                                             uint32_t flags)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate) {}

std::unique_ptr<chromatic_tuner_dsp_fx_module> chromatic_tuner_dsp_fx_module::create_default() {
    return std::make_unique<chromatic_tuner_dsp_fx_module>("chromatic tuner", 0, fx_open);
}

std::unique_ptr<chromatic_tuner_dsp_fx_module> chromatic_tuner_dsp_fx_module::create_from_chunk(
    const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<chromatic_tuner_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags());
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool chromatic_tuner_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    return begin_fx_chunk(buffer, capacity, record_size, state_version) != nullptr;
}

bool chromatic_tuner_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<chromatic_tuner_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    take_preset_url(*other);
    reset();
    return true;
}

} // namespace dsp::sampler
