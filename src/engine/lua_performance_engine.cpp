#include "engine/lua_performance_engine.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "base/chunks/byte_order.h"
#include "base/err/exception.h"
#include "base/files/file_access.h"
#include "base/log/logbook.h"
#include "base/xml/tiny_xml.h"
#include "engine/layer_playback.h"
#include "engine/lua_performance_classes.h"
#include "script/protected_call.h"
#include "voice/voice_preparation.h"

namespace dsp::sampler {

namespace {

constexpr uint32_t log_targets = corvath::log_to_file | corvath::log_to_console;

// Our own key: bytes of a fixed xorshift sequence, the same in every build.
constexpr std::array<uint8_t, 510> make_script_key() {
    std::array<uint8_t, 510> key{};
    uint32_t x = 0x4F424C55u; // "OBLU"
    for (auto& b : key) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = uint8_t(x >> 11);
    }
    return key;
}
constexpr std::array<uint8_t, 510> script_key = make_script_key();

// The texts of the "strn" sub-chunks from offset at on, in order.
std::vector<std::string> read_strings(const uint8_t* p, uint64_t size, uint64_t at, std::size_t wanted) {
    std::vector<std::string> texts;
    while (texts.size() < wanted && size - at >= 8 && at <= size) {
        const uint32_t tag = chunks::load_tag(p + at);
        const uint64_t length = chunks::read_be32(p + at + 4);
        if (length > size - at - 8) break;
        if (tag == chunks::string_chunk::tag && length >= 8) {
            const uint64_t n = chunks::read_be32(p + at + 12);
            if (n > length - 8) break;
            texts.emplace_back(reinterpret_cast<const char*>(p + at + 16), n);
        }
        at += 8 + length;
    }
    return texts;
}

void append_string(std::string& out, uint32_t index, std::string_view text) {
    const std::size_t at = out.size();
    out.resize(at + chunks::string_chunk::framed_size(text));
    chunks::string_chunk::write_framed(reinterpret_cast<uint8_t*>(out.data()) + at, index, text);
}

// Numbers as Lua writes them, and the three that have no literal as constant expressions.
void append_number(std::string& out, double v) {
    if (std::isnan(v)) {
        out += "0/0";
    } else if (std::isinf(v)) {
        out += v > 0 ? "1/0" : "-1/0";
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "%.14g", v);
        out += text;
    }
}

void append_quoted(std::string& out, const char* s, std::size_t n) {
    out += '"';
    for (std::size_t i = 0; i < n; ++i) {
        switch (s[i]) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\000"; break;
        default: out += s[i];
        }
    }
    out += '"';
}

// The entries of the table on top of the stack; false for a cycle or too deep a nesting.
bool append_entries(lua_State* L, std::string& out, std::vector<const void*>& path) {
    if (int(path.size()) >= lua_performance_engine::max_state_depth) return false;
    const void* self = lua_topointer(L, -1);
    for (const void* p : path)
        if (p == self) return false;
    path.push_back(self);
    if (!lua_checkstack(L, 4)) return false;
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        const int key_type = lua_type(L, -2);
        if (key_type == LUA_TNUMBER || key_type == LUA_TSTRING) {
            if (key_type == LUA_TNUMBER) {
                out += '[';
                append_number(out, lua_tonumber(L, -2));
                out += ']';
            } else {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -2, &n); // a string key: no conversion
                out += '[';
                append_quoted(out, s, n);
                out += ']';
            }
            out += " = ";
            switch (lua_type(L, -1)) {
            case LUA_TBOOLEAN: out += lua_toboolean(L, -1) ? "true, " : "false, "; break;
            case LUA_TNUMBER:
                append_number(out, lua_tonumber(L, -1));
                out += ", ";
                break;
            case LUA_TSTRING: {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, -1, &n);
                append_quoted(out, s, n);
                out += ", ";
                break;
            }
            case LUA_TTABLE:
                out += '{';
                if (!append_entries(L, out, path)) return false;
                out += "}, ";
                break;
            default: out += "nil, ";
            }
        }
        lua_pop(L, 1);
    }
    path.pop_back();
    return true;
}

