#include "script/lua_patterns.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "script/lua.h"

namespace corvath::lua_patterns {

namespace {

// Errors leave these functions through lua_error (a longjmp): nothing in their frames may
// have a destructor.

constexpr char escape_char = '%';
constexpr const char* specials = "^$*+?.([%-";
constexpr ptrdiff_t capture_unfinished = -1;
constexpr ptrdiff_t capture_position = -2;
// Steps are charged to the budget in bundles; a step is about one character looked at.
constexpr int64_t steps_per_charge = 256;

int uchar(char c) noexcept { return static_cast<unsigned char>(c); }

// A number argument as a position or count.
int64_t integer_argument(lua_State* L, int arg, int64_t fallback) {
    return lua_isnoneornil(L, arg) ? fallback : lua::whole_number(luaL_checknumber(L, arg));
}

// A position counted from the end when negative (-1 is the last character), never below 0.
int64_t relative_position(int64_t position, std::size_t length) noexcept {
    if (position < 0) position += int64_t(length) + 1;
    return position >= 0 ? position : 0;
}

bool match_class(int c, int class_letter) noexcept {
    bool found = false;
    switch (std::tolower(class_letter)) {
    case 'a': found = std::isalpha(c) != 0; break;
    case 'c': found = std::iscntrl(c) != 0; break;
    case 'd': found = std::isdigit(c) != 0; break;
    case 'l': found = std::islower(c) != 0; break;
    case 'p': found = std::ispunct(c) != 0; break;
    case 's': found = std::isspace(c) != 0; break;
    case 'u': found = std::isupper(c) != 0; break;
    case 'w': found = std::isalnum(c) != 0; break;
    case 'x': found = std::isxdigit(c) != 0; break;
    case 'z': found = c == 0; break;
    default: return class_letter == c;
    }
    // An upper-case class letter is the complement.
    return std::islower(class_letter) ? found : !found;
}

// Whether c is in the set [ ... ] from p (at '[') to set_end (at its ']').
bool in_set(int c, const char* p, const char* set_end) noexcept {
    bool wanted = true;
    if (p[1] == '^') {
        wanted = false;
        ++p;
    }
    while (++p < set_end) {
        if (*p == escape_char) {
            ++p;
            if (match_class(c, uchar(*p))) return wanted;
        } else if (p[1] == '-' && p + 2 < set_end) {
            p += 2;
            if (uchar(p[-2]) <= c && c <= uchar(*p)) return wanted;
        } else if (uchar(*p) == c) {
            return wanted;
        }
    }
    return !wanted;
}

class matcher {
public:
    matcher(lua_State* L, const char* subject, std::size_t length) noexcept
        : L_(L), subject_(subject), subject_end_(subject + length) {}

    // The end of the match of p at s, or null; p ends at its first zero byte, as in Lua 5.1.
    const char* match(const char* s, const char* p) {
        if (++depth_ > max_depth) luaL_error(L_, "pattern too complex");
        const char* result = match_here(s, p);
        --depth_;
        return result;
    }
    void restart() noexcept { level_ = 0; }
    // Charges the steps not yet charged.
    void settle() {
        const int64_t steps = steps_;
        steps_ = 0;
        lua::charge(L_, steps + 1);
    }

    int push_captures(const char* s, const char* e) {
        const int count = (level_ == 0 && s != nullptr) ? 1 : level_;
        luaL_checkstack(L_, count, "too many captures");
        for (int i = 0; i < count; ++i) push_capture(i, s, e);
        return count;
    }
    void push_capture(int i, const char* s, const char* e) {
        if (i >= level_) {
            if (i != 0) luaL_error(L_, "invalid capture index");
            lua_pushlstring(L_, s, std::size_t(e - s)); // the whole match
            return;
        }
        const ptrdiff_t length = captures_[i].length;
        if (length == capture_unfinished) luaL_error(L_, "unfinished capture");
        if (length == capture_position)
            lua_pushinteger(L_, captures_[i].init - subject_ + 1);
        else
            lua_pushlstring(L_, captures_[i].init, std::size_t(length));
    }

