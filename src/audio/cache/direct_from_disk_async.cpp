#include "audio/cache/direct_from_disk_async.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "audio/files/audio_file_error.h"
#include "base/err/exception.h"
#include "sys/scheduling.h"

namespace audiofiles::cache {

namespace {

constexpr int waiting_log_level = err::log_level_debug;
constexpr int held_pages_log_level = err::log_level_error;
using err::log_file_and_console;

uint64_t pages_for(const audiofile& source, uint64_t page_frames) {
    check_page_shape("direct_from_disk_async_ex::direct_from_disk_async_ex()", source.get_channels(), page_frames);
    return (uint64_t(source.get_length()) + page_frames - 1) / page_frames;
}

template <class T>
void reserve_blocks(uint64_t blocks) {
    memory::quick_allocator_impl& pool = memory::static_quick_allocator<T>::pool();
    while (pool.get_free_blocks() < int64_t(blocks)) pool.grow();
}

} // namespace

// --- the cache ---------------------------------------------------------------------------

direct_from_disk_async_ex::direct_from_disk_async_ex(synchronization::async_task& audio_task,
                                                     audiofiles::audiofile* _pAudioFile,
                                                     memory::dynamic_memory& allocator, uint64_t page_frames,
                                                     int64_t initial_count)
    : audiofile(_pAudioFile, allocator, initial_count), audio_task_(audio_task), page_frames_(page_frames),
      page_count_(pages_for(*this, page_frames)),
      table_(new float_buffers_data_page*[page_count_]()), stamps_(new uint64_t[page_count_]()) {}

direct_from_disk_async_ex::~direct_from_disk_async_ex() {
    clear();
    // What is left is held by page references or lists that outlived their source: their
    // holders keep the buffers valid, so the pages are theirs now.
    if (get_resident_pages() != 0)
        err::log("direct_from_disk_async_ex::~direct_from_disk_async_ex() some pages are still held! they are left to "
                 "their holders",
                 held_pages_log_level, log_file_and_console);
}

void direct_from_disk_async_ex::reserve_pools(uint64_t pages) {
    reserve_blocks<float_buffers_data_page>(pages);
    reserve_blocks<async_read_job>(pages);
    reserve_blocks<::audio::page_reference_list::node_type>(pages);
}

void direct_from_disk_async_ex::clear() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    for (uint64_t i = 0; i < page_count_; ++i) {
        float_buffers_data_page* page = table_[i];
        if (!page || page->get_reference_count() != 0 || !page->is_done()) continue;
        delete page;
        table_[i] = nullptr;
        --resident_;
    }
}

direct_from_disk_async_ex::page_state direct_from_disk_async_ex::get_page_state(uint64_t index) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    const float_buffers_data_page* page = index < page_count_ ? table_[index] : nullptr;
    if (!page) return page_state::absent;
    if (page->is_loaded()) return page_state::loaded;
    return page->is_failed() ? page_state::failed : page_state::requested;
}

uint64_t direct_from_disk_async_ex::get_resident_pages() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return resident_;
}

::audio::float_buffers_data_page_reference direct_from_disk_async_ex::get(int64_t frame) {
    if (frame < 0 || frame >= get_length())
        throw err::out_of_range("direct_from_disk_async_ex::get() dwStartFrame is out of range!");
    const uint64_t index = uint64_t(frame) / page_frames_;
    ::audio::counted_hold<float_buffers_data_page> page;
    {
        platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
        page = ::audio::counted_hold<float_buffers_data_page>(
            &page_for(index, "direct_from_disk_async_ex::get() can't get the requested page!"));
    }
    // Never under the lock: the worker needs nothing from us, but other readers do.
    wait_until_done(*page, index);
    return ::audio::float_buffers_data_page_reference(page.get());
}

void direct_from_disk_async_ex::pre_read(int64_t first_frame, int64_t frames, bool forward) {
    pre_read_pages(nullptr, first_frame, frames, forward);
}

void direct_from_disk_async_ex::pre_read(::audio::page_reference_list& pages, int64_t first_frame, int64_t frames,
                                         bool forward) {
    pre_read_pages(&pages, first_frame, frames, forward);
}

