#include "audio_thread_allocations.h"

#include <atomic>
#include <cstdlib>

#include "audio/cache/audio_sample_source.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OBERLUNE_ALLOCATOR_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OBERLUNE_ALLOCATOR_HOOKS 1
#endif

#ifdef OBERLUNE_ALLOCATOR_HOOKS
// The sanitizers' runtime interface (g++ ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace {

std::atomic<bool> counting{false};
std::atomic<std::size_t> allocations{0};
std::atomic<std::size_t> frees{0};

inline bool counted() noexcept {
    return counting.load(std::memory_order_relaxed) && audio::audio_thread_scope::active();
}

} // namespace

#ifdef OBERLUNE_ALLOCATOR_HOOKS

namespace {

// The sanitizer's allocator runs these for every allocation and release it serves, whatever the
// entry point (malloc, operator new, realloc).
void on_malloc(const volatile void*, std::size_t) {
    if (counted()) allocations.fetch_add(1, std::memory_order_relaxed);
}
void on_free(const volatile void* p) {
    if (p != nullptr && counted()) frees.fetch_add(1, std::memory_order_relaxed);
}

void install_hooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
    (void)installed;
}

} // namespace

#else

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
    if (counted()) allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(std::size_t count, std::size_t n) noexcept {
    if (counted()) allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, n);
}
void* realloc(void* p, std::size_t n) noexcept {
    if (counted()) allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    if (counted()) allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(alignment, n);
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    *out = memalign(alignment, n);
    return *out != nullptr || n == 0 ? 0 : 12; // ENOMEM
}
void free(void* p) noexcept {
    if (p != nullptr && counted()) frees.fetch_add(1, std::memory_order_relaxed);
    __libc_free(p);
}
}

namespace {
void install_hooks() {}
} // namespace

#endif

namespace testing_support {

audio_thread_allocations::audio_thread_allocations() {
    install_hooks();
    ::allocations.store(0);
    ::frees.store(0);
    counting.store(true);
}

audio_thread_allocations::~audio_thread_allocations() { counting.store(false); }

std::size_t audio_thread_allocations::allocations() const noexcept { return ::allocations.load(); }
std::size_t audio_thread_allocations::frees() const noexcept { return ::frees.load(); }

} // namespace testing_support
