#pragma once
// The VST effect slot (effect type 57): hosts one other maker's VST 2.4 plug-in as an insert
// effect or as a layer's instrument. The plug-in is found by unique id in the plug-in list; its
// state travels as FXB bytes in the slot's chunk, kept verbatim while the plug-in is missing.
//
// Threads: attach, assignment, load_chunk, the channel and rate calls run away from the audio
// thread. The plug-in and everything the block uses are swapped in under the slot lock, which
// the audio thread only try-locks (a block arriving while it is held passes unchanged; a
// parameter set then waits in a queue for the next block); an old plug-in is destroyed after
// the swap. The MIDI and parameter queues have their own spin locks, held only to move or
// insert entries.
//
// A plug-in that hangs: calls from the editor's side go through the slot's call thread and are
// waited for at most a bound (as is the slot lock there). One that does not return in time is
// logged, and the slot is marked unresponsive: from then on it passes audio unchanged, answers
// the editor with defaults at once, and never calls or destroys that plug-in again.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fx/core/dsp_fx_module.h"
#include "modulation/midi_message.h"
#include "sys/spin_lock.h"
#include "vsthost/obl_gui_vst_fx_gui.h"
#include "vsthost/vst_call_thread.h"
#include "vsthost/vst_plugin.h"

namespace vst {
class vst_library_pool;
class vst_master;
} // namespace vst

namespace dsp::sampler {

// The instance a slot owns: its editor's size requests go to the window host.
class obl_oberlune_plugin : public vst::vst_plugin {
public:
    obl_oberlune_plugin(vst::vst_library& library, vst::vst_master& master, obl_gui_vst_fx_gui* gui)
        : vst::vst_plugin(library, master), gui_(gui) {}
    bool size_window(int32_t width, int32_t height) override;

private:
    obl_gui_vst_fx_gui* gui_;
};

class vst_dsp_fx_module : public dsp_fx_module {
public:
    static constexpr int32_t type_id = 57;
    static constexpr int32_t state_version = 1001;
    static constexpr uint32_t record_size = 160;
    // The longest block the plug-in is ever given; longer host blocks are split.
    static constexpr uint32_t max_block = 1024;
    // A plug-in with more inputs or outputs than this is unusable.
    static constexpr int32_t max_plugin_channels = 64;
    static constexpr std::size_t midi_capacity = 512;
    // Parameter values set while the slot lock was taken, waiting for the next block.
    static constexpr std::size_t parameter_capacity = 256;
    static constexpr std::chrono::milliseconds default_call_bound{3000};

    vst_dsp_fx_module(const std::string& instance_name, int32_t id, uint32_t flags, vst::vst_master* master,
                      vst::vst_library_pool* list, obl_gui_vst_fx_gui* gui, int32_t unique_id,
                      int32_t stored_value, const std::string& display_name, const std::string& state_bytes);
    ~vst_dsp_fx_module() override;
    vst_dsp_fx_module(const vst_dsp_fx_module&) = delete;

    // Null for a newer state version or a chunk that is not whole. Errors of attach are
    // swallowed when the chunk holds state bytes, passed on otherwise.
    static std::unique_ptr<vst_dsp_fx_module> create_from_chunk(vst::vst_master* master, vst::vst_library_pool* list,
                                                                obl_gui_vst_fx_gui* gui, const chunks::chunk& chunk);
    // Asks the plug-in for its state (effGetChunk, or its parameters) on the call thread within
    // the bound, holding the editor lock but not the slot lock: the blocks go on meanwhile, as in
    // any host, and attach cannot swap the plug-in under the call. The chunk's size and writing
    // copy the bytes read last.
    void refresh_saved_state() const noexcept override;
    uint32_t get_chunk_size() const override;
    bool save_chunk(void* buffer, uint32_t capacity) const override;
    void load_chunk(const chunks::chunk& chunk) override;
    // Takes the other slot's settings and makes its own instance of the plug-in.
    vst_dsp_fx_module& operator=(const vst_dsp_fx_module& other);

