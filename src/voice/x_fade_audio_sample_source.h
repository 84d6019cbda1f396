#pragma once
// The sample source of one zone: the zone's shared sample (the inner source) with its loop made
// seamless. Frames around the loop end E are served from crossfade pages that blend the
// material at its own place with the material one loop length earlier; every other frame
// comes from the inner source's own pages, cut so that no reference straddles the crossfade
// region [E - X, E + X).
//
// Crossfade pages are 4096 frames counted from E - X, except the one that would pass E,
// which runs to the region's end. They are built on demand and kept while the loop is in
// force; set_loop and set_source retire the pages of the old loop instead of freeing them, so
// voices may go on reading them, and free every retired page no reader holds any more.
//
// Threads: the spin lock guards only the page lists, the loop and the inner pointer. It is
// never held while the inner source is read (a streamed read may wait for the disk) nor while
// a page is allocated or freed. On the audio thread (audio::audio_thread_scope) get never
// builds a page nor waits for one: it queues the build on the page builder (the source's own,
// else the shared one the engine starts) and returns silence for the frames of a page not
// built yet. Every other reader gets the real frames: it builds the page itself, or waits
// (bounded) for a build already queued. So pages are built only where the inner source waits
// for its pages: a crossfade never blends the silence of a late streamed page. A page that
// blends a failed inner page is not kept either; it is built again when asked for. The builder
// must not be the task that reads the inner pages from disk (a build waits for those).
#include <atomic>
#include <cstdint>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "audio/cache/float_buffers_data_page.h"
#include "audio/tools/loop_region.h"
#include "base/containers/item_list.h"
#include "base/memory/dynamic_memory.h"
#include "base/sync/async_task.h"
#include "sys/spin_lock.h"

namespace dsp::sampler {

class x_fade_audio_sample_source : public audio::audio_sample_source {
public:
    static constexpr uint64_t page_frames = 4096;
    // Bit 8 of the loop's mode word: pre-reading also asks for the frames past the loop end.
    static constexpr int32_t pre_read_past_end_flag = 0x100;
    // At most this many pages wait for the builder at once; further requests wait their turn.
    static constexpr std::size_t max_pending_builds = 8;
    static constexpr uint32_t default_wait_limit_ms = 2000;

    // The inner source may be null (an empty sample); the allocator gives the crossfade pages'
    // buffers and must outlive the source (null: the heap).
    x_fade_audio_sample_source(audio::audio_sample_source* inner, memory::dynamic_memory* allocator,
                               int64_t initial_count);
    // Shares the inner source and copies loop and allocator; pages are never shared.
    x_fade_audio_sample_source(const x_fade_audio_sample_source& other);
    x_fade_audio_sample_source& operator=(const x_fade_audio_sample_source&) = delete;
    // Waits for queued builds, then frees every page: no reader may still hold one.
    ~x_fade_audio_sample_source() override;

    int64_t get_length() const override;
    uint32_t get_channels() const override;
    uint32_t get_sample_rate() const override;
    uint32_t get_bits_per_sample() const override;
    bool is_empty() const override;
    const audiofiles::audiofile_loop& get_loop() const override;
    const tools::mark_pos_list& get_markers() const override;
    // Frees the crossfade pages nobody references, then clears the inner source.
    void clear() override;
    // The page reference covering frame; errors of the inner source pass to the caller. Off the
    // audio thread, a build queued for the page is waited for up to the wait limit (then
    // err::runtime_error).
    audio::float_buffers_data_page_reference get(int64_t frame) override;
    void pre_read(int64_t first_frame, int64_t frames, bool forward) override;
    void pre_read(audio::page_reference_list& pages, int64_t first_frame, int64_t frames, bool forward) override;

