#pragma once
// A layer's performance script: the Lua state that shapes every voice before it starts
// (prepare_voice), hears the note-ons (note_on) and keeps a table of persistent values
// (dsp_state) saved with the layer. The editor reads and writes script values through path
// queries and short statements on a Lua thread of its own.
//
// Threads: note_on and prepare_voice run on the thread that renders the layer and only try
// the state's lock (a busy state skips the script for that note); everything else runs on a
// loading, saving or editor thread and waits for it. Failures on the audio thread are kept
// in fixed slots and logged later, off that thread (housekeeping, saving, the editor's calls,
// destruction); every failure is logged with its script, callback and message, once per
// distinct line.
//
// A script stopped for running too long (its budget or its time, lua_call_meter) is off for
// the layer from then on: its hooks are not called again, and notes play as the layer makes
// them (the editor's statements and queries still run, so its state can be read and saved).
// A failed prepare_voice leaves the voice as it was before the script touched it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/chunks/chunk.h"
#include "script/lua.h"
#include "script/lua_table_text.h"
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
    static constexpr int max_state_depth = corvath::table_text::max_depth;
    // Volume envelopes a script may append to one voice.
    static constexpr std::size_t max_script_envelopes = 8;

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
    // Off the audio thread, between blocks (the host's idle calls): for every live engine,
    // logs what its audio-thread calls left, tops its room up and steps its collector, unless
    // the state is busy; tops the script envelopes' pools up.
    static void housekeeping();

    // Whether prep is the voice the running prepare_voice shapes (the only record that takes
    // envelopes); only from inside a call.
    bool is_preparing(const voice_preparation& prep) const noexcept { return preparing_ == &prep; }
    // The script was stopped for running too long and is off for the layer.
    bool is_switched_off() const noexcept { return switched_off_.load(std::memory_order_relaxed); }

    uint32_t get_flags() const noexcept { return flags_; }
    layer_audio* get_layer() const noexcept { return layer_; }
    const script_folders& get_folders() const noexcept { return folders_; }
    const std::string& get_script() const noexcept { return script_; }
    const std::string& get_saved_state() const noexcept { return saved_state_; }
    const script_identity& get_identity() const noexcept { return identity_; }
    // How many audio-thread calls failed, or were skipped for a busy state or a script that is off.
    uint64_t get_failed_calls() const noexcept { return failed_calls_; }
    uint64_t get_skipped_calls() const noexcept { return skipped_calls_; }

private:
    // One failure an audio-thread call left, kept without the heap.
    struct audio_failure {
        const char* callback = nullptr;
        char text[200] = {};
        bool switched_off = false;
    };
    static constexpr int pending_slots = 4;

    void initialize();
    void find_newer_script();
    void scan_script_folder(const std::string& folder_url);
    // Logs text once per distinct text.
    void log_once(const std::string& text);
    // Logs the failure of a callback with the message on top of L's stack (off the audio thread).
    void log_failure(const char* callback, lua_State* L);
    std::string failure_line(const char* callback, std::string_view message, bool switched_off) const;
    // After a failed call: whether it was stopped for its budget, which switches the script off.
    bool note_stop() noexcept;
    void keep_audio_error(lua_State* L, const char* callback) noexcept;
    // Takes the pending failures as log lines; the state is held.
    void take_pending(std::vector<std::string>& lines);
    // Runs a piece on the audio thread when the state is free; false when it failed (the
    // failure is kept for later), was skipped or the script is off.
    template <class F>
    bool run_on_audio_thread(const char* callback, F&& piece) noexcept;
    // Housekeeping for this engine.
    void tend();
    // Pushes the value the path names, or nothing (false).
    bool find_path(lua_State* T, std::string_view path);
    // The editor's path queries: runs read on the editor thread; failures are logged.
    template <class F>
    void query(const char* callback, F&& read);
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
    std::atomic<bool> switched_off_{false};
    // The record the running prepare_voice shapes (under the state lock).
    const voice_preparation* preparing_ = nullptr;

    // Written by the audio thread under the state lock, read off it under the same lock.
    audio_failure pending_[pending_slots];
    int pending_count_ = 0;
    uint64_t failed_calls_ = 0;
    uint64_t skipped_calls_ = 0;
    std::mutex log_mutex_;
    std::set<std::string> logged_;
};

// The 510-byte key of encrypted scripts and layer update scripts: byte i of a file is xored
// with key byte i mod 510. Scrambling and descrambling are the same.
void descramble_script(void* bytes, std::size_t count) noexcept;

// A file reference that stays inside its folder: not empty, not absolute, no "." or ".."
// element, no backslash or NUL.
bool is_contained_file_reference(std::string_view ref) noexcept;

} // namespace dsp::sampler