    const char* plain_find(const char* s, std::size_t n, const char* p, std::size_t k) {
        if (k == 0) return s;
        if (k > n) return nullptr;
        const char* const last = s + (n - k);
        while (s <= last) {
            const auto* hit = static_cast<const char*>(std::memchr(s, *p, std::size_t(last - s) + 1));
            tick(((hit != nullptr ? hit : last) - s) / 64 + int64_t(k) / 64 + 1);
            if (hit == nullptr) return nullptr;
            if (std::memcmp(hit + 1, p + 1, k - 1) == 0) return hit;
            s = hit + 1;
        }
        return nullptr;
    }

    lua_State* state() const noexcept { return L_; }
    const char* subject_end() const noexcept { return subject_end_; }

private:
    struct capture {
        const char* init;
        ptrdiff_t length;
    };

    void tick(int64_t n = 1) {
        steps_ += n;
        if (steps_ >= steps_per_charge) {
            const int64_t steps = steps_;
            steps_ = 0;
            lua::charge(L_, steps);
        }
    }

    // The end of the single-character item at p (a class, a set or one character).
    const char* item_end(const char* p) {
        const char* const start = p;
        const char c = *p++;
        if (c == escape_char) {
            if (*p == '\0') luaL_error(L_, "malformed pattern (ends with '%%')");
            return p + 1;
        }
        if (c == '[') {
            if (*p == '^') ++p;
            do { // a ']' right after the '[' belongs to the set
                if (*p == '\0') luaL_error(L_, "malformed pattern (missing ']')");
                if (*p++ == escape_char && *p != '\0') ++p;
            } while (*p != ']');
            tick((p - start) / 16);
            return p + 1;
        }
        return p;
    }

    bool single(int c, const char* p, const char* ep) {
        switch (*p) {
        case '.': return true;
        case escape_char: return match_class(c, uchar(p[1]));
        case '[': tick((ep - p) / 16); return in_set(c, p, ep - 1);
        default: return uchar(*p) == c;
        }
    }
    bool single_at(const char* s, const char* p, const char* ep) { return s < subject_end_ && single(uchar(*s), p, ep); }

    const char* match_balance(const char* s, const char* p) {
        if (p[0] == '\0' || p[1] == '\0') luaL_error(L_, "unbalanced pattern");
        if (s >= subject_end_ || *s != p[0]) return nullptr;
        const char open = p[0], close = p[1];
        int64_t open_count = 1;
        while (++s < subject_end_) {
            tick();
            if (*s == close) {
                if (--open_count == 0) return s + 1;
            } else if (*s == open) {
                ++open_count;
            }
        }
        return nullptr;
    }

    const char* max_expand(const char* s, const char* p, const char* ep) {
        ptrdiff_t i = 0;
        while (single_at(s + i, p, ep)) {
            ++i;
            tick();
        }
        // The longest run first, then one shorter at a time.
        for (; i >= 0; --i)
            if (const char* result = match(s + i, ep + 1)) return result;
        return nullptr;
    }

    const char* min_expand(const char* s, const char* p, const char* ep) {
        for (;;) {
            if (const char* result = match(s, ep + 1)) return result;
            if (!single_at(s, p, ep)) return nullptr;
            ++s;
        }
    }

    const char* start_capture(const char* s, const char* p, ptrdiff_t what) {
        if (level_ >= LUA_MAXCAPTURES) luaL_error(L_, "too many captures");
        captures_[level_] = {s, what};
        ++level_;
        const char* result = match(s, p);
        if (result == nullptr) --level_;
        return result;
    }

    const char* end_capture(const char* s, const char* p) {
        const int open = open_capture();
        captures_[open].length = s - captures_[open].init;
        const char* result = match(s, p);
        if (result == nullptr) captures_[open].length = capture_unfinished;
        return result;
    }

