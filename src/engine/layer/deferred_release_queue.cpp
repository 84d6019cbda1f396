#include "engine/layer/deferred_release_queue.h"

#include <chrono>
#include <utility>

#include "base/err/assert.h"

namespace dsp::sampler {

// ---- cleanup_sample ----------------------------------------------------------------------------

cleanup_sample::cleanup_sample(audio::audio_sample_source* sample, uint64_t release_time_ms) noexcept
    : sample_(sample), release_time_ms_(release_time_ms) {
    CORVATH_ASSERT(sample != nullptr);
    if (sample_ == nullptr) return;
    sample_->add_reference();
    sample_->add_user();
}

cleanup_sample::cleanup_sample(cleanup_sample&& other) noexcept
    : sample_(std::exchange(other.sample_, nullptr)), release_time_ms_(other.release_time_ms_) {}

cleanup_sample& cleanup_sample::operator=(cleanup_sample other) noexcept {
    std::swap(sample_, other.sample_);
    std::swap(release_time_ms_, other.release_time_ms_);
    return *this;
}

void cleanup_sample::reset() noexcept {
    if (sample_ == nullptr) return;
    sample_->remove_user();
    sample_->remove_reference();
    sample_ = nullptr;
}

// ---- deferred_release_queue ----------------------------------------------------------------------

deferred_release_queue::deferred_release_queue(uint64_t delay_ms, std::size_t capacity, clock_function clock)
    : delay_ms_(delay_ms), ring_(capacity), clock_(clock), last_host_ms_(clock()), clock_ms_(last_host_ms_),
      clears_(capacity) {}

deferred_release_queue::~deferred_release_queue() {
    flush();
    head_.reset();
    ring_.clear();
}

void deferred_release_queue::push(audio::audio_sample_source* sample) {
    cleanup_sample record(sample, get_delay() + get_clock());
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(push_lock_);
    ring_.push(std::move(record));
}

// The host clock is 32 bits of ms; the queue's clock adds up its steps, so release times
// taken before a wrap stay ordered with those taken after it.
void deferred_release_queue::read_clock() noexcept {
    const uint32_t now = clock_();
    const uint32_t step = now - last_host_ms_;
    last_host_ms_ = now;
    clock_ms_.store(clock_ms_.load(std::memory_order_relaxed) + step, std::memory_order_relaxed);
}

void deferred_release_queue::release_due() noexcept {
    // A flush on another thread owns the consumer side; this block's releases wait a block.
    if (!consumer_lock_.try_lock()) return;
    read_clock();
    const uint64_t clock = get_clock();
    release_while([clock](const cleanup_sample& r) { return r.get_release_time() <= clock; }, false);
    consumer_lock_.unlock();
}

void deferred_release_queue::flush() noexcept {
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(consumer_lock_);
        release_while([](const cleanup_sample&) { return true; }, true);
    }
    collect();
}

void deferred_release_queue::collect() noexcept {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(clears_lock_);
    while (!clears_.empty()) {
        cleanup_sample record = clears_.pop();
        clear_if_unused(record);
    }
}

template <class Due>
void deferred_release_queue::release_while(Due due, bool clear_here) noexcept {
    for (;;) {
        if (head_.empty()) {
            if (ring_.empty()) return;
            head_ = ring_.pop();
        }
        // Strictly in queue order: a record not yet due holds back the ones behind it.
        if (!due(head_)) return;
        if (!release_head(clear_here)) return;
    }
}

bool deferred_release_queue::release_head(bool clear_here) noexcept {
    if (head_.get_sample()->get_reference_count() == 1) {
        if (clear_here) {
            clear_if_unused(head_);
        } else {
            // Freeing pages is a system call: the block leaves it to collect(). When that
            // ring is full the head waits for the next block.
            if (clears_.full()) return false;
            clears_.push(std::move(head_));
        }
    }
    head_.reset();
    return true;
}

void deferred_release_queue::clear_if_unused(cleanup_sample& record) noexcept {
    audio::audio_sample_source* sample = record.get_sample();
    try {
        if (sample->get_reference_count() == 1) sample->clear();
    } catch (...) {
        // Clearing only drops cached pages; one that fails keeps them until the next release.
    }
    record.reset();
}

uint32_t deferred_release_queue::now_ms() noexcept {
    const auto since_start = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

} // namespace dsp::sampler
