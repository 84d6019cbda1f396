#pragma once
// The layer: one playable instrument inside a layer set. It maps samples onto keys through
// sections and zones, holds its modules, three built-in insert effects, 128 custom controls,
// the controller values that MIDI and automation drive, and its automation items. The
// dispatcher renders it once per block (or gives it idle work while it is disabled); the layer
// set keeps its back pointers and its shared context in step.
//
// Locks, outermost first (ranked, debug builds abort on a wrong order):
//   layer lock (ticket, shared by the render and the key-map publisher, exclusive for
//   structural edits) > automation lock > learn lock > zone lock (ticket) > host-parameter
//   queue lock > keyboard-state lock > preview lock.
// Control change only tries the automation and learn locks (a controller that meets them held
// is driven at the next block). The MIDI handlers run inside the layer's block on the thread that
// renders it; the changed-value list belongs to that thread alone.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/tools/level_meter.h"
#include "base/chunks/chunk.h"
#include "base/memory/buffers.h"
#include "base/containers/item_list.h"
#include "engine/automation/automation_item.h"
#include "engine/automation/deferred_controllers.h"
#include "engine/engine_locks.h"
#include "engine/layer/layer_changes.h"
#include "engine/layer/layer_legato.h"
#include "engine/layer/layer_modules.h"
#include "engine/layer/layer_level.h"
#include "engine/layer/layer_playback.h"
#include "engine/layer/layer_script_calls.h"
#include "engine/layer/locked_pointer_list.h"
#include "engine/layer/preview_voice_list.h"
#include "engine/mixer/layer_output_lookup.h"
#include "fx/core/audio_channel_info.h"
#include "fx/core/parameter_reading.h"
#include "fx/core/parameter_values.h"
#include "fx/core/value_ramp.h"
#include "modulation/arranger_settings.h"
#include "modulation/dsp_module_list.h"
#include "modulation/midi_base.h"
#include "script/external_mod_source.h"
#include "script/patch_info.h"
#include "voice/active_voices.h"
#include "voice/alternate.h"
#include "voice/keygroup.h"
#include "voice/keyswitch_engine.h"
#include "voice/legato.h"
#include "voice/smoothed_value.h"
#include "voice/tuning.h"
#include "voice/voice_modulation_wiring.h"
#include "voice/zone.h"
#include "voice/tempo_detection.h"
#include "voice/zone_remember_item.h"

class project;
class automation_receiver;
class media_synchronization;

namespace oberlune {
class global_data;
}
namespace quendel::filez {
class audio_load_context;
}
namespace dsp::mixer {
class channel;
class mixer;
}
namespace midi {
class arrange_engine;
class midi_region_ex;
class play_back_list;
}

namespace files {
class file_access;
}

namespace dsp::sampler {

// The levels over the block being rendered (layer_render.cpp, level_pass.h).
struct level_pass;
struct level_line;
struct section_units;
struct voice_path;
class level_change_log;

class deferred_release_queue;
class lua_performance;
class dsp_eq_item;
class dsp_fx_module;
class filter2_dsp_fx_module;
class pleatra_pro_dsp_fx_module;
struct fx_load_context;
class multi;
class render_buffers;
class section_stack;
class vst_dsp_fx_module;
class voice;
struct multi_host_objects;

// One of a layer's 128 custom controls (knobs and buttons of its quick-edit page).
struct custom_control {
    int32_t index = 0;
    float value = 0.0f;
    int32_t send_note = 1;     // 1: the control plays its note
    int32_t auto_note_off = 0; // 1: the note-off follows the note-on at once
    int32_t note = -1;         // -1: none
    std::string name = "- -";
    uint32_t flags = 0;
    uint32_t note_sounding = 0;
    int32_t colour = 0;
};

// A pending "learn the next source" request of a section's modulation assignment.
struct learn_request {
    static constexpr int32_t kind_midi = 0;
    static constexpr int32_t kind_host = 1;
    static constexpr int32_t kind_custom = 2;
    int32_t kind = 0;
    int32_t request_id = 0;
    int32_t section_id = 0;
    int32_t assignment_id = 0;
};

// The alternates of a layer in list order.
using alternate_list = Container::owning_list<alternate>;

// A section inside an alternate, as the structural rebuild finds it.
struct alternate_record {
    std::vector<keygroup*> members;
    alternate* owner = nullptr;
    keygroup* own_section = nullptr;
};

// Two ranked locks held for a scope, outer first.
class layer_audio : public midi::midi_base, public voice_modulation_sources {
public:
    // Layer flags.
    static constexpr uint32_t flag_disabled = 0x1;
    static constexpr uint32_t flag_editing_state = 0x20 | 0x1000 | 0x2000 | 0x4000 | 0x8000;
    static constexpr uint32_t flag_selected = 0x100;
    static constexpr uint32_t flag_legato_bypassed = 0x800;
    static constexpr uint32_t flag_auto_ram_cleaner = 0x10000;
    static constexpr uint32_t flag_show_unsectioned = 0x20000;
    static constexpr uint32_t flag_show_midi_file_zones = 0x20000000;
    static constexpr uint32_t flag_ignore_program_changes = 0x100000;
    static constexpr uint32_t flag_hide_marked_key = 0x40000000;
    static constexpr uint32_t initial_flags = 0x200200C4;
    // Second flags: what a replacement takes over from the layer it replaces.
    static constexpr uint32_t keep_settings_on_replace = 0x400;
    static constexpr uint32_t keep_quick_edit_on_replace = 0x1000;
    static constexpr uint32_t initial_second_flags = 13;
    // Room of the held-note copy the zone map reads.
    static constexpr std::size_t shown_held_note_capacity = 256;

    static constexpr int32_t custom_control_count = 128;
    static constexpr int32_t controller_count = 128;
    // The controller values: 128 controllers, 128 host parameters, 128 custom controls, 129
    // poly pressures, bend, wheel and channel pressure.
    static constexpr int32_t controller_value_count = 3 * 128 + 129 + 3;
    static constexpr std::size_t changed_list_capacity = 2048;
    static constexpr float inactive_value = -2.0f;

    // The "ladc" chunk.
    static constexpr uint32_t ladc_tag = chunks::make_tag("ladc");
    static constexpr uint32_t ladc_version = 2000;
    static constexpr uint32_t ladc_old_version = 1000;
    static constexpr uint32_t ladc_size = 1624;
    static constexpr uint32_t ladc_old_size = 1304;

    // A layer without host objects (tests, readers that only inspect).
    layer_audio(std::string name, int32_t id_counter);
    // The engine's, the loaders' and the editor's layer: the id counter's start value, the
    // engine's host objects and the loading context its built-in effects read through.
    layer_audio(std::string name, int32_t id_counter, const multi_host_objects& host,
                quendel::filez::audio_load_context* context);
    layer_audio(const layer_audio&) = delete;
    layer_audio& operator=(const layer_audio&) = delete;
    ~layer_audio() override;

    // ---- block (layer_render.cpp) ---------------------------------------------------------------
    // The render job of one block, on whichever thread the dispatcher chose, with that
    // thread's scratch.
    virtual void process_block(int32_t frames, render_buffers& scratch);
    // The block's work of a disabled layer, which is not rendered.
    virtual void idle_block(int32_t frames);
    // Marks the thread that runs the layer's block (both of the above) for as long as it
    // lives: the MIDI handlers list the controller values they touch only there.
    class block_scope {
    public:
        explicit block_scope(const layer_audio& layer) noexcept;
        ~block_scope();
        block_scope(const block_scope&) = delete;
        block_scope& operator=(const block_scope&) = delete;

    private:
        const layer_audio* previous_;
    };
    // Inside a block: where its level changes go (the rendering thread's log; none in a block
    // that renders nothing, where they are kept for hold_level_changes). Whatever an earlier
    // block that failed left goes first.
    class level_log_scope {
    public:
        level_log_scope(layer_audio& layer, level_change_log* log) noexcept;
        ~level_log_scope();
        level_log_scope(const level_log_scope&) = delete;
        level_log_scope& operator=(const level_log_scope&) = delete;

    private:
        layer_audio& layer_;
        level_change_log* previous_;
    };
    // Ends the block of every controller value that received points (before the render reads
    // them); keeps listed only those still ramping, whose next block begin_controller_block
    // opens at the start of the next block.
    void end_controller_block(int32_t frames);
    void begin_controller_block() noexcept;
    // Inside the block, while a MIDI message is received: nothing of the layer sounds before
    // its frame (no voice, no effect that may ring), so a value it sets is where the notes
    // start, not a glide into them.
    bool silent_before_receiving() const noexcept;
    // Inside the layer's block: the frame a value it sets takes effect at (the received
    // message's, else the block's first); -1 outside it.
    int32_t block_frame() const noexcept;

    // Any exception of the render: the layer is silent for the block and keeps its locks free.
    // The MIDI input, the modules and the alternates' timers move on even when nothing renders.
    void render_block(int32_t frames, render_buffers& scratch);
    void update_solo_state();
    void update_section_effects_flag();

    // ---- MIDI input and notes (layer_notes.cpp) -------------------------------------------------
    // From the layer set: the message when it comes on the layer's port and, for a channel
    // message, on its channel (or the layer listens on every channel).
    void accept_midi_message(int32_t port, const midi::midi_message& message, bool selected_only);
    // Queues a message for the next block: a note-on of velocity 0 as a note-off of velocity
    // 127; other note-ons through the velocity curve, window and output range (dropped on a
    // disabled layer, or an unselected one when only selected layers play); offsets delayed
    // by the layer's MIDI delay. A lowered delay never moves a message before one that came
    // earlier for the same key, controller or channel value (nor all-notes-off before any
    // note): a note-off never precedes the note-on it ends. Any thread.
    void receive_midi_message(const midi::midi_message& message, bool selected_only);
    // The velocity a note-on reaches the layer with, or -1 when the window drops it.
    int32_t map_velocity(int32_t velocity) const noexcept;

    // A layer on every channel (MIDI channel -1) keeps each channel's notes, voices and pedals
    // apart.
    bool hears_every_channel() const noexcept override { return midi_channel_ == -1; }
    // What the note's release, limits and broadcasts touch: the voices of its own channel on a
    // layer on every channel, all voices on a layer on one channel.
    int32_t note_scope(const midi::held_note& note) const noexcept {
        return hears_every_channel() ? int32_t(note.channel) : midi::every_channel;
    }
    // With a hosted instrument, every message but a note goes to it.
    void receive_message(midi::midi_message& message) override;
    void note_on(const midi::midi_message& message) override;
    void note_off(const midi::midi_message& message) override;
    void sustain_pedal(bool down, int32_t frame_offset, int32_t scope) override;
    void sostenuto_pedal(bool down, int32_t frame_offset, int32_t scope) override;
    void release_pedals(int32_t frame_offset, int32_t scope) override;
    void clear_held_notes(int32_t frame_offset, int32_t scope) override;
    void all_notes_off(int32_t frame_offset, int32_t scope) override;
    // Every track on a layer that merges its channels; on one that hears every channel, the
    // tracks of the message's channel.
    void all_sound_off_generators(int32_t frame_offset, int32_t scope) override;
    // Generated messages: the velocity offset of the layer section's "MIDI player velocity"
    // assignments applied; the sent form also leaves through the MIDI output on the layer's
    // channel.
    void post_message(const midi::midi_message& message) override;
    void post_message_out(const midi::midi_message& message) override;
    int32_t generated_velocity_offset() const;
    void apply_generated_velocity_offset(midi::midi_message& message) const;

    // Every released record that nothing holds any more is processed, in list order.
    void release_notes(int32_t frame_offset);
    void process_note_on(midi::held_note& note, int32_t frame_offset);
    void process_note_off(const midi::held_note& note, int32_t frame_offset);
    // Notes held, sustained or sostenuto-held, by key after mapping.
    const midi::note_list& get_held_notes() const noexcept { return held_notes_; }
    // The received keys of the held-notes list as the last block left it, for the editor: read
    // without a lock on any thread. The counter grows whenever that set of keys changed.
    bool is_key_held(int32_t key) const noexcept;
    int32_t get_held_key_counter() const noexcept { return held_key_counter_.load(std::memory_order_acquire); }
    const note_event_record& get_note_events() const noexcept { return note_events_; }
    int32_t get_note_serial() const noexcept { return note_serial_; }
    int32_t get_activity_count() const noexcept { return activity_count_; }
    int32_t get_sounding_note_count() const noexcept { return sounding_notes_; }
    int32_t get_frame_counter() const noexcept { return frame_counter_; }
    bool any_zone_soloed() const noexcept { return any_zone_soloed_ != 0; }

