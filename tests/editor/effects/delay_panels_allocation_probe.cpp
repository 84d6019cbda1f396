#include "delay_panels_allocation_probe.h"

#include "editor/mixer/lock_allocation_probe.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool delay_probe_counting = false;
thread_local std::size_t delay_probe_allocations = 0;
thread_local std::size_t delay_probe_releases = 0;
// The lock probe: the rank watched while one lives on this thread.
thread_local bool lock_probe_counting = false;
thread_local dsp::sampler::lock_rank lock_probe_rank{};
thread_local std::size_t lock_probe_allocations = 0;

void count_allocation() noexcept {
    if (delay_probe_counting) ++delay_probe_allocations;
    if (lock_probe_counting && dsp::sampler::holds_lock_rank(lock_probe_rank)) ++lock_probe_allocations;
}

void delay_probe_release(void* p) noexcept {
    if (p && delay_probe_counting) ++delay_probe_releases;
    std::free(p);
}

} // namespace

// Every plain form is replaced, so that each allocation and its release meet in malloc/free.
void* operator new(std::size_t size) {
    count_allocation();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    count_allocation();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { delay_probe_release(p); }
void operator delete(void* p, std::size_t) noexcept { delay_probe_release(p); }
void operator delete[](void* p) noexcept { delay_probe_release(p); }
void operator delete[](void* p, std::size_t) noexcept { delay_probe_release(p); }

namespace delay_panels_test {

allocation_probe::allocation_probe() {
    delay_probe_allocations = 0;
    delay_probe_releases = 0;
    delay_probe_counting = true;
}
allocation_probe::~allocation_probe() { delay_probe_counting = false; }
std::size_t allocation_probe::count() const { return delay_probe_allocations; }
std::size_t allocation_probe::frees() const { return delay_probe_releases; }

} // namespace delay_panels_test

namespace lock_allocation_test {

lock_allocation_probe::lock_allocation_probe(dsp::sampler::lock_rank rank) {
    lock_probe_rank = rank;
    lock_probe_allocations = 0;
    lock_probe_counting = true;
}
lock_allocation_probe::~lock_allocation_probe() { lock_probe_counting = false; }
std::size_t lock_allocation_probe::count() const { return lock_probe_allocations; }

} // namespace lock_allocation_test