version_record version_of(const std::string& text) { return parse_version(text); }

} // namespace

void descramble_script(void* bytes, std::size_t count) noexcept {
    auto* p = static_cast<uint8_t*>(bytes);
    for (std::size_t i = 0; i < count; ++i) p[i] ^= script_key[i % script_key.size()];
}

bool is_contained_file_reference(std::string_view ref) noexcept {
    if (ref.empty() || ref.front() == '/' || ref.find('\\') != std::string_view::npos ||
        ref.find('\0') != std::string_view::npos)
        return false;
    while (!ref.empty()) {
        const std::size_t slash = ref.find('/');
        const std::string_view element = ref.substr(0, slash);
        if (element == "." || element == "..") return false;
        if (slash == std::string_view::npos) break;
        ref.remove_prefix(slash + 1);
    }
    return true;
}

// ---- construction ------------------------------------------------------------------------------

lua_performance_engine::lua_performance_engine(layer_audio* layer, script_folders folders, std::string script,
                                               script_identity identity)
    : layer_(layer), script_(std::move(script)), folders_(folders), identity_(std::move(identity)) {
    initialize();
}

lua_performance_engine::lua_performance_engine(const chunks::chunk& stored, layer_audio* layer, script_folders folders)
    : layer_(layer), folders_(folders) {
    if (stored.get_tag() != chunk_tag) throw err::runtime_error("not a valid lua performance engine chunk!");
    const uint64_t size = stored.get_size();
    if (size < 4) throw err::runtime_error("not a valid lua performance engine chunk!");
    const uint32_t version = chunks::read_be32(stored.get_bytes());
    if (version > chunk_version) throw err::runtime_error("lua performance engine chunk! newer version needed!");
    const std::vector<std::string> texts = read_strings(stored.get_bytes(), size, 4, version <= 1000 ? 2 : 5);
    if (texts.size() > 0) script_ = texts[0];
    if (texts.size() > 1) saved_state_ = texts[1];
    if (texts.size() > 2) identity_.name = texts[2];
    if (texts.size() > 3) identity_.guid = texts[3];
    if (texts.size() > 4) identity_.version = texts[4];
    if (version == 1000 && !script_.empty())
        identity_ = script_identity{"Saro Sampler", "holvo.saro.sampler.performance", "1.0.0"};
    initialize();
}

// The prepare_voice reference goes with the state, which the base closes.
lua_performance_engine::~lua_performance_engine() { report_pending_errors(); }

const std::string& lua_performance_engine::chunk_name() const {
    return identity_.name.empty() ? name_for_messages_ : identity_.name;
}

