#pragma once
// The owner of one Lua 5.1 state, and the limits every script of the program runs under.
//
// Scripts come from project chunks and library folders, so they are not trusted:
// - only the base, string, table and math libraries are open (no io, os, require, loadfile,
//   dofile, load, string.dump); loadstring and our own loaders refuse binary chunks; the
//   functions that could run long inside C are replaced by checked ones (lua_sandbox.h);
// - every call into the state runs under a budget (lua_call_meter): VM instructions counted by
//   a hook, the work of the sandbox's C functions in the same units, and a deadline. Once it is
//   spent the hook raises an error at every instruction, so a script cannot swallow it with
//   pcall and loop on;
// - the state allocates through a capped allocator of its own: size-class free lists over
//   pages of its own. On the audio thread it only reuses what it already holds and never
//   goes to the heap, neither to allocate nor to free (big blocks let go there are handed back
//   later, off the audio thread); off it, it keeps room in reserve for the audio thread.
//
// Locking: Debian's Lua is built without lua_lock hooks, so this wrapper holds one spin lock
// per state around every entry into it (a whole protected call, not a single API call). The
// editor and loading threads wait for it; the audio thread only tries it (audio_entry) and
// skips the script for that note when the state is busy, so it never waits on a script.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "script/lua_call_meter.h"
#include "sys/spin_lock.h"

struct lua_State;
struct lua_Debug;

namespace corvath {

class lua;

// The per-state allocator; Lua reaches it through lua_getallocf's user pointer.
class lua_memory {
public:
    static constexpr std::size_t page_size = 64 * 1024;
    // Blocks up to this size come from pages, so the audio thread can have them too (a
    // string table of 4096 entries is 32 KiB).
    static constexpr std::size_t largest_class = 32 * 1024;
    // Room kept ready for the audio thread at least: pages, free blocks and the bump area.
    static constexpr std::size_t reserve_floor = 256 * 1024;

    explicit lua_memory(std::size_t cap);
    ~lua_memory();
    lua_memory(const lua_memory&) = delete;
    lua_memory& operator=(const lua_memory&) = delete;

    // The lua_Alloc function.
    static void* allocate(void* user, void* block, std::size_t old_size, std::size_t new_size) noexcept;

    // While set, nothing comes from or goes to the heap.
    void set_realtime(bool on) noexcept { realtime_ = on; }
    bool is_realtime() const noexcept { return realtime_; }
    // Off the audio thread: hands deferred big blocks back and tops the room up to the
    // reserve, so the next audio-thread calls have what they need.
    void prepare_for_realtime() noexcept;
    // Bytes the state can have without the heap.
    std::size_t get_room() const noexcept;
    // The room prepare_for_realtime keeps: the floor, or half of what Lua holds now.
    std::size_t get_reserve() const noexcept;
    // Little room left: the audio thread helps the collector after its call.
    bool is_short_of_room() const noexcept { return get_room() < get_reserve() / 4; }

    // Bytes taken from the heap (pages and big blocks) and bytes Lua holds now.
    std::size_t get_heap_bytes() const noexcept { return heap_bytes_; }
    std::size_t get_cap() const noexcept { return cap_; }
    std::size_t get_live_bytes() const noexcept { return live_bytes_; }
    // Times the heap was asked for memory; tests check that the audio thread never adds one.
    uint64_t get_heap_requests() const noexcept { return heap_requests_; }

    // The state's owner, for the glue that only has the lua_State.
    class lua* owner = nullptr;

private:
    struct free_block {
        free_block* next;
    };
    static constexpr std::size_t class_count = 64;

    static std::size_t class_of(std::size_t size) noexcept;
    static std::size_t class_size(std::size_t index) noexcept;
    void* take(std::size_t size) noexcept;
    void give(void* block, std::size_t size) noexcept;
    void push_free(std::size_t index, void* block) noexcept;
    bool new_page() noexcept;
    void release_deferred() noexcept;

    std::size_t cap_;
    bool realtime_ = false;
    free_block* free_[class_count] = {};
    // Pages are chained through their first word; the bump area is the rest of the newest.
    void* pages_ = nullptr;
    free_block* spare_pages_ = nullptr;
    std::size_t spare_count_ = 0;
    uint8_t* bump_ = nullptr;
    uint8_t* bump_end_ = nullptr;
    free_block* deferred_ = nullptr; // big blocks let go on the audio thread
    std::size_t heap_bytes_ = 0;
    std::size_t live_bytes_ = 0;
    std::size_t free_bytes_ = 0; // on the free lists
    uint64_t heap_requests_ = 0;
};

class lua {
public:
    static constexpr std::size_t default_memory_cap = 16u * 1024u * 1024u;
    // A call on the audio thread: 200,000 instructions and a millisecond (a 64-frame block at
    // 48 kHz lasts 1.33 ms). Everywhere else: 50 million and two seconds.
    static constexpr lua_limits default_audio_limits{200000, 0.001};
    static constexpr lua_limits default_main_limits{50000000, 2.0};
    static constexpr int hook_period = 1000;
    // The text of the error that stops a call over its budget.
    static constexpr const char* stop_message = "script stopped: it ran too long";

