#pragma once
// The worker thread that loads effect sample data asked for where no file may be read (a
// parameter set on the audio thread). One for the process while any module holds it: made by
// the first holder, stopped and joined when the last lets go. Holders are made and destroyed
// off the audio thread.
#include <memory>

#include "base/sync/async_task.h"

namespace dsp::sampler {

std::shared_ptr<synchronization::async_task> acquire_effect_load_worker();

} // namespace dsp::sampler
