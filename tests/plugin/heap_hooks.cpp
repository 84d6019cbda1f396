#include "heap_hooks.h"

#include <atomic>
#include <cstddef>

#include "sanitizer_allocator_hooks.h"

namespace {

std::atomic<testing_support::heap_call> g_on_allocation{nullptr};
std::atomic<testing_support::heap_call> g_on_free{nullptr};

inline void heap_allocated(const volatile void* block) {
    if (testing_support::heap_call f = g_on_allocation.load(std::memory_order_relaxed)) f(block);
}
inline void heap_freed(const volatile void* block) {
    if (testing_support::heap_call f = g_on_free.load(std::memory_order_relaxed)) f(block);
}

} // namespace

#ifdef OBERLUNE_ALLOCATOR_HOOKS

namespace {
void sanitizer_malloc_hook(const volatile void* block, std::size_t) { heap_allocated(block); }
void sanitizer_free_hook(const volatile void* block) { heap_freed(block); }
void install_allocator_hooks() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(&sanitizer_malloc_hook, &sanitizer_free_hook) != 0;
    (void)installed;
}
} // namespace

#else

// The loader and the libraries a program opens find these first when the program exports them
// (a program links its shared libraries' references to them; a dlopen'ing host exports its own).
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
    void* p = __libc_malloc(n);
    heap_allocated(p);
    return p;
}
void* calloc(std::size_t count, std::size_t n) noexcept {
    void* p = __libc_calloc(count, n);
    heap_allocated(p);
    return p;
}
void* realloc(void* old, std::size_t n) noexcept {
    void* p = __libc_realloc(old, n);
    heap_allocated(p);
    return p;
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    void* p = __libc_memalign(alignment, n);
    heap_allocated(p);
    return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept { return memalign(alignment, n); }
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    *out = memalign(alignment, n);
    return *out != nullptr || n == 0 ? 0 : 12; // ENOMEM
}
void free(void* p) noexcept {
    heap_freed(p);
    __libc_free(p);
}
}

namespace {
void install_allocator_hooks() {}
} // namespace

#endif

namespace testing_support {

void install_heap_hooks(heap_call on_allocation, heap_call on_free) noexcept {
    g_on_allocation.store(on_allocation, std::memory_order_relaxed);
    g_on_free.store(on_free, std::memory_order_relaxed);
    install_allocator_hooks();
}

} // namespace testing_support
