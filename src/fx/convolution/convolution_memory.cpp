#include "fx/convolution/convolution_memory.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace dsp::sampler {

namespace {
constexpr std::align_val_t float_alignment{16};
}

uint64_t checked_size(uint64_t a, uint64_t b) {
    if (a != 0 && b > std::numeric_limits<uint64_t>::max() / a) throw std::bad_array_new_length();
    return a * b;
}

aligned_floats::~aligned_floats() { ::operator delete(data_, float_alignment); }

void aligned_floats::allocate(uint64_t count) {
    float* fresh = nullptr;
    if (count != 0) {
        const uint64_t bytes = checked_size(count, sizeof(float));
        if (bytes > std::numeric_limits<std::size_t>::max()) throw std::bad_array_new_length();
        fresh = static_cast<float*>(::operator new(std::size_t(bytes), float_alignment));
        std::memset(fresh, 0, std::size_t(bytes));
    }
    ::operator delete(data_, float_alignment);
    data_ = fresh;
    size_ = count;
}

void aligned_floats::reserve(uint64_t count) {
    if (count > size_) allocate(count);
}

void aligned_floats::zero() noexcept {
    if (data_) std::memset(data_, 0, std::size_t(size_) * sizeof(float));
}

void aligned_floats::swap(aligned_floats& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
}

void reclaimer::hand_over(const reclaimable* object) noexcept {
    auto* node = const_cast<reclaimable*>(object);
    reclaimable* head = head_.load(std::memory_order_relaxed);
    do {
        node->next_reclaimed_ = head;
    } while (!head_.compare_exchange_weak(head, node, std::memory_order_release, std::memory_order_relaxed));
}

uint64_t reclaimer::collect() noexcept {
    reclaimable* node = head_.exchange(nullptr, std::memory_order_acquire);
    uint64_t count = 0;
    while (node) {
        reclaimable* next = node->next_reclaimed_;
        delete node;
        node = next;
        ++count;
    }
    return count;
}

void release_reference(const reclaimable* object, reclaimer* to) noexcept {
    if (!object || object->remove_reference() != 0) return;
    if (to)
        to->hand_over(object);
    else
        delete object;
}

} // namespace dsp::sampler
