#pragma once
// Counts heap allocations and releases made by this thread while a probe lives (the editor
// test program replaces the global operator new and delete for it): what a render thread does
// while the delay panels are edited must allocate and free nothing.
#include <cstddef>

namespace delay_panels_test {

class allocation_probe {
public:
    allocation_probe();
    ~allocation_probe();
    allocation_probe(const allocation_probe&) = delete;
    allocation_probe& operator=(const allocation_probe&) = delete;

    std::size_t count() const;
    std::size_t frees() const;
};

} // namespace delay_panels_test
