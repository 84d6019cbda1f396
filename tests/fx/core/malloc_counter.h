#pragma once
// Counts every call into the C allocator (malloc, calloc, realloc, the aligned forms and free)
// made by the calling thread while a counter lives on it. The effect test program interposes
// the allocator itself (under a sanitizer, hooks into the sanitizer's allocator), so operator
// new, the C++ runtime and libraries are all seen, not only what goes through operator new.
#include <cstddef>

namespace fx_test {

class malloc_counter {
public:
    malloc_counter() noexcept;
    ~malloc_counter();
    malloc_counter(const malloc_counter&) = delete;
    malloc_counter& operator=(const malloc_counter&) = delete;

    std::size_t allocations() const noexcept;
    std::size_t frees() const noexcept;
};

} // namespace fx_test
