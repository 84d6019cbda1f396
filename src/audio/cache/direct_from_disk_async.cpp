#include "audio/cache/direct_from_disk_async.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <sched.h>
#include <string>

#include "audio/files/audio_file_error.h"
#include "base/err/exception.h"
#include "base/log/logbook.h"
#include "sys/scheduling.h"

namespace audiofiles::cache {

namespace {

constexpr int waiting_log_level = err::log_level_debug;
constexpr int held_pages_log_level = err::log_level_error;
constexpr int late_pages_log_level = err::log_level_warning;
// As the task logs a job's error.
constexpr int read_error_log_level = err::log_level_critical;
using err::log_file_and_console;

// Late pages of the audio thread, counted there and logged elsewhere.
std::atomic<uint64_t> g_unreported_late_pages{0};

uint64_t pages_for(const audiofile& source, uint64_t page_frames) {
    check_page_shape("direct_from_disk_async_ex::direct_from_disk_async_ex()", source.get_channels(), page_frames);
    return (uint64_t(source.get_length()) + page_frames - 1) / page_frames;
}

template <class T>
memory::quick_allocator_impl& pool_of() {
    return memory::static_quick_allocator<T>::pool();
}

// What reserve_pools keeps spare for streamed sources.
struct streaming_spare {
    memory::kept_blocks pages{pool_of<float_buffers_data_page>()};
    memory::kept_blocks jobs{pool_of<async_read_job>()};
    memory::kept_blocks nodes{pool_of<::audio::page_reference_list::node_type>()};
};

streaming_spare& spare() {
    static streaming_spare kept;
    return kept;
}

// A page buffer of that many frames, as the page allocates it.
std::size_t buffer_bytes(uint64_t frames) noexcept { return std::size_t((frames * sizeof(float) + 31) & ~uint64_t(15)); }

} // namespace

// A share of every pool a page of the source takes from, for each page it does not hold: the
// buffers of its whole pages and of a shorter last page, page objects and read jobs; and a
// page-list node for every page, for the lists that pin them.
struct direct_from_disk_async_ex::ready_shares {
    ready_shares(quendel::filez::paged_memory& memory, const direct_from_disk_async_ex& source)
        : channels(source.get_channels()), last_index(source.get_page_count() - 1),
          last_frames(uint64_t(source.get_length()) - last_index * source.get_page_frames()),
          whole_buffers(pool(memory, source.get_page_frames()), int64_t(last_index * channels)),
          last_buffers(pool(memory, last_frames), int64_t(channels)),
          pages(pool_of<float_buffers_data_page>(), int64_t(source.get_page_count())),
          jobs(pool_of<async_read_job>(), int64_t(source.get_page_count())),
          nodes(pool_of<::audio::page_reference_list::node_type>(), int64_t(source.get_page_count())) {}

    static memory::quick_allocator_impl& pool(quendel::filez::paged_memory& memory, uint64_t frames) {
        memory::quick_allocator_impl* serving = memory.pool_serving(buffer_bytes(frames));
        if (serving == nullptr)
            throw err::runtime_error("direct_from_disk_async_ex::keep_every_page_ready() pages of " +
                                     std::to_string(frames) + " frames are too large for the pools of the page memory!");
        return *serving;
    }

    // A page made takes its share (+1), a page gone gives it back (-1).
    void count(uint64_t index, int64_t resident) noexcept {
        (index == last_index ? last_buffers : whole_buffers).add(-resident * int64_t(channels));
        pages.add(-resident);
        jobs.add(-resident);
    }

    void top_up() {
        for (memory::kept_blocks* share : {&whole_buffers, &last_buffers, &pages, &jobs, &nodes})
            share->pool().top_up_kept_blocks();
    }