    // Replaces the plug-in: see the file comment. Errors as for create_from_chunk.
    void attach(int32_t unique_id, const std::string& display_name, const std::string& state_bytes);

    int32_t get_type_id() const override { return type_id; }
    const char* get_name() const override { return "vst fx"; }
    const char* get_short_name() const override { return "vst fx"; }

    void set_channel_info(const audio_channel_info& info) override;
    void set_sample_rate(float rate) override;
    void process_replacing(float* const* channels, uint32_t frames, render_buffers& ctx) override;
    void process_bypassed(uint32_t, render_buffers&) override {}
    // Suspends and resumes the plug-in; not on the audio thread, where it does nothing.
    void reset() override;

    int32_t get_parameter_count() const override;
    float get_parameter(int32_t index) const override;
    // On the audio thread: set at once when the slot lock is free, else queued for the next
    // block; never waits.
    void set_parameter(int32_t index, float value) override;
    const char* get_parameter_name(int32_t index) const override;
    // The plug-in's names and values are asked of the plug-in, never under a chain's lock.
    bool reads_its_parameters_itself() const noexcept override { return false; }

    // The plug-in did not return in time: see the file comment.
    bool is_unresponsive() const noexcept { return unresponsive_.load(std::memory_order_acquire); }
    // A call from the editor's side is still inside the plug-in.
    bool is_plugin_held() const noexcept { return calls_->is_held(); }
    // How long the editor's side waits for the plug-in (and for the slot lock).
    void set_call_bound(std::chrono::milliseconds bound) noexcept { call_bound_ = bound; }
    uint64_t get_dropped_parameters() const noexcept { return dropped_parameters_.load(std::memory_order_relaxed); }

    int32_t get_output_count() const;
    // Audio thread or the layer's MIDI dispatch: never allocates; a full queue drops.
    void queue_midi(const midi::midi_message& message);
    uint64_t get_dropped_midi() const noexcept { return dropped_midi_.load(std::memory_order_relaxed); }

    // What the slot's panel shows, published whole whenever attach or a channel layout changes
    // it: the panel reads this copy, never the plug-in or the fields attach rewrites.
    struct panel_view {
        std::string display_name;
        audio_channel_info output{-1, 0};
        const vst::vst_plugin* identity = nullptr; // compared with the window's, never called
    };
    std::shared_ptr<const panel_view> get_panel_view() const;

    // The editor's side: opening and closing wait for an attach to finish swapping; the question
    // reads the published view, so it never waits.
    void open_plugin_editor();
    void close_plugin_editor();
    bool is_plugin_editor_open() const;

    // What the chunk saves: copies, as attach may rewrite them on another thread meanwhile.
    int32_t get_unique_id() const { return copy_record().unique_id; }
    int32_t get_stored_value() const noexcept { return stored_value_; }
    std::string get_display_name() const { return copy_record().display_name; }
    std::string get_state_bytes() const { return copy_record().state_bytes; }
    const audio_channel_info& get_output_info() const noexcept { return output_; }
    bool has_plugin() const noexcept { return plugin_ != nullptr; }
    // Whether the plug-in is an instrument, which makes the slot its layer's sound source; the
    // audio thread's reading of what attach installs.
    bool holds_instrument() const noexcept { return instrument_.load(std::memory_order_relaxed); }
    vst::vst_plugin* get_plugin() const noexcept { return plugin_.get(); }

private:
    // The plug-in's id, name and state bytes as the chunk saves them, copied whole.
    struct record {
        int32_t unique_id = 0;
        std::string display_name;
        std::string state_bytes;
    };
    record copy_record() const;
    // What the block uses, made away from the audio thread and swapped in whole.
    struct runtime {
        std::unique_ptr<obl_oberlune_plugin> plugin;
        audio_channel_info output{-1, 0};
        int32_t inputs = 0;
        int32_t outputs = 0;
        std::vector<std::vector<float>> in;  // the plug-in's inputs
        std::vector<std::vector<float>> out; // its outputs, never the same buffers
        std::vector<float*> in_pointers;
        std::vector<float*> out_pointers;
        void size_buffers(int32_t block_channels);
    };
    // None when there is nothing to negotiate: the configuration then stays as it was.
    static std::optional<audio_channel_info> negotiate(obl_oberlune_plugin& plugin, const audio_channel_info& input);
    void install(runtime& r);
    // The view in place of the one published, which goes outside the lock.
    void publish(std::shared_ptr<const panel_view> view) noexcept;
    void run_piece(float* const* channels, uint32_t offset, uint32_t n);
    void send_midi(uint32_t from, uint32_t to);
    // Editor side: the slot lock within the bound, else the slot is unresponsive.
    bool lock_for_editor() const;
    // Editor side, under the slot lock or the editor lock: f(plugin) on the call thread within
    // the bound, one call at a time.
    template <class F>
    bool call_plugin(F&& f) const;
    void mark_unresponsive(const char* what) const noexcept;
    void queue_parameter(int32_t index, float value) noexcept;
    // Under the slot lock: the queued values reach the plug-in.
    void apply_queued_parameters() noexcept;
    bool find_queued(int32_t index, float& value) const noexcept;