void lua_performance_engine::initialize() {
    name_for_messages_ = "performance script";
    find_newer_script();
    entry hold(*this);
    lua_State* L = get_state();
    std::string failure;
    const int status = run_protected(*this, L, false, [&](lua_State* S) {
        register_performance_classes(S, *this);
        editor_thread_ = lua_newthread(S);
        luaL_ref(S, LUA_REGISTRYINDEX); // keeps the editor's thread alive with the state
        push_performance_object(S, *this);
        lua_setglobal(S, "performance");
        lua_newtable(S);
        lua_setglobal(S, "dsp_state");
        push_samples_object(S, layer_);
        lua_setglobal(S, "samples");
        if (!script_.empty()) {
            // A failing main chunk leaves the engine usable with what it defined before.
            if (corvath::lua::load_text(S, script_, chunk_name()) != 0 || lua_pcall(S, 0, LUA_MULTRET, 0) != 0)
                failure = lua_tostring(S, -1) ? lua_tostring(S, -1) : "(error object is not a string)";
            lua_settop(S, 0);
            if (!failure.empty()) lua_gc(S, LUA_GCCOLLECT, 0); // what a failed run left behind
            flags_ |= flag_ran;
        }
        return 0;
    });
    if (status != 0) failure = error_text(L);
    lua_settop(L, 0);
    if (!failure.empty()) log_once("lua_performance_engine: script failed: " + failure, corvath::log_error);

    // The hooks: looked up once; prepare_voice is kept by reference.
    run_protected(*this, L, false, [&](lua_State* S) {
        lua_getglobal(S, "note_on");
        if (lua_isfunction(S, -1)) flags_ |= flag_note_on;
        lua_getglobal(S, "note_off");
        if (lua_isfunction(S, -1)) flags_ |= flag_note_off;
        lua_getglobal(S, "prepare_voice");
        if (lua_isfunction(S, -1)) {
            prepare_voice_ref_ = luaL_ref(S, LUA_REGISTRYINDEX);
            flags_ |= flag_prepare_voice;
        }
        return 0;
    });
    lua_settop(L, 0);
    if ((flags_ & flag_note_on) == 0) corvath::logbook::message("lua_performance_engine: function note_on not avail!", corvath::log_debug, log_targets);
    if ((flags_ & flag_note_off) == 0) corvath::logbook::message("lua_performance_engine: function note_off not avail!", corvath::log_debug, log_targets);
    if ((flags_ & flag_prepare_voice) == 0)
        corvath::logbook::message("lua_performance_engine: function prepare_voice not avail!", corvath::log_debug, log_targets);

    bool has_init = false;
    const int init_status = run_protected(*this, L, false, [&](lua_State* S) {
        lua_getglobal(S, "init");
        has_init = lua_isfunction(S, -1);
        if (has_init) lua_call(S, 0, 0);
        return 0;
    });
    if (init_status != 0) {
        const std::string text = error_text(L);
        corvath::logbook::message("lua_performance_engine: call init failed!", corvath::log_error, log_targets);
        log_once(text, corvath::log_error);
    } else if (!has_init) {
        corvath::logbook::message("lua_performance_engine: call init not avail!", corvath::log_debug, log_targets);
    }
    lua_settop(L, 0);
}

// ---- newer scripts ---------------------------------------------------------------------------------

void lua_performance_engine::find_newer_script() {
    if (folders_.files == nullptr) return;
    scan_script_folder("com.files.home/scripts");
    if (folders_.libraries != nullptr) {
        try {
            for (const files::library_entry& library : folders_.libraries->get_valid_libraries())
                scan_script_folder(library.url_root + "/scripts");
        } catch (...) {
        }
    }
    scan_script_folder("com.files.base/scripts");
}

void lua_performance_engine::scan_script_folder(const std::string& folder_url) {
    try {
        const memory::data_ptr text = folders_.files->read_url_data(folder_url + "/config.xml");
        if (!text) return;
        xml::tiny_xml_document document(text);
        for (const pugi::xpath_node& found : document.select_nodes("//script")) {
            const pugi::xml_node e = found.node();
            if (xml::get_node_attribute(e, "guid") != identity_.guid) continue;
            const std::string version = xml::get_node_attribute(e, "version");
            if (!(version_of(identity_.version).fields < version_of(version).fields)) continue;
            const std::string ref = xml::get_node_attribute(e, "file_ref");
            if (!is_contained_file_reference(ref)) {
                corvath::logbook::message("lua_performance_engine: script file reference refused: " + ref, corvath::log_error, log_targets);
                continue;
            }
            const memory::data_ptr bytes = folders_.files->read_url_data(folder_url + "/" + ref);
            // A missing or empty file keeps the script there is.
            if (!bytes || bytes->get_size() == 0) continue;
            std::string script(reinterpret_cast<const char*>(bytes->get_data()), bytes->get_size());
            if (xml::text_to_bool(xml::get_node_attribute(e, "encrypted"))) descramble_script(script.data(), script.size());
            script_ = std::move(script);
            identity_.version = version;
            identity_.name = xml::get_node_attribute(e, "name");
        }
    } catch (...) {
        // A folder that cannot be read is passed over.
    }
}

// ---- saving --------------------------------------------------------------------------------------

