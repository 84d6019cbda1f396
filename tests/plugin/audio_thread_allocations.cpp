#include "audio_thread_allocations.h"

#include <atomic>

#include "audio/cache/audio_sample_source.h"

#include "heap_hooks.h"

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> frees{0};

inline bool counted() noexcept {
    return counting.load(std::memory_order_relaxed) && audio::audio_thread_scope::active();
}

void count_audio_thread_allocation(const volatile void*) {
    if (counted()) allocations.fetch_add(1, std::memory_order_relaxed);
}
void count_audio_thread_free(const volatile void* p) {
    if (p != nullptr && counted()) frees.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

namespace testing_support {

audio_thread_allocations::audio_thread_allocations() {
    install_heap_hooks(&count_audio_thread_allocation, &count_audio_thread_free);
    ::allocations.store(0);
    ::frees.store(0);
    counting.store(true);
}

audio_thread_allocations::~audio_thread_allocations() { counting.store(false); }

std::size_t audio_thread_allocations::allocations() const noexcept { return ::allocations.load(); }
std::size_t audio_thread_allocations::frees() const noexcept { return ::frees.load(); }

} // namespace testing_support
