#include "controls/bitmap_cache.h"

#include <algorithm>
#include <string>
#include <exception>
#include <utility>

#include "base/err/exception.h"

namespace VST::Controls {

using platform::gui::CBitmap;

bitmap_cache& bitmap_cache::process_wide() {
    static bitmap_cache cache;
    return cache;
}

bitmap_cache::~bitmap_cache() { release_all(); }

void bitmap_cache::release_all() {
    for (CBitmap*& b : entries_)
        if (b) std::exchange(b, nullptr)->forget();
}

void bitmap_cache::init() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    release_all();
    entries_.assign(initial_entries, nullptr);
    prepared_ = false;
}

bool bitmap_cache::claim_preparation() {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    return !std::exchange(prepared_, true);
}

CBitmap* bitmap_cache::get(uint32_t number) {
    platform::sys::scoped_lock<platform::sys::spin_lock> hold(lock_);
    if (number == 0) return nullptr;
    if (number >= max_entries) {
        err::log("bitmap_cache::get: bitmap " + std::to_string(number) + " is beyond the table's bound of " +
                     std::to_string(max_entries),
                 err::log_level_error, err::log_file_and_console);
        return nullptr;
    }
    if (number >= entries_.size()) entries_.resize(size_t(number) + 1, nullptr);
    CBitmap*& entry = entries_[number];
    if (!entry) {
        auto* loaded = new CBitmap(int32_t(number) + resource_base);
        if (!loaded->isLoaded()) {
            loaded->forget();
            return nullptr;
        }
        entry = loaded;
    }
    return entry;
}

bitmap_decode_batch::bitmap_decode_batch(bitmap_cache& cache, const std::vector<uint32_t>& numbers) {
    for (uint32_t number : numbers)
        if (CBitmap* b = cache.get(number)) {
            b->remember();
            pictures_.push_back(b);
        }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = std::min<std::size_t>({pictures_.size(), std::size_t(most_workers), std::size_t(cores - 1)});
    try {
        workers_.reserve(wanted);
        for (std::size_t i = 0; i < wanted; ++i) workers_.emplace_back([this] { drain(); });
    } catch (const std::exception&) {
        // No thread (or no room for one) to be had: what no worker takes decodes here, at
        // finish, as it would have in the draw.
    }
}

bitmap_decode_batch::~bitmap_decode_batch() { finish(); }

void bitmap_decode_batch::drain() {
    for (std::size_t i = next_.fetch_add(1); i < pictures_.size(); i = next_.fetch_add(1)) pictures_[i]->decodePending();
}

void bitmap_decode_batch::finish() {
    drain();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    for (CBitmap* b : pictures_) b->forget();
    pictures_.clear();
}

} // namespace VST::Controls