std::optional<std::string> lua_performance_engine::serialize_dsp_state() {
    entry hold(*this);
    lua_State* L = get_state();
    std::optional<std::string> result;
    bool refused = false;
    run_protected(*this, L, false, [&](lua_State* S) {
        std::string out;
        out.reserve(4096);
        out += "dsp_state = {";
        lua_getglobal(S, "dsp_state");
        if (lua_istable(S, -1)) {
            std::vector<const void*> path;
            try {
                if (!append_entries(S, out, path)) refused = true;
            } catch (...) {
                refused = true;
            }
        }
        out += "}";
        if (!refused) result = std::move(out);
        return 0;
    });
    lua_settop(L, 0);
    if (refused) log_once("lua_performance_engine: dsp_state holds itself or nests too deep; it is not saved", corvath::log_error);
    return result;
}

void lua_performance_engine::save_chunk(std::string& out) {
    report_pending_errors();
    if (layer_ != nullptr) {
        if (std::optional<std::string> text = serialize_dsp_state()) saved_state_ = std::move(*text);
    }
    const std::size_t at = out.size();
    out.resize(at + 12);
    chunks::store_tag(reinterpret_cast<uint8_t*>(out.data()) + at, chunk_tag);
    chunks::write_be32(reinterpret_cast<uint8_t*>(out.data()) + at + 8, chunk_version);
    append_string(out, 0, script_);
    append_string(out, 1, layer_ != nullptr ? saved_state_ : std::string());
    append_string(out, 2, identity_.name);
    append_string(out, 3, identity_.guid);
    append_string(out, 4, identity_.version);
    chunks::write_be32(reinterpret_cast<uint8_t*>(out.data()) + at + 4, uint32_t(out.size() - at - 8));
}

void lua_performance_engine::restore_dsp_state() {
    if (layer_ == nullptr || saved_state_.empty()) return;
    lua_State* L = get_state();
    // Called from a script: the state is held and the running call's budget goes on.
    const int top = lua_gettop(L);
    if (corvath::lua::load_text(L, saved_state_, "dsp_state") == 0) {
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_insert(L, -3); // env, function, env
        lua_setfenv(L, -2);
        if (lua_pcall(L, 0, 0, 0) == 0) {
            lua_getfield(L, -1, "dsp_state");
            if (lua_istable(L, -1)) lua_setglobal(L, "dsp_state");
        }
    }
    lua_settop(L, top);
}

// ---- the audio side ------------------------------------------------------------------------------

void lua_performance_engine::keep_audio_error(lua_State* L) noexcept {
    ++failed_calls_;
    if (error_pending_) return;
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    if (text == nullptr) {
        text = "(error object is not a string)";
        n = std::strlen(text);
    }
    n = std::min(n, sizeof pending_error_ - 1);
    std::memcpy(pending_error_, text, n);
    pending_error_[n] = '\0';
    error_pending_ = true;
}

template <class F>
void lua_performance_engine::run_on_audio_thread(F&& piece) noexcept {
    audio_entry hold(*this);
    if (!hold.held()) {
        ++skipped_calls_;
        return;
    }
    lua_State* L = get_state();
    const int top = lua_gettop(L);
    if (run_protected(*this, L, true, piece) != 0) keep_audio_error(L);
    lua_settop(L, top);
}

void lua_performance_engine::note_on(int8_t key, int8_t velocity) noexcept {
    if ((flags_ & flag_note_on) == 0) return;
    run_on_audio_thread([&](lua_State* S) {
        lua_pushnumber(S, key);
        lua_setglobal(S, "NOTE");
        lua_pushnumber(S, velocity);
        lua_setglobal(S, "VELOCITY");
        lua_getglobal(S, "note_on");
        lua_call(S, 0, 0);
        return 0;
    });
}

void lua_performance_engine::prepare_voice(voice_preparation& prep) noexcept {
    if ((flags_ & flag_prepare_voice) == 0) return;
    run_on_audio_thread([&](lua_State* S) {
        lua_rawgeti(S, LUA_REGISTRYINDEX, prepare_voice_ref_);
        push_voice_prepare(S, prep);
        lua_call(S, 1, 0);
        return 0;
    });
}

