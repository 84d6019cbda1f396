#pragma once
// One sample package and the sample sources made from its items. A source is made on the
// first lookup of its item and lives in the item's slot until a purge finds nobody holding
// it; lookups hand it out already counted, under the same lock as the purge, so a purge
// never deletes a source that a lookup is returning.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/cache/audio_sample_source.h"
#include "audio/cache/counted_hold.h"
#include "audio/cache/paged_memory.h"
#include "audio/cache/qw_direct_from_disk_async.h"
#include "base/files/file.h"
#include "base/files/filepath.h"
#include "base/files/packed_dir.h"
#include "base/memory/intrusive_ptr.h"
#include "base/sync/async_task.h"
#include "sys/spin_lock.h"

namespace quendel::filez {

// A source with one count of its caller's; the count goes back when the hold goes.
using counted_source = ::audio::counted_hold<::audio::audio_sample_source>;

// How sources are made: the audio pools' values, shared by every pool and by plain files.
struct source_settings {
    bool stream_allowed = true;
    streaming_statistics* statistics = nullptr;
    // "memory 32 bit mode": samples wanted whole are decoded whole instead of kept as bytes.
    bool whole_in_memory = false;
    synchronization::async_task* audio_task = nullptr;
    // Shared by the pools and every source made with it.
    memory::intrusive_ptr<paged_memory> page_allocator;
    uint64_t page_frames = 24576;
};

// Nobody holds the source: the next purge may delete it.
inline bool is_unused(const ::audio::audio_sample_source& source) noexcept {
    return source.get_reference_count() == 0 && source.get_user_count() == 0;
}

// Sources a lookup made that another lookup of the same file beat. A new source may already be
// held (a sample kept as bytes holds itself through the read of its first page until the audio
// task lets go of that job): it goes only once nobody holds it, never while held. Under its
// owner's lock.
class beaten_sources {
public:
    // The source goes at once (after the owner's lock, with `gone`) when nobody holds it, else
    // it waits here for a later purge.
    void add(std::unique_ptr<::audio::audio_sample_source> source,
             std::unique_ptr<::audio::audio_sample_source>& gone);
    // Those nobody holds any more into `gone`, deleted by the caller after the owner's lock.
    void take_unused(std::vector<std::unique_ptr<::audio::audio_sample_source>>& gone);
    bool any_held() const noexcept;
    // At the owner's end: those still held are left to their holders; true when there were any.
    bool leave_held() noexcept;
    std::size_t size() const noexcept { return sources_.size(); }

private:
    std::vector<std::unique_ptr<::audio::audio_sample_source>> sources_;
};

// Samples of at least this many frames are streamed unless they are wanted whole.
inline constexpr uint64_t stream_length_threshold = 44100;

// A new source of count 0 over an audio file: streamed, decoded whole, or kept as a memory
// copy of the file's bytes whose pages the read worker decodes (the first one at once), by the
// whole-sample flag, the settings and the length. The reader's errors pass to the caller.
::audio::audio_sample_source* create_sample_source(const files::file_ptr& file, bool whole_sample,
                                                   const source_settings& settings);

} // namespace quendel::filez

namespace audiofiles::cache {

class audio_pool {
public:
    // Takes the package (never null); kind is the sample URL kind the pool answers.
    audio_pool(std::unique_ptr<files::package::packed_dir> package, int32_t kind,
               const quendel::filez::source_settings& settings, const files::filepath& path);
    // Deletes the sources, then the package their files read through.
    virtual ~audio_pool();
    audio_pool(const audio_pool&) = delete;
    audio_pool& operator=(const audio_pool&) = delete;

    // The item's source, made on first use, with one count added.
    quendel::filez::counted_source get_source(const files::package::item_handle& item, bool whole_sample);
    // The source of a slot, with one count added; an empty slot throws err::runtime_error.
    quendel::filez::counted_source get(std::size_t _index);
    // Deletes the sources nobody holds; returns how many went.
    std::size_t drop_unused();

    // Slots in the table, and sources in them now.
    std::size_t size();
    std::size_t get_source_count();
    // Some source is still held by somebody.
    bool has_held_sources();

    files::package::packed_dir& get_package() const noexcept { return *package_; }
    int32_t get_kind() const noexcept { return kind_; }
    const files::filepath& get_path() const noexcept { return path_; }

private:
    ::audio::audio_sample_source* create_source(const files::package::item_handle& item, bool whole_sample);
    quendel::filez::counted_source get_locked(std::size_t _index);

    std::vector<std::unique_ptr<::audio::audio_sample_source>> sources_;
    // Made for a slot another lookup filled first.
    quendel::filez::beaten_sources beaten_;
    std::unique_ptr<files::package::packed_dir> package_;
    int32_t kind_;
    quendel::filez::source_settings settings_;
    files::filepath path_;
    // Guards the table: lookups and purges of this pool take it alike.
    platform::sys::spin_lock lock_;
};

} // namespace audiofiles::cache
