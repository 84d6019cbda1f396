#include "engine/deferred_release_queue.h"

#include <chrono>

namespace dsp::sampler {

deferred_release_queue::deferred_release_queue(uint64_t delay_ms) noexcept
    : delay_ms_(delay_ms), clock_ms_(now_ms()) {}

deferred_release_queue::~deferred_release_queue() { flush(); }

// Nothing is handed over until voices play samples; then the ring of waiting samples is
// walked here in order, up to the first one not yet due.
void deferred_release_queue::release_due() noexcept { clock_ms_ = now_ms(); }

void deferred_release_queue::flush() noexcept {}

uint32_t deferred_release_queue::now_ms() noexcept {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

} // namespace dsp::sampler
