#pragma once
// A source of variable-size blocks that buffers are given: the process heap here, the paged
// sample memory elsewhere.
#include <cstddef>
#include <cstdint>
#include <memory>

namespace memory {

class dynamic_memory {
public:
    virtual ~dynamic_memory() = default;
    virtual void* allocate(std::size_t bytes) = 0;
    virtual void free(void* block, std::size_t bytes) = 0;
    virtual uint64_t get_max_size() const noexcept = 0;
    // Gives reserves that hold no block in use back to the system.
    virtual void release_unused() noexcept = 0;
    virtual int64_t get_bytes_in_use() const noexcept = 0;
    virtual int64_t get_bytes_reserved() const noexcept = 0;
};

template <class A>
class dynamic_memory_ex;

// The process heap: no limit, no reserves, no statistics.
template <>
class dynamic_memory_ex<std::allocator<char>> : public dynamic_memory {
public:
    void* allocate(std::size_t bytes) override { return ::operator new(bytes); }
    void free(void* block, std::size_t) override { ::operator delete(block); }
    uint64_t get_max_size() const noexcept override { return ~uint64_t(0); }
    void release_unused() noexcept override {}
    int64_t get_bytes_in_use() const noexcept override { return 0; }
    int64_t get_bytes_reserved() const noexcept override { return 0; }

    static dynamic_memory_ex& instance();
};

using heap_memory = dynamic_memory_ex<std::allocator<char>>;

// A standard-shaped allocator that forwards to one dynamic_memory.
template <class T>
class virtual_allocator {
public:
    using value_type = T;

    explicit virtual_allocator(dynamic_memory& source = heap_memory::instance()) noexcept : source_(&source) {}
    template <class U>
    virtual_allocator(const virtual_allocator<U>& other) noexcept : source_(&other.source()) {}

    T* allocate(std::size_t n) { return static_cast<T*>(source_->allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { source_->free(p, n * sizeof(T)); }
    dynamic_memory& source() const noexcept { return *source_; }

    template <class U>
    bool operator==(const virtual_allocator<U>& other) const noexcept { return source_ == &other.source(); }

private:
    dynamic_memory* source_;
};

} // namespace memory
