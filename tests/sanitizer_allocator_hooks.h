#pragma once
// Whether a sanitizer's allocator serves the program (it then serves every entry point and the
// loader too), and its hooks, for which g++ ships no header.
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define OBERLUNE_ALLOCATOR_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define OBERLUNE_ALLOCATOR_HOOKS 1
#endif

#ifdef OBERLUNE_ALLOCATOR_HOOKS
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif
