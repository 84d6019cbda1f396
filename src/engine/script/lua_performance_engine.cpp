#include "engine/script/lua_performance_engine.h"

#include <algorithm>
#include <array>
#include <cctype>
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
#include "engine/layer/layer_playback.h"
#include "engine/script/lua_performance_classes.h"
#include "modulation/ahdsr_mod.h"
#include "script/lua_table_text.h"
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

version_record version_of(const std::string& text) { return parse_version(text); }

// A path part's leading decimal number, as strtol reads one (blanks, a sign, digits).
bool leading_integer(std::string_view text, long& value) noexcept {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::size_t first_digit = i;
    long n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) n = n < 100000000000L ? n * 10 + (text[i] - '0') : n;
    if (i == first_digit) return false;
    value = negative ? -n : n;
    return true;
}

constexpr const char* callback_main_chunk = "main chunk";
constexpr const char* callback_init = "init";
constexpr const char* callback_prepare_voice = "prepare_voice";
constexpr const char* callback_note_on = "note_on";
constexpr const char* callback_do_string = "do_string";
constexpr const char* callback_get_text = "get_text";
constexpr const char* callback_get_flag = "get_flag";

// Every live engine, for the housekeeping pass.
std::mutex& registry_mutex() {
    static std::mutex m;
    return m;
}
std::vector<lua_performance_engine*>& registry() {
    static std::vector<lua_performance_engine*> engines;
    return engines;
}

// Script envelopes come from the pools of the envelope class and of the list node that holds
// it. They are topped up here, off the audio thread, so that the voices of a burst of notes
// find their envelopes there, bounded by max_script_envelopes each.
constexpr int64_t envelope_reserve = 8 * int64_t(lua_performance_engine::max_script_envelopes);

void reserve_script_envelopes() {
    // Kept beside what the voices' modulators keep in the same pools.
    static memory::kept_blocks envelopes(memory::static_quick_allocator<modifier::ahdsr_mod>::pool(), envelope_reserve);
    static memory::kept_blocks nodes(memory::static_quick_allocator<modifier::value_modifier_list::node_type>::pool(),
                                     envelope_reserve);
    for (memory::kept_blocks* kept : {&envelopes, &nodes}) kept->pool().top_up_kept_blocks();
}

// The voice as the script found it, for a prepare_voice that fails.
class preparation_copy {
public:
    explicit preparation_copy(const voice_preparation& p) noexcept
        : loop_(p.loop), volume_(p.volume), pan_(p.pan), pitch_(p.pitch), start_frame_(p.start_frame),
          end_frame_(p.end_frame), delay_(p.delay), skip_(p.skip), note_(p.note), play_mode_(p.play_mode),
          reverse_(p.reverse), bypass_(p.bypass), envelopes_(p.modifiers.size()) {}

    // The fields back, and the envelopes the script appended gone (back to their pools).
    void restore(voice_preparation& p) const noexcept {
        p.loop = loop_;
        p.volume = volume_;
        p.pan = pan_;
        p.pitch = pitch_;
        p.start_frame = start_frame_;
        p.end_frame = end_frame_;
        p.delay = delay_;
        p.skip = skip_;
        p.note = note_;
        p.play_mode = play_mode_;
        p.reverse = reverse_;
        p.bypass = bypass_;
        auto it = p.modifiers.begin();
        for (std::size_t i = 0; i < envelopes_ && it != p.modifiers.end(); ++i) ++it;
        while (it != p.modifiers.end()) it = p.modifiers.erase(it);
    }

private:
    audio::loop_region loop_;
    float volume_, pan_, pitch_;
    int32_t start_frame_, end_frame_, delay_, skip_, note_, play_mode_;
    bool reverse_, bypass_;
    std::size_t envelopes_;
};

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
lua_performance_engine::~lua_performance_engine() {
    {
        std::lock_guard<std::mutex> hold(registry_mutex());
        auto& engines = registry();
        engines.erase(std::remove(engines.begin(), engines.end(), this), engines.end());
    }
    report_pending_errors();
}

const std::string& lua_performance_engine::chunk_name() const {
    return identity_.name.empty() ? name_for_messages_ : identity_.name;
}