    // Repetition note: -2 takes the next played key, -1 none. Split note: -2 takes the next
    // played key, -1 no split. The note handler reads them and writes the learned key while the
    // editor sets them: whole atomic values, as are the counters the keyboard displays poll.
    int32_t get_repetition_note() const noexcept { return repetition_note_.load(std::memory_order_relaxed); }
    void set_repetition_note(int32_t key) noexcept { repetition_note_.store(key, std::memory_order_relaxed); }
    int32_t get_split_note() const noexcept { return split_note_.load(std::memory_order_relaxed); }
    void set_split_note(int32_t key) noexcept { split_note_.store(key, std::memory_order_relaxed); }
    int32_t get_split_point() const noexcept { return split_point_.load(std::memory_order_relaxed); }
    void set_split_point(int32_t key) noexcept { split_point_.store(key, std::memory_order_relaxed); }
    int32_t get_split_change_counter() const noexcept { return split_changes_.load(std::memory_order_relaxed); }
    void count_split_change() noexcept { split_changes_.fetch_add(1, std::memory_order_relaxed); }
    int32_t get_key_mapping_change_counter() const noexcept { return key_mapping_changes_.load(std::memory_order_relaxed); }
    void count_key_mapping_change() noexcept { key_mapping_changes_.fetch_add(1, std::memory_order_relaxed); }

    // Velocity settings: curve -100..100, window and output range 0..127, offset -127..127.
    void set_velocity_curve(float curve) noexcept { velocity_curve_.set(curve); }
    void set_velocity_window(int32_t low, int32_t high) noexcept;
    void set_velocity_output(int32_t low, int32_t high) noexcept;
    void set_velocity_offset(int32_t offset) noexcept { velocity_offset_.set(offset); }
    // The layer's velocity to volume depth in dB (0 or more: no velocity sensitivity) and curve.
    void set_velocity_depth(float db, float curve) noexcept;

    // ---- MIDI modules and MIDI-file zones (layer_modules.cpp) ---------------------------------
    // The routing stage's offer: true when a MIDI-file zone (with layer flag bit 27), a step
    // sequencer, an arpeggiator or an arranger took the note. The note's key is transposed in
    // place; a note outside the key range is marked and offered to nothing.
    bool module_note_on(midi::held_note& note, int32_t frame_offset) override;
    void module_note_off(const midi::held_note& note, int32_t frame_offset) override;
    void sequence_stop(int32_t frame_offset) override;
    // Inside the block: the arranger engine's tracks, then the play-back passes.
    void process_midi_players();
    // Outside the audio thread, the layer lock held as writer (or the layer not yet playing):
    // makes the arranger engine and the play-back list once a MIDI-file zone or a note-taking
    // module needs them (and the layer has a clock), gives the passes room for the longest
    // zone region, and keeps one key mask per track-playing module.
    void prepare_midi_players(bool needed = false);
    // Every track and pass stops and is let go at once.
    void stop_midi_players() noexcept;
    // Before a module leaves the layer (the layer lock held as writer): its tracks, and the
    // passes they started, stop.
    void stop_module_tracks(dsp_module& m);
    // From the editor: every track hears key -1, which ends a preview.
    void reset_arranger();
    // Previews from the editor (the layer lock as writer). A region plays from its start at its
    // own tempo; a MIDI file's preview remembers which file plays, so that toggling it again
    // stops it and toggling another file restarts with that one. A file plays at the speed
    // code given (the region's speed codes: 0 as written, 1 half, 2 double, 3 quarter, 4 four
    // times).
    void play_midi_region(midi::midi_region_ex* region);
    bool is_previewing_midi_file(const midi_file_identity& identity) const;
    // The same without waiting: false, with previewing as it was, while another thread holds
    // the layer's lock (a block renders the layer, a loader fills it).
    bool try_is_previewing_midi_file(const midi_file_identity& identity, bool& previewing) const;
    void toggle_midi_file_preview(const midi::midi_region_ex& region, const midi_file_identity& identity,
                                  bool own_tempo, int32_t speed = 0);
    void start_midi_file_preview(const midi::midi_region_ex& region, const midi_file_identity& identity,
                                 bool own_tempo, int32_t speed = 0);
    midi::arrange_engine* get_arrange_engine() const noexcept { return arranger_.get(); }
    midi::play_back_list* get_play_back_list() const noexcept { return players_.get(); }

    // ---- voices (layer_voice_start.cpp) --------------------------------------------------------
    // One zone of one note becomes a voice, registered with the layer and the section; none
    // when the zone has no sample, the section is missing, a play-range assignment vetoes it,
    // the skip runs past the sample or a hook sets bypass.
    voice* start_zone_voice(int32_t frame_offset, zone& z, const midi::held_note& note, int32_t note_event,
                            int32_t group, float gain, const section_stack& stack, keygroup* section,
                            const legato_start& how = {});
    // The layer's velocity to volume gain.
    float velocity_gain(int32_t velocity) const noexcept;
    // A zone's velocity crossfade: 1 inside its range, shaped down across its fades, else 0.
    static float velocity_fade_gain(const zone& z, int32_t velocity) noexcept;
    void set_pre_read_seconds(float seconds) noexcept { pre_read_seconds_ = seconds; }

    // ---- editor previews (the layer lock, so no edit removes the zone under them) -----------------
    void preview_zone(int32_t zone_id, int32_t file_kind, const std::atomic<float>* gain_factor, float gain);
    // The frames [start, end) of the zone's sample; a zone that is gone plays nothing.
    void preview_zone_range(int32_t zone_id, int32_t start_frame, int32_t end_frame, const std::atomic<float>* gain_factor,
                            float gain);
    void stop_preview();

    // ---- display: the block's meters -------------------------------------------------------------
    float get_output_peak(int32_t side) const noexcept { return meter_levels_[side & 1].load(std::memory_order_relaxed); }
    const audio::level_meter& get_channel_meter(int32_t channel) const noexcept { return channel_meters_[std::size_t(channel)]; }

    // ---- resets (layer_midi.cpp) ----------------------------------------------------------------
    // Hard: everything stops and is let go at once (suspend, reloads, structural edits).
    // Soft: playing notes are released.
    virtual void reset_hard();
    virtual void reset_soft();

    // ---- MIDI handlers (layer_midi.cpp) ---------------------------------------------------------
    void modulation_wheel(int32_t frame_offset, float value) override;
    void all_sound_off(int32_t frame_offset, int32_t scope) override;
    void reset_all_controllers(int32_t frame_offset) override;
    void poly_pressure(uint8_t key, int32_t frame_offset, float pressure) override;
    void control_change(uint8_t controller, uint8_t value, int32_t frame_offset) override;
    void bank_select(int32_t bank, int32_t frame_offset) override;
    void program_change(uint8_t program, int32_t frame_offset) override;
    void channel_pressure(int32_t frame_offset, float pressure) override;
    void pitch_bend(int32_t frame_offset, float value) override;

    // Whether program changes are taken ("midi program change" setting); on by default.
    void set_program_changes_enabled(bool on) noexcept { program_changes_enabled_ = on; }

    // Learn requests of modulation assignments (learn lock).
    void add_learn_request(const learn_request& request);
    void remove_learn_request(int32_t request_id);
    // The first request equal to this one in all four words (the learn switch switched off).
    void remove_first_learn_request(const learn_request& request);
    std::vector<learn_request> get_learn_requests() const;
    void complete_learn_requests(int32_t kind, int32_t number);
    // The same with the learn lock held.
    void complete_learn_requests_locked(int32_t kind, int32_t number);

    // From the layer set when the host changes a parameter; applied at the next block.
    void queue_host_parameter(int32_t index, float value);
    // Any thread: a queued value of the host's parameter waits for the block to apply it.
    bool host_parameter_waits(int32_t index) const noexcept {
        return index >= 0 && index < controller_count &&
               host_values_waiting_[std::size_t(index)].load(std::memory_order_acquire) != 0;
    }
    // The render's side: swaps the queues and drives each pair (kind 0 items, learn kind 1).
    // It only tries the locks: pairs that meet a held one wait for the next block.
    void apply_host_parameters(int32_t frame_offset);

    // ---- controller values, the modulation sources (layer_midi.cpp) -----------------------------
    modifier::external_source_ptr pitchbend() const override { return bend_; }
    modifier::external_source_ptr channel_aftertouch() const override { return channel_pressure_; }
    modifier::external_source_ptr poly_aftertouch(uint8_t key) const override;
    modifier::external_source_ptr mod_wheel() const override { return wheel_; }
    modifier::external_source_ptr midi_controller(int32_t number) const override;
    modifier::external_source_ptr host_automation(int32_t slot) const override;
    modifier::external_source_ptr custom_control(int32_t index) const override;
    // Controller values listed as changed in the running block.
    std::size_t get_changed_count() const noexcept { return changed_count_; }

    // ---- custom controls (layer_midi.cpp) -------------------------------------------------------
    const dsp::sampler::custom_control& get_custom_control(int32_t index) const { return controls_.at(std::size_t(index)); }
    // Completes learns of kind 2, enters the value into its controller value and plays the
    // control's note when it crosses the middle.
    virtual void set_custom_control_value(int32_t index, float value);
    void set_custom_control_note(int32_t index, int32_t note);
    // Indices outside 0..127 are ignored.
    void set_custom_control_name(int32_t index, const std::string& name);
    void toggle_custom_control_send_note(int32_t index);
    void toggle_custom_control_auto_note_off(int32_t index);
    void remove_custom_control_assignments(int32_t index);

    // Layer lock and automation lock.
    void reapply_controller_automation();

    // ---- automation, under the automation lock (layer_automation.cpp) ---------------------------
    // The caller holds the automation lock.
    void drive_automation(int32_t kind, int32_t number, float value);
    // Every MIDI-controller assignment that is not bypassed takes its controller's last value
    // again (controllers never moved leave their targets alone): after presets or copied
    // settings changed the targets.
    void reapply_controller_automation_locked();
    void set_target_value(const automation_item& item, float value);
    // The current value of the item's target; none when it does not exist.
    tagged_value get_automation_value(const automation_item& item) const;
    // What a host shows of the item's target when it is a parameter of an effect (a section's
    // insert, the layer's filter or reverb; not a bypass): false for any other target, or when
    // the effect is gone. A bounded copy under the chain's lock.
    bool read_effect_parameter(const automation_item& item, effect_parameter_view& view) const;
    // Takes the automation lock.
    void apply_automation_item(const automation_item& request);
    void set_automation_value(const automation_item& item, float value);
    void sync_custom_controls_from_targets();
    // Whether an assignment of the kind (or any) names the query's target; the automation lock
    // is held for the search only, since the audio thread may complete a learn meanwhile.
    bool has_automation_assignment(int32_t kind, const automation_item& query) const;
    // Copies of the container under the automation lock.
    automation_container get_automation() const;
    void set_automation(const automation_container& items);
    std::vector<automation_item> get_note_learn_items() const;
    bool assigns_host_parameter(int32_t parameter) const;
    void mark_host_parameters(uint8_t* marks) const;
    // marks[n] = 1 for every host parameter n that a change of the target feeds back to, as
    // set_automation_value does: its items that are not bypassed, through the custom controls
    // they drive. The automation lock is held for the walk only.
    void mark_fed_host_parameters(const automation_item& target, uint8_t* marks) const;
    // The first item of host parameter n into found (its layer id set to this layer's); false
    // when none. What the host's parameter list names the parameter after.
    bool find_host_assignment(int32_t number, automation_item& found) const;
    // A digest of the layer's host-parameter items: their numbers and targets.
    uint64_t host_assignment_digest() const;
    // Drops the items whose target no longer answers.
    void drop_dangling_automation();
    // The loader's step for layers of files written before some effect parameters changed
    // their control taper: every item of a section's insert effect that the layer has is
    // converted for that effect's type (automation_item::convert_for_effect). On a layer that
    // is not rendered yet.
    void convert_old_effect_items(automation_container& items);
    ranked_spin_lock& get_automation_lock() noexcept { return automation_lock_; }
    // Guards the learn requests and the note learn targets; the block only tries it.
    ranked_spin_lock& get_learn_lock() noexcept { return learn_lock_; }
    // set_automation_value without the lock, for a caller that holds it: every item of the
    // target (not bypassed) feeds its source back (custom controls, MIDI controllers sent out,
    // host parameters), then the target is written. Each custom control is fed at most once per
    // call, so items that drive custom controls in a ring end.
    void feed_back_and_set_target(const automation_item& target, float value);

