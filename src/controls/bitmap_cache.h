#pragma once
// The editor's bitmaps by number, loaded on first use from the bundle's image resource
// number + 127 and shared by every control that shows them. Every editor of the process shares
// one cache (process_wide), and the custom panel loader shares it with the editor, so each
// lookup holds the cache's spin lock for the whole lookup and load.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "gui/bitmap.h"
#include "sys/spin_lock.h"

namespace VST::Controls {

class bitmap_cache {
public:
    static constexpr uint32_t initial_entries = 200;
    // Numbers come from panel descriptions too: the table never grows past this many entries.
    static constexpr uint32_t max_entries = 10000;
    static constexpr int32_t resource_base = 127;

    bitmap_cache() { init(); }
    // The process's cache: made by the first caller (hosts make instances on several threads,
    // so it is made under the language's once-guard) and kept until the process ends.
    static bitmap_cache& process_wide();
    ~bitmap_cache();
    bitmap_cache(const bitmap_cache&) = delete;
    bitmap_cache& operator=(const bitmap_cache&) = delete;

    // Lock cleared, 200 empty entries (what was cached is released).
    void init();

    // The bitmap with the number, borrowed (a control that keeps it retains it itself); null for
    // 0, for a number at or past max_entries (logged) and for a resource that does not load,
    // whose entry stays empty so that the next call tries again.
    platform::gui::CBitmap* get(uint32_t number);

    std::size_t size() const { return entries_.size(); }

    // True for the first caller after construction or init(): the pictures' shared settings
    // (transparent colours, alpha flags) are prepared once, so every editor draws them alike
    // and no later opening makes surfaces of its own for them.
    bool claim_preparation();

private:
    void release_all();

    platform::sys::spin_lock lock_;
    std::vector<platform::gui::CBitmap*> entries_;  // each holds one reference
    bool prepared_ = false;
};

// Pictures of a cache decoded on a few worker threads while the caller goes on (building the
// views that show them): a first opening decodes its first page's pictures side by side, not
// one after the other in its first draw. finish (or the end of the batch) decodes what no
// worker has taken yet and waits for the workers. Made, finished and ended on one thread.
class bitmap_decode_batch {
public:
    static constexpr unsigned most_workers = 3;

    bitmap_decode_batch(bitmap_cache& cache, const std::vector<uint32_t>& numbers);
    ~bitmap_decode_batch();
    bitmap_decode_batch(const bitmap_decode_batch&) = delete;
    bitmap_decode_batch& operator=(const bitmap_decode_batch&) = delete;

    void finish();

private:
    void drain();

    std::vector<platform::gui::CBitmap*> pictures_;  // each holds one reference until finish
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> workers_;
};

} // namespace VST::Controls