    const uint64_t channels;
    const uint64_t last_index;
    const uint64_t last_frames;
    memory::kept_blocks whole_buffers;
    memory::kept_blocks last_buffers;
    memory::kept_blocks pages;
    memory::kept_blocks jobs;
    memory::kept_blocks nodes;
};

// --- the cache ---------------------------------------------------------------------------

direct_from_disk_async_ex::direct_from_disk_async_ex(synchronization::async_task& audio_task,
                                                     audiofiles::audiofile* _pAudioFile,
                                                     memory::dynamic_memory& allocator, uint64_t page_frames,
                                                     int64_t initial_count, streamed_page_budget& budget)
    : audiofile(_pAudioFile, allocator, initial_count), audio_task_(audio_task), budget_(budget),
      page_frames_(page_frames), page_count_(pages_for(*this, page_frames)),
      table_(new float_buffers_data_page*[page_count_]()) {}

template <class Visit>
void direct_from_disk_async_ex::for_each_slot(Visit visit) {
    for (uint64_t first = 0; first < page_count_; first += streamed_page_budget::pages_per_hold) {
        streamed_page_budget::locked hold(budget_);
        const uint64_t end = std::min(page_count_, first + streamed_page_budget::pages_per_hold);
        for (uint64_t i = first; i < end; ++i)
            if (float_buffers_data_page* page = table_[i]) visit(i, *page);
    }
}

direct_from_disk_async_ex::~direct_from_disk_async_ex() {
    // Pages nobody holds go with the source. The others are held by page references, lists or
    // read jobs that outlive it: they are theirs now, and the holder that lets go last deletes each.
    bool held = false;
    for_each_slot([&](uint64_t index, float_buffers_data_page& page) {
        budget_.remove(page);
        table_[index] = nullptr;
        if (page.leave_to_holders())
            budget_.let_go(page);
        else
            held = true;
    });
    if (held)
        err::log("direct_from_disk_async_ex::~direct_from_disk_async_ex() some pages are still held! they are left to "
                 "their holders",
                 held_pages_log_level, log_file_and_console);
}

void direct_from_disk_async_ex::reserve_pools(uint64_t pages) {
    streaming_spare& kept = spare();
    for (memory::kept_blocks* share : {&kept.pages, &kept.jobs, &kept.nodes}) {
        share->set(int64_t(pages));
        share->pool().top_up_kept_blocks();
    }
}

void direct_from_disk_async_ex::keep_every_page_ready(quendel::filez::paged_memory& memory) {
    if (allocator_ != &memory)
        throw err::logic_error("direct_from_disk_async_ex::keep_every_page_ready() the memory is not the source's!");
    if (ready_ || page_count_ == 0) return;
    auto shares = std::make_unique<ready_shares>(memory, *this);
    {
        // The pages made so far take their shares at once: a walk over the table would hold
        // the lock for every slot of a long sample.
        streamed_page_budget::locked hold(budget_);
        const uint64_t last = page_count_ - 1;
        const int64_t last_made = table_[last] != nullptr ? 1 : 0;
        shares->count(last, last_made);
        shares->count(0, int64_t(resident_) - last_made);
        ready_ = std::move(shares);
    }
    ready_->top_up();
}

void direct_from_disk_async_ex::count_resident(uint64_t index, int64_t change) noexcept {
    resident_ = uint64_t(int64_t(resident_) + change);
    if (ready_) ready_->count(index, change);
}

uint64_t direct_from_disk_async_ex::get_unreported_late_pages() noexcept {
    return g_unreported_late_pages.load(std::memory_order_relaxed);
}

void direct_from_disk_async_ex::report_late_pages() noexcept {
    if (g_unreported_late_pages.load(std::memory_order_relaxed) == 0) return;
    const uint64_t late = g_unreported_late_pages.exchange(0, std::memory_order_relaxed);
    if (late == 0) return;
    try {
        err::log("direct_from_disk_async_ex::get() " + std::to_string(late) +
                     " page(s) were not read in time and played as silence",
                 late_pages_log_level, log_file_and_console);
    } catch (...) {
        // Only the text could fail; the count is gone either way.
    }
}

void direct_from_disk_async_ex::clear() {
    for_each_slot([&](uint64_t index, float_buffers_data_page& page) {
        if (page.get_reference_count() != 0 || !page.is_done()) return;
        budget_.remove(page);
        table_[index] = nullptr;
        count_resident(index, -1);
        budget_.let_go(page);
    });
}

void direct_from_disk_async_ex::forget_page(uint64_t index) noexcept {
    table_[index] = nullptr;
    count_resident(index, -1);
}

direct_from_disk_async_ex::page_state direct_from_disk_async_ex::get_page_state(uint64_t index) {
    streamed_page_budget::locked hold(budget_);
    const float_buffers_data_page* page = index < page_count_ ? table_[index] : nullptr;
    if (!page) return page_state::absent;
    if (page->is_loaded()) return page_state::loaded;
    return page->is_failed() ? page_state::failed : page_state::requested;
}

uint64_t direct_from_disk_async_ex::get_resident_pages() {
    streamed_page_budget::locked hold(budget_);
    return resident_;
}

::audio::float_buffers_data_page_reference direct_from_disk_async_ex::get(int64_t frame) {
    if (frame < 0 || frame >= get_length())
        throw err::out_of_range("direct_from_disk_async_ex::get() dwStartFrame is out of range!");
    const bool audio_thread = ::audio::audio_thread_scope::active();
    // An offline block waits as other threads do, but never throws out of the block.
    const bool offline = ::audio::audio_thread_scope::waits_for_pages();
    const uint64_t index = uint64_t(frame) / page_frames_;
    ::audio::counted_hold<float_buffers_data_page> page;
    try {
        if (!audio_thread) {
            // A refused read (a full job ring, no memory) passes to the caller.
            with_page(index, [&](float_buffers_data_page& found) {
                page = ::audio::counted_hold<float_buffers_data_page>(&found);
                budget_.hold(found);
            });
        } else {
            streamed_page_budget::locked hold(budget_);
            page = ::audio::counted_hold<float_buffers_data_page>(&page_for(index));
            // A late page on the audio thread is not handed out: it stays in the use order.
            if (page->is_done()) budget_.hold(*page);
        }
    } catch (...) {
        if (!audio_thread) throw;
        return late_page(uint64_t(frame));
    }
    if (!page->is_done()) {
        if (audio_thread && !offline) return late_page(uint64_t(frame));
        // Never under the lock: the worker needs nothing from us, but other readers do.
        if (!audio_thread) {
            wait_until_done(*page, index);
        } else {
            try {
                wait_until_done(*page, index);
            } catch (...) {
                return late_page(uint64_t(frame));
            }
            streamed_page_budget::locked hold(budget_);
            budget_.hold(*page);
        }
    }
    if (!audio_thread) report_late_pages();
    return ::audio::float_buffers_data_page_reference(page.get());
}

// Silence up to the end of the frame's page, counted; the log line is written elsewhere.
::audio::float_buffers_data_page_reference direct_from_disk_async_ex::late_page(uint64_t frame) noexcept {
    waits_.fetch_add(1, std::memory_order_relaxed);
    g_unreported_late_pages.fetch_add(1, std::memory_order_relaxed);
    const uint64_t page_end = std::min(frame - frame % page_frames_ + page_frames_, uint64_t(get_length()));
    return ::audio::float_buffers_data_page_reference::silence(frame, page_end - frame, get_channels());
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
    const uint64_t first = uint64_t(first_frame) / page_frames_;
    // Every page whose first frame lies below the end, starting with the page of the first; or
    // backward from it down to the page of the lowest frame.
    const uint64_t end = forward ? (uint64_t(frames > length - first_frame ? length : first_frame + frames) +
                                    page_frames_ - 1) / page_frames_
                                 : first + 1;
    const uint64_t lowest = forward ? first : uint64_t(std::max<int64_t>(first_frame - frames, 0)) / page_frames_;
    const auto index_at = [&](uint64_t step) { return forward ? first + step : first - step; };
    const uint64_t steps = std::min(end, page_count_) - lowest;
    try {
        if (::audio::audio_thread_scope::active()) {
            // The pools keep the memory of new pages ready: one hold for the range. A pre-read
            // into no list is a hint: while another thread holds the lock, the block goes on
            // without waiting and the voice asks again at its next pre-read.
            streamed_page_budget::locked hold = pages ? streamed_page_budget::locked(budget_)
                                                      : streamed_page_budget::locked(budget_, std::try_to_lock);
            if (!hold.owns()) return;
            for (uint64_t step = 0; step < steps; ++step) pin(pages, page_for(index_at(step)));
            return;
        }
        for (uint64_t step = 0; step < steps; ++step)
            with_page(index_at(step), [&](float_buffers_data_page& page) { pin(pages, page); });
    } catch (...) {
        // A refused read or a full list: the rest is asked for again when it is needed.
    }
}

// Into the caller's list, if any: held from now on.
void direct_from_disk_async_ex::pin(::audio::page_reference_list* pages, float_buffers_data_page& page) {
    if (!pages) return;
    pages->push_back(&page);
    budget_.hold(page);
}

// The page of the index, requested when absent; counted use for the eviction order.
float_buffers_data_page& direct_from_disk_async_ex::page_for(uint64_t index) {
    float_buffers_data_page* page = table_[index];
    if (!page) return *append(int64_t(index * page_frames_));
    budget_.touch(*page);
    return *page;
}

float_buffers_data_page* direct_from_disk_async_ex::append(int64_t frame) {
    if (frame < 0 || frame >= get_length())
        throw err::overflow_error("direct_from_disk::append() iStartFrame is above the filesize!");
    const uint64_t first = uint64_t(frame) - uint64_t(frame) % page_frames_;
    return request_page(first, std::min(page_frames_, uint64_t(get_length()) - first));
}

float_buffers_data_page* direct_from_disk_async_ex::request_page(uint64_t first, uint64_t count) {
    return &install_page(*make_page(first, count));
}

float_buffers_data_page* direct_from_disk_async_ex::make_page(uint64_t first, uint64_t count) {
    // Not zeroed: the read job fills every frame or, failing, zeroes the page before it is done.
    return new float_buffers_data_page(first, count, get_channels(), memory::virtual_allocator<char>(*allocator_), 0,
                                       false, false);
}

float_buffers_data_page& direct_from_disk_async_ex::install_page(float_buffers_data_page& page) {
    const uint64_t index = page.get_first() / page_frames_;
    note_page_request(page.get_size());
    // Room for the new page once it is idle too, so the budget is a bound and not one page less.
    budget_.trim(streamed_page_budget::trim_steps_per_request, page.block_bytes() * page.get_buffer_count());
    try {
        audio_task_.add_job(memory::intrusive_ptr<synchronization::async_job>(
            new async_read_job(*this, page, *audio_file_)));
    } catch (...) {
        // The job went with the refusal and gave its count of the page back.
        budget_.let_go(page);
        throw;
    }
    table_[index] = &page;
    count_resident(index, 1);
    budget_.add(page, *this, index);
    return page;
}

// Off the audio thread a new page's memory may come from the system: it is made before the lock
// is taken, and the lock is held to look up and to put it in place.
template <class Use>
void direct_from_disk_async_ex::with_page(uint64_t index, Use use) {
    {
        streamed_page_budget::locked hold(budget_);
        if (float_buffers_data_page* page = table_[index]) {
            budget_.touch(*page);
            use(*page);
            return;
        }
    }
    const uint64_t first = index * page_frames_;
    float_buffers_data_page* made = make_page(first, std::min(page_frames_, uint64_t(get_length()) - first));
    streamed_page_budget::locked hold(budget_);
    if (float_buffers_data_page* page = table_[index]) {
        // Another reader made it meanwhile: ours goes once the lock is released.
        budget_.let_go(*made);
        budget_.touch(*page);
        use(*page);
        return;
    }
    use(install_page(*made));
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

void direct_from_disk_async_ex::log_read_error(const std::string& text) noexcept {
    // FNV-1a over the text without its digits: the offsets and counts of each page differ.
    uint64_t hash = 1469598103934665603ull;
    for (const char c : text) {
        if (c >= '0' && c <= '9') continue;
        hash = (hash ^ uint8_t(c)) * 1099511628211ull;
    }
    hash |= 1;
    for (std::atomic<uint64_t>& slot : logged_errors_) {
        uint64_t seen = slot.load(std::memory_order_acquire);
        if (seen == hash) return;
        if (seen == 0 && slot.compare_exchange_strong(seen, hash, std::memory_order_acq_rel)) break;
        if (seen == hash) return;
    }
    try {
        err::log(text, read_error_log_level, log_file_and_console);
    } catch (...) {
        // Only the text could fail; the page is failed either way.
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
    } catch (const err::exception& e) {
        page.set_failed();
        direct_from_disk_async_ex::report_late_pages();
        // Said here, once per cause of this file: the task would say it for every page.
        source_->log_read_error(e.what());
        return;
    } catch (...) {
        page.set_failed();
        direct_from_disk_async_ex::report_late_pages();
        throw;
    }
    ::audio::note_16_bit_origin(page);
    page.set_loaded(true);
    // The worker may write the log: the audio thread's late pages are told here.
    direct_from_disk_async_ex::report_late_pages();
}

} // namespace audiofiles::cache
