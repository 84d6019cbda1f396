#pragma once
// The registry of sample data of the whole process: the paged sample memory, one pool per
// sample package of the content folders and installed libraries, and the sources of plain
// sample files. It turns a sample URL into a counted source, streamed from disk or held in
// memory. Loaders reach it through get_audio, which adds the missing-sample search.
//
// Lookups and purges may run on different threads. Every table (the pool list, each pool's
// slots, the cached plain files) is guarded by a lock that its lookups and the purge take
// alike, and a lookup adds its caller's count before that lock goes, so a purge never
// deletes a source that a lookup is returning. Sources are made outside the locks.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "audio/cache/paged_memory.h"
#include "audio/cache/qw_direct_from_disk_async.h"
#include "audio/pools/audio_pool.h"
#include "audio/url/sample_url.h"
#include "base/containers/item_list.h"
#include "base/files/file.h"
#include "base/files/file_access.h"
#include "base/files/filepath.h"
#include "base/files/library_list.h"
#include "base/files/packed_dir.h"
#include "base/sync/async_task.h"
#include "sys/spin_lock.h"

namespace quendel::filez {

class audio_load_context;

// The settings the pools are built with; the plug-in shell reads and clamps them.
struct audio_pools_settings {
    bool whole_in_memory = false;    // "memory 32 bit mode"
    uint64_t page_frames = 24576;    // "rf-hdd blocksize"
    uint64_t top_up_megabytes = 300; // "minimum mb ram to use"
    bool stream_allowed = true;
    // The pages of streamed samples that nobody plays, over all of them, at most this much.
    uint64_t streaming_idle_megabytes = audiofiles::cache::streamed_page_budget::default_idle_bytes >> 20;
};

// What a plain file was when its source was made: its size and modification time. A lookup
// that finds the file changed reads it anew.
struct file_stamp {
    int64_t size = -1;
    int64_t modified_ns = 0;
    bool operator==(const file_stamp&) const = default;
};

// A plain sample file that a lookup opened: its composed URL text, the source it owns and the
// file's stamp then.
struct cached_item {
    std::string url;
    std::unique_ptr<::audio::audio_sample_source> source;
    file_stamp stamp;
};

class audio_pools {
public:
    static constexpr int scan_alias_depth = 5;

    // Scans the content folders for packages at once. The references must outlive the pools;
    // libraries may be null (none installed).
    audio_pools(files::file_access& access, const audio_pools_settings& settings,
                streaming_statistics& statistics, synchronization::async_task& audio_task,
                synchronization::async_task& convert_task, const files::library_list* libraries);
    // Waits for the read jobs queued so far, purges, then deletes the pools and the cached
    // files. Anything still held then is logged and left to its holders, package included.
    ~audio_pools();
    audio_pools(const audio_pools&) = delete;
    audio_pools& operator=(const audio_pools&) = delete;

    // Registers the packages of "image files" in the base folder, in each installed library
    // and in the home folder that are not registered yet. Errors are shown or logged; the
    // scan goes on.
    void reinit();
    void add_image_files(const files::filepath& folder, int alias_depth);
    // Appends a pool for the package; false (and the package goes) when a pool of that path
    // is there already.
    bool add_pool(std::unique_ptr<files::package::packed_dir> package, int32_t kind,
                  const files::filepath& path);

    // The sample's source with one count added: packages first, then plain files; the sample
    // memory is topped up after it (prefill). Throws err::runtime_error "Cannot find file:
    // \"...\"" when nothing has it; reader errors pass.
    counted_source get_source(const sample_url& url, bool whole_sample);
    // The sample's file, looked up the same way without making a source.
    files::file_ptr open_file_for_url(const sample_url& url);

    // The sample's source, found again where it went missing: rescans, the package form of an
    // audio-folder URL, the moves remembered in this load, the automatic search and the
    // dialogs. A sample found elsewhere rewrites url. Null when it is not to be had; never
    // throws.
    counted_source get_audio(audio_load_context& context, sample_url& url, bool whole_sample) noexcept;
    // The sample's source at exactly this URL, for files a person has just chosen or dropped:
    // no search, no rescan, no dialog. Null when it is not to be had, with the lookup's own
    // text in reason (the reader's refusal, "Cannot find file: ...", a file error); never throws.
    counted_source get_audio(const sample_url& url, bool whole_sample, std::string& reason) noexcept;
    // Appends the URL of every place that holds a file of that name, packages first, then
    // the audio files folder, then the libraries; equal URLs once.
    void search(const std::string& file_name, std::vector<sample_url>& found);

    // Deletes the sources nobody holds, trims the idle streamed pages to their budget and gives
    // unused memory back.
    void purge_unused();
    // Tops the sample memory and the streaming pools up after a load.
    void prefill();
    // Returns once the jobs queued on both worker tasks so far have run.
    void wait_until_idle();
    // The same, giving up after about 7 s for the audio task and 2 s for the convert task.
    void wait_for_pending_jobs();

    std::size_t get_pool_count();
    std::size_t get_cached_file_count();
    // Sources alive now, in the pools and in the cached files.
    std::size_t get_source_count();
    paged_memory& get_page_allocator() noexcept { return *memory_; }
    files::file_access& get_file_access() const noexcept { return access_; }

private:
    counted_source find_or_make_source(const sample_url& url, bool whole_sample);
    // prefill; for a source just looked up also before any sample data has been taken.
    void top_up(bool for_a_source);
    source_settings get_source_settings() noexcept;
    // The pools as they are now; pools are only ever appended, and deleted with the pools.
    std::vector<audiofiles::cache::audio_pool*> pools_snapshot();
    bool has_pool_for(const files::filepath& path);
    // The first pool (of the URL's kind; any for kind 0) whose package holds the item.
    audiofiles::cache::audio_pool* find_package_item(const sample_url& url,
                                                     files::package::item_handle& item);
    bool add_library_image_files();
    void add_image_file(const files::filepath& entry, int alias_depth);
    // A cached plain file's source, counted; empty when there is none of that text, or when the
    // file changed since (its source then stays with whoever holds it, and leaves the index).
    counted_source find_cached(const std::string& url);
    counted_source add_cached(const std::string& url, std::unique_ptr<::audio::audio_sample_source> made,
                              const file_stamp& stamp);
    // The stamp of the plain file a composed URL names; the empty stamp when there is none.
    file_stamp stamp_of(const std::string& url) const noexcept;
    // The plain file of a composed URL; null when file access has none.
    files::file_ptr open_plain_file(const std::string& url);

    // Counted: sources held past the pools' teardown keep it.
    memory::intrusive_ptr<paged_memory> memory_;
    files::file_access& access_;
    Container::owning_list<audiofiles::cache::audio_pool> pools_;
    bool stream_allowed_;
    streaming_statistics& statistics_;
    bool whole_in_memory_;
    synchronization::async_task& audio_task_;
    synchronization::async_task& convert_task_;
    uint64_t page_frames_;
    uint64_t top_up_megabytes_;
    // Keeps purge and top-up apart.
    platform::sys::spin_lock lock_;
    Container::owning_list<cached_item> cached_files_;
    // The cached files by their URL with ASCII letters folded, so that an import of hundreds
    // of files does not search the list once per file.
    std::unordered_map<std::string, cached_item*> cached_by_url_;
    // Made for a plain file another lookup cached first.
    beaten_sources beaten_;
    // Guards the pool list and the cached files.
    platform::sys::spin_lock tables_lock_;
    const files::library_list* libraries_;
};

} // namespace quendel::filez
