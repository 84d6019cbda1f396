#pragma once
// The one interface through which voices, effects and editors read sample data: ask for the
// page that holds a frame and get a page reference, a small value with the page's frame range
// and one float pointer per channel that keeps the page alive while it exists.
#include <atomic>
#include <cstdint>

#include "audio/files/audiofile.h"
#include "base/containers/item_list.h"
#include "base/memory/data_page.h"
#include "base/memory/dynamic_memory.h"
#include "base/memory/quick_allocator.h"
#include "base/memory/reference_counter.h"
#include "base/tools/mark_pos_list.h"

namespace audio {

// A page of float channel buffers taken from a sample memory.
using float_data_page = memory::CBuffersDataPage<float, memory::virtual_allocator<char>>;

class float_buffers_data_page_reference
    : public memory::buffers_data_page_reference_ex<float, 10, memory::virtual_allocator<char>> {
public:
    using buffers_data_page_reference_ex::buffers_data_page_reference_ex;

    static constexpr uint64_t max_silence_frames = 1024;

    // Frames [first, first + frames) of silence, at most max_silence_frames of them, holding
    // no page: what a reader on the audio thread gets for a page that is not there in time.
    // Short, so that the reader asks again soon and plays the page once it has arrived.
    static float_buffers_data_page_reference silence(uint64_t first, uint64_t frames, uint64_t channels) noexcept;

    CORVATH_POOLED_CLASS(float_buffers_data_page_reference)
};

// For the filler of a page, before it marks the page loaded: notes on the page whether every
// sample is of 16-bit origin, so that voices need not look at it again.
void note_16_bit_origin(float_data_page& page) noexcept;

// Receives a counted reference to every page a pre-read asks for.
using page_reference_list = Container::value_list<float_buffers_data_page_reference>;

// Marks the calling thread, while it lives, as one that renders audio: sample reads there
// never wait for a page (a late page plays silence) and log nothing themselves. Held around
// a host's process call and around the render of every worker that renders voices.
//
// An offline render (a host rendering faster than real time, which says so) marks its blocks
// with waits_for_pages: sample reads there wait for their pages as any other thread's do, so a
// render never depends on the disk's speed. Nested scopes restore the outer one's mark.
class audio_thread_scope {
public:
    explicit audio_thread_scope(bool waits_for_pages = false) noexcept;
    ~audio_thread_scope();
    audio_thread_scope(const audio_thread_scope&) = delete;
    audio_thread_scope& operator=(const audio_thread_scope&) = delete;

    static bool active() noexcept;
    // Inside an offline block: late pages are waited for.
    static bool waits_for_pages() noexcept;

private:
    bool outer_waits_;
};

class audio_sample_source : public memory::reference_counter_ex {
public:
    // Every holder adds one to the count and takes it back later; the owner deletes a source
    // only when the count is 0.
    explicit audio_sample_source(int64_t initial_count = 0) noexcept;
    audio_sample_source(const audio_sample_source&) = delete;
    audio_sample_source& operator=(const audio_sample_source&) = delete;
    virtual ~audio_sample_source();

    virtual int64_t get_length() const = 0;
    virtual uint32_t get_channels() const = 0;
    virtual uint32_t get_sample_rate() const = 0;
    virtual uint32_t get_bits_per_sample() const = 0;
    virtual bool is_empty() const { return true; }
    virtual const audiofiles::audiofile_loop& get_loop() const = 0;
    virtual const tools::mark_pos_list& get_markers() const = 0;
    // Drops cached pages that nobody references.
    virtual void clear() = 0;
    // The page holding frame; a frame outside the sample throws err::out_of_range.
    virtual float_buffers_data_page_reference get(int64_t frame) = 0;
    virtual float_buffers_data_page_reference get(int64_t frame) const {
        // Sources are never made const; the page tables behind get are shared state.
        return const_cast<audio_sample_source*>(this)->get(frame);
    }
    // Asks for the pages of a range ahead of time; sources held in memory have nothing to do.
    virtual void pre_read(int64_t first_frame, int64_t frames, bool forward);
    virtual void pre_read(page_reference_list& pages, int64_t first_frame, int64_t frames, bool forward);

    // The second count: 0 from creation on; a source is destroyed only when it is 0 too.
    int64_t get_user_count() const noexcept { return user_count_.load(std::memory_order_acquire); }
    // A holder that must keep the source in its pool (a sample waiting for its deferred
    // release) takes a use as well as a reference.
    int64_t add_user() noexcept { return user_count_.fetch_add(1, std::memory_order_relaxed) + 1; }
    int64_t remove_user() noexcept { return user_count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
    std::atomic<int64_t> user_count_{0};
};

} // namespace audio