    // ---- custom controls and assignments, under the automation lock (layer_automation.cpp) ------
    // 1: a note button. A sounding note ends first.
    void set_custom_control_type(int32_t index, int32_t type);
    // On: the note-off follows the note-on at once. A sounding note ends first.
    void set_custom_control_trigger(int32_t index, bool on);
    // Custom controls waiting for the next played key as their note (learn lock).
    void add_note_learn_target(const automation_item& target);
    // True when one was removed.
    bool remove_note_learn_target(const automation_item& target);
    // Items of that source go; for custom controls the sections' assignments from it are
    // switched off as well.
    void remove_source_automation(int32_t kind, int32_t number);
    // By an item or an enabled section assignment.
    bool is_custom_control_assigned(int32_t index) const;
    bool is_host_parameter_assigned(int32_t number) const;
    // The quick-edit menu's removals: items from knobs (index bit 3 clear) or buttons (set),
    // with the section assignments from custom controls 0..7 switched off; and items whose
    // target is a knob, a button or any custom control.
    void remove_custom_knob_assignments();
    void remove_custom_button_assignments();
    void remove_custom_knob_automation();
    void remove_custom_button_automation();
    void remove_custom_automation();
    // The items of target type 9 become copies of the other layer's.
    void copy_layer_value_automation(const layer_audio& other);
    // The layer's Pleatra amount, 0..1 (kept as a percentage in 0.1 steps).
    float get_pleatra_amount() const noexcept;
    void set_pleatra_amount(float amount);

    // The "ladc" chunk: false (nothing written) for a buffer under 1624 bytes.
    bool write_controller_values(void* buffer, std::size_t capacity) const;
    // err::runtime_error for a wrong tag, an unknown version or a chunk shorter than its
    // version's fields.
    void read_controller_values(const chunks::chunk& stored);

    // ---- stored records the patch files hold (layer_records.cpp) --------------------------------
    // "lyrf": the layer's own values (identity, flags, levels, key and velocity windows, tone
    // and EQ, arranger and editing values, channel layout); layout in docs/formats.md.
    static constexpr uint32_t fields_tag = chunks::make_tag("lyrf");
    static constexpr uint32_t fields_version = 1000;
    static constexpr uint32_t fields_size = 228;
    // Records written before the channel layout was stored end at the EQ bands; they are
    // stereo.
    static constexpr uint32_t fields_size_without_layout = 224;
    std::size_t write_fields(std::string& out) const;
    // Throws err::runtime_error for another tag, a newer version or a short record; then
    // nothing has changed. Values are held to their ranges; a layout this build does not know
    // reads as stereo and is logged. The sections and inserts read after the record take the
    // layout with fit_channel_layout.
    void read_fields(const chunks::chunk& stored);
    // "qept": the quick-edit page, 128 "cccr" custom-control records and an "auct" chunk with
    // the items of target types 9 and 10.
    static constexpr uint32_t quick_edit_tag = chunks::make_tag("qept");
    static constexpr uint32_t quick_edit_version = 1100;
    static constexpr uint32_t quick_edit_head_size = 128;
    std::size_t get_quick_edit_chunk_size() const;
    // False, nothing written, when capacity is below the size.
    bool write_quick_edit_chunk(void* buffer, std::size_t capacity) const;
    // Each "cccr" replaces the control of its index (0..127) but its current value; an "auct"
    // replaces the custom-control items and applies its own. A stored layer's own page
    // (with_values) gives each control its stored value as well: a preset keeps the values
    // turned, a reloaded layer has the ones it was saved with. Throws err::runtime_error
    // "quick edit presets chunk is not valid!" for another tag and "version of quick edit
    // presets chunk is not valid!" for a version above 1100.
    void read_quick_edit_chunk(const chunks::chunk& stored, bool with_values = false);
    // A loader's zone, with the id it was stored with; the caller rebuilds the structure after.
    void take_loaded_zone(zone_ptr z);
    patch_info& get_info() noexcept { return info_; }
    const patch_info& get_info() const noexcept { return info_; }

    // ---- layer values (layer_audio.cpp, copies in layer_settings_transfer.cpp) ------------------
    float get_volume_db() const noexcept { return volume_.get_value().get(); }
    float get_pan() const noexcept { return pan_.get_value().get(); }
    float get_tune() const noexcept { return tune_.get(); }
    float get_tone() const noexcept { return tone_.get(); }
    float get_level_db() const noexcept { return level_.get(); }
    float get_balance() const noexcept { return balance_.get(); }
    float get_velocity_curve() const noexcept { return velocity_curve_.get(); }
    int32_t get_transpose() const noexcept { return transpose_.get(); }
    int32_t get_velocity_low() const noexcept { return velocity_low_.get(); }
    int32_t get_velocity_high() const noexcept { return velocity_high_.get(); }
    int32_t get_velocity_out_low() const noexcept { return velocity_out_low_.get(); }
    int32_t get_velocity_out_high() const noexcept { return velocity_out_high_.get(); }
    int32_t get_velocity_offset() const noexcept { return velocity_offset_.get(); }
    const values::time_frames<100>& get_midi_delay() const noexcept { return midi_delay_; }
    void set_midi_delay_ms(float ms) { midi_delay_.set(ms); }
    float get_convolution_level() const noexcept { return convolution_level_.get(); }
    void set_convolution_level(float percent) noexcept;
    float get_arranger_percent(int32_t which) const noexcept { return arranger_percent_[std::size_t(which & 3)]; }
    // Swing and the three randomisations of MIDI-file zones, held to 0..100.
    void set_arranger_percent(int32_t which, float percent) noexcept {
        arranger_percent_[std::size_t(which & 3)] = !(percent > 0.0f) ? 0.0f : percent < 100.0f ? percent : 100.0f;
    }
    int32_t get_arranger_mode() const noexcept { return arranger_mode_; }
    int32_t get_arranger_note_value() const noexcept { return arranger_note_value_; }
    int32_t get_key_low() const noexcept { return key_low_; }
    int32_t get_key_high() const noexcept { return key_high_; }
    const dsp_eq_item& get_low_band() const noexcept { return *low_band_; }
    const dsp_eq_item& get_high_band() const noexcept { return *high_band_; }
    filter2_dsp_fx_module& get_filter() noexcept { return *filter_; }
    // The layer's own convolution reverb (type 49, "pleatra"): bypassed until a person or a
    // layer file turns it on, without an impulse until one is chosen.
    pleatra_pro_dsp_fx_module& get_convolution() noexcept { return *convolution_; }
    const pleatra_pro_dsp_fx_module& get_convolution() const noexcept { return *convolution_; }
    vst_dsp_fx_module* get_plugin_slot() noexcept { return plugin_slot_.get(); }

    // Takes over the layer-wide settings of another layer (the one it replaces, or one the
    // editor names): the layer values, the quick-edit page, the filter and Pleatra inserts, the
    // layer-value automation, and the layer section with the modules its assignments use and
    // its automation. Effects of the copied section are made with the context's host objects.
    void copy_layer_settings(layer_audio& from, const fx_load_context& effects);
    void copy_layer_settings(layer_audio& from);
    // Takes over the quick-edit page: custom controls and automation items.
    void copy_quick_edit(const layer_audio& from);

    // ---- settings (layer_audio.cpp) -------------------------------------------------------------
    void set_layer_disabled(bool disabled);
    void set_transpose(float normalized);
    void set_transpose_semitones(int32_t semitones);
    void set_key_range_low(int32_t key);
    void set_key_range_high(int32_t key);
    void set_midi_input(int32_t port, int32_t channel);
    void clear_midi_queues();

    // ---- structure (layer_audio.cpp, layer_section_replace.cpp) ---------------------------------
    // Section N becomes the first section of the loaded layer, with its zones and the modules
    // its assignments use (they move over with new ids); N keeps its volume, mute and editing
    // selection. An id no section has changes nothing.
    void replace_section_from_layer(int32_t section_id, layer_audio& loaded, const fx_load_context& effects);
    // The caller holds the layer lock exclusively (or is the constructor).
    void rebuild_structure();
    void rebuild_modulation();
    // Layer lock: clears the insert chains' modulation links, then both rebuilds.
    void refresh_sections();
    void publish_keyboard_state();
    // Into a zeroed 128-byte buffer: 1 audio zone, 2 MIDI-file zone, 4 keyswitch, 8 highlighted.
    void compute_key_map(uint8_t* map) const;
    void get_keyboard_state(uint8_t* map);
    void get_published_keyboard_state(uint8_t* map, int32_t* change_count);

    // ---- zones (layer_zones.cpp; edits layer_zone_edit.cpp; menu commands layer_zone_commands.cpp) --
    // Adds a copy; returns its id. The caller holds the layer lock.
    int32_t add_zone(const zone& z);
    void remove_zone(int32_t zone_id);
    void remove_selected_zones();
    // Ask first (no lock held while asking); none selected asks nothing.
    void delete_selected_zones(const void* parent_window = nullptr);
    void trim_to_selected_zones(const void* parent_window = nullptr);
    void clear_dangling_zone_sections();
    // Undo is one step deep: the snapshot is a copy of every zone (sample data shared, so one
    // zone record each) and a new snapshot replaces it. Undo and redo exchange it with the
    // zone list, stopping the layer's voices first.
    void save_undo_zones();
    // The snapshot (copies of every zone, as save_undo_zones takes them) becomes the undo step:
    // the zone map takes one at a press and keeps it only once the press changed something.
    void keep_undo_zones(zone_vector snapshot);
    // One step of the zone map's drag: the change writes the zones with the layer lock and the
    // zone lock held exclusively, so no block, note start or loader reads a zone half-written;
    // then the lookups are rebuilt under the same layer hold and the zone change count rises.
    void edit_zones(const std::function<void()>& change);
    void clear_undo();
    void undo_zones();
    void redo_zones();
    // Zones that left the layer while a voice still read their sample parts; each goes with the
    // first retirement after its voices ended.
    std::size_t get_retired_zone_count() const;
    bool has_undo() const noexcept { return undo_available_ != 0; }
    bool has_redo() const noexcept { return redo_available_ != 0; }
    // Selection, under the shared zone lock (the render only reads the bits).
    void deselect_all_zones();
    // An id no section has keeps the selection.
    void select_section_zones(int32_t section_id);
    void select_unassigned_zones();
    void select_midi_zones();
    void select_visible_zones();
    void invert_zone_selection();
    void deselect_invisible_zones();
    void deselect_visible_zones();
    // Zone menu commands on the selected zones (shared zone lock). Root keys take the highest,
    // the lowest or the middle key; play mode, mute and solo take an undo snapshot first.
    void root_key_up();
    void root_key_down();
    void root_key_center();
    // Every selected zone, in list order, under the shared zone lock.
    void apply_to_selected_zones(void (*operation)(zone&));
    // Lowest and highest velocity mirrored (127 - high, 127 - low).
    void invert_selected_zones_velocity();
    // Flips the selection of every visible zone overlapping the keys and velocities (inclusive).
    void toggle_zone_selection_in_area(int32_t key_low, int32_t key_high, int32_t velocity_low, int32_t velocity_high);
    int32_t count_visible_zones() const;
    // 0 when no audio zone is selected, the common mode, -1 when they differ.
    int32_t get_selected_zones_play_mode() const;
    void set_selected_zones_play_mode(int32_t mode);
    // Looped zones: one frame more of loop, at most the sample's length.
    void increment_selected_zones_loop_end();
    void mute_selected_zones();
    void unmute_selected_zones();
    // -2 none selected, 0 or 1 all alike, -1 differing (solo leaves MIDI-file zones out).
    int32_t get_selected_zones_mute() const;
    void solo_selected_zones() { set_selected_zones_solo(true); }
    void unsolo_selected_zones() { set_selected_zones_solo(false); }
    int32_t get_selected_zones_solo() const;
    // Layer lock: recomputes whether any zone is soloed once a solo edit raised the flag.
    void refresh_solo_state();
    // Rebuilds the lookup entries and remember items of one zone after its section changed.
    void rebuild_zone_lookup_for(zone& z);
    // Appends the reference as it is (no id, no lookup): loaders rebuild when done.
    void add_zone_reference(zone_ptr z);
    // A copy under a new id, entered in its section's lookup. The caller holds the layer lock.
    int32_t add_zone_copy(const zone& z);
    // The layer's data mode, 0 standard playback, 1 Elastique: every zone's sample follows;
    // sounding voices go on with it.
    void set_elastique_mode(int32_t mode);
    int32_t get_elastique_mode() const noexcept { return data_mode_; }
    // Where the zones' samples are read from: 0 streamed from disk, 1 held in memory. Loads
    // take the setting as their whole-sample flag; a change takes effect with the next reload.
    static constexpr int8_t read_from_disk = 0;
    static constexpr int8_t read_from_ram = 1;
    int8_t get_data_source() const noexcept { return data_source_; }
    void set_data_source(int8_t source) noexcept { data_source_ = source == read_from_ram ? read_from_ram : read_from_disk; }
    bool reads_whole_samples() const noexcept { return data_source_ == read_from_ram; }
    // With exactly one zone selected: asks for a file and replaces that zone's audio; a file
    // outside every known root is refused with an alert.
    void replace_selected_zone_file(const void* parent_window, quendel::filez::audio_load_context& context);
    // The first selected zone takes the audio at the URL (voices stop first).
    void replace_selected_zone_audio(const std::string& url, quendel::filez::audio_load_context& context);
    // -2 without zones; -1 none selected or differing; else the common flag, 0 or 1.
    int32_t get_selected_zones_reverse() const;
    // -1 without zones, none selected or differing; else the common flag, 0 or 1.
    int32_t get_selected_zones_switch() const;
    // These take an undo snapshot first.
    void set_selected_zones_switch(bool on);
    void set_selected_zones_reverse(bool on);
    void assign_selected_zones_to_section(int32_t section_id);
    void replace_section_zones_with_selected(int32_t section_id);
    void remove_all_zones();
    void remove_all_audio_zones();
    // remove_zone under the layer lock.
    void remove_zone_locked(int32_t zone_id);
    // With a reference for the caller; null when the layer has no audio zone.
    zone_ptr get_first_audio_zone() const;
    // Under the zone lock: how many zones are selected, and the first selected one with a
    // reference for the caller (null when none is).
    int32_t count_selected_zones() const;
    zone_ptr get_first_selected_zone() const;
    // The key the editor's keyboards mark: the root key of the one selected zone; -1 with
    // another count, a root outside 0..127, or the layer flag that hides it.
    int32_t get_marked_key() const;
    bool is_zone_visible(const zone& z) const noexcept;
    zone_vector get_zones() const;
    // The same into a vector of the caller's, whose earlier references go.
    void copy_zones_to(zone_vector& out) const;
    // The zone with the id, counted, or null; under the zone lock's read side.
    zone_ptr get_zone_by_id(int32_t id) const;
    std::size_t get_zone_count() const;
    // The remember list: pinned start pages of every zone's sample.
    void rebuild_remember_list();
    // The zone's own items only.
    void rebuild_remember_items_for(zone& z);
    void clear_remember_list();
    std::size_t get_remember_count() const;
    // Editor thread: the list changes only there.
    const zone_remember_list& get_remember_list() const noexcept { return remember_; }