    vst::vst_master* master_;
    int32_t stored_value_;
    // Guards the record: written by attach and by reading the plug-in's state, read by the
    // chunk's writers and the log on other threads. The audio thread never takes it; it is
    // held only to copy or assign the record's fields.
    mutable std::mutex record_lock_;
    int32_t unique_id_ = 0;
    std::string display_name_;
    mutable std::string state_bytes_;
    vst::vst_library_pool* list_;
    std::unique_ptr<obl_oberlune_plugin> plugin_;
    obl_gui_vst_fx_gui* gui_;
    audio_channel_info output_{-1, 0};
    int32_t inputs_ = 0;
    int32_t outputs_ = 0;
    std::vector<std::vector<float>> in_;
    std::vector<std::vector<float>> out_;
    std::vector<float*> in_pointers_;
    std::vector<float*> out_pointers_;
    mutable platform::sys::spin_lock slot_lock_;
    // Held by attach from closing the old editor to the swap, by the editor's side while it
    // opens or closes a plug-in's editor and by a reading of the plug-in's state: the plug-in
    // it reaches is not destroyed meanwhile. The audio thread never takes it.
    mutable std::mutex editor_lock_;
    // The call thread takes one call at a time: callers under the slot lock and under the
    // editor lock queue here, each for at most the bound, trying it as they try the slot lock.
    mutable std::mutex call_lock_;
    // Guards only the copy and the swap of the published view.
    mutable platform::sys::spin_lock view_lock_;
    std::shared_ptr<const panel_view> view_;

    // The MIDI queue in time order, and the audio thread's copy of one block's messages.
    platform::sys::spin_lock midi_lock_;
    std::array<midi::midi_message, midi_capacity> queue_{};
    std::size_t queued_ = 0;
    std::array<midi::midi_message, midi_capacity> block_midi_{};
    std::size_t block_count_ = 0;
    std::vector<uint64_t> events_; // a VstEvents record with room for midi_capacity events
    std::array<VstMidiEvent, midi_capacity> event_records_{};
    std::atomic<uint64_t> dropped_midi_{0};
    std::atomic<bool> accepts_midi_{false}; // an output configuration is negotiated
    std::atomic<bool> instrument_{false};

    struct queued_parameter {
        int32_t index;
        float value;
    };
    mutable platform::sys::spin_lock parameter_lock_;
    std::array<queued_parameter, parameter_capacity> parameters_{};
    std::size_t queued_parameters_ = 0;
    std::atomic<uint64_t> dropped_parameters_{0};

    std::chrono::milliseconds call_bound_ = default_call_bound;
    mutable std::unique_ptr<vst::vst_call_thread> calls_;
    mutable std::atomic<bool> unresponsive_{false};
};

} // namespace dsp::sampler
