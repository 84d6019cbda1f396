#include "script/lua.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/err/exception.h"
#include "script/lua_library.h"
#include "script/lua_sandbox.h"

namespace corvath {

// ---- lua_memory -------------------------------------------------------------------------------

namespace {

constexpr std::size_t page_link = 16; // a page's first bytes chain the pages
// A big block (from the heap) starts with the size it was taken with, so a block shrunk in
// place is given back at its true size.
constexpr std::size_t big_header = 16;

// Bytes copied for one unit of a call's budget.
constexpr std::size_t copy_bytes_per_unit = 64;

std::size_t& big_size_of(void* block) noexcept { return *reinterpret_cast<std::size_t*>(static_cast<uint8_t*>(block) - big_header); }

} // namespace

lua_memory::lua_memory(std::size_t cap) : cap_(cap) { new_page(); }

lua_memory::~lua_memory() {
    release_deferred();
    while (pages_ != nullptr) {
        void* next = *static_cast<void**>(pages_);
        std::free(pages_);
        pages_ = next;
    }
    while (spare_pages_ != nullptr) {
        free_block* next = spare_pages_->next;
        std::free(spare_pages_);
        spare_pages_ = next;
    }
}

std::size_t lua_memory::class_of(std::size_t size) noexcept {
    if (size <= 128) return size == 0 ? 0 : (size + 15) / 16 - 1;
    const std::size_t k = std::bit_width(size - 1) - 1; // 2^k < size <= 2^(k+1)
    const std::size_t step = (std::size_t(1) << k) / 4;
    const std::size_t q = (size - (std::size_t(1) << k) + step - 1) / step;
    return 8 + (k - 7) * 4 + (q - 1);
}

std::size_t lua_memory::class_size(std::size_t index) noexcept {
    if (index < 8) return (index + 1) * 16;
    const std::size_t j = index - 8;
    const std::size_t k = 7 + j / 4;
    return (std::size_t(1) << k) + (j % 4 + 1) * ((std::size_t(1) << k) / 4);
}

bool lua_memory::new_page() noexcept {
    void* page = nullptr;
    if (spare_pages_ != nullptr) {
        page = spare_pages_;
        spare_pages_ = spare_pages_->next;
        --spare_count_;
    } else {
        if (realtime_ || heap_bytes_ + page_size > cap_) return false;
        page = std::malloc(page_size);
        if (page == nullptr) return false;
        heap_bytes_ += page_size;
        ++heap_requests_;
    }
    *static_cast<void**>(page) = pages_;
    pages_ = page;
    bump_ = static_cast<uint8_t*>(page) + page_link;
    bump_end_ = static_cast<uint8_t*>(page) + page_size;
    return true;
}

std::size_t lua_memory::get_room() const noexcept {
    return free_bytes_ + std::size_t(bump_end_ - bump_) + spare_count_ * (page_size - page_link);
}

// The collector runs a cycle while the script allocates about half of what it holds, so
// half the live bytes is the garbage one cycle leaves to take back.
std::size_t lua_memory::get_reserve() const noexcept { return live_bytes_ / 2 > reserve_floor ? live_bytes_ / 2 : reserve_floor; }

void lua_memory::prepare_for_realtime() noexcept {
    release_deferred();
    const std::size_t wanted = get_reserve();
    while (get_room() < wanted && heap_bytes_ + page_size <= cap_) {
        auto* page = static_cast<free_block*>(std::malloc(page_size));
        if (page == nullptr) return;
        heap_bytes_ += page_size;
        ++heap_requests_;
        page->next = spare_pages_;
        spare_pages_ = page;
        ++spare_count_;
    }
}

void lua_memory::release_deferred() noexcept {
    while (deferred_ != nullptr) {
        free_block* next = deferred_->next;
        std::free(deferred_);
        deferred_ = next;
    }
}

void lua_memory::push_free(std::size_t index, void* block) noexcept {
    auto* b = static_cast<free_block*>(block);
    b->next = free_[index];
    free_[index] = b;
    free_bytes_ += class_size(index);
}

void* lua_memory::take(std::size_t size) noexcept {
    if (size > largest_class) {
        if (realtime_) return nullptr;
        // A big block is work the count hook does not see: a concatenation copies it in one
        // instruction. Once the call is stopped, it gets none.
        if (owner != nullptr) {
            lua_call_meter& meter = owner->get_meter();
            if (meter.is_active() && !meter.spend(int64_t(size / copy_bytes_per_unit))) return nullptr;
        }
        release_deferred();
        // Spare pages give way to a block that would not fit under the cap beside them.
        while (heap_bytes_ + size > cap_ && spare_pages_ != nullptr) {
            free_block* next = spare_pages_->next;
            std::free(spare_pages_);
            spare_pages_ = next;
            --spare_count_;
            heap_bytes_ -= page_size;
        }
        if (heap_bytes_ + size > cap_) return nullptr;
        auto* p = static_cast<uint8_t*>(std::malloc(big_header + size));
        if (p == nullptr) return nullptr;
        heap_bytes_ += size;
        ++heap_requests_;
        live_bytes_ += size;
        big_size_of(p + big_header) = size;
        return p + big_header;
    }
    const std::size_t c = class_of(size);
    const std::size_t n = class_size(c);
    if (free_block* b = free_[c]) {
        free_[c] = b->next;
        free_bytes_ -= n;
        live_bytes_ += n;
        return b;
    }
    if (std::size_t(bump_end_ - bump_) < n) {
        // The rest of the page goes to the free lists of the sizes that fit, then a new page.
        while (std::size_t(bump_end_ - bump_) >= 16) {
            std::size_t r = class_of(std::size_t(bump_end_ - bump_));
            if (class_size(r) > std::size_t(bump_end_ - bump_)) --r;
            push_free(r, bump_);
            bump_ += class_size(r);
        }
        if (!new_page()) return nullptr;
    }
    void* p = bump_;
    bump_ += n;
    live_bytes_ += n;
    return p;
}

void lua_memory::give(void* block, std::size_t size) noexcept {
    if (size > largest_class) {
        size = big_size_of(block);
        live_bytes_ -= size;
        heap_bytes_ -= size;
        void* start = static_cast<uint8_t*>(block) - big_header;
        if (realtime_) {
            auto* b = static_cast<free_block*>(start);
            b->next = deferred_;
            deferred_ = b;
        } else {
            std::free(start);
        }
        return;
    }
    const std::size_t c = class_of(size);
    push_free(c, block);
    live_bytes_ -= class_size(c);
}

void* lua_memory::allocate(void* user, void* block, std::size_t old_size, std::size_t new_size) noexcept {
    auto& m = *static_cast<lua_memory*>(user);
    if (new_size == 0) {
        if (block != nullptr) m.give(block, old_size);
        return nullptr;
    }
    if (block == nullptr) return m.take(new_size);
    // Same block when both sizes fall in one class; Lua keeps the old block when this fails.
    const bool old_big = old_size > largest_class, new_big = new_size > largest_class;
    if (!old_big && !new_big && class_of(old_size) == class_of(new_size)) return block;
    // A big block shrinks in place on the audio thread: the collector shrinks its buffers
    // there too, and must not fail for want of the heap.
    if (old_big && new_big && new_size <= old_size && m.realtime_) return block;
    void* fresh = m.take(new_size);
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, block, old_size < new_size ? old_size : new_size);
    m.give(block, old_size);
    return fresh;
}

