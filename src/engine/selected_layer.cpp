#include "engine/selected_layer.h"

#include "sys/execution.h"

namespace {

// The innermost pass open in the calling execution: the editor's pass goes on where its
// question's work is resumed, which may be another thread.
const platform::sys::execution_local<selected_layer_pass>& open_passes() {
    static const platform::sys::execution_local<selected_layer_pass> slot;
    return slot;
}

dsp::sampler::layer_audio* look_up(sampler_engine& engine) {
    return in_engine_section(engine, [&engine] { return engine.get_project().get_selected_layer(); });
}

} // namespace

selected_layer_pass::selected_layer_pass(sampler_engine& engine) noexcept
    : engine_(engine), outer_(open_passes().get()) {
    open_passes().set(this);
}

selected_layer_pass::~selected_layer_pass() { open_passes().set(outer_); }

dsp::sampler::layer_audio* lookup_selected_layer(sampler_engine& engine) {
    selected_layer_pass* pass = open_passes().get();
    if (pass == nullptr || &pass->engine_ != &engine) return look_up(engine);
    const uint64_t count = dsp::sampler::get_layer_change_count();
    const project* current = &engine.get_project();
    if (pass->known_ && pass->count_ == count && pass->project_ == current) return pass->layer_;
    // The count is read before the lookup: a change made meanwhile makes the next read look again.
    pass->layer_ = look_up(engine);
    pass->count_ = count;
    pass->project_ = current;
    pass->known_ = true;
    return pass->layer_;
}
