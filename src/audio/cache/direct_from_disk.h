#pragma once
// The synchronous streaming cache: a page that is not there is read on the calling thread,
// and the cache keeps a bounded list of pages, dropping the oldest ones nobody holds. Never
// for the audio thread, which must not read a file: the audio pools decode the pages of a
// sample kept as file bytes with the asynchronous cache.
#include <cstdint>

#include "audio/cache/cached_audio_file.h"
#include "audio/cache/float_buffers_data_page.h"
#include "base/containers/item_list.h"
#include "base/memory/quick_allocator.h"

namespace audiofiles::cache {

class direct_from_disk : public audiofile {
public:
    // A reader of no frames, or of more channels than a page holds, throws err::runtime_error
    // (the reader goes with the half-built source).
    direct_from_disk(audiofiles::audiofile* _pAudioFile, memory::dynamic_memory& allocator, uint64_t max_pages,
                     uint64_t page_frames, int64_t initial_count);
    ~direct_from_disk() override;

    // Deletes the pages nobody holds; a held page is logged and set aside, and deleted once
    // its holders let go of it (looked at on every get and clear, and at destruction; after
    // the source went, by the holder that lets go last).
    void clear() override;
    // The page holding frame, read now when it is not in the list. A frame outside the sample
    // throws err::out_of_range; errors of the reader pass to the caller.
    ::audio::float_buffers_data_page_reference get(int64_t frame) override;

    uint64_t get_max_pages() const noexcept { return max_pages_; }
    uint64_t get_page_frames() const noexcept { return page_frames_; }
    // Pages in the list now, and pages set aside by clear that are still held.
    uint64_t get_page_count();
    uint64_t get_set_aside_count();

    CORVATH_POOLED_CLASS(direct_from_disk)

private:
    void trim() noexcept;
    void free_set_aside_pages() noexcept;
    float_buffers_data_page* load(uint64_t frame);

    uint64_t max_pages_;
    uint64_t page_frames_;
    // Oldest first.
    Container::owning_list<float_buffers_data_page> pages_;
    // Cleared while held: no longer found by get, deleted once nobody holds them.
    Container::owning_list<float_buffers_data_page> set_aside_;
};

} // namespace audiofiles::cache