// ---- lua --------------------------------------------------------------------------------------------

namespace {

// The process's limits, as plain numbers so any thread may read them.
std::atomic<int64_t> audio_instructions{lua::default_audio_limits.instructions};
std::atomic<double> audio_seconds{lua::default_audio_limits.seconds};
std::atomic<int64_t> main_instructions{lua::default_main_limits.instructions};
std::atomic<double> main_seconds{lua::default_main_limits.seconds};

void count_hook(lua_State* L, lua_Debug*) {
    if (!lua::owner_of(L)->get_meter().spend(lua_gethookcount(L))) lua::stop(L);
}

// lua_gc(what, 0), protected: the collector may need memory it cannot have.
void run_collector(lua_State* L, int what) noexcept {
    lua_cpcall(
        L,
        [](lua_State* S) -> int {
            lua_gc(S, *static_cast<int*>(lua_touserdata(S, 1)), 0);
            return 0;
        },
        &what);
}

int at_panic(lua_State* L) {
    // Every entry is a protected call; reaching here means a bug in our own glue.
    (void)L;
    std::abort();
}

} // namespace

lua::lua(std::size_t memory_cap) : memory_(memory_cap) {
    memory_.owner = this;
    if (!lua_library_ready()) {
        std::string reason = "lua: ";
        reason += lua_library_error();
        throw err::runtime_error(reason);
    }
    state_ = lua_newstate(&lua_memory::allocate, &memory_);
    if (state_ == nullptr) throw err::runtime_error("lua: cannot open a Lua state");
    lua_atpanic(state_, at_panic);
    if (lua_cpcall(state_, open_sandbox, nullptr) != 0) {
        lua_close(state_);
        state_ = nullptr;
        throw err::runtime_error("lua: cannot open the script libraries");
    }
    lua_settop(state_, 0);
    // The collector starts its next cycle as soon as one ends: garbage made on the audio
    // thread is then taken back in step with its making, inside the room the state holds,
    // instead of after the heap has doubled.
    lua_gc(state_, LUA_GCSETPAUSE, 100);
    memory_.prepare_for_realtime();
}

