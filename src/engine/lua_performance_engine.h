#pragma once
// A layer's performance script: the Lua state that shapes every voice before it starts
// (prepare_voice), hears the note-ons (note_on) and keeps a table of persistent values
// (dsp_state) saved with the layer. The editor reads and writes script values through path
// queries and short statements on a Lua thread of its own.
//
// Threads: note_on and prepare_voice run on the thread that renders the layer and only try
// the state's lock (a busy state skips the script for that note); everything else runs on a
// loading, saving or editor thread and waits for it. Failures on the audio thread are kept
// in a fixed slot and logged later, off that thread, once per error text.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/chunks/chunk.h"
#include "script/lua.h"
#include "sys/critical_region.h"

namespace files {
class file_access;
class library_list;
} // namespace files

namespace dsp::sampler {

class layer_audio;
class voice_preparation;

// Where newer scripts are looked for; either may be null.
struct script_folders {
    const files::file_access* files = nullptr;
    const files::library_list* libraries = nullptr;
};

// A script's identity: name, guid and dotted version.
struct script_identity {
    std::string name;
    std::string guid;
    std::string version;
};

class lua_performance_engine : public corvath::lua {
public:
    static constexpr uint32_t chunk_tag = chunks::make_tag("luae");
    static constexpr uint32_t chunk_version = 1010;
    static constexpr uint32_t flag_ran = 0x1;
    static constexpr uint32_t flag_prepare_voice = 0x2;
    static constexpr uint32_t flag_note_on = 0x4;
    static constexpr uint32_t flag_note_off = 0x8;
    // Deepest dsp_state nesting the serializer writes.
    static constexpr int max_state_depth = 64;

    // A script text (empty: none) with its identity, then initialize.
    lua_performance_engine(layer_audio* layer, script_folders folders, std::string script = {},
                           script_identity identity = {});
    // From a "luae" chunk's payload. Throws err::runtime_error "not a valid lua performance
    // engine chunk!" for another tag and "lua performance engine chunk! newer version needed!"
    // above 1010.
    lua_performance_engine(const chunks::chunk& stored, layer_audio* layer, script_folders folders);
    ~lua_performance_engine() override;

    // Serializes dsp_state (kept as the saved text; a refused table keeps the text before) and
    // appends the "luae" chunk, header included.
    void save_chunk(std::string& out);

    // ---- the audio-side hooks -------------------------------------------------------------
    void note_on(int8_t key, int8_t velocity) noexcept;
    void prepare_voice(voice_preparation& prep) noexcept;

    // ---- the editor side ------------------------------------------------------------------
    void do_string(std::string_view text);
    std::string get_text(std::string_view path);
    bool get_flag(std::string_view path);

    // Runs a text in the main state with the script's globals (the layer's update scripts).
    // False, with the error logged once, when it does not compile or fails.
    bool run_text(std::string_view text, const std::string& chunk_name);

    // "dsp_state = { ... }", or nothing for a table that holds itself or nests too deep.
    std::optional<std::string> serialize_dsp_state();
    // Runs the saved dsp_state text in an empty environment and takes its dsp_state.
    void restore_dsp_state();
    // Logs what the audio thread left (off the audio thread).
    void report_pending_errors();

    uint32_t get_flags() const noexcept { return flags_; }
    layer_audio* get_layer() const noexcept { return layer_; }
    const std::string& get_script() const noexcept { return script_; }
    const std::string& get_saved_state() const noexcept { return saved_state_; }
    const script_identity& get_identity() const noexcept { return identity_; }
    // How many audio-thread calls failed or were skipped for a busy state.
    uint64_t get_failed_calls() const noexcept { return failed_calls_; }
    uint64_t get_skipped_calls() const noexcept { return skipped_calls_; }

private:
    void initialize();
    void find_newer_script();
    void scan_script_folder(const std::string& folder_url);
    // Logs text once per distinct text.
    void log_once(const std::string& text, uint32_t level);
    void keep_audio_error(lua_State* L) noexcept;
    // Runs a piece on the audio thread when the state is free; failures are kept for later.
    template <class F>
    void run_on_audio_thread(F&& piece) noexcept;
    // Pushes the value the path names, or nothing (false).
    bool find_path(lua_State* T, std::string_view path);
    const std::string& chunk_name() const;

    layer_audio* layer_;
    uint32_t flags_ = 0;
    std::string script_;
    std::string saved_state_;
    int prepare_voice_ref_ = 0;
    script_folders folders_;
    platform::sys::critical_region region_;
    bool busy_ = false;
    lua_State* editor_thread_ = nullptr;
    script_identity identity_;
    std::string name_for_messages_;

    // Written by the audio thread under the state lock, read off it under the same lock.
    char pending_error_[256] = {};
    bool error_pending_ = false;
    uint64_t failed_calls_ = 0;
    uint64_t skipped_calls_ = 0;
    std::set<std::string> logged_;
};

// The 510-byte key of encrypted scripts and layer update scripts: byte i of a file is xored
// with key byte i mod 510. Scrambling and descrambling are the same.
void descramble_script(void* bytes, std::size_t count) noexcept;

// A file reference that stays inside its folder: not empty, not absolute, no "." or ".."
// element, no backslash or NUL.
bool is_contained_file_reference(std::string_view ref) noexcept;

} // namespace dsp::sampler
