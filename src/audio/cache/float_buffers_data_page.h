#pragma once
// The page of the streaming caches: a float data page from the block pools that can also end
// up failed, so that a reader waiting for it stops waiting and plays silence instead.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>

#include "audio/cache/audio_sample_source.h"
#include "base/memory/quick_allocator.h"

namespace audiofiles {

namespace cache {
class direct_from_disk_async_ex;
}

class float_buffers_data_page : public ::audio::float_data_page {
public:
    using ::audio::float_data_page::CBuffersDataPage;

    bool is_failed() const noexcept { return failed_.load(std::memory_order_acquire) != 0; }
    // Loaded, or failed for good: either way nobody needs to wait for it any more.
    bool is_done() const noexcept { return is_loaded() || is_failed(); }

    // Silence in place of whatever a broken read left, then the mark that readers wait for.
    // Only the page's reader (the job filling it) calls this.
    void set_failed() noexcept {
        for (uint64_t k = 0; k < get_buffer_count(); ++k) std::memset(get_buffer(k), 0, get_size() * sizeof(float));
        failed_.store(1, std::memory_order_release);
    }

    // The page's place in the use order of a streaming budget, with the table slot it fills.
    // Only the budget touches these, under its lock.
    struct use_order_links {
        float_buffers_data_page* older = nullptr;
        float_buffers_data_page* newer = nullptr;
        // On the list of pages handed to holders, besides its place in the use order.
        float_buffers_data_page* handed_older = nullptr;
        float_buffers_data_page* handed_newer = nullptr;
        cache::direct_from_disk_async_ex* owner = nullptr;
        uint64_t index = 0;
        uint64_t bytes = 0;
        bool set_aside = false;
        bool handed = false;
    };
    use_order_links use_order;

    CORVATH_POOLED_CLASS(float_buffers_data_page)

private:
    std::atomic<int32_t> failed_{0};
};

// A streaming cache can only be made for 1 to 9 channels and pages of at least one frame;
// anything else throws err::runtime_error naming the cache (`who`).
void check_page_shape(const char* who, uint32_t channels, uint64_t page_frames);

} // namespace audiofiles