void direct_from_disk_async_ex::pre_read_pages(::audio::page_reference_list* pages, int64_t first_frame,
                                               int64_t frames, bool forward) {
    const int64_t length = get_length();
    if (first_frame < 0 || first_frame >= length) return;
    frames = std::max<int64_t>(frames, 0);
    const char* error = "direct_from_disk::pre_read() cannot read requested data!";
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    uint64_t index = uint64_t(first_frame) / page_frames_;
    if (forward) {
        const uint64_t end = uint64_t(frames > length - first_frame ? length : first_frame + frames);
        // Every page whose first frame lies below the end, starting with the page of the first.
        for (; index < page_count_ && index * page_frames_ < end; ++index) {
            float_buffers_data_page& page = page_for(index, error);
            if (pages) pages->push_back(&page);
        }
        return;
    }
    const int64_t lowest = std::max<int64_t>(first_frame - frames, 0);
    for (;;) {
        float_buffers_data_page& page = page_for(index, error);
        if (pages) pages->push_back(&page);
        if (index == 0 || int64_t(index * page_frames_) - 1 < lowest) return;
        --index;
    }
}

// The page of the index, requested when absent; counted use for the eviction order.
float_buffers_data_page& direct_from_disk_async_ex::page_for(uint64_t index, const char* error) {
    float_buffers_data_page* page = table_[index];
    if (!page) page = append(int64_t(index * page_frames_));
    if (!page) throw err::runtime_error(error);
    touch(index);
    return *page;
}

float_buffers_data_page* direct_from_disk_async_ex::append(int64_t frame) {
    if (frame < 0 || frame >= get_length())
        throw err::overflow_error("direct_from_disk::append() iStartFrame is above the filesize!");
    const uint64_t first = uint64_t(frame) - uint64_t(frame) % page_frames_;
    return request_page(first, std::min(page_frames_, uint64_t(get_length()) - first));
}

float_buffers_data_page* direct_from_disk_async_ex::request_page(uint64_t first, uint64_t count) {
    const uint64_t index = first / page_frames_;
    evict_idle_pages();
    // Not zeroed: the read job fills every frame or, failing, zeroes the page before it is done.
    auto* page = new float_buffers_data_page(first, count, get_channels(), memory::virtual_allocator<char>(*allocator_),
                                             0, false, false);
    try {
        audio_task_.add_job(memory::intrusive_ptr<synchronization::async_job>(
            new async_read_job(*this, *page, *audio_file_)));
    } catch (...) {
        // The job went with the refusal and gave its count of the page back.
        delete page;
        throw;
    }
    table_[index] = page;
    ++resident_;
    touch(index);
    return page;
}

// Least recently used first, until at most the idle limit of pages nobody holds is left.
void direct_from_disk_async_ex::evict_idle_pages() noexcept {
    const uint64_t limit = get_idle_page_limit();
    while (resident_ > limit) {
        uint64_t idle = 0;
        uint64_t victim = page_count_;
        for (uint64_t i = 0; i < page_count_; ++i) {
            const float_buffers_data_page* page = table_[i];
            if (!page || page->get_reference_count() != 0 || !page->is_done()) continue;
            ++idle;
            if (victim == page_count_ || stamps_[i] < stamps_[victim]) victim = i;
        }
        if (idle <= limit) return;
        delete table_[victim];
        table_[victim] = nullptr;
        --resident_;
    }
}

void direct_from_disk_async_ex::wait_until_done(const float_buffers_data_page& page, uint64_t index) {
    if (page.is_done()) return;
    waits_.fetch_add(1, std::memory_order_relaxed);
    err::log("waiting for audio data", waiting_log_level, log_file_and_console);
    const uint32_t limit_ms = get_wait_limit_ms();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    while (!page.is_done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            throw err::runtime_error("direct_from_disk_async_ex::get() page " + std::to_string(index) +
                                     " was not read within " + std::to_string(limit_ms) + " ms!");
        platform::yield_thread();
    }
}

// --- the read job ------------------------------------------------------------------------

async_read_job::async_read_job(direct_from_disk_async_ex& source, float_buffers_data_page& page,
                               audiofiles::audiofile& reader)
    : async_job_ex(int32_t(page.get_first() / source.get_page_frames())), source_(&source), page_(&page),
      reader_(&reader) {}

async_read_job::~async_read_job() {
    // Dropped unexecuted (a stopped task, a refused add): nobody may wait for it forever.
    if (!page_->is_done()) page_->set_failed();
}

void async_read_job::execute() {
    float_buffers_data_page& page = *page_;
    float* channels[::audio::float_data_page::_max_buffers] = {};
    for (uint64_t k = 0; k < page.get_buffer_count(); ++k) channels[k] = page.get_buffer(k);
    try {
        reader_->seek(page.get_first());
        uint64_t frames_read = 0;
        reader_->read(channels, page.get_size(), frames_read);
        if (frames_read == 0)
            throw error::audio_file_error("async_read_job::execute() cannot read any data from a file!");
        if (frames_read < page.get_size())
            throw error::audio_file_error("async_read_job::execute() cannot read all the data that was requested!");
    } catch (...) {
        page.set_failed();
        throw;
    }
    page.set_loaded(true);
}

} // namespace audiofiles::cache
