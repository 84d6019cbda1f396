#pragma once
// The layer: one playable instrument inside a layer set. The dispatcher renders it once per
// block (or gives it idle work while it is disabled); the layer set keeps its back pointers
// and its shared context in step.
#include <atomic>
#include <cstdint>
#include <string>

#include "base/containers/item_list.h"
#include "fx/core/audio_channel_info.h"
#include "voice/active_voices.h"

class project;

namespace dsp::mixer {
class mixer;
}

namespace dsp::sampler {

class deferred_release_queue;
class multi;
class render_buffers;

class layer_audio {
public:
    // Layer flags.
    static constexpr uint32_t flag_disabled = 0x1;
    static constexpr uint32_t flag_selected = 0x100;
    static constexpr uint32_t flag_ignore_program_changes = 0x100000;
    static constexpr uint32_t initial_flags = 0x200200C4;
    // Second flags: what a replacement takes over from the layer it replaces.
    static constexpr uint32_t keep_settings_on_replace = 0x400;
    static constexpr uint32_t keep_quick_edit_on_replace = 0x1000;
    static constexpr uint32_t initial_second_flags = 13;

    layer_audio(std::string name, int32_t id_counter);
    layer_audio(const layer_audio&) = delete;
    layer_audio& operator=(const layer_audio&) = delete;
    virtual ~layer_audio();

    // The render job of one block, on whichever thread the dispatcher chose, with that
    // thread's scratch.
    virtual void process_block(int32_t frames, render_buffers& scratch);
    // The block's work of a disabled layer, which is not rendered.
    virtual void idle_block(int32_t frames);
    // Hard: everything stops and is let go at once (suspend, reloads). Soft: playing notes
    // are released (before MIDI files are imported).
    virtual void reset_hard();
    virtual void reset_soft();

    // Reloads the performance script; called whenever a layer set takes the layer in.
    void load_performance_script();
    void set_sample_rate(float rate);

    const std::string& get_name() const noexcept { return name_; }
    int32_t get_id_counter() const noexcept { return id_counter_; }
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }
    int32_t get_old_id() const noexcept { return old_id_; }
    void set_old_id(int32_t id) noexcept { old_id_ = id; }
    int32_t get_layer_number() const noexcept { return layer_number_; }
    void set_layer_number(int32_t number) noexcept { layer_number_ = number; }

    // Flags are read by the audio thread while the editor changes them.
    uint32_t get_flags() const noexcept { return flags_.load(std::memory_order_relaxed); }
    void set_flags(uint32_t mask) noexcept { flags_.fetch_or(mask, std::memory_order_relaxed); }
    void clear_flags(uint32_t mask) noexcept { flags_.fetch_and(~mask, std::memory_order_relaxed); }
    bool is_disabled() const noexcept { return (get_flags() & flag_disabled) != 0; }
    bool is_selected() const noexcept { return (get_flags() & flag_selected) != 0; }
    bool ignores_program_changes() const noexcept { return (get_flags() & flag_ignore_program_changes) != 0; }
    void set_selected(bool selected) noexcept { selected ? set_flags(flag_selected) : clear_flags(flag_selected); }
    uint32_t get_second_flags() const noexcept { return second_flags_; }
    void set_second_flags(uint32_t flags) noexcept { second_flags_ = flags; }

    bool is_modified() const noexcept { return modified_ != 0; }
    void set_modified(bool modified) noexcept { modified_ = modified ? 1 : 0; }
    uint8_t get_display_changed() const noexcept { return display_changed_; }
    void set_display_changed(uint8_t value) noexcept { display_changed_ = value; }

    int32_t get_midi_input_port() const noexcept { return midi_port_; }
    int32_t get_midi_input_channel() const noexcept { return midi_channel_; }
    void set_midi_input(int32_t port, int32_t channel) noexcept {
        midi_port_ = port;
        midi_channel_ = channel;
    }
    // -1 when no program change waits to be loaded; the bank is the one selected with it.
    int32_t get_pending_program() const noexcept { return pending_program_; }
    void set_pending_program(int32_t program) noexcept { pending_program_ = program; }
    int32_t get_pending_bank() const noexcept { return pending_bank_; }
    void set_pending_bank(int32_t bank) noexcept { pending_bank_ = bank; }

    // The layout the layer renders in; its mixer channel follows it.
    const audio_channel_info& get_output_configuration() const noexcept { return output_configuration_; }

    float get_sample_rate() const noexcept { return sample_rate_; }
    float get_render_sample_rate() const noexcept { return render_sample_rate_; }

    // The shared context a layer set hands to every layer it holds.
    multi* get_layer_set() const noexcept { return layer_set_; }
    void set_layer_set(multi* set) noexcept { layer_set_ = set; }
    ::project* get_project() const noexcept { return project_; }
    void set_project(::project* owner) noexcept { project_ = owner; }
    dsp::mixer::mixer* get_mixer() const noexcept { return mixer_; }
    void set_mixer(dsp::mixer::mixer* m) noexcept { mixer_ = m; }
    deferred_release_queue* get_release_queue() const noexcept { return release_queue_; }
    int32_t get_stereo_outputs() const noexcept { return stereo_outputs_; }
    int32_t get_mono_outputs() const noexcept { return mono_outputs_; }
    void set_outputs(deferred_release_queue* queue, int32_t stereo_outputs, int32_t mono_outputs) noexcept;

    // The layer's sounding voices, newest first; owned by the thread that renders the layer.
    active_voices_ex& get_voices() noexcept { return voices_; }
    const active_voices_ex& get_voices() const noexcept { return voices_; }

private:
    int32_t id_counter_;
    std::string name_;
    deferred_release_queue* release_queue_ = nullptr;
    active_voices_ex voices_;
    float sample_rate_ = 44100.0f;
    int32_t midi_port_ = 0;
    int32_t midi_channel_ = 0;
    float render_sample_rate_ = 44100.0f;
    std::atomic<uint32_t> flags_{initial_flags};
    uint32_t second_flags_ = initial_second_flags;
    uint8_t modified_ = 0;
    multi* layer_set_ = nullptr;
    ::project* project_ = nullptr;
    dsp::mixer::mixer* mixer_ = nullptr;
    int32_t stereo_outputs_ = 0;
    int32_t mono_outputs_ = 0;
    int32_t id_ = 0;
    int32_t old_id_ = 0;
    int32_t layer_number_ = 0;
    uint8_t display_changed_ = 0;
    int32_t pending_program_ = -1;
    int32_t pending_bank_ = 0;
    audio_channel_info output_configuration_{1};
};

// The owning list every layer lives in (a layer set's, or a destructor job's); its nodes
// come from one shared pool and move between such lists without touching the layer.
using layer_list = Container::owning_list<layer_audio>;
using layer_node = layer_list::node_type;

} // namespace dsp::sampler
