#include "engine/layer_audio.h"

#include <utility>

#include "engine/deferred_release_queue.h"

namespace dsp::sampler {

layer_audio::layer_audio(std::string name, int32_t id_counter) : id_counter_(id_counter), name_(std::move(name)) {}

// A layer may be deleted by a job after its project is gone: its voices go without the
// hand-off to the project's queue, and take their sample references with them.
layer_audio::~layer_audio() {
    voices_.set_release_queue(nullptr);
    voices_.remove_all();
}

// The layer holds no sections or effects yet: a block has nothing to render and nothing to
// keep moving.
void layer_audio::process_block(int32_t, render_buffers&) {}

void layer_audio::idle_block(int32_t) {}

// Every voice goes at once and the release queue lets go of what waits in it. Voices keep
// plain pointers to the assignments and modules they were built from, so whatever removes an
// assignment or module from a layer resets it hard first.
void layer_audio::reset_hard() {
    voices_.remove_all();
    voices_.publish_snapshot();
    if (release_queue_ != nullptr) release_queue_->flush();
}

void layer_audio::reset_soft() { voices_.all_notes_off(); }

void layer_audio::set_outputs(deferred_release_queue* queue, int32_t stereo_outputs, int32_t mono_outputs) noexcept {
    release_queue_ = queue;
    voices_.set_release_queue(queue);
    stereo_outputs_ = stereo_outputs;
    mono_outputs_ = mono_outputs;
}

void layer_audio::load_performance_script() {}

void layer_audio::set_sample_rate(float rate) {
    render_sample_rate_ = rate;
    sample_rate_ = rate;
}

} // namespace dsp::sampler
