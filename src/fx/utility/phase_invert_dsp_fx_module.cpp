#include "fx/utility/phase_invert_dsp_fx_module.h"

#include <optional>

#include "audio/tools/block_operations.h"
#include "fx/core/fx_chunk.h"

namespace dsp::sampler {

phase_invert_dsp_fx_module::phase_invert_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags,
                                                       uint32_t channel_mask)
    : dsp_fx_module(instance_name, id, flags, "", default_sample_rate), channel_mask_(channel_mask) {}

std::unique_ptr<phase_invert_dsp_fx_module> phase_invert_dsp_fx_module::create_from_chunk(const chunks::chunk& chunk) {
    std::optional<fx_chunk_reader> r;
    if (fx_chunk_reader::read(chunk, record_size, state_version, r) != fx_chunk_reader::result::ok) return nullptr;
    uint32_t mask = r->word(96);
    const bool first_version = r->get_state_version() == 1000;
    if (first_version && (mask & invert_left) != 0) mask |= invert_mono;
    auto m = std::make_unique<phase_invert_dsp_fx_module>(r->get_name(), r->get_id(), r->get_flags(), mask);
    if (!first_version) m->set_preset_url(r->get_preset_url());
    return m;
}

bool phase_invert_dsp_fx_module::save_chunk(void* buffer, uint32_t capacity) const {
    uint8_t* chunk = begin_fx_chunk(buffer, capacity, record_size, state_version);
    if (!chunk) return false;
    dfxm::put_word(chunk, 96, channel_mask_.load());
    return true;
}

bool phase_invert_dsp_fx_module::take_settings(dsp_fx_module& source) noexcept {
    auto* other = dynamic_cast<phase_invert_dsp_fx_module*>(&source);
    if (other == nullptr) return false;
    channel_mask_ = other->channel_mask_.load();
    take_preset_url(*other);
    reset();
    return true;
}

void phase_invert_dsp_fx_module::process_replacing(float* const* channels, uint32_t frames, render_buffers&) {
    // The channel buffers of a chain carry no alignment or padding promise, so the plain
    // scale by -1 rather than the aligned negation.
    const uint32_t mask = channel_mask_.load();
    const audio_channel_info& info = get_channel_info();
    if (info.get_layout_id() == 0 && info.get_channel_count() >= 1) {
        if ((mask & invert_mono) != 0) Audio::tools::scale(channels[0], frames, -1.0f);
    } else if (info.get_layout_id() == 1 && info.get_channel_count() >= 2) {
        if ((mask & invert_left) != 0) Audio::tools::scale(channels[0], frames, -1.0f);
        if ((mask & invert_right) != 0) Audio::tools::scale(channels[1], frames, -1.0f);
    }
}

} // namespace dsp::sampler