    // Opens a state with the sandboxed libraries. Throws err::runtime_error when Lua cannot
    // make one.
    explicit lua(std::size_t memory_cap = default_memory_cap);
    virtual ~lua();
    lua(const lua&) = delete;
    lua& operator=(const lua&) = delete;

    // The limits of the process's calls (tests and the fuzz targets shorten them).
    static void set_limits(const lua_limits& audio, const lua_limits& main) noexcept;
    static lua_limits get_limits(bool on_audio_thread) noexcept;

    // The holders (a performance object, a panel and its controls) run on one thread at a time.
    void add_reference() noexcept { ++count_; }
    void release() noexcept {
        if (--count_ == 0) delete this;
    }
    int64_t get_reference_count() const noexcept { return count_; }

    lua_State* get_state() const noexcept { return state_; }
    lua_memory& get_memory() noexcept { return memory_; }
    // The budget of the running (or the last) call.
    lua_call_meter& get_meter() noexcept { return meter_; }
    platform::sys::spin_lock& get_lock() noexcept { return lock_; }

    // Loads text as one chunk under the chunk name ("=" + name, so messages show the name,
    // not the text). A binary chunk is refused like a syntax error. Pushes the function, or
    // the error message; returns the lua_load status.
    static int load_text(lua_State* L, std::string_view text, const std::string& name);
    // Starts a call's budget (audio or main; a main call narrowed to the shared budget while
    // one is set) and arms the hook on L (the state or one of its threads).
    void start_call(lua_State* L, bool on_audio_thread) noexcept;
    // Ends the running call's budget and takes what it spent from the shared budget.
    void finish_call() noexcept;
    // While set, every call the calling thread makes also spends from it; other threads' calls
    // (a state save on the host's thread) keep their own budgets. Set and cleared holding the
    // state (entry); the budget must outlive its use; null ends it.
    void set_shared_budget(lua_shared_budget* budget) noexcept {
        shared_ = budget;
        shared_thread_ = std::this_thread::get_id();
    }
    lua_shared_budget* get_shared_budget() const noexcept { return shared_; }
    // lua_pcall under a fresh budget; the stack holds the function and its nargs arguments.
    // Returns the status; on failure the error value is on the stack. A call stopped for its
    // budget counts as failed even when the script caught the stop.
    int protected_call(lua_State* L, int nargs, int nresults, bool on_audio_thread);
    // A full garbage collection, protected.
    static void collect(lua_State* L) noexcept;
    // One incremental step of the collector, protected (the audio thread's share after a call).
    static void collect_step(lua_State* L) noexcept;
    // The text of the error value on top of the stack ("(error object is not a string)"
    // otherwise), without popping it.
    static std::string error_text(lua_State* L);
    // A script's number as a whole count or position: truncated like Lua's own conversion,
    // held inside +-1e15 so that no arithmetic on it overflows; NaN is 0.
    static int64_t whole_number(double v) noexcept;
    // The owner of a state (or of one of its threads), and whether it runs on the audio thread.
    static lua* owner_of(lua_State* L) noexcept;
    static bool is_realtime(lua_State* L) noexcept;
    // For the sandbox's C functions: spends units of the running call's budget, and stops the
    // call (a Lua error that does not return) when it is spent. Only from inside a call.
    static void charge(lua_State* L, int64_t units);
    // Stops the running call: the hook fires at every instruction from now on and the stop
    // error is raised. Does not return.
    [[noreturn]] static void stop(lua_State* L);

    // Holds the state for an editor or loading thread: waits for the lock.
    class entry {
    public:
        explicit entry(lua& l) noexcept : l_(l) { l_.lock_.lock(); }
        ~entry() {
            l_.memory_.prepare_for_realtime();
            l_.lock_.unlock();
        }
        entry(const entry&) = delete;
        entry& operator=(const entry&) = delete;

    private:
        lua& l_;
    };
    // Holds the state when it is free, never waiting: for the audio thread, whose allocator
    // then stays off the heap, or for a housekeeping pass, which tops the room up on release.
    class try_entry {
    public:
        try_entry(lua& l, bool on_audio_thread) noexcept : l_(l), audio_(on_audio_thread), held_(l.lock_.try_lock()) {
            if (held_ && audio_) l_.memory_.set_realtime(true);
        }
        ~try_entry() {
            if (!held_) return;
            if (audio_)
                l_.memory_.set_realtime(false);
            else
                l_.memory_.prepare_for_realtime();
            l_.lock_.unlock();
        }
        try_entry(const try_entry&) = delete;
        try_entry& operator=(const try_entry&) = delete;
        bool held() const noexcept { return held_; }

    private:
        lua& l_;
        bool audio_;
        bool held_;
    };
    class audio_entry : public try_entry {
    public:
        explicit audio_entry(lua& l) noexcept : try_entry(l, true) {}
    };

private:
    int64_t count_ = 0;
    lua_memory memory_;
    lua_call_meter meter_;
    lua_State* state_ = nullptr;
    lua_shared_budget* shared_ = nullptr;
    std::thread::id shared_thread_;
    bool shared_call_ = false;  // the running call spends from shared_
    platform::sys::spin_lock lock_;
};

} // namespace corvath
