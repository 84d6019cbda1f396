#pragma once
// Counts every allocation and release of the heap this thread makes while a probe lives:
// malloc, realloc and operator new alike, as the address sanitizer's allocator sees them. In a
// build without the sanitizer nothing is counted (available() is false).
#include <cstddef>

namespace engine_fixture {

class malloc_probe {
public:
    malloc_probe();
    // Only what the thread does while it holds a lock of that rank (dsp::sampler::lock_rank;
    // debug builds keep the ranks, elsewhere nothing is counted).
    explicit malloc_probe(int only_under_rank);
    ~malloc_probe();
    malloc_probe(const malloc_probe&) = delete;
    malloc_probe& operator=(const malloc_probe&) = delete;

    static bool available();
    std::size_t allocations() const;
    std::size_t releases() const;
};

} // namespace engine_fixture