    void release_zone_samples();
    // The layer set's reload (skips what the RAM cleaner released) or the menu's (all).
    void reload_zone_samples(quendel::filez::audio_load_context& loader, bool skip_cleaned);
    // The same in three steps, for a reload of many layers that holds no lock while it asks:
    // the zones without their sample, listed under the zone lock; their samples found with no
    // lock and without the layer (the pools may ask the person where one went, meanwhile the
    // layer may go); then taken in by the layer, if it is still there, with its blocks held off.
    struct zone_reload {
        std::vector<std::pair<zone_ptr, zone_sample::found_audio>> zones;
        bool whole_samples = false;
        void find(quendel::filez::audio_load_context& loader);
    };
    zone_reload zones_to_reload(bool skip_cleaned) const;
    void take_reloaded(zone_reload& found);
    void set_auto_ram_cleaner(bool on, quendel::filez::audio_load_context* loader);
    void reset_auto_ram_cleaner();
    // Layer lock: the lookups rebuilt and the layer hard-reset, then the sample data of every
    // zone no voice started since the counts were reset goes.
    void release_unused_zone_samples();
    // The selected zones, or only the zone given (the sample page's, selected or not), read
    // their loop, play mode and slice length from their samples again (voices stop).
    void update_zone_file_info(const zone* only = nullptr);
    void release_effect_data();
    void reload_effect_data(quendel::filez::audio_load_context* loader);

    // ---- sections and modules (layer_zones.cpp, layer_section_modulation.cpp) -------------------
    keygroups& get_sections() noexcept { return sections_; }
    const keygroups& get_sections() const noexcept { return sections_; }
    keygroup* find_section(int32_t id) const noexcept { return sections_.find_by_id(id); }
    keygroup* get_default_section() const noexcept { return default_section_; }
    alternate_list& get_alternates() noexcept { return alternates_; }
    legato_list& get_legatos() noexcept { return legatos_; }
    dsp_module_list& get_modules() noexcept { return modules_; }
    // The instance's musical clock the layer's modules follow.
    media_synchronization* get_host_clock() const noexcept { return clock_; }
    keyswitch_engine& get_keyswitch_engine() noexcept { return keyswitches_; }
    tuning& get_tuning() noexcept { return tuning_; }
    // The tuning file the layer's tuning came from or was saved to; "" for the standard one.
    const std::string& get_tuning_url() const noexcept { return tuning_url_; }
    void set_tuning_url(const std::string& url) { tuning_url_ = url; }
    // The quick-edit preset last loaded into the layer or saved from it; "" when none.
    const std::string& get_quick_edit_preset_url() const noexcept { return quick_edit_preset_url_; }
    void set_quick_edit_preset_url(const std::string& url) { quick_edit_preset_url_ = url; }
    const std::vector<alternate_record>& get_alternate_sections() const noexcept { return alternate_sections_; }
    const std::vector<keygroup*>& get_free_sections() const noexcept { return free_sections_; }
    const std::vector<keygroup*>& get_free_sections_without_legato() const noexcept { return free_without_legato_; }
    const std::vector<performance*>& get_note_on_list() const noexcept { return note_on_list_; }
    const zone_vector& get_midi_file_zones() const noexcept { return midi_file_zones_; }
    bool has_section_effects() const noexcept { return section_effects_ != 0; }
    bool has_hand_sections() const noexcept { return hand_mode_ != 0; }
    // Hands an assignment to a section; its new id, 0 when refused (layer-only sources outside
    // the layer section, an unknown section). The caller holds the layer lock.
    int32_t add_section_modifier_unlocked(int32_t section_id, std::unique_ptr<dsp_modifier> assignment);
    // The modulation editor's edits (layer lock); an unknown section or assignment changes
    // nothing. Removing stops the voices, and modules no assignment uses any more go.
    void remove_selected_section_modifiers(int32_t section_id);
    void remove_all_section_modifiers(int32_t section_id);
    // The same, with the section's modifier file path emptied: the rack menu's removal and its
    // preset load. Assignments with the keep flag stay; modules no section uses go.
    void clear_section_modifiers(int32_t section_id);
    // Selection marks of the rack menu (no lock: the marks are the editor's, read atomically):
    // the section's assignments, the modules' open mark (2) and their selected mark (4).
    void deselect_section_modifiers(int32_t section_id) { clear_modifier_marks(section_id); }
    void close_modules() { clear_module_marks(0x2); }
    void deselect_modules() { clear_module_marks(0x4); }
    // The key area of a note-on assignment, from a normalised value.
    void set_section_modifier_max_area_key(int32_t section_id, int32_t assignment_id, float value);
    void set_section_modifier_min_area_key(int32_t section_id, int32_t assignment_id, float value);
    void set_section_modifier_source(int32_t section_id, int32_t assignment_id, int32_t kind, int32_t module_id);
    void set_section_modifier_destination(int32_t section_id, int32_t assignment_id, int32_t kind, int32_t object_id,
                                          int32_t parameter);
    // The key areas the layer section gives a MIDI module (none while it is muted). No lock:
    // the render asks inside the layer's block.
    bool is_key_in_module_key_area(int32_t key, int32_t module_id) const noexcept;
    void mark_module_key_areas(uint8_t* keys, int32_t module_id) const noexcept;
    // Builds the modulator of an assignment whose destination is an insert effect of the
    // section and attaches it there; module sources nest through the stack's assignments at
    // most ten levels deep.
    void add_effect_modifier(const dsp_modifier& assignment, keygroup& section, const section_stack& stack);
    // The nested modulator of an assignment at that depth; none above 9.
    std::unique_ptr<modifier::value_modifier> make_effect_modulator(const dsp_modifier& assignment,
                                                                    const section_stack& stack, int32_t depth);
    void reset_and_refresh();
    void remove_orphaned_modules();
    bool has_free_sections() const noexcept;
    // Whether a section sends to the bus, or outputs to the mixer output, with that id.
    bool is_bus_used(int32_t bus_id) const noexcept;
    bool is_output_used(int32_t output_id) const noexcept;
    void restart_alternates();
    void mark_modules_of_section(int32_t section_id);
    // Over the sections selected for module editing: -2 none, 1 or 0 all alike, 0.5 mixed.
    float get_section_option_a() const noexcept { return get_section_option(keygroup::flag_synthesis); }
    float get_section_option_b() const noexcept { return get_section_option(keygroup::flag_tempo_sync); }
    void set_section_option_a(float value) noexcept { set_section_option(keygroup::flag_synthesis, value); }
    void set_section_option_b(float value) noexcept { set_section_option(keygroup::flag_tempo_sync, value); }
    void reset_editing_state();

    // ---- the layer strip's and zone page's edits (layer_zone_edit.cpp, layer_zone_tempo.cpp) -----
    // A layer value of the automation's group 0 (volume 0, pan 1, tune 2, velocity level range
    // 4, velocity level curve 19, velocity curve 20, time value 22, velocity offset 23) from a
    // control value held to 0..1, through the conversion automation uses; the volume's ramp
    // restarts only when its gain changed.
    void set_layer_value_normalized(int32_t parameter, float n) { set_layer_value(parameter, 0, values::clamp_control(n)); }
    // tone = int(n x 2000 + 0.5) x 0.1 - 100; the low band then gets -0.09 x tone dB and the
    // high band +0.09 x tone dB, each restarting its ramp when its gain changed.
    void set_tone(float n) noexcept { apply_tone(n); }
    // Queues a tempo measurement of every selected zone that has a sample on the worker and
    // returns the jobs. The zone lock is held only while the counted references are taken: the
    // jobs decode whole samples while every block goes on taking the lock.
    std::vector<tempo_detection_job_ptr> analyse_selected_zones_tempo(synchronization::async_task_ex& worker) const;
    // The zone map changed (the keyboards and the zone editor redraw from the counter).
    void count_zone_change() noexcept { zone_change_count_.fetch_add(1, std::memory_order_relaxed); }
    int32_t next_id() noexcept { return ++id_counter_; }

    // ---- structure edits (layer_structure.cpp) --------------------------------------------------
    // Each takes the layer lock exclusively (the render waits a block at most) and the
    // automation lock inside it, and rebuilds routing and modulation before letting go.
    // Appends the section with the next id; returns it (0, nothing added, for null).
    int32_t add_keygroup(std::unique_ptr<keygroup> section);
    // The same, keeping the section's own id.
    int32_t add_keygroup_keeping_id(std::unique_ptr<keygroup> section);
    // Stops the layer's voices first. err::runtime_error, nothing changed, for an unknown id.
    void remove_keygroup(int32_t id);
    void rename_section(int32_t id, const std::string& name);
    // When no section is edit-selected, the layer section becomes so.
    void ensure_edit_selection();