lua::~lua() {
    if (state_ != nullptr) {
        lock_.lock();
        memory_.set_realtime(false);
        lua_close(state_);
        lock_.unlock();
    }
}

void lua::set_limits(const lua_limits& audio, const lua_limits& main) noexcept {
    audio_instructions.store(audio.instructions, std::memory_order_relaxed);
    audio_seconds.store(audio.seconds, std::memory_order_relaxed);
    main_instructions.store(main.instructions, std::memory_order_relaxed);
    main_seconds.store(main.seconds, std::memory_order_relaxed);
}

lua_limits lua::get_limits(bool on_audio_thread) noexcept {
    if (on_audio_thread)
        return {audio_instructions.load(std::memory_order_relaxed), audio_seconds.load(std::memory_order_relaxed)};
    return {main_instructions.load(std::memory_order_relaxed), main_seconds.load(std::memory_order_relaxed)};
}

int lua::load_text(lua_State* L, std::string_view text, const std::string& name) {
    if (!text.empty() && text[0] == '\033') {
        lua_pushfstring(L, "%s: binary chunks are refused", name.c_str());
        return LUA_ERRSYNTAX;
    }
    const std::string chunk_name = "=" + name;
    return luaL_loadbuffer(L, text.data(), text.size(), chunk_name.c_str());
}

void lua::start_call(lua_State* L, bool on_audio_thread) noexcept {
    shared_call_ = shared_ != nullptr && !on_audio_thread && shared_thread_ == std::this_thread::get_id();
    meter_.start(shared_call_ ? shared_->narrowed(get_limits(false)) : get_limits(on_audio_thread));
    // A call under a spent shared budget is stopped at its first instruction.
    const bool spent = shared_call_ && shared_->is_spent();
    lua_sethook(L, count_hook, LUA_MASKCOUNT, spent ? 1 : hook_period);
}

void lua::finish_call() noexcept {
    meter_.finish();
    if (shared_call_ && shared_ != nullptr) shared_->spend(meter_.get_spent(), meter_.is_stopped());
    shared_call_ = false;
}

int lua::protected_call(lua_State* L, int nargs, int nresults, bool on_audio_thread) {
    start_call(L, on_audio_thread);
    int status = lua_pcall(L, nargs, nresults, 0);
    finish_call();
    if (meter_.is_stopped()) {
        // Whatever the call ended with (the script may have caught the stop and returned, or
        // a refused block may have said "not enough memory"), it was stopped.
        lua_pop(L, status != 0 ? 1 : nresults == LUA_MULTRET ? 0 : nresults);
        lua_pushstring(L, stop_message);
        status = LUA_ERRRUN;
    }
    return status;
}

void lua::charge(lua_State* L, int64_t units) {
    if (!owner_of(L)->meter_.spend(units)) stop(L);
}

void lua::stop(lua_State* L) {
    // Raised again at the next instruction, wherever a pcall caught it; no position in the
    // text, so a stopped script logs one message wherever it was.
    lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, stop_message);
    lua_error(L);
    std::abort(); // lua_error does not return
}

int64_t lua::whole_number(double v) noexcept {
    if (std::isnan(v)) return 0;
    return int64_t(std::clamp(std::trunc(v), -1.0e15, 1.0e15));
}

lua* lua::owner_of(lua_State* L) noexcept {
    void* user = nullptr;
    lua_getallocf(L, &user);
    return static_cast<lua_memory*>(user)->owner;
}

bool lua::is_realtime(lua_State* L) noexcept { return owner_of(L)->memory_.is_realtime(); }

void lua::collect(lua_State* L) noexcept { run_collector(L, LUA_GCCOLLECT); }

void lua::collect_step(lua_State* L) noexcept { run_collector(L, LUA_GCSTEP); }

std::string lua::error_text(lua_State* L) {
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    return text != nullptr ? std::string(text, n) : std::string("(error object is not a string)");
}

} // namespace corvath