// ---- logging -----------------------------------------------------------------------------------------

void lua_performance_engine::log_once(const std::string& text, uint32_t level) {
    if (!logged_.insert(text).second) return;
    corvath::logbook::message(text, level, log_targets);
}

void lua_performance_engine::report_pending_errors() {
    std::string text;
    {
        entry hold(*this);
        if (!error_pending_) return;
        text = pending_error_;
        error_pending_ = false;
    }
    if (logged_.count(text) == 0) corvath::logbook::message("lua_performance_engine: call prepare_voice failed!", corvath::log_error, log_targets);
    log_once(text, corvath::log_error);
}

// ---- the editor side -------------------------------------------------------------------------------

bool lua_performance_engine::run_text(std::string_view text, const std::string& name) {
    report_pending_errors();
    entry hold(*this);
    lua_State* L = get_state();
    const int status = run_protected(*this, L, false, [&](lua_State* S) {
        if (corvath::lua::load_text(S, text, name) != 0) lua_error(S);
        lua_call(S, 0, 0);
        return 0;
    });
    std::string failure = status != 0 ? error_text(L) : std::string();
    lua_settop(L, 0);
    if (status != 0) log_once("lua_performance_engine: " + name + " failed: " + failure, corvath::log_error);
    return status == 0;
}

void lua_performance_engine::do_string(std::string_view text) {
    if (text.empty()) return;
    report_pending_errors();
    platform::sys::scoped_lock<platform::sys::critical_region> region(region_);
    busy_ = true;
    {
        entry hold(*this);
        lua_State* T = editor_thread_;
        run_protected(*this, T, false, [&](lua_State* S) {
            if (corvath::lua::load_text(S, text, "editor statement") != 0) lua_error(S);
            lua_call(S, 0, 0);
            return 0;
        });
        lua_settop(T, 0);
    }
    busy_ = false;
}

bool lua_performance_engine::find_path(lua_State* T, std::string_view path) {
    bool first = true;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string part(path.substr(0, slash));
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty()) continue;
        if (first) {
            lua_pushvalue(T, LUA_GLOBALSINDEX);
            first = false;
        }
        if (!lua_istable(T, -1)) return false;
        lua_pushlstring(T, part.data(), part.size());
        lua_gettable(T, -2);
        if (lua_isnil(T, -1)) {
            lua_pop(T, 1);
            char* end = nullptr;
            const long index = std::strtol(part.c_str(), &end, 10);
            if (end == part.c_str()) return false;
            lua_pushnumber(T, lua_Number(index));
            lua_gettable(T, -2);
            if (lua_isnil(T, -1)) return false;
        }
        lua_remove(T, -2);
    }
    return !first;
}

std::string lua_performance_engine::get_text(std::string_view path) {
    platform::sys::scoped_lock<platform::sys::critical_region> region(region_);
    busy_ = true;
    std::string result;
    {
        entry hold(*this);
        lua_State* T = editor_thread_;
        run_protected(*this, T, false, [&](lua_State* S) {
            if (find_path(S, path) && (lua_type(S, -1) == LUA_TSTRING || lua_type(S, -1) == LUA_TNUMBER)) {
                std::size_t n = 0;
                const char* s = lua_tolstring(S, -1, &n);
                result.assign(s, n);
            }
            return 0;
        });
        lua_settop(T, 0);
    }
    busy_ = false;
    return result;
}

bool lua_performance_engine::get_flag(std::string_view path) {
    platform::sys::scoped_lock<platform::sys::critical_region> region(region_);
    busy_ = true;
    bool result = false;
    {
        entry hold(*this);
        lua_State* T = editor_thread_;
        run_protected(*this, T, false, [&](lua_State* S) {
            result = find_path(S, path) && lua_toboolean(S, -1) != 0;
            return 0;
        });
        lua_settop(T, 0);
    }
    busy_ = false;
    return result;
}

} // namespace dsp::sampler
