#include "allocation_probe.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t releases = 0;

void release(void* p) noexcept {
    if (p && counting) ++releases;
    std::free(p);
}

} // namespace

// Every plain form is replaced, so that each allocation and its release meet in malloc/free.
void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (counting) ++allocations;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

namespace pitchtime_fixture {

allocation_probe::allocation_probe() {
    allocations = 0;
    releases = 0;
    counting = true;
}
allocation_probe::~allocation_probe() { counting = false; }
std::size_t allocation_probe::count() const { return allocations; }
std::size_t allocation_probe::frees() const { return releases; }

} // namespace pitchtime_fixture
