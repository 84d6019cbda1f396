#include "audio/cache/streamed_page_budget.h"

#include <algorithm>

#include "audio/cache/direct_from_disk_async.h"
#include "base/memory/never_destroyed.h"

namespace audiofiles::cache {

streamed_page_budget::streamed_page_budget(uint64_t idle_bytes) noexcept : idle_limit_(idle_bytes) {}

// Sources left to their holders at exit may still list pages here: nothing is touched.
streamed_page_budget::~streamed_page_budget() = default;

// Never destroyed: a source that goes during the exit (one a host never closed, or one of a
// static's) still takes its lock.
streamed_page_budget& streamed_page_budget::process_wide() {
    static memory::never_destroyed<streamed_page_budget> budget;
    return budget.get();
}

// --- the lock, and what is deleted after it ---------------------------------------------------

streamed_page_budget::locked::locked(streamed_page_budget& budget) noexcept : budget_(budget) { budget.lock_.lock(); }

streamed_page_budget::locked::locked(streamed_page_budget& budget, std::try_to_lock_t) noexcept
    : budget_(budget), owns_(budget.lock_.try_lock()) {}

streamed_page_budget::locked::~locked() {
    if (!owns_) return;
    float_buffers_data_page* gone = budget_.let_go_;
    budget_.let_go_ = nullptr;
    budget_.lock_.unlock();
    while (gone) {
        float_buffers_data_page* next = gone->use_order.older;
        delete gone;
        gone = next;
    }
}

void streamed_page_budget::let_go(float_buffers_data_page& page) noexcept {
    page.use_order.older = let_go_;
    let_go_ = &page;
}

void streamed_page_budget::link_newest(page_list& list, float_buffers_data_page& page) noexcept {
    page.use_order.older = list.newest;
    page.use_order.newer = nullptr;
    if (list.newest)
        list.newest->use_order.newer = &page;
    else
        list.oldest = &page;
    list.newest = &page;
}

void streamed_page_budget::link_oldest(page_list& list, float_buffers_data_page& page) noexcept {
    page.use_order.newer = list.oldest;
    page.use_order.older = nullptr;
    if (list.oldest)
        list.oldest->use_order.older = &page;
    else
        list.newest = &page;
    list.oldest = &page;
}

void streamed_page_budget::unlink(page_list& list, float_buffers_data_page& page) noexcept {
    auto& links = page.use_order;
    (links.older ? links.older->use_order.newer : list.oldest) = links.newer;
    (links.newer ? links.newer->use_order.older : list.newest) = links.older;
    links.older = links.newer = nullptr;
}

// --- the handed list -------------------------------------------------------------------------

void streamed_page_budget::hold(float_buffers_data_page& page) noexcept {
    auto& links = page.use_order;
    // Set aside, it does not count as idle already.
    if (links.handed || links.set_aside) return;
    links.handed = true;
    links.handed_older = handed_newest_;
    links.handed_newer = nullptr;
    (handed_newest_ ? handed_newest_->use_order.handed_newer : handed_oldest_) = &page;
    handed_newest_ = &page;
    handed_bytes_ += links.bytes;
    ++handed_pages_;
}

void streamed_page_budget::unhand(float_buffers_data_page& page) noexcept {
    auto& links = page.use_order;
    if (!links.handed) return;
    (links.handed_older ? links.handed_older->use_order.handed_newer : handed_oldest_) = links.handed_newer;
    (links.handed_newer ? links.handed_newer->use_order.handed_older : handed_newest_) = links.handed_older;
    links.handed_older = links.handed_newer = nullptr;
    links.handed = false;
    handed_bytes_ -= links.bytes;
    --handed_pages_;
}

// --- the use order ---------------------------------------------------------------------------

void streamed_page_budget::add(float_buffers_data_page& page, direct_from_disk_async_ex& owner,
                               uint64_t index) noexcept {
    page.use_order = {};
    page.use_order.owner = &owner;
    page.use_order.index = index;
    page.use_order.bytes = page.block_bytes() * page.get_buffer_count();
    link_newest(in_order_, page);
    resident_bytes_ += page.use_order.bytes;
    ++resident_pages_;
}

void streamed_page_budget::touch(float_buffers_data_page& page) noexcept {
    if (page.use_order.set_aside) {
        unlink(set_aside_, page);
        set_aside_bytes_ -= page.use_order.bytes;
        page.use_order.set_aside = false;
    } else {
        unlink(in_order_, page);
    }
    link_newest(in_order_, page);
}

// Out of the use order: it was found held at the old end.
void streamed_page_budget::set_aside(float_buffers_data_page& page) noexcept {
    unhand(page);
    unlink(in_order_, page);
    page.use_order.set_aside = true;
    set_aside_bytes_ += page.use_order.bytes;
    link_newest(set_aside_, page);
}

void streamed_page_budget::remove(float_buffers_data_page& page) noexcept {
    unhand(page);
    if (page.use_order.set_aside) {
        unlink(set_aside_, page);
        set_aside_bytes_ -= page.use_order.bytes;
        page.use_order.set_aside = false;
    } else {
        unlink(in_order_, page);
    }
    resident_bytes_ -= page.use_order.bytes;
    --resident_pages_;
    page.use_order.owner = nullptr;
}

// A few pages of each held list: handed pages let go of count as idle again where they are;
// set-aside pages let go of join the use order at its old end, where they were found.
void streamed_page_budget::recheck(uint64_t steps) noexcept {
    for (uint64_t step = 0; step < steps && handed_oldest_; ++step) {
        float_buffers_data_page& page = *handed_oldest_;
        unhand(page);
        if (!is_idle(page)) hold(page);
    }
    for (uint64_t step = 0; step < steps && set_aside_.oldest; ++step) {
        float_buffers_data_page& page = *set_aside_.oldest;
        unlink(set_aside_, page);
        if (is_idle(page)) {
            set_aside_bytes_ -= page.use_order.bytes;
            page.use_order.set_aside = false;
            link_oldest(in_order_, page);
        } else {
            link_newest(set_aside_, page);
        }
    }
}

void streamed_page_budget::evict(float_buffers_data_page& page) noexcept {
    direct_from_disk_async_ex& owner = *page.use_order.owner;
    const uint64_t index = page.use_order.index;
    remove(page);
    owner.forget_page(index);
    let_go(page);
}

void streamed_page_budget::trim(uint64_t steps, uint64_t incoming) noexcept {
    recheck(recheck_steps_per_request);
    const uint64_t limit = get_idle_bytes_limit();
    const auto over = [&] { return resident_bytes_ - set_aside_bytes_ - handed_bytes_ + incoming > limit; };
    for (; steps != 0 && in_order_.oldest && over(); --steps) {
        float_buffers_data_page& page = *in_order_.oldest;
        if (is_idle(page))
            evict(page);
        else
            set_aside(page);
    }
}

void streamed_page_budget::trim_all() noexcept {
    for (uint64_t left = get_resident_pages(); left != 0;) {
        const uint64_t steps = std::min(left, pages_per_hold);
        left -= steps;
        locked hold(*this);
        recheck(steps);
        trim(steps);
    }
}

uint64_t streamed_page_budget::get_resident_bytes() {
    locked hold(*this);
    return resident_bytes_;
}

uint64_t streamed_page_budget::get_resident_pages() {
    locked hold(*this);
    return resident_pages_;
}

uint64_t streamed_page_budget::get_idle_bytes() {
    locked hold(*this);
    uint64_t idle = 0;
    for (const page_list* list : {&in_order_, &set_aside_})
        for (const float_buffers_data_page* page = list->oldest; page; page = page->use_order.newer)
            if (is_idle(*page)) idle += page->use_order.bytes;
    return idle;
}

} // namespace audiofiles::cache
