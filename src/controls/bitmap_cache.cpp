#include "controls/bitmap_cache.h"

#include <string>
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

} // namespace VST::Controls