void lua_performance_engine::initialize() {
    name_for_messages_ = "performance script";
    find_newer_script();
    reserve_script_envelopes();
    {
        entry hold(*this);
        lua_State* L = get_state();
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
                flags_ |= flag_ran;
                if (corvath::lua::load_text(S, script_, chunk_name()) != 0 || lua_pcall(S, 0, LUA_MULTRET, 0) != 0)
                    lua_error(S);
            }
            return 0;
        });
        if (status != 0) log_failure(callback_main_chunk, L);
        lua_settop(L, 0);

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
    }
    if ((flags_ & flag_note_on) == 0) corvath::logbook::message("lua_performance_engine: function note_on not avail!", corvath::log_debug, log_targets);
    if ((flags_ & flag_note_off) == 0) corvath::logbook::message("lua_performance_engine: function note_off not avail!", corvath::log_debug, log_targets);
    if ((flags_ & flag_prepare_voice) == 0)
        corvath::logbook::message("lua_performance_engine: function prepare_voice not avail!", corvath::log_debug, log_targets);

    if (!is_switched_off()) {
        entry hold(*this);
        lua_State* L = get_state();
        bool has_init = false;
        const int init_status = run_protected(*this, L, false, [&](lua_State* S) {
            lua_getglobal(S, "init");
            has_init = lua_isfunction(S, -1);
            if (has_init) lua_call(S, 0, 0);
            return 0;
        });
        if (init_status != 0) log_failure(callback_init, L);
        else if (!has_init)
            corvath::logbook::message("lua_performance_engine: call init not avail!", corvath::log_debug, log_targets);
        lua_settop(L, 0);
    }
    // Last: a constructor that throws never registers.
    std::lock_guard<std::mutex> hold(registry_mutex());
    registry().push_back(this);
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
    bool refused = false;
    std::optional<std::string> result = corvath::table_text::save_global(*this, "dsp_state", &refused);
    if (refused) log_once("lua_performance_engine: dsp_state holds itself or nests too deep; it is not saved");
    return result;
}

