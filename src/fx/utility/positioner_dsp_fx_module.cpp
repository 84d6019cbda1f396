#include "fx/utility/positioner_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

positioner_dsp_fx_module::positioner_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                   float first, float second)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), first_(first), second_(second) {}

std::unique_ptr<positioner_dsp_fx_module> positioner_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    auto m = std::make_unique<positioner_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->float_at(96),
                                                        r->float_at(100));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool positioner_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, first_.get());
    dfxm::put_float(chunk, 100, second_.get());
    return true;
}

bool positioner_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<positioner_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    first_ = other->first_;
    second_ = other->second_;
    take_preset_url(*other);
    reset();
    return true;
}

} // namespace dsp::sampler