    // ---- section editing (layer_sections.cpp, layer_structure.cpp) ------------------------------
    // Only ordinary sections (alternate link 0) are listed, selected, counted and deleted here; a
    // free section is one that no alternate contains.
    // Edit selection (flag 0x1000), no lock: an alternate id nobody has changes nothing.
    void select_alternate_sections_for_editing(int32_t alternate_id) { mark_alternate_sections(alternate_id, keygroup::flag_edit_selected, true); }
    void deselect_alternate_sections_for_editing(int32_t alternate_id) { mark_alternate_sections(alternate_id, keygroup::flag_edit_selected, false); }
    void select_free_sections_for_editing() { mark_sections(false, true); }
    void deselect_free_sections_for_editing() { mark_sections(false, false); }
    void select_alternate_members_for_editing() { mark_sections(true, true); }
    void deselect_alternate_members_for_editing() { mark_sections(true, false); }
    bool is_default_section_edit_selected() const noexcept;
    // Every section with flag 0x1000, the layer section and the alternates' own included.
    int32_t count_edit_selected_sections() const noexcept;
    // The one edit-selected section; null for none or several.
    keygroup* get_single_edit_selected_section() const noexcept;
    // List selection (flag 0x2000) and the counts of the menus.
    void select_sections_in_alternate(int32_t alternate_id) { mark_alternate_sections(alternate_id, keygroup::flag_shown, true); }
    void deselect_sections_in_alternate(int32_t alternate_id) { mark_alternate_sections(alternate_id, keygroup::flag_shown, false); }
    int32_t count_sections_in_alternate(int32_t alternate_id) const;
    int32_t count_selected_sections_in_alternate(int32_t alternate_id) const;
    int32_t count_free_sections() const;
    // The rows selected in the mapping list: the sections shown (flag 0x2000), and one each for
    // the rows of the files in no section (layer flag 0x20000) and of the MIDI files (0x20000000).
    // Above the section count by up to 2.
    int32_t count_selected_mapping_rows() const noexcept;
    // Sections no zone refers to (MIDI-file zones count as well).
    int32_t count_empty_sections() const;
    // Removes every ordinary list-selected section; its zones stay, pointing at no section.
    // Stops the layer's voices and clears the undo when a section goes.
    void delete_selected_sections();
    // The same with the sections' zones, after a Yes to the question when ask is set.
    void delete_selected_sections_with_zones(bool ask, const void* parent_window = nullptr);
    // After a Yes: the project's mixer loses the sections' channels and the layer every
    // ordinary section.
    void delete_all_sections(::project& owner, const void* parent_window = nullptr);
    // Every ordinary section goes (layer lock, automation lock).
    void remove_free_sections();
    // After a Yes: every ordinary section no zone refers to goes, with its automation.
    void delete_empty_sections(const void* parent_window = nullptr);
    // Appends the ids of the modules that are sources of the section's assignments.
    void list_modules_used_by_section(int32_t section_id, std::vector<int32_t>& ids) const;
    // Moves the module at position out of from (another layer's list) to the end of this
    // layer's, under a new id; returns it. add_module takes the layer lock, adopt_module
    // expects it held.
    int32_t add_module(dsp_module_list& from, dsp_module_list::iterator position);
    int32_t adopt_module(dsp_module_list& from, dsp_module_list::iterator position);
    int32_t add_dsp_module(std::unique_ptr<dsp_module> module);
    // The rack's reorder: the module with id goes just before (after) the module with
    // other_id, relinked under the layer lock, so the render never walks a half-linked list.
    // Nothing moves when either id is not in the list or they are the same; a module already
    // in its place is not relinked. The structure counts around the move tell the rack
    // whether only this move happened since it built its views.
    struct module_move {
        bool moved = false;
        uint64_t count_before = 0;
        uint64_t count_after = 0;
    };
    module_move move_module_before(int32_t module_id, int32_t before_id);
    module_move move_module_after(int32_t module_id, int32_t after_id);
    // The routing editor's reorder: in the modulation list of the section with section_id,
    // the assignment with id goes just before (after) the one with other_id, relinked under the
    // layer lock. The same rules and counts as the module move; an unknown section moves nothing.
    module_move move_section_modifier_before(int32_t section_id, int32_t assignment_id, int32_t before_id);
    module_move move_section_modifier_after(int32_t section_id, int32_t assignment_id, int32_t after_id);
    // "midi module/<name>/...": the named module's info text for the rest of the path; else "".
    std::string get_midi_module_info(const std::string& path) const;
    // The three built-in inserts take the module's settings and identity (its bypass with them),
    // then the layer's channels and rate. Not while the layer renders.
    void set_filter_module(const filter2_dsp_fx_module& module);
    void set_pleatra_module(const pleatra_pro_dsp_fx_module& module);
    void set_vst_fx(const vst_dsp_fx_module& module);
    // 1: the layer plays through the pitch-and-time kit (Elastique), 0 standard playback.
    int32_t get_data_mode() const noexcept { return data_mode_; }
    // The main view's page the layer remembers (when the project keeps a page per layer).
    int32_t get_edit_page() const noexcept { return edit_page_; }
    // The quick-edit page's custom-control page, 0 to 7, that the page menu chose; a value
    // outside that range shows none of the eight pages.
    int32_t get_custom_control_page() const noexcept { return custom_control_page_; }
    void set_custom_control_page(int32_t page) noexcept { custom_control_page_ = page; }
    // What the zone editor remembers of the layer: its zoom levels (shift counts) and the first
    // key and velocity row it showed. The editor holds them to its ranges when it reads them.
    struct zone_editor_state {
        int32_t horizontal_zoom = 0;
        int32_t vertical_zoom = 0;
        int32_t key_scroll = 0;
        int32_t velocity_scroll = 0;
    };
    const zone_editor_state& get_zone_editor_state() const noexcept { return zone_editor_; }
    zone_editor_state& get_zone_editor_state() noexcept { return zone_editor_; }
    void set_edit_page(int32_t page) noexcept { edit_page_ = page; }
    // The editor's view options of the layer; bit 11: alternates and sections are listed by name.
    static constexpr uint32_t view_alphabetical = 0x800;
    // Bit 7: selecting a routing opens only the module that feeds it.
    static constexpr uint32_t view_open_feeding_module = 0x80;
    // File names, note-on velocity and the moving root key shown.
    static constexpr uint32_t default_view_options = 0xD;
    uint32_t get_view_options() const noexcept { return view_options_; }
    void set_view_options(uint32_t options) noexcept { view_options_ = options; }
    // The layer's picture: a cell of the editor's picture strip, -1 for none. Only the editor
    // reads it, and it draws nothing for a number its strip does not hold.
    static constexpr int32_t no_picture = -1;
    int32_t get_picture() const noexcept { return picture_; }
    void set_picture(int32_t picture) noexcept { picture_ = picture; }
    // Names for new sections, alternates, legato entries and modules: the prefix, a space and
    // the next number no name starts with.
    std::string make_unique_name(const std::string& prefix) const;
    std::string make_unique_alternate_name(const std::string& prefix) const;
    std::string make_unique_legato_name(const std::string& prefix) const;
    std::string make_unique_module_name(const std::string& prefix) const;
    // The rack menu's module names: the prefix, a space and a number, from the highest number
    // that follows the prefix in a module name (at least 1) up to the first name no module has,
    // both compared with ASCII case ignored ('LFO # 1' and 'lfo # 3' give 'LFO # 4').
    std::string make_module_name(const std::string& prefix) const;
    // Bit 0 of the marks of every assignment of the section; bits 2 and 1 of every module.
    void clear_modifier_marks(int32_t section_id);
    void clear_module_marks_4() { clear_module_marks(0x4); }
    void clear_module_marks_2() { clear_module_marks(0x2); }

    // Values of the edit-selected sections. Normalised getters: -2 none selected, -1 differing,
    // else the common value 0..1; switch getters: -2 none, 0.5 differing, else 0 or 1; integer
    // getters: -2 none, -1 differing (-3 where said). Setters mark the layer modified and
    // write every edit-selected section in list order, without a lock.
    float get_selected_sections_voice_limit() const { return get_selected_sections_normalized(2); }
    void set_selected_sections_voice_limit(float n) { set_selected_sections_normalized(2, n); }
    float get_selected_sections_voice_limit_fade_time() const { return get_selected_sections_normalized(17); }
    void set_selected_sections_voice_limit_fade_time(float n) { set_selected_sections_normalized(17, n); }
    float get_selected_sections_voices_per_key() const { return get_selected_sections_normalized(18); }
    void set_selected_sections_voices_per_key(float n) { set_selected_sections_normalized(18, n); }
    float get_selected_sections_per_key_fade_time() const { return get_selected_sections_normalized(19); }
    void set_selected_sections_per_key_fade_time(float n) { set_selected_sections_normalized(19, n); }
    // Rebuilds the remember list.
    float get_selected_sections_start_offset() const { return get_selected_sections_normalized(13); }
    void set_selected_sections_start_offset(float n);
    // Also makes each section's delay ring for the longest delay, outside the block.
    float get_selected_sections_section_delay_time() const { return get_selected_sections_normalized(20); }
    void set_selected_sections_section_delay_time(float n);
    float get_selected_sections_volume() const { return get_selected_sections_normalized(14); }
    void set_selected_sections_volume(float n) { set_selected_sections_normalized(14, n); }
    float get_selected_sections_pan() const { return get_selected_sections_normalized(16); }
    void set_selected_sections_pan(float n) { set_selected_sections_normalized(16, n); }
    float get_selected_sections_tune() const { return get_selected_sections_normalized(15); }
    void set_selected_sections_tune(float n) { set_selected_sections_normalized(15, n); }
    float get_selected_sections_filter_frequency() const { return get_selected_sections_normalized(0); }
    void set_selected_sections_filter_frequency(float n) { set_selected_sections_normalized(0, n); }
    float get_selected_sections_filter_resonance() const { return get_selected_sections_normalized(1); }
    void set_selected_sections_filter_resonance(float n) { set_selected_sections_normalized(1, n); }
    float get_selected_sections_envelope_attack_time() const { return get_selected_sections_normalized(3); }
    void set_selected_sections_envelope_attack_time(float n) { set_selected_sections_normalized(3, n); }
    float get_selected_sections_envelope_attack_curve() const { return get_selected_sections_normalized(4); }
    void set_selected_sections_envelope_attack_curve(float n) { set_selected_sections_normalized(4, n); }
    float get_selected_sections_envelope_hold_level() const { return get_selected_sections_normalized(5); }
    void set_selected_sections_envelope_hold_level(float n) { set_selected_sections_normalized(5, n); }
    float get_selected_sections_envelope_hold_time() const { return get_selected_sections_normalized(6); }
    void set_selected_sections_envelope_hold_time(float n) { set_selected_sections_normalized(6, n); }
    float get_selected_sections_envelope_decay_time() const { return get_selected_sections_normalized(7); }
    void set_selected_sections_envelope_decay_time(float n) { set_selected_sections_normalized(7, n); }
    float get_selected_sections_envelope_decay_curve() const { return get_selected_sections_normalized(8); }
    void set_selected_sections_envelope_decay_curve(float n) { set_selected_sections_normalized(8, n); }
    float get_selected_sections_envelope_sustain_level() const { return get_selected_sections_normalized(9); }
    void set_selected_sections_envelope_sustain_level(float n) { set_selected_sections_normalized(9, n); }
    float get_selected_sections_envelope_sustain_time() const { return get_selected_sections_normalized(10); }
    void set_selected_sections_envelope_sustain_time(float n) { set_selected_sections_normalized(10, n); }
    float get_selected_sections_envelope_release_time() const { return get_selected_sections_normalized(11); }
    void set_selected_sections_envelope_release_time(float n) { set_selected_sections_normalized(11, n); }
    float get_selected_sections_envelope_release_curve() const { return get_selected_sections_normalized(12); }
    void set_selected_sections_envelope_release_curve(float n) { set_selected_sections_normalized(12, n); }
    // Write only: the section's automation entry point, parameter 24.
    void set_selected_sections_parameter_24(float n) { set_selected_sections_normalized(24, n); }
    // Envelope switches 0x1 and 0x4, and 0x2, which is not available while the layer section is
    // edit-selected (-2, nothing set).
    float get_selected_sections_envelope_switch_1() const { return get_selected_sections_envelope_switch(0x1); }
    void set_selected_sections_envelope_switch_1(float v) { set_selected_sections_envelope_switch(0x1, v); }
    float get_selected_sections_envelope_switch_2() const { return get_selected_sections_envelope_switch(0x2); }
    void set_selected_sections_envelope_switch_2(float v) { set_selected_sections_envelope_switch(0x2, v); }
    float get_selected_sections_envelope_switch_4() const { return get_selected_sections_envelope_switch(0x4); }
    void set_selected_sections_envelope_switch_4(float v) { set_selected_sections_envelope_switch(0x4, v); }
    // Section switches: 0x20 (also rebuilds the remember list), 0x40, and 0x8 and 0x10, which
    // are not available while the layer section is edit-selected.
    float get_selected_sections_switch_8() const { return get_selected_sections_switch(keygroup::flag_own_filter); }
    void set_selected_sections_switch_8(float v) { set_selected_sections_switch(keygroup::flag_own_filter, v); }
    float get_selected_sections_switch_10() const { return get_selected_sections_switch(keygroup::flag_editor_switch); }
    void set_selected_sections_switch_10(float v) { set_selected_sections_switch(keygroup::flag_editor_switch, v); }
    float get_selected_sections_switch_20() const { return get_selected_sections_switch(keygroup::flag_no_start_delays); }
    void set_selected_sections_switch_20(float v) { set_selected_sections_switch(keygroup::flag_no_start_delays, v); }
    float get_selected_sections_switch_40() const { return get_selected_sections_switch(keygroup::flag_filter_on); }
    void set_selected_sections_switch_40(float v) { set_selected_sections_switch(keygroup::flag_filter_on, v); }
    // Flags 0x10000 and 0x20000 of the edit-selected sections, which the module page shows:
    // -2 none, 0.5 differing, else 0 or 1.
    float get_module_page_sections_flag_10000() const { return get_selected_sections_switch(keygroup::flag_synthesis); }
    float get_module_page_sections_flag_20000() const { return get_selected_sections_switch(keygroup::flag_tempo_sync); }
    int32_t get_selected_sections_output() const;
    void set_selected_sections_output(int32_t channel);
    // 1, 2 or 3; other values change nothing.
    int32_t get_selected_sections_play_direction() const;
    void set_selected_sections_play_direction(int32_t direction);
    // 4, 5 or 6; other values change nothing.
    int32_t get_selected_sections_hand_mode() const;
    void set_selected_sections_hand_mode(int32_t mode);
    // Flag 0x400: set on exactly 1.0, else 0x400 and 0x200 cleared.
    float get_selected_sections_keyswitch_active() const { return get_selected_sections_switch(keygroup::flag_keyswitch_on); }
    void set_selected_sections_keyswitch_active(float value);
    // -2 none, -3 differing. A key the keyswitch engine knows brings its mode along.
    int32_t get_selected_sections_keyswitch_key() const;
    void set_selected_sections_keyswitch_key(int32_t key);
    // -2 without sections, none selected or the layer section selected; -3 differing. Every
    // section on one key shares the mode.
    int32_t get_selected_sections_keyswitch_mode() const;
    void set_selected_sections_keyswitch_mode(int32_t mode);

