#include "engine/layer_audio.h"

#include <utility>

namespace dsp::sampler {

layer_audio::layer_audio(std::string name, int32_t id_counter) : id_counter_(id_counter), name_(std::move(name)) {}

layer_audio::~layer_audio() = default;

// The layer holds no sections, voices or effects yet: a block has nothing to render and
// nothing to keep moving, a reset nothing to stop.
void layer_audio::process_block(int32_t, render_buffers&) {}

void layer_audio::idle_block(int32_t) {}

void layer_audio::reset_hard() {}

void layer_audio::reset_soft() {}

void layer_audio::load_performance_script() {}

void layer_audio::set_sample_rate(float rate) {
    render_sample_rate_ = rate;
    sample_rate_ = rate;
}

} // namespace dsp::sampler