    int open_capture() {
        for (int level = level_ - 1; level >= 0; --level)
            if (captures_[level].length == capture_unfinished) return level;
        return luaL_error(L_, "invalid pattern capture");
    }

    // %1 to %9: the text of a finished capture again.
    const char* match_back_reference(const char* s, int digit) {
        const int i = digit - '1';
        if (i < 0 || i >= level_ || captures_[i].length == capture_unfinished) luaL_error(L_, "invalid capture index");
        // A position capture's length never fits.
        const auto length = std::size_t(captures_[i].length);
        if (std::size_t(subject_end_ - s) < length) return nullptr;
        tick(int64_t(length) / 16);
        return std::memcmp(captures_[i].init, s, length) == 0 ? s + length : nullptr;
    }

    const char* match_here(const char* s, const char* p) {
        for (;;) {
            tick();
            switch (*p) {
            case '(':
                if (p[1] == ')') return start_capture(s, p + 2, capture_position);
                return start_capture(s, p + 1, capture_unfinished);
            case ')': return end_capture(s, p + 1);
            case '\0': return s;
            case '$':
                if (p[1] == '\0') return s == subject_end_ ? s : nullptr;
                break; // a '$' elsewhere is an ordinary character
            case escape_char:
                if (p[1] == 'b') {
                    s = match_balance(s, p + 2);
                    if (s == nullptr) return nullptr;
                    p += 4;
                    continue;
                }
                if (p[1] == 'f') { // %f[set]: previous character outside the set, this one in it
                    p += 2;
                    if (*p != '[') luaL_error(L_, "missing '[' after '%%f' in pattern");
                    const char* ep = item_end(p);
                    const int previous = s == subject_ ? 0 : uchar(s[-1]);
                    const int current = s < subject_end_ ? uchar(*s) : 0;
                    if (in_set(previous, p, ep - 1) || !in_set(current, p, ep - 1)) return nullptr;
                    p = ep;
                    continue;
                }
                if (std::isdigit(uchar(p[1]))) {
                    s = match_back_reference(s, uchar(p[1]));
                    if (s == nullptr) return nullptr;
                    p += 2;
                    continue;
                }
                break;
            default: break;
            }
            // A single-character item, maybe repeated.
            const char* ep = item_end(p);
            const bool here = single_at(s, p, ep);
            switch (*ep) {
            case '?':
                if (here) {
                    if (const char* result = match(s + 1, ep + 1)) return result;
                }
                p = ep + 1;
                continue;
            case '*': return max_expand(s, p, ep);
            case '+': return here ? max_expand(s + 1, p, ep) : nullptr;
            case '-': return min_expand(s, p, ep);
            default:
                if (!here) return nullptr;
                ++s;
                p = ep;
                continue;
            }
        }
    }

