#include "fx/core/malloc_counter.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>

#include "sanitizer_allocator_hooks.h"

#ifdef OBERLUNE_ALLOCATOR_HOOKS

// Under a sanitizer its allocator serves every entry point, and the next allocator behind an
// interposed malloc may be the C library's (clang links the runtime into the program), which
// the sanitizer would never see: its hooks count instead.

namespace {

thread_local bool t_counting = false;
thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_frees = 0;

void on_malloc(const volatile void*, std::size_t) {
    if (t_counting) ++t_allocations;
}
void on_free(const volatile void* p) {
    if (p != nullptr && t_counting) ++t_frees;
}

void install_hooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&on_malloc, &on_free) != 0;
    (void)installed;
}

} // namespace

#else

// The allocator runs before the sanitizers are set up (their start-up looks symbols up, which
// allocates): nothing here may be instrumented, nor call anything that is.
#define UNINSTRUMENTED __attribute__((no_sanitize("address", "thread", "undefined")))

namespace {

thread_local bool t_counting = false;
thread_local std::size_t t_allocations = 0;
thread_local std::size_t t_frees = 0;
thread_local bool t_resolving = false;

using malloc_fn = void* (*)(std::size_t);
using free_fn = void (*)(void*);
using calloc_fn = void* (*)(std::size_t, std::size_t);
using realloc_fn = void* (*)(void*, std::size_t);
using aligned_fn = void* (*)(std::size_t, std::size_t);
using posix_memalign_fn = int (*)(void**, std::size_t, std::size_t);

struct allocator {
    malloc_fn malloc;
    free_fn free;
    calloc_fn calloc;
    realloc_fn realloc;
    aligned_fn aligned_alloc;
    aligned_fn memalign;
    posix_memalign_fn posix_memalign;
};

allocator g_next{};
int g_resolved = 0;

// dlsym may allocate while the next allocator is looked up: that comes from here and is
// never given back.
alignas(64) unsigned char g_bootstrap[65536];
std::size_t g_bootstrap_used = 0;

UNINSTRUMENTED void* from_bootstrap(std::size_t size) noexcept {
    const std::size_t rounded = (size + 63) & ~std::size_t(63);
    const std::size_t at = __atomic_fetch_add(&g_bootstrap_used, rounded, __ATOMIC_RELAXED);
    if (at + rounded > sizeof g_bootstrap) return nullptr;
    return g_bootstrap + at;
}

UNINSTRUMENTED bool is_bootstrap(const void* p) noexcept {
    const auto* b = static_cast<const unsigned char*>(p);
    return b >= g_bootstrap && b < g_bootstrap + sizeof g_bootstrap;
}

UNINSTRUMENTED void* symbol(const char* name) noexcept { return dlsym(RTLD_NEXT, name); }

UNINSTRUMENTED const allocator& next() noexcept {
    if (__atomic_load_n(&g_resolved, __ATOMIC_ACQUIRE) == 0) {
        // Racing first callers look up the same symbols: harmless.
        t_resolving = true;
        allocator a;
        a.malloc = reinterpret_cast<malloc_fn>(symbol("malloc"));
        a.free = reinterpret_cast<free_fn>(symbol("free"));
        a.calloc = reinterpret_cast<calloc_fn>(symbol("calloc"));
        a.realloc = reinterpret_cast<realloc_fn>(symbol("realloc"));
        a.aligned_alloc = reinterpret_cast<aligned_fn>(symbol("aligned_alloc"));
        a.memalign = reinterpret_cast<aligned_fn>(symbol("memalign"));
        a.posix_memalign = reinterpret_cast<posix_memalign_fn>(symbol("posix_memalign"));
        t_resolving = false;
        g_next = a;
        __atomic_store_n(&g_resolved, 1, __ATOMIC_RELEASE);
    }
    return g_next;
}

UNINSTRUMENTED void count_allocation() noexcept {
    if (t_counting) ++t_allocations;
}

} // namespace

extern "C" {

UNINSTRUMENTED void* malloc(std::size_t size) noexcept {
    if (t_resolving) return from_bootstrap(size);
    count_allocation();
    return next().malloc(size);
}

UNINSTRUMENTED void free(void* p) noexcept {
    if (p == nullptr || is_bootstrap(p)) return;
    if (t_counting) ++t_frees;
    next().free(p);
}

UNINSTRUMENTED void* calloc(std::size_t n, std::size_t size) noexcept {
    if (t_resolving) {
        // The arena is zero and never reused.
        if (size != 0 && n > SIZE_MAX / size) return nullptr;
        return from_bootstrap(n * size);
    }
    count_allocation();
    return next().calloc(n, size);
}

UNINSTRUMENTED void* realloc(void* p, std::size_t size) noexcept {
    if (p != nullptr && is_bootstrap(p)) {
        void* moved = malloc(size);
        const std::size_t kept = std::size_t(g_bootstrap + sizeof g_bootstrap - static_cast<unsigned char*>(p));
        if (moved) __builtin_memcpy(moved, p, size < kept ? size : kept);
        return moved;
    }
    count_allocation();
    return next().realloc(p, size);
}

UNINSTRUMENTED void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept {
    count_allocation();
    return next().aligned_alloc(alignment, size);
}

UNINSTRUMENTED void* memalign(std::size_t alignment, std::size_t size) noexcept {
    count_allocation();
    return next().memalign(alignment, size);
}

UNINSTRUMENTED int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept {
    count_allocation();
    return next().posix_memalign(out, alignment, size);
}

} // extern "C"

namespace {
void install_hooks() {}
} // namespace

#endif

namespace fx_test {

malloc_counter::malloc_counter() noexcept {
    install_hooks();
    t_allocations = 0;
    t_frees = 0;
    t_counting = true;
}

malloc_counter::~malloc_counter() { t_counting = false; }

std::size_t malloc_counter::allocations() const noexcept { return t_allocations; }
std::size_t malloc_counter::frees() const noexcept { return t_frees; }

} // namespace fx_test