void lua_performance_engine::save_chunk(std::string& out) {
    report_pending_errors();
    if (layer_ != nullptr) {
        if (std::optional<std::string> text = serialize_dsp_state()) {
            // A prepare_voice may be reading the text (restore_dsp_state): swapped under the
            // state's lock, the old text freed after it.
            entry hold(*this);
            saved_state_.swap(*text);
        }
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
    // Called from a script: the state is held and the running call's budget goes on.
    corvath::table_text::restore_global(get_state(), saved_state_, "dsp_state");
}

// ---- the audio side ------------------------------------------------------------------------------

void lua_performance_engine::keep_audio_error(lua_State* L, const char* callback) noexcept {
    ++failed_calls_;
    const bool off = note_stop();
    std::size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    if (text == nullptr) {
        text = "(error object is not a string)";
        n = std::strlen(text);
    }
    n = std::min(n, sizeof pending_[0].text - 1);
    for (int i = 0; i < pending_count_; ++i) {
        const audio_failure& f = pending_[i];
        if (f.callback == callback && f.switched_off == off && std::strncmp(f.text, text, n) == 0 && f.text[n] == '\0')
            return;
    }
    // A full set of slots keeps the first failures; the counts go on.
    if (pending_count_ == pending_slots) return;
    audio_failure& f = pending_[pending_count_++];
    f.callback = callback;
    f.switched_off = off;
    std::memcpy(f.text, text, n);
    f.text[n] = '\0';
}

bool lua_performance_engine::note_stop() noexcept {
    if (!get_meter().is_stopped()) return false;
    switched_off_.store(true, std::memory_order_relaxed);
    return true;
}

template <class F>
bool lua_performance_engine::run_on_audio_thread(const char* callback, F&& piece) noexcept {
    if (is_switched_off()) {
        ++skipped_calls_;
        return false;
    }
    audio_entry hold(*this);
    if (!hold.held()) {
        ++skipped_calls_;
        return false;
    }
    lua_State* L = get_state();
    const int top = lua_gettop(L);
    const bool ok = run_protected(*this, L, true, piece) == 0;
    if (!ok) keep_audio_error(L, callback);
    lua_settop(L, top);
    // The collector's share of the call, when the state runs short of room.
    if (get_memory().is_short_of_room()) corvath::lua::collect_step(L);
    return ok;
}

void lua_performance_engine::note_on(int8_t key, int8_t velocity) noexcept {
    if ((flags_ & flag_note_on) == 0) return;
    run_on_audio_thread(callback_note_on, [&](lua_State* S) {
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
    const preparation_copy before(prep);
    const bool ok = run_on_audio_thread(callback_prepare_voice, [&](lua_State* S) {
        lua_rawgeti(S, LUA_REGISTRYINDEX, prepare_voice_ref_);
        push_voice_prepare(S, prep);
        preparing_ = &prep;
        lua_call(S, 1, 0);
        preparing_ = nullptr;
        return 0;
    });
    preparing_ = nullptr;
    if (!ok) before.restore(prep);
}

// ---- logging -----------------------------------------------------------------------------------------

std::string lua_performance_engine::failure_line(const char* callback, std::string_view message, bool switched_off) const {
    std::string line = "lua_performance_engine: call ";
    line += callback;
    line += " failed! script \"";
    line += chunk_name();
    line += "\": ";
    line += message;
    if (switched_off) line += "; the script is off for this layer";
    return line;
}

void lua_performance_engine::log_once(const std::string& text) {
    {
        std::lock_guard<std::mutex> hold(log_mutex_);
        if (!logged_.insert(text).second) return;
    }
    err::log(text, corvath::log_error, err::log_file_and_console);
}

void lua_performance_engine::log_failure(const char* callback, lua_State* L) {
    const bool off = note_stop();
    log_once(failure_line(callback, error_text(L), off));
}

void lua_performance_engine::take_pending(std::vector<std::string>& lines) {
    for (int i = 0; i < pending_count_; ++i)
        lines.push_back(failure_line(pending_[i].callback, pending_[i].text, pending_[i].switched_off));
    pending_count_ = 0;
}

void lua_performance_engine::report_pending_errors() {
    std::vector<std::string> lines;
    {
        entry hold(*this);
        take_pending(lines);
    }
    for (const std::string& line : lines) log_once(line);
}

void lua_performance_engine::tend() {
    std::vector<std::string> lines;
    {
        try_entry hold(*this, false);
        if (!hold.held()) return;
        take_pending(lines);
        // An incremental step between blocks, so the audio thread's calls find room.
        if (get_memory().is_short_of_room()) corvath::lua::collect_step(get_state());
    }
    for (const std::string& line : lines) log_once(line);
}

void lua_performance_engine::housekeeping() {
    reserve_script_envelopes();
    std::lock_guard<std::mutex> hold(registry_mutex());
    for (lua_performance_engine* engine : registry()) engine->tend();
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
    if (status != 0) log_once("lua_performance_engine: " + name + " failed: " + failure);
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
        const int status = run_protected(*this, T, false, [&](lua_State* S) {
            if (corvath::lua::load_text(S, text, "editor statement") != 0) lua_error(S);
            lua_call(S, 0, 0);
            return 0;
        });
        if (status != 0) log_failure(callback_do_string, T);
        lua_settop(T, 0);
    }
    busy_ = false;
}

// Runs inside Lua frames: no object with a destructor here.
bool lua_performance_engine::find_path(lua_State* T, std::string_view path) {
    bool first = true;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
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
            long index = 0;
            if (!leading_integer(part, index)) return false;
            lua_pushnumber(T, lua_Number(index));
            lua_gettable(T, -2);
            if (lua_isnil(T, -1)) return false;
        }
        lua_remove(T, -2);
    }
    return !first;
}

template <class F>
void lua_performance_engine::query(const char* callback, F&& read) {
    platform::sys::scoped_lock<platform::sys::critical_region> region(region_);
    busy_ = true;
    {
        entry hold(*this);
        lua_State* T = editor_thread_;
        // A path walk may run the script's own __index functions.
        if (run_protected(*this, T, false, read) != 0) log_failure(callback, T);
        lua_settop(T, 0);
    }
    busy_ = false;
}

std::string lua_performance_engine::get_text(std::string_view path) {
    std::string result;
    query(callback_get_text, [&](lua_State* S) {
        if (find_path(S, path) && (lua_type(S, -1) == LUA_TSTRING || lua_type(S, -1) == LUA_TNUMBER)) {
            std::size_t n = 0;
            const char* s = lua_tolstring(S, -1, &n);
            bool copied = true;
            try {
                result.assign(s, n);
            } catch (...) {
                copied = false;
            }
            if (!copied) luaL_error(S, "not enough memory");
        }
        return 0;
    });
    return result;
}

bool lua_performance_engine::get_flag(std::string_view path) {
    bool result = false;
    query(callback_get_flag, [&](lua_State* S) {
        result = find_path(S, path) && lua_toboolean(S, -1) != 0;
        return 0;
    });
    return result;
}

} // namespace dsp::sampler
