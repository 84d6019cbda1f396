#pragma once
// Holders of counted objects. intrusive_ptr uses the object's own count; counted_ptr keeps a
// separate pooled count for objects that have none; weak_ptr only points.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "base/memory/quick_allocator.h"

namespace memory {

template <class T>
class intrusive_ptr {
public:
    using element_type = T;

    intrusive_ptr() noexcept = default;
    intrusive_ptr(std::nullptr_t) noexcept {}
    intrusive_ptr(T* p) noexcept : p_(p) { retain(); }
    intrusive_ptr(const intrusive_ptr& other) noexcept : p_(other.p_) { retain(); }
    intrusive_ptr(intrusive_ptr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    template <class U>
    intrusive_ptr(const intrusive_ptr<U>& other) noexcept : p_(other.get()) { retain(); }
    ~intrusive_ptr() { release(); }

    intrusive_ptr& operator=(const intrusive_ptr& other) noexcept {
        intrusive_ptr(other).swap(*this);
        return *this;
    }
    intrusive_ptr& operator=(intrusive_ptr&& other) noexcept {
        intrusive_ptr(std::move(other)).swap(*this);
        return *this;
    }
    intrusive_ptr& operator=(T* p) noexcept {
        intrusive_ptr(p).swap(*this);
        return *this;
    }

    void reset() noexcept { intrusive_ptr().swap(*this); }
    void swap(intrusive_ptr& other) noexcept { std::swap(p_, other.p_); }

    T* get() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

    friend bool operator==(const intrusive_ptr& a, const intrusive_ptr& b) noexcept { return a.p_ == b.p_; }
    friend bool operator==(const intrusive_ptr& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

private:
    void retain() noexcept {
        if (p_) p_->add_reference();
    }
    void release() noexcept {
        if (p_ && p_->remove_reference() == 0) delete p_;
        p_ = nullptr;
    }

    T* p_ = nullptr;
};

// Shares an object that carries no count of its own; the count is a pooled 8-byte word.
template <class T>
class counted_ptr {
public:
    counted_ptr() noexcept = default;
    explicit counted_ptr(T* p) : p_(p) {
        if (p_) {
            try {
                count_ = count_allocator().allocate(1);
            } catch (...) {
                delete p;
                throw;
            }
            new (count_) count_type(1);
        }
    }
    counted_ptr(const counted_ptr& other) noexcept : p_(other.p_), count_(other.count_) {
        if (count_) count_->fetch_add(1, std::memory_order_relaxed);
    }
    counted_ptr(counted_ptr&& other) noexcept
        : p_(std::exchange(other.p_, nullptr)), count_(std::exchange(other.count_, nullptr)) {}
    ~counted_ptr() { release(); }

    counted_ptr& operator=(counted_ptr other) noexcept {
        swap(other);
        return *this;
    }
    void swap(counted_ptr& other) noexcept {
        std::swap(p_, other.p_);
        std::swap(count_, other.count_);
    }
    void reset() noexcept { counted_ptr().swap(*this); }

    T* get() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    int64_t use_count() const noexcept { return count_ ? count_->load(std::memory_order_acquire) : 0; }

private:
    using count_type = std::atomic<int64_t>;
    static_assert(sizeof(count_type) == 8);
    static static_quick_allocator<count_type> count_allocator() noexcept { return {}; }

    void release() noexcept {
        if (!count_) return;
        if (count_->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            count_->~count_type();
            count_allocator().deallocate(count_, 1);
            delete p_;
        }
        p_ = nullptr;
        count_ = nullptr;
    }

    T* p_ = nullptr;
    count_type* count_ = nullptr;
};

// Points at an object owned elsewhere; holding it changes nothing.
template <class T>
class weak_ptr {
public:
    weak_ptr() noexcept = default;
    weak_ptr(T* p) noexcept : p_(p) {}
    T* get() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    T* operator->() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

} // namespace memory
