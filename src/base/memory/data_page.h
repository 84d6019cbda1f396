#pragma once
// A counted page of element data covering one range of positions [first, end): bytes for
// memory files, float channels for the sample caches. References to a page keep its buffers
// valid for as long as they live.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "base/err/assert.h"
#include "base/memory/reference_counter.h"

namespace memory {

template <class T, class A>
class CBuffersDataPage : public reference_counter_ex {
public:
    static constexpr uint64_t _max_buffers = 10;

    // zero_buffers: false only for an owner that fills or zeroes every element before anyone
    // reads the page (the streaming read jobs do), sparing a pass over memory it overwrites.
    CBuffersDataPage(uint64_t first, uint64_t elements, uint64_t buffers, const A& allocator = A(),
                     int64_t initial_count = 0, bool loaded = false, bool zero_buffers = true)
        : first_(first), end_(first + elements), allocator_(allocator), elements_(elements), buffers_(buffers) {
        const uint64_t buffers_size = elements;
        const uint64_t buffers_count = buffers;
        CORVATH_ASSERT(buffers_size != 0 && buffers_count != 0 && buffers_count < _max_buffers);
        for (uint64_t k = 0; k < buffers_; ++k) {
            try {
                raw_[k] = allocator_.allocate(block_bytes());
            } catch (...) {
                release_buffers(k);
                throw;
            }
            // Zeroed so that bytes of a page never reach a file uninitialised.
            if (zero_buffers) std::memset(raw_[k], 0, block_bytes());
            const auto address = reinterpret_cast<uintptr_t>(raw_[k]);
            aligned_[k] = reinterpret_cast<T*>((address + 15) & ~uintptr_t(15));
        }
        for (int64_t i = 0; i < initial_count; ++i) add_reference();
        loaded_.store(loaded ? 1 : 0, std::memory_order_release);
    }

    CBuffersDataPage(const CBuffersDataPage&) = delete;
    CBuffersDataPage& operator=(const CBuffersDataPage&) = delete;
    virtual ~CBuffersDataPage() { release_buffers(buffers_); }

    uint64_t get_first() const noexcept { return first_; }
    uint64_t get_end() const noexcept { return end_; }
    uint64_t get_size() const noexcept { return elements_; }
    uint64_t get_buffer_count() const noexcept { return buffers_; }
    T* get_buffer(uint64_t k) const noexcept { return aligned_[k]; }
    bool contains(uint64_t position) const noexcept { return position >= first_ && position < end_; }

    // A holder letting go; the last holder of a page its owner left behind deletes it, so that
    // its buffers go back to their memory whenever that happens.
    int64_t remove_reference() const noexcept {
        bool last = false;
        const int64_t left = remove_reference_left(last);
        if (last) delete this;
        return left;
    }

    bool is_loaded() const noexcept { return loaded_.load(std::memory_order_acquire) != 0; }
    void set_loaded(bool loaded) noexcept { loaded_.store(loaded ? 1 : 0, std::memory_order_release); }

    // Float pages whose filler found every element k / 32768 (|k| at most 2^21), so that readers
    // need not look again. Set by the filler before readers can see the data (before it marks
    // the page loaded), never after; seen by whoever has seen the data.
    bool is_16_bit_origin() const noexcept { return origin_16_bit_.load(std::memory_order_relaxed); }
    void set_16_bit_origin(bool yes) noexcept { origin_16_bit_.store(yes, std::memory_order_relaxed); }

    // Bytes of one buffer block: room for the elements plus the alignment slack.
    uint64_t block_bytes() const noexcept { return (elements_ * sizeof(T) + 31) & ~uint64_t(15); }

private:
    void release_buffers(uint64_t count) noexcept {
        for (uint64_t k = 0; k < count; ++k) allocator_.deallocate(raw_[k], block_bytes());
    }

