#include "fx/utility/spread_dsp_fx_module.h"

#include <optional>

#include "fx/core/fx_chunk.h"
#include "modulation/dsp_modifier_list.h"
#include "modulation/module_chunk.h"

namespace dsp::sampler {

namespace {
constexpr uint32_t dpms_tag = chunks::make_tag("dpms");
} // namespace

spread_dsp_fx_module::spread_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, float spread)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), spread_(spread) {}

std::unique_ptr<spread_dsp_fx_module> spread_dsp_fx_module::create_default() {
    return std::make_unique<spread_dsp_fx_module>("spread", 0, fx_open, 0.0f);
}

std::unique_ptr<spread_dsp_fx_module> spread_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    // The assignments older states kept here are read as they always were and dropped: nothing
    // of them reaches the module, and a malformed list reads as an empty one.
    for_each_sub_chunk(chunk, record_size, [](const chunks::chunk& sub) {
        if (sub.get_tag() == dpms_tag) dsp_modifier_list dropped(sub);
    });
    auto m = std::make_unique<spread_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), r->float_at(96));
    m->set_preset_url(r->get_preset_url());
    return m;
}

bool spread_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_float(chunk, 96, spread_.get());
    return true;
}

bool spread_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<spread_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    spread_ = other->spread_;
    take_preset_url(*other);
    reset();
    return true;
}

void spread_dsp_fx_module::set_parameter(int32_t index, float value) {
    if (index == 0) spread_.set_normalized(value);
    set_changed();
}

} // namespace dsp::sampler
