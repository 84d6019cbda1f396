#include "malloc_probe.h"

#include "engine/engine_locks.h"

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*)) __attribute__((weak));

namespace engine_fixture {

namespace {

thread_local bool counting = false;
thread_local int under_rank = -1;
thread_local std::size_t allocated = 0;
thread_local std::size_t released = 0;

bool counts() noexcept {
    return counting && (under_rank < 0 || dsp::sampler::holds_lock_rank(dsp::sampler::lock_rank(under_rank)));
}
void on_malloc(const volatile void*, std::size_t) {
    if (counts()) ++allocated;
}
void on_free(const volatile void* p) {
    if (p != nullptr && counts()) ++released;
}

// The sanitizer keeps a few hook pairs and never drops one: installed once.
bool install() { return __sanitizer_install_malloc_and_free_hooks != nullptr && __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0; }

} // namespace

bool malloc_probe::available() {
    static const bool installed = install();
    return installed;
}

malloc_probe::malloc_probe() : malloc_probe(-1) {}

malloc_probe::malloc_probe(int only_under_rank) {
    available();
    allocated = 0;
    released = 0;
    under_rank = only_under_rank;
    counting = true;
}

malloc_probe::~malloc_probe() {
    counting = false;
    under_rank = -1;
}

std::size_t malloc_probe::allocations() const { return allocated; }
std::size_t malloc_probe::releases() const { return released; }

} // namespace engine_fixture