    // ---- alternates (layer_alternates.cpp, layer_structure.cpp) ---------------------------------
    // Appends a copy with the next id; returns it. The caller has made its own section.
    int32_t add_alternate(const alternate& a);
    // The alternate goes, and its own section with it; err::runtime_error, nothing changed, for
    // an unknown id.
    void remove_alternate(int32_t id);
    void remove_all_alternates();
    alternate* find_alternate(int32_t id) const noexcept;
    void rename_alternate(int32_t id, const std::string& name);
    int32_t get_selected_alternate() const noexcept { return selected_alternate_; }
    void set_selected_alternate(int32_t id) noexcept { selected_alternate_ = id; }
    // Bit 0 of the selected alternate's flags: set on exactly 1.0, else cleared.
    void set_selected_alternate_switch(float value);
    // -1 without a selected alternate, else 1 or 0.
    float get_selected_alternate_switch() const noexcept;

    // ---- legato entries (layer_alternates.cpp, layer_structure.cpp) -----------------------------
    // Slots 1..6 in the legato editor's order: up, down, second up, second down, main (the
    // section the entry belongs to, -1 every section), extra.
    static constexpr int32_t legato_main_slot = 5;
    int32_t add_legato(const legato& l);
    // An id no entry has changes nothing.
    void remove_legato(int32_t id);
    void remove_all_legatos();
    bool is_legato_bypassed() const noexcept { return (get_flags() & flag_legato_bypassed) != 0; }
    void set_legato_bypass(bool on);
    legato* find_legato_entry(int32_t id) const noexcept { return legatos_.find(id); }
    void rename_legato_entry(int32_t id, const std::string& name);
    int32_t get_selected_legato() const noexcept { return selected_legato_; }
    void set_selected_legato(int32_t id) noexcept { selected_legato_ = id; }
    // Where the surround page sends the layer: -1 the layer itself, else a section's id.
    int32_t get_surround_target() const noexcept { return surround_target_; }
    void set_surround_target(int32_t id) noexcept { surround_target_ = id; }
    // The selected entry's first (start offset) and second (random start range) time, 0..1.
    void set_selected_legato_time_1(float normalized);
    void set_selected_legato_time_2(float normalized);
    // Bit 0 of the selected entry's flags: set on exactly 1.0, else cleared.
    void set_selected_legato_switch(float value);
    void set_selected_legato_slot(int32_t slot, int32_t section_id);
    // The section id in slot 1..6 of the entry; 0 for another slot.
    static int32_t get_legato_slot(const legato& l, int32_t slot) noexcept;
    // In slot 1, 2, 3, 4 or 6 of some entry.
    bool is_section_used_by_legato(int32_t section_id) const noexcept { return legato_uses(section_id, false); }
    bool is_main_slot_of_legato(int32_t section_id) const noexcept;
    // The entry of the section, else the entry for every section; null while bypassed.
    legato* legato_for_section(int32_t section_id) const noexcept;

    // ---- the editor's section-page and alternate-page commands (layer_editor_commands.cpp) ----------
    // The module page's "select all": the layer shows its files without section and its MIDI
    // files (flags 0x20000 and 0x20000000), and every ordinary section is list-selected.
    static constexpr uint32_t flags_module_edit = flag_show_unsectioned | flag_show_midi_file_zones;
    void mark_for_module_edit();
    // Outside the block: every section whose delay an assignment of the layer moves gets its
    // delay ring now, so that the block only moves the ring's read distance.
    void prepare_automated_section_delays();
    // Bits 0x2 and 0x4 of the current alternate's flags: set on exactly 1.0, else cleared; the
    // layer is marked modified. Nothing without a current alternate.
    void set_selected_alternate_flag(int32_t flag, float value);

    // ---- keyswitches, at note-on on the thread that renders the layer (layer_alternates.cpp) ----
    // Layers of one set switch each other off by their layer keyswitch keys.
    void layer_keyswitch(int32_t key);
    // True when the key switched sections.
    bool section_keyswitch(int32_t key);
    // The key this layer answers to as a layer keyswitch; -1 for none.
    int32_t get_layer_keyswitch_key() const noexcept { return layer_keyswitch_key_.load(std::memory_order_relaxed); }
    bool is_switched_off_by_keyswitch() const noexcept;
    // Set when a keyswitch step changed the state; note-on reads and clears it.
    bool take_keyswitch_changed() noexcept { return keyswitch_changed_.exchange(0, std::memory_order_relaxed) != 0; }
    // Rebuilds the keyswitch tables and publishes the layer keyswitch key.
    void rebuild_keyswitches();

    // ---- layers of the Saro format, on the loading or GUI thread (layer_saro_import.cpp) --------
    // The custom panel the editor shows for the layer; empty for an ordinary layer. A Saro
    // layer once converted carries saro_panel_name, which marks it as converted.
    static constexpr const char* saro_panel_name = "SARO V1.0 VIEW A";
    const std::string& get_custom_panel_name() const noexcept { return custom_panel_name_; }
    // The custom panel script's saved ui_state ("ui_state = {...}"; empty for none), kept with
    // the layer across layer switches and in its files. The editor writes it while a host's
    // thread may save the project: each side takes a copy under the text's own lock.
    std::string get_ui_state() const;
    void set_ui_state(std::string text);
    void set_custom_panel_name(const std::string& name) { custom_panel_name_ = name; }
    // The fixed objects of the layer section of an imported slice layer (velocity, pitch-bend
    // and filter-envelope assignments, the filter envelope, filter gain, delay and reverb),
    // made where missing and marked; MIDI input, tune and transpose held to the Saro ranges.
    // Without a layer section nothing changes. Returns the transpose.
    int32_t add_saro_default_modules();
    // Names the custom controls and assigns them, the host parameters and the MIDI
    // controllers to the fixed objects; a layer converted before is left alone.
    void import_saro_layer_settings();
    // Adds the tube distortion, bypassed, to a converted layer that has the other fixed
    // effects and none yet, with its controls and host parameters.
    void import_saro_distortion_settings();

    // ---- preview voices (preview_voice_list.cpp) ------------------------------------------------
    preview_voice_list& get_preview() noexcept { return preview_; }

    // ---- the performance script and the product's updates (engine/script/layer_script.cpp) ------
    // Starts the performance script again in a new engine (a newer version from the script
    // folders takes its place), keeping its dsp_state; a layer without one stays without. The
    // layer set calls it for every layer it takes in, before the layer renders and never on
    // the audio thread. Never throws: a failure is logged and the old engine stays.
    void load_performance_script();
    // The performance script (null: none). Set while the layer does not render.
    lua_performance* get_script() const noexcept { return script_.get(); }
    void set_script(lua_performance_ptr script);
    // The library product the layer came from and the version of its updates it has had.
    const std::string& get_product_tag() const noexcept { return product_tag_; }
    void set_product_tag(std::string tag) { product_tag_ = std::move(tag); }
    const std::string& get_update_version() const noexcept { return update_version_; }
    void set_update_version(std::string version) { update_version_ = std::move(version); }
    // Runs every update script of the product newer than the layer's update version, in
    // ascending order, each in an engine of its own. Never throws.
    void apply_layer_updates(const std::vector<layer_update_entry>& entries, const files::file_access* files);

