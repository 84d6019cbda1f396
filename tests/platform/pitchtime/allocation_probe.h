#pragma once
// Counts heap allocations and releases made by this thread while a probe lives (the test
// executable replaces the global operator new and delete for it).
#include <cstddef>

namespace pitchtime_fixture {

class allocation_probe {
public:
    allocation_probe();
    ~allocation_probe();
    allocation_probe(const allocation_probe&) = delete;
    allocation_probe& operator=(const allocation_probe&) = delete;

    std::size_t count() const;
    // Blocks given back to the heap (the audio thread must not free either).
    std::size_t frees() const;
};

} // namespace pitchtime_fixture