    uint64_t first_;
    uint64_t end_;
    A allocator_;
    uint64_t elements_;
    uint64_t buffers_;
    T* aligned_[_max_buffers] = {};
    typename A::value_type* raw_[_max_buffers] = {};
    std::atomic<int32_t> loaded_{0};
    std::atomic<bool> origin_16_bit_{false};
};

// A window on page buffers: the positions it may read and one pointer per buffer at first.
template <class T, std::size_t N>
class buffers_data_page_reference {
public:
    buffers_data_page_reference() noexcept = default;
    virtual ~buffers_data_page_reference() = default;

    uint64_t get_first() const noexcept { return first_; }
    uint64_t get_end() const noexcept { return end_; }
    uint64_t get_buffer_count() const noexcept { return count_; }
    T* get_buffer(std::size_t k) const noexcept { return buffers_[k]; }
    bool empty() const noexcept { return end_ <= first_; }

protected:
    // For windows no page holds: whether their owner found every element of 16-bit origin.
    bool unpaged_16_bit_origin_ = false;

    void set_window(uint64_t first, uint64_t end, uint64_t count, T* const* buffers) noexcept {
        first_ = first;
        end_ = end;
        count_ = count < N ? count : N;
        for (std::size_t k = 0; k < N; ++k) buffers_[k] = k < count_ ? buffers[k] : nullptr;
    }

    uint64_t first_ = 0;
    uint64_t end_ = 0;
    uint64_t count_ = 0;
    T* buffers_[N] = {};
};

// A window that holds one count of its page while it points at it.
template <class T, std::size_t N, class A>
class buffers_data_page_reference_ex : public buffers_data_page_reference<T, N> {
public:
    using page_type = CBuffersDataPage<T, A>;

    buffers_data_page_reference_ex() noexcept = default;

    // The whole page, or the part of it from position onwards.
    explicit buffers_data_page_reference_ex(page_type* page) noexcept { point_at(page, page ? page->get_first() : 0); }
    buffers_data_page_reference_ex(page_type* page, uint64_t position) noexcept { point_at(page, position); }

    buffers_data_page_reference_ex(const buffers_data_page_reference_ex& other) noexcept { assign(other); }
    buffers_data_page_reference_ex& operator=(const buffers_data_page_reference_ex& other) noexcept {
        assign(other);
        return *this;
    }
    ~buffers_data_page_reference_ex() override { drop(); }

    // Takes the other's window and a count of its page, then gives back the old page's count.
    void assign(const buffers_data_page_reference_ex& other) noexcept {
        if (other.page_) other.page_->add_reference();
        page_type* old = page_;
        page_ = other.page_;
        this->set_window(other.first_, other.end_, other.count_, other.buffers_);
        this->unpaged_16_bit_origin_ = other.unpaged_16_bit_origin_;
        if (old) old->remove_reference();
    }

    void reset() noexcept {
        drop();
        this->set_window(0, 0, 0, nullptr);
        this->unpaged_16_bit_origin_ = false;
    }

    page_type* get_page() const noexcept { return page_; }

    // Every element the window covers is k / 32768 with |k| at most 2^21, as its page's filler
    // or, for a window no page holds, its owner found.
    bool is_16_bit_origin() const noexcept {
        return page_ != nullptr ? page_->is_16_bit_origin() : this->unpaged_16_bit_origin_;
    }

private:
    void point_at(page_type* page, uint64_t position) noexcept {
        page_ = page;
        if (!page_) return;
        page_->add_reference();
        T* buffers[N] = {};
        uint64_t offset = position > page->get_first() ? position - page->get_first() : 0;
        if (offset > page->get_size()) offset = page->get_size();
        const uint64_t count = page->get_buffer_count();
        for (uint64_t k = 0; k < count && k < N; ++k) buffers[k] = page->get_buffer(k) + offset;
        this->set_window(page->get_first() + offset, page->get_end(), count, buffers);
    }
    void drop() noexcept {
        if (page_) page_->remove_reference();
        page_ = nullptr;
    }

    page_type* page_ = nullptr;
};

} // namespace memory
