#include "engine/layer_destructor_job.h"

namespace dsp::sampler {

layer_destructor_job::~layer_destructor_job() = default;

void layer_destructor_job::execute() { layers_.clear(); }

} // namespace dsp::sampler
