#include "audio/pools/audio_pools.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include "audio/cache/direct_from_disk_async.h"
#include "audio/packages/package_error.h"
#include "audio/packages/qwif_package.h"
#include "audio/packages/qwsi_package.h"
#include "base/containers/fifo_stack.h"
#include "base/err/exception.h"
#include "base/files/directory_iterator.h"
#include "base/files/file_error.h"
#include "base/files/file_kind.h"
#include "base/files/hdd_file.h"
#include "base/platform/dialogs.h"
#include "base/strings/conversions.h"
#include "sys/scheduling.h"

namespace quendel::filez {

namespace {

using scoped_lock = platform::sys::scoped_lock<platform::sys::spin_lock>;

constexpr int info_level = err::log_level_debug;
constexpr int warning_level = err::log_level_error;
using err::log_file_and_console;
constexpr const char* image_files_folder = "image files";
constexpr const char* unknown_reinit_error = "Unknown error audio_pools::reinit()!";

// The key of a cached file: its URL with a to z read as A to Z, the equality of
// strings::compare_no_case.
std::string folded(const std::string& url) {
    std::string key = url;
    for (char& c : key) c = strings::upper_ascii(c);
    return key;
}

void log_info(const std::string& text) {
    err::log(text, info_level, log_file_and_console);
}
void show(const std::string& text) {
    platform::message_box(text, platform::alert_title);
}

// Queued behind the jobs of a task: once it has run (or was dropped by a stopping task),
// every job queued before it is done with.
class pending_marker : public synchronization::async_job {
public:
    void execute() override { passed_.store(true, std::memory_order_release); }
    // Only the waiter's count is left once the queue has let go of it.
    bool passed() const noexcept {
        return passed_.load(std::memory_order_acquire) || get_reference_count() == 1;
    }

private:
    std::atomic<bool> passed_{false};
};

// Waits until the jobs queued on the task now have run; a task whose worker does not run
// runs nothing, so there is nothing to wait for. False when the limit ran out first (a limit
// of 0 waits as long as it takes).
bool wait_for_queued_jobs(synchronization::async_task& task, std::chrono::milliseconds limit) {
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + limit;
    memory::intrusive_ptr<pending_marker> marker;
    for (;;) {
        if (!task.is_running()) return true;
        if (!marker) {
            memory::intrusive_ptr<pending_marker> made(new pending_marker());
            try {
                task.add_job(made);
                marker = made;
            } catch (const Container::error::fifo_stack_overflow&) {
                // A full queue: ask again once the worker has taken some.
            }
        }
        if (marker && marker->passed()) return true;
        if (limit.count() != 0 && clock::now() >= deadline) return false;
        // Waiting without a limit is for the structure thread's short waits: it only yields.
        // A limited wait, and a full queue, sleep between looks.
        if (marker && limit.count() == 0)
            platform::yield_thread();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

audio_pools::audio_pools(files::file_access& access, const audio_pools_settings& settings,
                         streaming_statistics& statistics, synchronization::async_task& audio_task,
                         synchronization::async_task& convert_task, const files::library_list* libraries)
    : memory_(new paged_memory(settings.page_frames)), access_(access), stream_allowed_(settings.stream_allowed),
      statistics_(statistics), whole_in_memory_(settings.whole_in_memory), audio_task_(audio_task),
      convert_task_(convert_task), page_frames_(settings.page_frames),
      top_up_megabytes_(settings.top_up_megabytes), libraries_(libraries) {
    audiofiles::cache::streamed_page_budget::process_wide().set_idle_bytes(settings.streaming_idle_megabytes << 20);
    log_info("allocate audio pool ram");
    memory_->prefill(top_up_megabytes_);
    log_info("audio_pools init");
    try {
        reinit();
    } catch (const files::error::cannot_resolve_file&) {
    } catch (const err::exception& e) {
        show(e.what());
    } catch (...) {
        show("Unknown error audio_pools::audio_pools()!");
    }
    log_info("audio_pools::audio_pools done");
}

audio_pools::~audio_pools() {
    log_info("audio_pools kill");
    // Queued read jobs hold their sources, whose files read through the packages.
    wait_for_pending_jobs();
    purge_unused();
    {
        scoped_lock hold(tables_lock_);
        for (auto it = pools_.begin(); it != pools_.end(); it = pools_.erase(it)) {
            if (!it->has_held_sources()) continue;
            err::log("audio_pools::~audio_pools() samples of \"" + it->get_path().get_path() +
                         "\" are still held! the package is left to them",
                     warning_level, log_file_and_console);
            (void)it.node()->holder().release();
        }
    }
    log_info("audio_pools kill done");
    scoped_lock hold(tables_lock_);
    cached_by_url_.clear();
    if (beaten_.leave_held())
        err::log("audio_pools::~audio_pools() a sample made twice is still held! it is left to its holders",
                 warning_level, log_file_and_console);
    for (auto it = cached_files_.begin(); it != cached_files_.end(); it = cached_files_.erase(it)) {
        if (is_unused(*it->source)) continue;
        err::log("audio_pools::~audio_pools() the sample \"" + it->url +
                     "\" is still held! it is left to its holders",
                 warning_level, log_file_and_console);
        (void)it->source.release();
    }
}

source_settings audio_pools::get_source_settings() noexcept {
    return {stream_allowed_, &statistics_, whole_in_memory_, &audio_task_, memory_, page_frames_};
}

// --- the scan ------------------------------------------------------------------------------

void audio_pools::reinit() {
    try {
        const files::filepath base = access_.get_file_reference_for_url("com.files.base/image files");
        if (base.is_valid()) add_image_files(base, scan_alias_depth);
    } catch (const err::exception& e) {
        log_info(e.what());
    } catch (...) {
    }
    if (!add_library_image_files()) return;
    try {
        const std::string home = "com.files.home/image files";
        if (access_.url_exists(home))
            add_image_files(access_.get_file_reference_for_url(home), scan_alias_depth);
    } catch (const err::exception& e) {
        log_info(e.what());
    } catch (...) {
        show(unknown_reinit_error);
    }
}

// False when the library list itself failed: the rest of the scan is skipped then.
bool audio_pools::add_library_image_files() {
    if (!libraries_) return true;
    std::vector<files::library_entry> libraries;
    try {
        libraries = libraries_->get_valid_libraries();
    } catch (const files::error::cannot_resolve_file&) {
        return false;
    } catch (const err::exception& e) {
        show(e.what());
        return false;
    } catch (...) {
        show(unknown_reinit_error);
        return false;
    }
    for (const files::library_entry& library : libraries) {
        try {
            if (library.location.has_sub_folder(image_files_folder))
                add_image_files(files::filepath(library.location, image_files_folder), scan_alias_depth);
        } catch (const files::error::file_path&) {
        } catch (const err::exception& e) {
            log_info(e.what());
        } catch (...) {
            show(unknown_reinit_error);
        }
    }
    return true;
}

void audio_pools::add_image_files(const files::filepath& folder, int alias_depth) {
    files::directory_iterator it;
    try {
        it = files::directory_iterator(folder);
    } catch (const files::error::cannot_resolve_file&) {
        return;
    } catch (const err::exception& e) {
        show(e.what());
        return;
    }
    for (files::directory_iterator end; it != end;) {
        add_image_file(it.current, alias_depth);
        try {
            ++it;
        } catch (const files::error::cannot_resolve_file&) {
            return;
        } catch (const err::exception& e) {
            // The listing cannot go on from here: a step that failed may fail again.
            show(e.what());
            return;
        }
    }
}

void audio_pools::add_image_file(const files::filepath& entry, int alias_depth) {
    std::string shown_path = entry.get_path();
    try {
        const bool alias = entry.is_alias();
        const files::filepath target = alias ? files::resolve_file_path(entry) : entry;
        shown_path = target.get_path();
        if (target.is_folder()) {
            // Real folders are always entered; at most alias_depth aliases along one path.
            if (alias_depth > 0)
                add_image_files(target, alias ? alias_depth - 1 : alias_depth);
            else if (!alias)
                add_image_files(target, 0);
            return;
        }
        if (has_pool_for(target)) return;
        const files::file_ptr file(new files::hdd_file(target, files::File_Read_Access));
        std::unique_ptr<files::package::packed_dir> package;
        switch (files::get_file_type(*file)) {
        case files::file_kind_qwif:
            package = std::make_unique<qwif_package>(file);
            break;
        case files::file_kind_qwsi:
            package = std::make_unique<qwsi_package>(file);
            break;
        default:
            return;
        }
        if (add_pool(std::move(package), sample_url::kind_package, target))
            log_info("added image file from location: " + target.get_path());
    } catch (const files::error::cannot_resolve_file&) {
        // A dangling alias names no file to load.
    } catch (const error::qwsi& e) {
        show(e.what());
    } catch (const error::qwif& e) {
        show(e.what());
    } catch (const err::exception& e) {
        show(shown_path.empty() ? std::string(e.what())
                                : "Cannot load file \"" + shown_path + "\"!\n" + std::string(e.what()));
    } catch (...) {
    }
}

bool audio_pools::add_pool(std::unique_ptr<files::package::packed_dir> package, int32_t kind,
                           const files::filepath& path) {
    auto pool = std::make_unique<audiofiles::cache::audio_pool>(std::move(package), kind,
                                                                get_source_settings(), path);
    scoped_lock hold(tables_lock_);
    // Two loads may scan at once: the second finds the first one's pool here.
    for (const audiofiles::cache::audio_pool& existing : pools_)
        if (existing.get_path() == path) return false;
    pools_.push_back(std::move(pool));
    return true;
}

bool audio_pools::has_pool_for(const files::filepath& path) {
    scoped_lock hold(tables_lock_);
    for (const audiofiles::cache::audio_pool& pool : pools_)
        if (pool.get_path() == path) return true;
    return false;
}

std::vector<audiofiles::cache::audio_pool*> audio_pools::pools_snapshot() {
    std::vector<audiofiles::cache::audio_pool*> pools;
    scoped_lock hold(tables_lock_);
    for (audiofiles::cache::audio_pool& pool : pools_)
        pools.push_back(&pool);
    return pools;
}

// --- lookups -------------------------------------------------------------------------------

audiofiles::cache::audio_pool* audio_pools::find_package_item(const sample_url& url,
                                                              files::package::item_handle& item) {
    const int32_t kind = url.get_kind();
    for (audiofiles::cache::audio_pool* pool : pools_snapshot()) {
        if (kind != sample_url::kind_absolute && pool->get_kind() != kind) continue;
        try {
            item = pool->get_package().find_item(url.get_folder(), url.get_file_name());
        } catch (const err::exception& e) {
            // A package whose directory turns out damaged holds nothing; the others still may.
            err::log(e.what(), warning_level, log_file_and_console);
            continue;
        }
        if (item.valid()) return pool;
    }
    return nullptr;
}

counted_source audio_pools::get_source(const sample_url& url, bool whole_sample) {
    counted_source source = find_or_make_source(url, whole_sample);
    // Whoever loads, the pages the source streams find their memory ready on the audio thread,
    // also those it has not asked for yet.
    top_up(true);
    return source;
}

counted_source audio_pools::find_or_make_source(const sample_url& url, bool whole_sample) {
    files::package::item_handle item;
    if (audiofiles::cache::audio_pool* pool = find_package_item(url, item))
        return pool->get_source(item, whole_sample);
    const int32_t kind = url.get_kind();
    const std::string text = url.to_string();
    if (kind == sample_url::kind_absolute || kind > sample_url::kind_package) {
        if (counted_source cached = find_cached(text)) return cached;
        const file_stamp stamp = stamp_of(text);
        if (const files::file_ptr file = open_plain_file(text)) {
            std::unique_ptr<::audio::audio_sample_source> made(
                create_sample_source(file, whole_sample, get_source_settings()));
            return add_cached(text, std::move(made), stamp);
        }
    }
    throw err::runtime_error("Cannot find file: \"" + text + "\"");
}

files::file_ptr audio_pools::open_file_for_url(const sample_url& url) {
    files::package::item_handle item;
    if (audiofiles::cache::audio_pool* pool = find_package_item(url, item))
        return pool->get_package().open_file(item);
    const std::string text = url.to_string();
    if (url.get_kind() > sample_url::kind_package)
        if (files::file_ptr file = open_plain_file(text)) return file;
    throw err::runtime_error("Cannot find file: \"" + text + "\"");
}

files::file_ptr audio_pools::open_plain_file(const std::string& url) {
    // A file that is not there is no error of file access's but a miss of ours.
    if (!access_.url_exists(url)) return nullptr;
    return files::file_ptr(access_.get_file_for_url(url).get());
}

file_stamp audio_pools::stamp_of(const std::string& url) const noexcept {
    try {
        const files::filepath file = access_.get_file_reference_for_url(url);
        struct stat info;
        if (!file.is_valid() || ::stat(file.get_path().c_str(), &info) != 0) return {};
        return {int64_t(info.st_size), int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec)};
    } catch (...) {
        return {};
    }
}

counted_source audio_pools::find_cached(const std::string& url) {
    const std::string key = folded(url);
    const cached_item* item = nullptr;
    std::string opened;
    {
        scoped_lock hold(tables_lock_);
        const auto found = cached_by_url_.find(key);
        if (found == cached_by_url_.end()) return counted_source();
        item = found->second;
        opened = item->url;
    }
    // The file under the URL it was opened by, looked at without the lock held.
    const file_stamp now = stamp_of(opened);
    scoped_lock hold(tables_lock_);
    const auto found = cached_by_url_.find(key);
    if (found == cached_by_url_.end() || found->second != item) return counted_source();
    if (!(item->stamp == now)) {
        // Rewritten since it was read: the next source is made from the file as it is now, and
        // this one stays with whoever holds it.
        cached_by_url_.erase(found);
        return counted_source();
    }
    return counted_source(item->source.get());
}

counted_source audio_pools::add_cached(const std::string& url, std::unique_ptr<::audio::audio_sample_source> made,
                                       const file_stamp& stamp) {
    // Another lookup of the same file may have got there first: its source stays, and ours
    // goes once nobody holds it (after the lock, or at a later purge).
    auto item = std::make_unique<cached_item>(cached_item{url, nullptr, stamp});
    std::string key = folded(url);
    std::unique_ptr<::audio::audio_sample_source> gone;
    scoped_lock hold(tables_lock_);
    if (const auto found = cached_by_url_.find(key); found != cached_by_url_.end()) {
        beaten_.add(std::move(made), gone);
        return counted_source(found->second->source.get());
    }
    cached_item* listed = item.get();
    const auto position = cached_files_.push_back(std::move(item));
    try {
        cached_by_url_.emplace(std::move(key), listed);
    } catch (...) {
        // Without its index entry nobody would find the file: it leaves the list again, and the
        // new source goes with `made`.
        cached_files_.erase(position);
        throw;
    }
    listed->source = std::move(made);
    return counted_source(listed->source.get());
}

// --- purge, top-up, waits ------------------------------------------------------------------

void audio_pools::purge_unused() {
    scoped_lock hold(lock_);
    for (audiofiles::cache::audio_pool* pool : pools_snapshot())
        pool->drop_unused();
    std::vector<std::unique_ptr<::audio::audio_sample_source>> unused;
    {
        scoped_lock tables(tables_lock_);
        for (auto it = cached_files_.begin(); it != cached_files_.end();) {
            if (is_unused(*it->source)) {
                // A file read anew has a newer item under the same URL: only its own entry goes.
                if (const auto found = cached_by_url_.find(folded(it->url));
                    found != cached_by_url_.end() && found->second == &*it)
                    cached_by_url_.erase(found);
                unused.push_back(std::move(it->source));
                it = cached_files_.erase(it);
            } else {
                ++it;
            }
        }
        beaten_.take_unused(unused);
    }
    unused.clear();
    audiofiles::cache::streamed_page_budget::process_wide().trim_all();
    memory_->release_unused();
}

void audio_pools::prefill() { top_up(false); }

void audio_pools::top_up(bool for_a_source) {
    scoped_lock hold(lock_);
    if (top_up_megabytes_ == 0 || (!for_a_source && memory_->get_bytes_in_use() == 0)) return;
    memory_->keep_spare(top_up_megabytes_);
    // The streaming pages of the topped-up memory, so that the audio thread finds their
    // page objects and jobs ready too.
    audiofiles::cache::direct_from_disk_async_ex::reserve_pools((top_up_megabytes_ << 20) /
                                                                memory_->get_page_buffer_size());
}

void audio_pools::wait_until_idle() {
    wait_for_queued_jobs(audio_task_, std::chrono::milliseconds(0));
    wait_for_queued_jobs(convert_task_, std::chrono::milliseconds(0));
}

void audio_pools::wait_for_pending_jobs() {
    wait_for_queued_jobs(audio_task_, std::chrono::milliseconds(7000));
    wait_for_queued_jobs(convert_task_, std::chrono::milliseconds(2000));
}

// --- figures -------------------------------------------------------------------------------

std::size_t audio_pools::get_pool_count() {
    scoped_lock hold(tables_lock_);
    return pools_.size();
}

std::size_t audio_pools::get_cached_file_count() {
    scoped_lock hold(tables_lock_);
    return cached_files_.size();
}

std::size_t audio_pools::get_source_count() {
    std::size_t count = get_cached_file_count();
    for (audiofiles::cache::audio_pool* pool : pools_snapshot())
        count += pool->get_source_count();
    return count;
}

} // namespace quendel::filez
