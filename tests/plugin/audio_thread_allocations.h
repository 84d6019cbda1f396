#pragma once
// Counts every allocation and release of heap memory (malloc, calloc, realloc, aligned forms and
// free, operator new and delete included) made on any thread while that thread renders audio,
// that is inside audio::audio_thread_scope, as the engine's process call and its workers are.
// Under a sanitizer the counts come from its allocator hooks; without one, malloc and its kin are
// replaced in the test executable. One counter at a time.
#include <cstddef>

namespace testing_support {

class audio_thread_allocations {
public:
    audio_thread_allocations();
    ~audio_thread_allocations();
    audio_thread_allocations(const audio_thread_allocations&) = delete;
    audio_thread_allocations& operator=(const audio_thread_allocations&) = delete;

    std::size_t allocations() const noexcept;
    std::size_t frees() const noexcept;
};

} // namespace testing_support
