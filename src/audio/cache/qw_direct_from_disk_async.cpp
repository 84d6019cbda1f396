#include "audio/cache/qw_direct_from_disk_async.h"

namespace quendel::filez {

qw_direct_from_disk_async::qw_direct_from_disk_async(synchronization::async_task& audio_task,
                                                     audiofiles::audiofile* _pAudioFile,
                                                     memory::dynamic_memory& allocator, uint64_t page_frames,
                                                     streaming_statistics& statistics, int64_t initial_count)
    : direct_from_disk_async_ex(audio_task, _pAudioFile, allocator, page_frames, initial_count),
      statistics_(statistics) {}

qw_direct_from_disk_async::~qw_direct_from_disk_async() = default;

void qw_direct_from_disk_async::note_page_request(uint64_t frames) noexcept {
    statistics_.bytes_requested.fetch_add(frames * get_format().bytes_per_frame, std::memory_order_relaxed);
    statistics_.page_requests.fetch_add(1, std::memory_order_relaxed);
}

} // namespace quendel::filez