    // ---- identity and flags --------------------------------------------------------------------
    const std::string& get_name() const noexcept { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    // Where the layer was loaded from, as a virtual-folder URL; empty for a layer made here.
    const std::string& get_file_url() const noexcept { return file_url_; }
    void set_file_url(const std::string& url) { file_url_ = url; }
    int32_t get_id_counter() const noexcept { return id_counter_; }
    int32_t get_id() const noexcept { return id_; }
    void set_id(int32_t id) noexcept { id_ = id; }
    int32_t get_old_id() const noexcept { return old_id_; }
    void set_old_id(int32_t id) noexcept { old_id_ = id; }
    int32_t get_layer_number() const noexcept { return layer_number_; }
    void set_layer_number(int32_t number) noexcept { layer_number_ = number; }

    // Flags are read by the audio thread while the editor changes them.
    uint32_t get_flags() const noexcept { return flags_.load(std::memory_order_relaxed); }
    // A change of the selected mark moves the layer change count: kept lookups start again.
    void set_flags(uint32_t mask) noexcept {
        flags_.fetch_or(mask, std::memory_order_relaxed);
        if ((mask & flag_selected) != 0) note_layer_change();
    }
    void clear_flags(uint32_t mask) noexcept {
        flags_.fetch_and(~mask, std::memory_order_relaxed);
        if ((mask & flag_selected) != 0) note_layer_change();
    }
    bool is_disabled() const noexcept { return (get_flags() & flag_disabled) != 0; }
    bool is_selected() const noexcept { return (get_flags() & flag_selected) != 0; }
    bool ignores_program_changes() const noexcept { return (get_flags() & flag_ignore_program_changes) != 0; }
    void set_selected(bool selected) noexcept { selected ? set_flags(flag_selected) : clear_flags(flag_selected); }
    uint32_t get_second_flags() const noexcept { return second_flags_; }
    void set_second_flags(uint32_t flags) noexcept { second_flags_ = flags; }

    // ---- marks the editor reads and clears without a lock -----------------------------------------
    // Read by the editor while a block may mark it (a learned key range, automation).
    bool is_modified() const noexcept { return modified_.load(std::memory_order_relaxed) != 0; }
    void set_modified(bool modified) noexcept { modified_.store(modified ? 1 : 0, std::memory_order_relaxed); }
    // Raised by the block on note-ons and keyswitch changes; the editor's idle pass clears it.
    // The zone map's redraw request: raised by every note-on and note-off of the block, taken
    // (read and cleared in one exchange) by the map's drawing, so a request that comes while
    // the map draws is seen by the next idle pass.
    bool zone_view_redraw_requested() const noexcept { return zone_view_redraw_.load(std::memory_order_relaxed) != 0; }
    bool take_zone_view_redraw() noexcept { return zone_view_redraw_.exchange(0, std::memory_order_relaxed) != 0; }
    void request_zone_view_redraw() noexcept { zone_view_redraw_.store(1, std::memory_order_relaxed); }
    // The held notes (note played and velocity) as the block last published them, for the zone
    // map: read with copy_pointer_list_locked.
    const locked_pointer_list<midi::held_note>& get_shown_held_notes() const noexcept { return shown_held_notes_; }
    uint8_t get_display_changed() const noexcept { return display_changed_.load(std::memory_order_relaxed); }
    void set_display_changed(uint8_t value) noexcept { display_changed_.store(value, std::memory_order_relaxed); }
    // Marks the editor's idle pass reads and clears: automation moved a section's filter, a
    // played note moved the zone selection. A change racing with a pass is seen by the next.
    bool take_section_filter_changed() noexcept { return section_filter_changed_.exchange(0, std::memory_order_relaxed) != 0; }
    bool take_zone_selection_changed() noexcept { return selection_changed_.exchange(0, std::memory_order_relaxed) != 0; }
    // The last pitch bend (-1..1, 0 at rest) and modulation wheel (0..1; -1 until one came)
    // the layer received.
    float get_last_pitch_bend() const noexcept { return last_pitch_bend_.load(std::memory_order_relaxed); }
    float get_last_modulation_wheel() const noexcept { return last_wheel_.load(std::memory_order_relaxed); }
    // Whether the editor shows the layer's custom panel; a layer may hide it.
    bool shows_custom_panel() const noexcept { return custom_panel_shown_.load(std::memory_order_relaxed) != 0; }
    void set_custom_panel_shown(bool shown) noexcept { custom_panel_shown_.store(shown ? 1 : 0, std::memory_order_relaxed); }
    // A hosted instrument makes its sound.
    bool is_plugin_layer() const noexcept;
    bool zones_changed() const noexcept { return zones_changed_ != 0; }
    int32_t get_zone_change_count() const noexcept { return zone_change_count_.load(std::memory_order_relaxed); }

    // ---- MIDI input and program changes waiting to load -------------------------------------------
    int32_t get_midi_input_port() const noexcept { return midi_port_; }
    int32_t get_midi_input_channel() const noexcept { return midi_channel_; }
    // -1 when no program change waits to be loaded; the bank is the one selected with it.
    int32_t get_pending_program() const noexcept { return pending_program_; }
    void set_pending_program(int32_t program) noexcept { pending_program_ = program; }
    int32_t get_pending_bank() const noexcept { return pending_bank_; }
    void set_pending_bank(int32_t bank) noexcept { pending_bank_ = bank; }

    // ---- output layout and rates (layer_audio.cpp) ------------------------------------------------
    // The layout the layer renders in; its mixer channel follows it.
    const audio_channel_info& get_output_configuration() const noexcept { return output_configuration_; }
    // The caller holds the project's locks (project::set_selected_layer_channel_info): the
    // built-in inserts and every section's chain take the layout with the layer.
    void set_output_configuration(const audio_channel_info& configuration);
    // Every built-in insert and section chain takes the layer's layout, as after a load that
    // read the layout before them; not an edit, so the layer stays unmodified.
    void fit_channel_layout();

    void set_sample_rate(float rate);
    float get_sample_rate() const noexcept { return sample_rate_; }
    float get_render_sample_rate() const noexcept { return render_sample_rate_; }
    // How long a new controller value (the bend, the wheel, a CC, pressure) takes to reach the
    // voices: default_controller_ramp_ms, which smooths a musician's controllers. Not stored:
    // a layer loaded from a file has the default.
    static constexpr float default_controller_ramp_ms = 100.0f;
    void set_controller_ramp_ms(float ms);
    float get_controller_ramp_ms() const noexcept { return controller_ramp_ms_; }

    // ---- the layer set's context, voices, locks and meters -----------------------------------------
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
    // What the block about to run renders here, in voices: its voices, and for effects that ran
    // in the last block (section inserts, EQ, filter, reverb, a hosted plug-in) as many again as
    // a worker's share. The dispatcher wakes a worker only for work that pays for the wake-up.
    virtual std::size_t voices_to_render() const noexcept;
    // A block's effects weigh as much as this many voices.
    static constexpr std::size_t effect_voices = 64;
    const active_voices_ex& get_voices() const noexcept { return voices_; }

    ranked_ticket_lock& get_layer_lock() noexcept { return layer_lock_; }
    ranked_ticket_lock& get_zone_lock() noexcept { return zone_lock_; }

    // Meter levels the layer page reads.
    float get_meter_left() const noexcept { return meter_levels_[0].load(std::memory_order_relaxed); }
    float get_meter_right() const noexcept { return meter_levels_[1].load(std::memory_order_relaxed); }
    int32_t get_previous_note() const noexcept { return previous_note_; }
    // The notes played, for the editor's keyboards; read with copy_pointer_list_locked.
    const locked_pointer_list<uint8_t>& get_played_notes() const noexcept { return played_notes_; }

private:
    void construct();
    // Whether the file's preview plays; the layer's lock is held.
    bool previews_held(const midi_file_identity& identity) const;
    void apply_controller_ramp() noexcept;
    modifier::external_mod_source& value_at(std::size_t index) const noexcept { return *values_[index]; }
    // Lists the value (index into values_) as changed in this block and enters the point; off
    // the layer's block the listing waits for the next block.
    void touch(std::size_t index, int32_t frame_offset, float x);
    // The block's side of touches made elsewhere: lists the values they asked for.
    void take_outside_touches() noexcept;
    void reset_prefix();
    void set_layer_value(int32_t parameter, int32_t address, float v);
    tagged_value get_layer_value(int32_t parameter, int32_t address) const;
    void apply_tone(float v) noexcept;
    void send_control_note(int32_t index, bool on, int32_t frame_offset);
    void release_control_note(int32_t index);
    void remove_zones_if(bool (*remove)(const layer_audio&, const zone&));
    // Zones that left the layer: those a voice still reads wait in the retirement list; the
    // others stay with the caller, who lets go of them after its locks.
    void retire_zones(zone_vector& leaving);
    void retire_zone(zone_ptr& leaving);
    void exchange_undo_zones();
    void select_zones_where(bool (*pick)(const zone&, int32_t), int32_t section_id);
    void move_selected_zones_to(int32_t section_id);
    void remove_zones_where(bool (*pick)(const zone&, int32_t), int32_t section_id);
    zone_vector get_selected_zone_list() const;
    // Appends the zone's items; the caller holds the zone lock.
    void build_remember_items(zone& z, zone_remember_list& out) const;
    float get_section_option(uint32_t flag) const noexcept;
    void set_section_option(uint32_t flag, float value) noexcept;
    bool legato_uses(int32_t section_id, bool with_main_slot) const noexcept;
    // The caller holds the automation lock.
    void drop_dangling_automation_locked();
    // The layer values of copy_layer_settings: levels, tuning, ranges, velocity, EQ and flags.
    void copy_layer_values(const layer_audio& from);
    // Takes the zone out of every section's key lists; the caller holds the layer lock.
    void drop_from_lookup(const zone* z) noexcept;
    void enter_lookup(const zone_ptr& z);
    // The change on the zone list under the layer and zone locks held exclusively, then the
    // zone change counted.
    template <class Change>
    void change_zone_list(Change&& change);
    template <class Change>
    void for_selected_zones(Change&& change);
    void set_selected_zones_solo(bool on);
    // The caller holds the automation lock; fed marks the custom controls fed in this call.
    void feed_back(const automation_item& target, float value, std::array<bool, custom_control_count>& fed);
    void mark_fed(const automation_item& target, uint8_t* marks, std::array<bool, custom_control_count>& fed) const;
    // Items of custom-control sources the predicate names go; the sections switch off their
    // assignments from custom controls 0..7.
    void remove_custom_items_where(bool (*pick)(const automation_item&));
    template <class Edit>
    void edit_section_modifier(int32_t section_id, int32_t assignment_id, bool hard, Edit&& edit);
    // refresh_sections for a caller that holds the layer lock.
    void refresh_sections_locked();
    void finish_alternate_removal();
    void keyswitches_edited();
    void mark_alternate_sections(int32_t alternate_id, uint32_t flag, bool on);
    // Ordinary sections some alternate contains (members) or none does (free).
    void mark_sections(bool members, bool on);
    bool is_free_section(const keygroup& s) const noexcept;
    void clear_module_marks(uint32_t flag);
    // By the section's automation index.
    float get_selected_sections_normalized(int32_t index) const;
    void set_selected_sections_normalized(int32_t index, float n);
    float get_selected_sections_envelope_switch(int32_t option) const;
    void set_selected_sections_envelope_switch(int32_t option, float value);
    float get_selected_sections_switch(uint32_t flag) const;
    void set_selected_sections_switch(uint32_t flag, float value);
    // Unlinks the ordinary list-selected sections into the list given; the caller holds the
    // layer and automation locks.
    void unlink_selected_sections(keygroups& removed);
    // What every section deletion ends with, under the layer and automation locks.
    void finish_section_deletion();

    // ---- identity, structure ----
    int32_t id_counter_;
    std::string name_;
    std::string file_url_;
    std::string custom_panel_name_;
    mutable std::mutex ui_state_mutex_;
    std::string ui_state_;
    zone_vector zones_;
    keygroups sections_;
    deferred_release_queue* release_queue_ = nullptr;
    active_voices_ex voices_;
    dsp_module_list modules_;
    // Declared after the modules they play: the engine goes first, then the passes, then the
    // modules whose tracks and patterns they read.
    std::vector<std::pair<const dsp_module*, std::unique_ptr<std::array<uint8_t, 128>>>> module_masks_;
    std::unique_ptr<midi::play_back_list> players_;
    std::unique_ptr<midi::arrange_engine> arranger_;
    arranger_settings arranger_block_ = arranger_settings::for_layer(0.0f, 0.0f, 0.0f, 0.0f, 100.0f);
    midi_file_identity preview_identity_;
    int32_t preview_track_ = 0;
    // Written under the layer lock; read by editors and loaders without it.
    std::atomic<float> sample_rate_{44100.0f};
    float render_sample_rate_ = 44100.0f;
    float controller_ramp_ms_ = default_controller_ramp_ms;
    media_synchronization* clock_ = nullptr;
    automation_receiver* receiver_ = nullptr;
    oberlune::global_data* global_data_ = nullptr;

    // ---- layer values (layer_audio.cpp, copies in layer_settings_transfer.cpp) ------------------
    gain_ramp volume_;
    smoothed_value<values::straight_float<-100, 100, 1>> pan_;
    // The block's changes of the layer's level, each at its frame.
    layer_level layer_level_;
    // The log the block's level changes go to (the rendering thread's); none in a block that
    // renders nothing, where they act at once.
    level_change_log* level_log_ = nullptr;
    // A section other than the layer section took a level change in this block.
    bool sections_level_changed_ = false;
    // The volume gain and pan target asked for from outside the block (NaN: none), taken by the
    // next block before it advances the ramps: only the audio thread writes the two ramps.
    std::atomic<float> volume_request_{std::numeric_limits<float>::quiet_NaN()};
    std::atomic<float> pan_request_{std::numeric_limits<float>::quiet_NaN()};
    values::pitch<-24, 24, 100> tune_{0.0f};
    values::pitch<-60, 60, 100> pitch_offsets_[2] = {values::pitch<-60, 60, 100>{1.0f}, values::pitch<-60, 60, 100>{-1.0f}};
    int32_t key_low_ = 0;
    int32_t key_high_ = 127;
    int32_t midi_port_ = 0;
    int32_t midi_channel_ = 0;
    audio_channel_info output_configuration_{1};
    values::integer<-60, 60> transpose_{0};
    values::integer<0, 127> velocity_low_{0};
    values::integer<0, 127> velocity_high_{127};
    values::integer<0, 127> velocity_out_low_{0};
    values::integer<0, 127> velocity_out_high_{127};
    values::time_frames<100> midi_delay_{0.0f, 44100.0f, 0.0f, 5000.0f};
    values::volume<-60, 0, 10> level_{-30.0f};
    values::straight_float<-100, 100, 1> balance_{0.0f};
    values::straight_float<-100, 100, 1> velocity_curve_{0.0f};
    std::atomic<uint32_t> flags_{initial_flags};
    uint32_t second_flags_ = initial_second_flags;

    alternate_list alternates_;
    int32_t selected_alternate_ = 0;
    int32_t selected_legato_ = -1;
    int32_t surround_target_ = -1;
    zone_remember_list remember_;
    ranked_spin_lock automation_lock_{lock_rank::layer_automation};
    ranked_spin_lock host_queue_lock_{lock_rank::layer_host_queue};
    mutable ranked_ticket_lock layer_lock_{lock_rank::layer};
    mutable ranked_ticket_lock zone_lock_{lock_rank::layer_zone};
    values::integer<-1, 127> key_value_{64};
    legato_list legatos_;
    tuning tuning_;
    std::string tuning_url_;
    std::string quick_edit_preset_url_;
    zone_vector undo_zones_;
    // Zones gone from the layer whose sample parts a voice still read; no block takes the lock.
    mutable std::mutex retired_lock_;
    zone_vector retired_zones_;
    uint8_t undo_available_ = 0;
    uint8_t redo_available_ = 0;
    std::atomic<uint8_t> modified_{0};
    patch_info info_;

    // Built by the structural rebuild.
    std::vector<alternate_record> alternate_sections_;
    std::vector<alternate_record> alternate_sections_without_legato_;
    std::vector<keygroup*> free_sections_;
    std::vector<keygroup*> free_without_legato_;
    keygroup* default_section_ = nullptr;
    uint8_t section_effects_ = 0;
    // Raised by the editor's solo edits, taken by the render.
    std::atomic<uint8_t> solo_recompute_{1};

    automation_container automation_;
    std::vector<automation_item> note_learns_;
    float arranger_percent_[4] = {};
    int32_t arranger_mode_ = 0;
    int32_t arranger_note_value_ = -1;
    values::integer<-127, 127> velocity_offset_{0};
    values::straight_float<-100, 100, 10> tone_{0.0f};
    std::unique_ptr<dsp_eq_item> low_band_;
    std::unique_ptr<dsp_eq_item> high_band_;
    std::unique_ptr<filter2_dsp_fx_module> filter_;
    std::unique_ptr<pleatra_pro_dsp_fx_module> convolution_;
    std::unique_ptr<vst_dsp_fx_module> plugin_slot_;
    values::straight_float<0, 100, 10> convolution_level_{100.0f};
    preview_voice_list preview_;
    std::array<dsp::sampler::custom_control, custom_control_count> controls_;

    // The loading handshake. A block (rendered or idle) marks itself under way, then looks for
    // a request; a loader raises its request, then waits for the mark to go. Both sequentially
    // consistent, so at most one side goes ahead: while a request stands every block returns
    // at once, and the loader waits only for the block already under way, never the other way.
    std::atomic<uint32_t> loading_requested_{0};
    std::atomic<uint8_t> render_active_{0};
    class block_entry {
    public:
        explicit block_entry(layer_audio& layer) noexcept : active_(layer.render_active_) {
            active_.store(1);
            admitted_ = layer.loading_requested_.load() == 0;
        }
        ~block_entry() { active_.store(0); }
        block_entry(const block_entry&) = delete;
        block_entry& operator=(const block_entry&) = delete;
        bool admitted() const noexcept { return admitted_; }

    private:
        std::atomic<uint8_t>& active_;
        bool admitted_ = false;
    };
    // For the scope of an edit that takes the layer lock as writer while the layer may play.
    class blocks_held_off {
    public:
        explicit blocks_held_off(layer_audio& layer) noexcept;
        ~blocks_held_off();
        blocks_held_off(const blocks_held_off&) = delete;
        blocks_held_off& operator=(const blocks_held_off&) = delete;

    private:
        std::atomic<uint32_t>& requested_;
    };
    // Effects ran in the layer's last block: set by the thread that renders it, read when the
    // next block is shared out.
    std::atomic<bool> effects_rendered_{false};
    // The frame of the MIDI message the block is receiving; -1 between messages.
    int32_t receiving_at_ = -1;
    uint8_t zones_changed_ = 0;
    std::atomic<int32_t> section_mode_change_count_{0};
    std::atomic<int32_t> zone_change_count_{0};
    float remember_size_ = 1.0f;
    int32_t data_mode_ = 0;
    int32_t highlighted_key_ = -1;
    uint8_t hand_mode_ = 0;
    int8_t data_source_ = read_from_disk;
    int32_t edit_page_ = 0;
    int32_t custom_control_page_ = 0;
    zone_editor_state zone_editor_;
    uint32_t view_options_ = 0;
    int32_t picture_ = no_picture;
    keyswitch_engine keyswitches_;
    std::atomic<int32_t> layer_keyswitch_key_{-1};
    std::atomic<uint8_t> keyswitch_changed_{0};
    multi* layer_set_ = nullptr;
    zone_vector midi_file_zones_;
    std::vector<performance*> note_on_list_;
    lua_performance_ptr script_;
    std::string product_tag_;
    std::string update_version_;

    // ---- the rendering side ----
    // Controller values in one table: controllers 0..127, host 128..255, custom 256..383,
    // poly pressure 384..512 (512 any key), then bend, wheel, channel pressure.
    static constexpr std::size_t host_base = 128;
    static constexpr std::size_t custom_base = 256;
    static constexpr std::size_t poly_base = 384;
    static constexpr std::size_t poly_any = 512;
    std::array<modifier::external_source_ptr, controller_value_count> values_;
    modifier::external_source_ptr bend_;
    modifier::external_source_ptr wheel_;
    modifier::external_source_ptr channel_pressure_;
    // Written by the render, read by the editor and automation while it plays.
    std::atomic<float> meter_levels_[11] = {};
    // Only the render writes them, so a load and a store keep the peak.
    void raise_meters(float left, float right) noexcept {
        meter_levels_[0].store(std::max(meter_levels_[0].load(std::memory_order_relaxed), left), std::memory_order_relaxed);
        meter_levels_[1].store(std::max(meter_levels_[1].load(std::memory_order_relaxed), right), std::memory_order_relaxed);
    }
    // Reserved at construction, so that touching a value in a block never allocates.
    std::vector<modifier::external_mod_source*> changed_;
    std::size_t changed_count_ = 0;
    // One bit per controller value touched from outside the block, taken by the next block.
    std::array<std::atomic<uint64_t>, (controller_value_count + 63) / 64> outside_touches_{};
    std::vector<std::pair<int32_t, float>> host_queue_in_;
    std::vector<std::pair<int32_t, float>> host_queue_out_;
    std::size_t host_queue_next_ = 0; // the first pair of host_queue_out_ not yet applied
    // Per host parameter: the pairs queued and not yet applied.
    std::array<std::atomic<uint32_t>, controller_count> host_values_waiting_{};
    mutable ranked_spin_lock learn_lock_{lock_rank::layer_learn};
    std::vector<learn_request> learns_;
    // MIDI controllers whose learn requests and assignments met their locks held by another
    // thread, driven at the start of the next block.
    deferred_controllers deferred_controllers_;
    // False, with nothing done, when either lock is held elsewhere.
    bool drive_controller(uint8_t controller, float x);
    void drive_deferred_controllers();
    int32_t pending_bank_ = -1;
    int32_t pending_program_ = -1;
    bool program_changes_enabled_ = true;
    ranked_spin_lock keyboard_lock_{lock_rank::layer_keyboard};
    int32_t published_change_count_ = 0;
    uint8_t published_key_map_[128] = {};
    // Published by the block after its MIDI: one bit per received key of held_notes_.
    std::array<std::atomic<uint32_t>, 4> held_key_mask_{};
    std::atomic<int32_t> held_key_counter_{0};
    void publish_held_keys() noexcept;
    locked_pointer_list<uint8_t> played_notes_;
    int32_t previous_note_ = -1;
    uint8_t interval_upward_ = 1;

    // ---- playback ----
    // The section routine of the render: one section's voices into its target.
    struct mix_target;
    // The layer's level over the block being rendered.
    level_pass* level_pass_ = nullptr;
    // A voice heard a level apart in the last block rendered: the next looks at every voice's.
    bool voices_apart_ = false;
    // The level's four ramps: the layer's and the layer section's volume and pan, and back.
    layer_level::ramps level_ramps(const keygroup& layer_section) const noexcept;
    void set_level_ramps(const layer_level::ramps& g, keygroup& layer_section) noexcept;
    layer_level::lengths level_lengths(const keygroup& layer_section) const noexcept;
    // Nothing with memory between the layer's mix and its level: no layer effect, no insert of
    // the layer section.
    bool level_acts_on_voices_only(keygroup& layer_section);
    // Inside the block: a section's volume (or pan) target takes effect at that frame, from
    // where its glide stands then (the layer section's is the layer's level).
    void record_section_level(keygroup& s, bool volume, float target, int32_t frame, bool jump) noexcept;
    // A block that renders nothing: the levels' changes are set at once.
    void hold_level_changes() noexcept;
    // The custom mixer channel a section writes into, or null.
    mixer::channel* custom_output(const keygroup& s) const noexcept;
    bool render_voices(int32_t section_id, memory::buffers<float>& buffers, bool adding, uint32_t frames,
                       const level_line& level, const voice_path* path, render_buffers& scratch);
    void render_section(keygroup& s, mix_target& target, const section_units& units, int32_t frames,
                        render_buffers& scratch);
    void write_section_output(memory::buffers<float>& own, mix_target& target, const level_line& level,
                              const level_line& full, mixer::channel* out, int32_t frames);
    uint32_t channel_count() const noexcept;
    void process_section(keygroup& s, memory::buffers<float>& buffers, int32_t frames, render_buffers& scratch);
    void run_sends(keygroup& s, bool pre_effects, const memory::buffers<float>& buffers, int32_t frames);
    void reset_section(keygroup& s);
    bool is_simple(keygroup& s);
    bool is_direct(keygroup& s);
    void measure_and_write(int32_t frames, render_buffers& scratch);
    bool passes_gates(const keygroup& s, const midi::held_note& note, bool test_velocity) const noexcept;
    void modify_velocity(const keygroup& s, midi::held_note& note) const;
    bool note_on_through_alternate(midi::held_note note, int32_t frame_offset, alternate& a, section_stack stack,
                                   const legato_start& how = {});
    bool note_on_into_section(midi::held_note note, int32_t frame_offset, keygroup* s, section_stack stack,
                              const legato_start& how = {});
    // ---- legato steps (layer_legato.cpp) ----
    // The definition a section's notes follow: its own, else the layer section's; none while the
    // layer bypasses its legatos.
    legato* legato_of(const keygroup& s) const noexcept;
    bool is_legato_candidate(uint8_t key) const noexcept;
    legato_check check_legato_note_on(legato* v, const midi::held_note& note, int32_t owner, int32_t frame_offset);
    bool start_legato_continuation(legato* v, const midi::held_note& note, int32_t frame_offset, int32_t from_key,
                                   bool transition, const section_stack& stack);
    bool start_legato_transition(legato* v, const midi::held_note& note, int32_t frame_offset, int32_t from_key,
                                 const section_stack& stack);
    void start_legato_release(const midi::held_note& entry, legato* v, int32_t frame_offset, const section_stack& stack);
    void fade_phrase_voices(int32_t frame_offset, const legato& v, uint8_t key, int32_t owner, int32_t scope);
    // Starts a legato target (a section, or an alternate through its own section).
    bool start_legato_target(performance* target, const midi::held_note& note, int32_t frame_offset,
                             const section_stack& stack, const legato_start& how, bool limits);
    // The note-off side: the phrase returns to the earlier note still held (or its release
    // sound plays). `start` starts the owner's performance with a note and a legato role.
    template <class Start>
    void legato_return(legato* v, const midi::held_note& note, int32_t owner, int32_t frame_offset,
                       const section_stack& stack, bool passes, Start start);
    // One owner's note-on with its legato: check, transition, continuation, else `start`.
    template <class Start>
    void legato_note_on(legato* v, const midi::held_note& note, int32_t owner, int32_t frame_offset,
                        const section_stack& stack, bool passes, Start start);
    void note_off_into_section(const midi::held_note& note, int32_t frame_offset, keygroup* s, section_stack stack);
    // The section's limits for a note at frame_offset.
    void apply_section_voice_limit(const keygroup& s, int32_t frame_offset);
    void apply_key_voice_limit(const midi::held_note& note, const keygroup& s, int32_t frame_offset);
    // The first other zone of the section that would play the key at that velocity.
    zone_ptr find_alternative_zone(int32_t excluded_id, int32_t section_id, uint8_t key, int32_t velocity,
                                   bool solo) const;
    void learn_key_range(int32_t key);
    void take_note_learns(int32_t key);
    void take_waiting_note_learn();
    // False, with nothing done, when the learn lock is held elsewhere.
    bool try_note_learns(int32_t key);
    // The key mask a module's tracks read; null before the module got one.
    uint8_t* module_key_mask(const dsp_module& m) noexcept;
    void refresh_arranger_settings() noexcept;
    // The caller holds the layer lock as writer and has the engine.
    int32_t start_preview(const midi::midi_region_ex& region, bool own_tempo);

    // The MIDI delay's order: the frames the layer's blocks have taken messages for, and for
    // each key, controller and channel value the frame of the latest message scheduled for it.
    static constexpr std::size_t delay_slot_count = 128 + 128 + 3;
    int32_t delayed_offset(const midi::midi_message& message, int32_t offset) noexcept;
    void advance_midi_clock(int32_t frames) noexcept {
        midi_clock_.fetch_add(uint64_t(frames), std::memory_order_relaxed);
    }
    std::atomic<uint64_t> midi_clock_{0};
    std::array<std::atomic<uint64_t>, delay_slot_count> delay_slots_{};

    midi::note_list held_notes_{midi::note_list::every_channel_capacity};
    note_event_record note_events_;
    std::vector<automation_item> spare_note_learns_;
    // The key of a note that met the learn lock held, learned at the next block (-1 none).
    int32_t waiting_note_learn_ = -1;
    int32_t note_serial_ = 0;
    int32_t activity_count_ = 0;
    int32_t sounding_notes_ = 0;
    int32_t frame_counter_ = 0;
    uint8_t note_activity_ = 0;
    std::atomic<uint8_t> any_zone_soloed_{0};
    uint8_t keyboard_display_changed_ = 0;
    std::atomic<int32_t> repetition_note_{-1};
    std::atomic<int32_t> split_note_{-1};
    std::atomic<int32_t> split_point_{15};
    std::atomic<int32_t> split_changes_{0};
    std::atomic<int32_t> key_mapping_changes_{0};
    values::straight_float<-120, 0, 10> velocity_depth_{0.0f};
    values::straight_float<-500, 500, 1> velocity_depth_curve_{0.0f};
    float pre_read_seconds_ = 0.3f;
    static std::array<audio::level_meter, 9> make_meters() noexcept;
    std::array<audio::level_meter, 9> channel_meters_ = make_meters();
    float channel_peaks_[9] = {};
    std::atomic<uint8_t> selection_changed_{0};
    std::atomic<uint8_t> section_filter_changed_{0};
    std::atomic<float> last_pitch_bend_{0.0f};
    std::atomic<float> last_wheel_{-1.0f};
    std::atomic<uint8_t> custom_panel_shown_{1};

    // ---- the layer set's context ----
    ::project* project_ = nullptr;
    dsp::mixer::mixer* mixer_ = nullptr;
    // The mixer channel the render's block went into last; the render's alone.
    dsp::mixer::layer_output_lookup output_lookup_;
    int32_t stereo_outputs_ = 0;
    int32_t mono_outputs_ = 0;
    int32_t id_ = 0;
    int32_t old_id_ = 0;
    int32_t layer_number_ = 0;
    std::atomic<uint8_t> display_changed_{0};
    std::atomic<uint8_t> zone_view_redraw_{0};
    locked_pointer_list<midi::held_note> shown_held_notes_;
    // The block could not publish the held notes (the editor was copying them): again next block.
    uint8_t held_notes_unpublished_ = 0;
};

// The owning list every layer lives in (a layer set's, or a destructor job's); its nodes
// come from one shared pool and move between such lists without touching the layer.
using layer_list = Container::owning_list<layer_audio>;
using layer_node = layer_list::node_type;

} // namespace dsp::sampler
