#pragma once
// Counted byte buffers: file contents, chunk payloads, log text and compressed blocks travel
// through the system as these, shared by intrusive_ptr.
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/err/assert.h"
#include "base/memory/intrusive_ptr.h"
#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"

namespace memory {

// A view on bytes it does not own.
class data : public reference_counter_ex {
public:
    data(const void* bytes, uint64_t length) noexcept
        : bytes_(static_cast<uint8_t*>(const_cast<void*>(bytes))), length_(length) {}
    data(const data&) = delete;
    data& operator=(const data&) = delete;
    virtual ~data() = default;

    const uint8_t* get_data() const noexcept { return bytes_; }
    uint64_t get_size() const noexcept { return length_; }

    CORVATH_POOLED_CLASS(data)

protected:
    data() noexcept = default;

    uint8_t* bytes_ = nullptr;
    uint64_t length_ = 0;
};

using data_ptr = intrusive_ptr<data>;

// A view into a parent's bytes that keeps the parent alive.
class child_data_reference : public data {
public:
    child_data_reference(const data_ptr& parent, uint64_t offset, uint64_t length)
        : data(parent->get_data() + offset, length), parent_(parent) {
        CORVATH_ASSERT(offset <= parent->get_size() && length <= parent->get_size() - offset);
    }

    const data_ptr& get_parent() const noexcept { return parent_; }

private:
    data_ptr parent_;
};

// Bytes with a capacity that may change.
class mutable_data : public data {
public:
    uint8_t* get_mutable_data() noexcept { return bytes_; }
    uint64_t get_reserve_size() const noexcept { return reserve_size_; }

    // New storage of the given capacity holding the first min(length, capacity) bytes.
    virtual void reserve(uint64_t capacity) = 0;

    // Sets the length within the capacity.
    void set_size(uint64_t length) noexcept {
        CORVATH_ASSERT(length <= reserve_size_);
        length_ = length;
    }

protected:
    mutable_data() noexcept = default;

    uint64_t reserve_size_ = 0;
};

using mutable_data_ptr = intrusive_ptr<mutable_data>;

// Owns its storage from allocator A. The storage is zeroed when made, so bytes that reach a
// file are never left uninitialised.
template <class A = std::allocator<char>>
class mutable_data_ex : public mutable_data {
public:
    mutable_data_ex(uint64_t _reserve_size, uint64_t _init_size) {
        CORVATH_ASSERT(_reserve_size != 0);
        CORVATH_ASSERT(_reserve_size >= _init_size);
        adopt(make_storage(_reserve_size), _reserve_size, _init_size);
    }

    mutable_data_ex(uint64_t _reserve_size, const void* source, uint64_t source_length) {
        CORVATH_ASSERT(_reserve_size != 0);
        const uint64_t length = source_length < _reserve_size ? source_length : _reserve_size;
        uint8_t* storage = make_storage(_reserve_size);
        if (length) std::memcpy(storage, source, length);
        adopt(storage, _reserve_size, length);
    }

    ~mutable_data_ex() override { drop_storage(bytes_, reserve_size_); }

    void reserve(uint64_t capacity) override {
        CORVATH_ASSERT(capacity != 0);
        uint8_t* storage = make_storage(capacity);
        const uint64_t keep = length_ < capacity ? length_ : capacity;
        if (keep) std::memcpy(storage, bytes_, keep);
        uint8_t* old = bytes_;
        const uint64_t old_capacity = reserve_size_;
        adopt(storage, capacity, keep);
        drop_storage(old, old_capacity);
    }

    CORVATH_POOLED_CLASS(mutable_data_ex)

private:
    static uint64_t storage_bytes(uint64_t capacity) noexcept;

    uint8_t* make_storage(uint64_t capacity) {
        const uint64_t bytes = storage_bytes(capacity);
        auto* p = reinterpret_cast<uint8_t*>(allocator_.allocate(bytes));
        std::memset(p, 0, bytes);
        return p;
    }
    void drop_storage(uint8_t* p, uint64_t capacity) noexcept {
        if (p) allocator_.deallocate(reinterpret_cast<typename A::value_type*>(p), storage_bytes(capacity));
    }
    void adopt(uint8_t* storage, uint64_t capacity, uint64_t length) noexcept {
        bytes_ = storage;
        reserve_size_ = capacity;
        length_ = length;
    }

    A allocator_;
};

template <class A>
uint64_t mutable_data_ex<A>::storage_bytes(uint64_t capacity) noexcept {
    return capacity;
}

// The page-pool instance: always one 4096-byte page, whatever capacity is asked for.
template <>
inline uint64_t mutable_data_ex<fix_size_quick_allocator<char, 4096>>::storage_bytes(uint64_t capacity) noexcept {
    CORVATH_ASSERT(capacity <= 4096);
    return 4096;
}

using heap_data = mutable_data_ex<std::allocator<char>>;
using page_data = mutable_data_ex<fix_size_quick_allocator<char, 4096>>;

} // namespace memory
