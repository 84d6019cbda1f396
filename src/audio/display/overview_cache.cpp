#include "audio/display/overview_cache.h"

#include <algorithm>
#include <thread>

#include "base/err/exception.h"

namespace tools {

// ---- cache ------------------------------------------------------------------------------------

overview_ref overview_cache::find(audio::audio_sample_source* source) {
    drop_unused();
    if (!source) return {};
    for (entry& e : entries_)
        if (e.source.get() == source && e.length == source->get_length() && e.channels == source->get_channels()) {
            e.shown = ++clock_;
            return e.overview;
        }
    return {};
}

void overview_cache::insert(audio::audio_sample_source* source, overview_ref overview) {
    if (!source || !overview) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [source](const entry& e) { return e.source.get() == source; }),
                   entries_.end());
    entry e;
    e.source = audio::counted_hold<audio::audio_sample_source>(source);
    e.length = source->get_length();
    e.channels = source->get_channels();
    e.bytes = overview->get_byte_size();
    e.overview = std::move(overview);
    e.shown = ++clock_;
    entries_.push_back(std::move(e));
    evict();
}

void overview_cache::drop_unused() {
    // The entry's count and its overview's are the only ones left: the sample is gone
    // everywhere else.
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const entry& e) { return e.source->get_reference_count() <= 2; }),
                   entries_.end());
}

uint64_t overview_cache::get_bytes() const noexcept {
    uint64_t total = 0;
    for (const entry& e : entries_) total += e.bytes;
    return total;
}

void overview_cache::evict() {
    // The newest entry stays even when it alone passes the budget: it is being shown.
    while (entries_.size() > 1 && get_bytes() > budget_) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                       [](const entry& a, const entry& b) { return a.shown < b.shown; });
        entries_.erase(oldest);
    }
}

// ---- worker -----------------------------------------------------------------------------------

void overview_job::execute() {
    try {
        if (!cancelled_.load(std::memory_order_relaxed)) {
            auto built = std::make_shared<overview_sample_source>(*source_, memory::virtual_allocator<float>(),
                                                                  &cancelled_);
            if (built->is_complete() && !cancelled_.load(std::memory_order_relaxed)) result_ = std::move(built);
        }
    } catch (...) {
        // A source that cannot be read leaves the display without an overview; it draws what
        // it reads itself below 128 frames per pixel.
        result_.reset();
    }
    done_.store(true, std::memory_order_release);
}

overview_builder::overview_builder() : task_(16) { task_.run(); }

overview_builder::~overview_builder() {
    cancel_all();
    task_.stop_and_wait();
}

memory::intrusive_ptr<overview_job> overview_builder::request(audio::audio_sample_source& source) {
    // Jobs that are done need no cancelling any more.
    issued_.erase(std::remove_if(issued_.begin(), issued_.end(), [](const auto& j) { return j->is_done(); }),
                  issued_.end());
    memory::intrusive_ptr<overview_job> job(new overview_job(source));
    if (!task_.try_add_job(job)) return {};
    issued_.push_back(job);
    return job;
}

void overview_builder::cancel_all() {
    for (const auto& j : issued_) j->cancel();
    // Each job ends within one piece once cancelled; queued ones return at once.
    for (const auto& j : issued_)
        while (!j->is_done()) std::this_thread::yield();
    issued_.clear();
}

} // namespace tools
