#include "engine/mixer_channel.h"

#include <algorithm>

namespace dsp::mixer {

channel::channel(int32_t kind, const keys& keys, int32_t output_type, int32_t output_index, const std::string& name,
                 const sampler::audio_channel_info& configuration)
    : kind_(kind), keys_(keys), name_(name), short_name_(name), output_type_(output_type),
      output_index_(output_index), configuration_(configuration) {
    fit_buffers(initial_frames, configuration_.get_channel_count());
}

channel::~channel() = default;

void channel::set_channel_info(const sampler::audio_channel_info& configuration) {
    if (configuration.get_layout_id() == configuration_.get_layout_id()) return;
    configuration_ = configuration;
    fit_buffers(buffers_ ? buffers_->size() : initial_frames, configuration_.get_channel_count());
}

void channel::set_block_size(uint64_t frames) {
    if (buffers_ && buffers_->size() < frames) buffers_->resize(frames);
}

// Mono and stereo outputs write straight into the host's buffers; a channel of no channels
// has nothing to hold.
bool channel::owns_buffers() const noexcept {
    if (kind_ == kind_output && configuration_.get_layout_id() < 2) return false;
    return configuration_.get_channel_count() > 0;
}

void channel::fit_buffers(uint64_t frames, int32_t count) {
    if (!owns_buffers()) {
        buffers_.reset();
        return;
    }
    const auto wanted = static_cast<uint64_t>(count);
    if (buffers_ && buffers_->count() >= wanted) return;
    buffers_ = std::make_unique<memory::buffers<float>>(std::max<uint64_t>(frames, 1), wanted);
}

} // namespace dsp::mixer
