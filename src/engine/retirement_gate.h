#pragma once
// Objects an open editor's views may point into (a replaced layer, a replaced project) wait
// for the editor's next idle pass, which rebinds the views first, before they are deleted.
// The editor implements this and installs it on the engine while it is open; without a gate
// the engine deletes them as before. Any thread but the audio thread.
#include <memory>

#include "base/memory/intrusive_ptr.h"

namespace dsp::sampler {

class layer_destructor_job;

class retirement_gate {
public:
    // True when the gate took the job: it hands the job to the engine's job task later.
    virtual bool hold_layers(const memory::intrusive_ptr<layer_destructor_job>& job) = 0;
    // A replaced project or layer set: the gate deletes it later, or at once when it
    // declines (the last holder goes at the end of the call).
    virtual void hold_object(std::shared_ptr<void> old) = 0;

protected:
    ~retirement_gate() = default;
};

} // namespace dsp::sampler
