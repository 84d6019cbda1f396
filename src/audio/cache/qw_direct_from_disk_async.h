#pragma once
// The streaming cache of the audio pools: the asynchronous cache that also counts what it
// asks of the disk in the process-wide streaming figures.
#include <atomic>
#include <cstdint>

#include "audio/cache/direct_from_disk_async.h"

namespace quendel::filez {

// Four words of the process-wide state, zeroed before the audio pools are built. Streaming
// adds to the second (bytes requested) and to the low half of the third (page requests); the
// others belong to the state.
struct streaming_statistics {
    std::atomic<uint64_t> word_0{0};
    std::atomic<uint64_t> bytes_requested{0};
    std::atomic<uint32_t> page_requests{0};
    uint32_t word_2_high = 0;
    std::atomic<uint64_t> word_3{0};

    // Resets the page-request count to 0 and answers what it held, by compare-and-swap, so
    // that a request counted meanwhile is either taken here or stays for the next call.
    uint32_t take_page_requests() noexcept {
        uint32_t seen = page_requests.load(std::memory_order_relaxed);
        while (!page_requests.compare_exchange_weak(seen, 0, std::memory_order_relaxed)) {
        }
        return seen;
    }
};

class qw_direct_from_disk_async : public audiofiles::cache::direct_from_disk_async_ex {
public:
    // The statistics record is not owned and must outlive the source.
    qw_direct_from_disk_async(synchronization::async_task& audio_task, audiofiles::audiofile* _pAudioFile,
                              memory::dynamic_memory& allocator, uint64_t page_frames,
                              streaming_statistics& statistics, int64_t initial_count);
    ~qw_direct_from_disk_async() override;

    CORVATH_POOLED_CLASS(qw_direct_from_disk_async)

protected:
    void note_page_request(uint64_t frames) noexcept override;

private:
    streaming_statistics& statistics_;
};

} // namespace quendel::filez
