#pragma once
// Counts heap allocations made by this thread while a probe lives (the test executable
// replaces the global operator new for it).
#include <cstddef>

namespace pitchtime_fixture {

class allocation_probe {
public:
    allocation_probe();
    ~allocation_probe();
    allocation_probe(const allocation_probe&) = delete;
    allocation_probe& operator=(const allocation_probe&) = delete;

    std::size_t count() const;
};

} // namespace pitchtime_fixture