    lua_State* L_;
    const char* subject_;
    const char* subject_end_;
    int level_ = 0;
    int depth_ = 0;
    int64_t steps_ = 0;
    capture captures_[LUA_MAXCAPTURES];
};

int find_or_match(lua_State* L, bool find) {
    std::size_t length = 0, pattern_length = 0;
    const char* s = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checklstring(L, 2, &pattern_length);
    int64_t init = relative_position(integer_argument(L, 3, 1), length) - 1;
    if (init < 0) init = 0;
    if (uint64_t(init) > length) init = int64_t(length);
    matcher m(L, s, length);
    if (find && (lua_toboolean(L, 4) || std::strpbrk(p, specials) == nullptr)) {
        const char* found = m.plain_find(s + init, length - std::size_t(init), p, pattern_length);
        m.settle();
        if (found != nullptr) {
            lua_pushinteger(L, found - s + 1);
            lua_pushinteger(L, lua_Integer(found - s) + lua_Integer(pattern_length));
            return 2;
        }
    } else {
        const bool anchor = *p == '^';
        if (anchor) ++p;
        const char* start = s + init;
        do {
            m.restart();
            if (const char* e = m.match(start, p)) {
                m.settle();
                if (!find) return m.push_captures(start, e);
                lua_pushinteger(L, start - s + 1);
                lua_pushinteger(L, e - s);
                return m.push_captures(nullptr, nullptr) + 2;
            }
        } while (start++ < m.subject_end() && !anchor);
        m.settle();
    }
    lua_pushnil(L);
    return 1;
}

int gmatch_step(lua_State* L) {
    std::size_t length = 0;
    const char* s = lua_tolstring(L, lua_upvalueindex(1), &length);
    const char* p = lua_tostring(L, lua_upvalueindex(2));
    matcher m(L, s, length);
    for (const char* start = s + lua_tointeger(L, lua_upvalueindex(3)); start <= m.subject_end(); ++start) {
        m.restart();
        if (const char* e = m.match(start, p)) {
            // An empty match moves on by one, so the loop ends.
            lua_pushinteger(L, (e - s) + (e == start ? 1 : 0));
            lua_replace(L, lua_upvalueindex(3));
            m.settle();
            return m.push_captures(start, e);
        }
    }
    m.settle();
    return 0;
}

// The replacement text of gsub, with %0 to %9 filled in.
void add_replacement_text(matcher& m, luaL_Buffer& b, const char* s, const char* e) {
    std::size_t length = 0;
    const char* text = lua_tolstring(m.state(), 3, &length);
    lua::charge(m.state(), int64_t(length) / 16 + 1);
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] != escape_char) {
            luaL_addchar(&b, text[i]);
            continue;
        }
        ++i;
        const char c = i < length ? text[i] : '\0'; // a trailing '%' stands for the string's final zero
        if (!std::isdigit(uchar(c))) {
            luaL_addchar(&b, c);
        } else if (c == '0') {
            luaL_addlstring(&b, s, std::size_t(e - s));
        } else {
            m.push_capture(c - '1', s, e);
            luaL_addvalue(&b);
        }
    }
}

void add_replacement(matcher& m, luaL_Buffer& b, const char* s, const char* e) {
    lua_State* L = m.state();
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING: add_replacement_text(m, b, s, e); return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        const int n = m.push_captures(s, e);
        lua_call(L, n, 1);
        break;
    }
    default: // a table
        m.push_capture(0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false keeps the match
        lua_pop(L, 1);
        lua_pushlstring(L, s, std::size_t(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(&b);
}

} // namespace

int find(lua_State* L) { return find_or_match(L, true); }

int match(lua_State* L) { return find_or_match(L, false); }

int gmatch(lua_State* L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, gmatch_step, 3);
    return 1;
}

int gsub(lua_State* L) {
    std::size_t length = 0;
    const char* src = luaL_checklstring(L, 1, &length);
    const char* p = luaL_checkstring(L, 2);
    const int replacement = lua_type(L, 3);
    const int64_t most = integer_argument(L, 4, int64_t(length) + 1);
    const bool anchor = *p == '^';
    if (anchor) ++p;
    luaL_argcheck(L,
                  replacement == LUA_TNUMBER || replacement == LUA_TSTRING || replacement == LUA_TFUNCTION ||
                      replacement == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    matcher m(L, src, length);
    int64_t count = 0;
    while (count < most) {
        m.restart();
        const char* e = m.match(src, p);
        if (e != nullptr) {
            ++count;
            add_replacement(m, b, src, e);
        }
        if (e != nullptr && e > src)
            src = e;
        else if (src < m.subject_end())
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor) break;
    }
    luaL_addlstring(&b, src, std::size_t(m.subject_end() - src));
    m.settle();
    luaL_pushresult(&b);
    lua_pushinteger(L, lua_Integer(count));
    return 2;
}

} // namespace corvath::lua_patterns