    // The loop as it is in force: the region's own rules, then its end and crossfade kept
    // within the sample. Pages of the old loop are retired.
    void set_loop(const audio::loop_region& loop);
    audio::loop_region get_loop_region() const;
    // Swaps the inner source (null for none); the crossfade pages of the old one are retired.
    void set_source(audio::audio_sample_source* inner);
    // The inner source with one count added, or an empty hold.
    audio::counted_hold<audio::audio_sample_source> get_source() const;

    // The task that builds crossfade pages for pre_read and the audio thread's get; null: the
    // shared builder.
    void set_page_builder(synchronization::async_task* builder) noexcept;
    // The shared builder: started once per process (by the engine, off the audio thread) and
    // kept to the end. Before it is started, sources without a builder of their own queue
    // nothing, and the audio thread plays silence where a page is missing.
    static void start_shared_builder();
    static synchronization::async_task* get_shared_builder() noexcept;
    // Keeps room for count queued builds spare (the largest count asked for), so that the audio
    // thread's requests take nothing from the heap; not on the audio thread.
    static void reserve_build_jobs(uint64_t count);
    void set_wait_limit_ms(uint32_t ms) noexcept { wait_limit_ms_.store(ms, std::memory_order_relaxed); }

    // Bounds of the crossfade region and the mirror begin S - X, for readers and tests.
    uint64_t get_crossfade_begin() const;
    uint64_t get_crossfade_end() const;
    uint64_t get_mirror_begin() const;
    // Crossfade pages held now: listed for the loop in force, and retired.
    std::size_t get_current_page_count() const;
    std::size_t get_retired_page_count() const;
    // Returns once no build queued by this source is pending.
    void wait_for_builds() const;

private:
    using page_list = Container::owning_list<audio::float_data_page>;
    struct state;
    class build_job;

    state snapshot() const;
    audio::float_buffers_data_page_reference get_region(const state& s, int64_t frame);
    // The listed page holding frame, counted; null when there is none. Lock held.
    audio::float_data_page* find_page(uint64_t frame) const noexcept;
    // Builds the page of frame outside the lock and lists it unless the loop changed meanwhile
    // or an inner page it read had failed (then it is kept only as long as the answer holds
    // it). The answer covers the frame, or is empty when the loop changed.
    audio::float_buffers_data_page_reference build_and_list(const state& s, uint64_t frame);
    void pre_read_walk(audio::page_reference_list* pages, int64_t position, int64_t frames, bool forward);
    void pre_read_range(const state& s, audio::page_reference_list* pages, int64_t position, int64_t frames,
                        bool forward);
    void queue_builds(const state& s, uint64_t first, uint64_t end);
    bool mark_pending(uint64_t page_first) noexcept; // lock held
    bool submit(synchronization::async_task& builder, uint64_t page_first) noexcept;
    void build_finished(uint64_t page_first) noexcept;
    bool is_pending(uint64_t page_first) const noexcept; // lock held
    void retire_pages() noexcept; // lock held
    // Frees the retired pages nobody holds (outside the lock; never on the audio thread).
    void release_retired() noexcept;
    synchronization::async_task* builder_locked() const noexcept; // lock held
    void compute_bounds() noexcept; // lock held

    audio::counted_hold<audio::audio_sample_source> inner_;
    page_list current_;
    page_list retired_;
    audio::loop_region loop_;
    uint64_t crossfade_begin_ = 0;
    uint64_t crossfade_end_ = 0;
    uint64_t mirror_begin_ = 0;
    // Of the inner source, taken when it is set.
    uint64_t length_ = 0;
    uint32_t channels_ = 0;
    // Raised by every set_loop and set_source: a page built for an older loop is not listed.
    uint64_t generation_ = 0;
    mutable platform::sys::spin_lock lock_;
    memory::dynamic_memory* allocator_;
    synchronization::async_task* builder_ = nullptr;
    uint64_t pending_[max_pending_builds] = {};
    std::size_t pending_count_ = 0;
    std::atomic<int64_t> jobs_alive_{0};
    std::atomic<uint32_t> wait_limit_ms_{default_wait_limit_ms};
};

} // namespace dsp::sampler
