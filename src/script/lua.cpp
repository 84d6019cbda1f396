#include "script/lua.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <utility>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "base/err/exception.h"

namespace corvath {

// ---- lua_memory -------------------------------------------------------------------------------

namespace {

constexpr std::size_t page_link = 16; // a page's first bytes chain the pages

} // namespace

lua_memory::lua_memory(std::size_t cap) : cap_(cap) { new_page(); }

lua_memory::~lua_memory() {
    release_deferred();
    while (pages_ != nullptr) {
        void* next = *static_cast<void**>(pages_);
        std::free(pages_);
        pages_ = next;
    }
    std::free(spare_page_);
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
    if (spare_page_ != nullptr) {
        page = std::exchange(spare_page_, nullptr);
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

void lua_memory::prepare_for_realtime() noexcept {
    release_deferred();
    if (spare_page_ == nullptr && heap_bytes_ + page_size <= cap_) {
        spare_page_ = std::malloc(page_size);
        if (spare_page_ != nullptr) {
            heap_bytes_ += page_size;
            ++heap_requests_;
        }
    }
}

void lua_memory::release_deferred() noexcept {
    while (deferred_ != nullptr) {
        free_block* next = deferred_->next;
        std::free(deferred_);
        deferred_ = next;
    }
}

void* lua_memory::take(std::size_t size) noexcept {
    if (size > largest_class) {
        if (realtime_ || heap_bytes_ + size > cap_) return nullptr;
        release_deferred();
        void* p = std::malloc(size);
        if (p == nullptr) return nullptr;
        heap_bytes_ += size;
        ++heap_requests_;
        live_bytes_ += size;
        return p;
    }
    const std::size_t c = class_of(size);
    if (free_block* b = free_[c]) {
        free_[c] = b->next;
        live_bytes_ += class_size(c);
        return b;
    }
    const std::size_t n = class_size(c);
    if (std::size_t(bump_end_ - bump_) < n) {
        // The rest of the page goes to the free lists of the sizes that fit, then a new page.
        while (std::size_t(bump_end_ - bump_) >= 16) {
            std::size_t r = class_of(std::size_t(bump_end_ - bump_));
            if (class_size(r) > std::size_t(bump_end_ - bump_)) --r;
            auto* piece = reinterpret_cast<free_block*>(bump_);
            piece->next = free_[r];
            free_[r] = piece;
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
        live_bytes_ -= size;
        heap_bytes_ -= size;
        if (realtime_) {
            auto* b = static_cast<free_block*>(block);
            b->next = deferred_;
            deferred_ = b;
        } else {
            std::free(block);
        }
        return;
    }
    const std::size_t c = class_of(size);
    auto* b = static_cast<free_block*>(block);
    b->next = free_[c];
    free_[c] = b;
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
    void* fresh = m.take(new_size);
    if (fresh == nullptr) return nullptr;
    std::memcpy(fresh, block, old_size < new_size ? old_size : new_size);
    m.give(block, old_size);
    return fresh;
}

// ---- lua --------------------------------------------------------------------------------------------

namespace {

// Once the budget is spent, the hook fires at every instruction, so an error caught by the
// script's own pcall is raised again at the caller's next instruction.
void count_hook(lua_State* L, lua_Debug*) {
    void* user = nullptr;
    lua_getallocf(L, &user);
    auto& m = *static_cast<lua_memory*>(user);
    m.budget -= lua_gethookcount(L);
    if (m.budget < 0) {
        lua_sethook(L, count_hook, LUA_MASKCOUNT, 1);
        luaL_error(L, "script stopped: it ran too long");
    }
}

int at_panic(lua_State* L) {
    // Every entry is a protected call; reaching here means a bug in our own glue.
    (void)L;
    std::abort();
}

// loadstring without binary chunks.
int safe_loadstring(lua_State* L) {
    std::size_t length = 0;
    const char* text = luaL_checklstring(L, 1, &length);
    const char* name = luaL_optstring(L, 2, text);
    if (length > 0 && text[0] == '\033') {
        lua_pushnil(L);
        lua_pushstring(L, "binary chunks are refused");
        return 2;
    }
    if (luaL_loadbuffer(L, text, length, name) == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

void open_library(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

} // namespace

lua::lua(std::size_t memory_cap) : memory_(memory_cap) {
    memory_.owner = this;
    state_ = lua_newstate(&lua_memory::allocate, &memory_);
    if (state_ == nullptr) throw err::runtime_error("lua: cannot open a Lua state");
    lua_atpanic(state_, at_panic);
    open_sandbox();
}

lua::~lua() {
    if (state_ != nullptr) {
        lock_.lock();
        memory_.set_realtime(false);
        lua_close(state_);
        lock_.unlock();
    }
}

void lua::open_sandbox() {
    lua_State* L = state_;
    open_library(L, luaopen_base, "");
    open_library(L, luaopen_string, LUA_STRLIBNAME);
    open_library(L, luaopen_table, LUA_TABLIBNAME);
    open_library(L, luaopen_math, LUA_MATHLIBNAME);
    // newproxy would let a script put Lua code in a finalizer.
    for (const char* name : {"dofile", "loadfile", "load", "print", "gcinfo", "newproxy"}) {
        lua_pushnil(L);
        lua_setglobal(L, name);
    }
    lua_pushcfunction(L, safe_loadstring);
    lua_setglobal(L, "loadstring");
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);
    lua_settop(L, 0);
}

int lua::load_text(lua_State* L, std::string_view text, const std::string& name) {
    if (!text.empty() && text[0] == '\033') {
        lua_pushfstring(L, "%s: binary chunks are refused", name.c_str());
        return LUA_ERRSYNTAX;
    }
    const std::string chunk_name = "=" + name;
    return luaL_loadbuffer(L, text.data(), text.size(), chunk_name.c_str());
}

int lua::protected_call(lua_State* L, int nargs, int nresults, bool on_audio_thread) {
    memory_.budget = on_audio_thread ? audio_budget : main_budget;
    lua_sethook(L, count_hook, LUA_MASKCOUNT, hook_period);
    return lua_pcall(L, nargs, nresults, 0);
}

lua::hook_type lua::count_hook_function() noexcept { return count_hook; }

lua* lua::owner_of(lua_State* L) noexcept {
    void* user = nullptr;
    lua_getallocf(L, &user);
    return static_cast<lua_memory*>(user)->owner;
}

bool lua::is_realtime(lua_State* L) noexcept { return owner_of(L)->memory_.is_realtime(); }

void lua::collect(lua_State* L) noexcept {
    lua_cpcall(
        L,
        [](lua_State* S) -> int {
            lua_gc(S, LUA_GCCOLLECT, 0);
            return 0;
        },
        nullptr);
}

std::string lua::error_text(lua_State* L) {
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    return text != nullptr ? std::string(text, n) : std::string("(error object is not a string)");
}

} // namespace corvath
