#pragma once
// The whole sound setup of one plug-in instance: an ordered list of layer sets, all played
// at once, the mixer their layers play into, the dispatcher that renders them and the queue
// of samples whose release waits. Layer ids are unique within a project, 1 and up; mixer
// channels are keyed by (layer set index, layer id, section key), key 0 for the whole layer.
//
// Lock order: the engine's locks, then outer, process, MIDI, parameter lock and the
// critical section here, then the layer sets', the layers' and the mixer's. "All locks"
// below means the five of the project in that order. The audio thread takes only the
// process lock, for the whole block.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/item_list.h"
#include "engine/engine_locks.h"
#include "engine/engine_settings.h"
#include "engine/layer/layer_dispatcher.h"
#include "engine/mixer/mixer.h"
#include "engine/project/multi.h"
#include "engine/layer/preview_voice_list.h"
#include "fx/core/parameter_reading.h"
#include "fx/core/parameter_values.h"
#include "engine/automation/automation_item.h"
#include "engine/automation/deferred_controllers.h"
#include "modulation/dsp_module.h"
#include "modulation/media_synchronization.h"
#include "modulation/midi_message.h"
#include "sys/spin_lock.h"
#include "engine/layer/deferred_release_queue.h"
#include "script/patch_info.h"
#include "voice/smoothed_value.h"

namespace synchronization {
class async_task_ex;
}

class project {
public:
    static constexpr uint32_t flag_tune_by_reference_pitch = 0x1;
    static constexpr uint32_t flag_host_tempo_seen = 0x2;
    static constexpr uint32_t flag_ignore_midi_input = 0x4;
    static constexpr uint32_t flag_midi_thru = 0x8;
    static constexpr uint32_t flag_edit_page_per_layer = 0x10;
    static constexpr uint32_t flag_follow_midi_clock = 0x40;
    static constexpr uint32_t initial_flags = flag_host_tempo_seen;

    // What a project starts with besides the engine's output settings.
    struct values {
        std::string name;
        // The name of the descriptive information saved with the project.
        std::string info_name;
        int32_t selected_multi = 0;
        float volume_db = 0.0f;
        float transpose = 0.0f;
        float reference_pitch = 440.0f; // held to 380..500 Hz
        float tempo = 120.0f;           // held to 1..999 BPM
    };

    // An empty project with default values, one processor and one stereo output.
    project();
    project(const values& start, const sampler_engine_settings& settings,
            const dsp::sampler::multi_host_objects& host);
    project(const project&) = delete;
    project& operator=(const project&) = delete;
    // The dispatcher's workers stop first, then the layer sets and their layers go, then
    // the mixer and the release queue they refer to.
    ~project();

    // ---- block ----------------------------------------------------------------------------
    // The block size the buffers are made for at first.
    static constexpr uint64_t initial_block_size = 2048;
    // Audio thread, under the engine's process lock: volume ramp, dispatcher and mixer for
    // one block of frames into the host's output buffers. A block longer than the size the
    // buffers were made for renders in pieces of that size: nothing is allocated here.
    // Errors of the mixer, the dispatcher or a layer pass to the caller with the process
    // lock released.
    void process(float* const* outputs, int32_t frames);
    // The same for one part of the host's block, its frames from `from` on, when the engine
    // renders a block in several (an offline block cut at its program changes): the clock
    // describes the part alone. A part of no frames only takes the layers' messages due at
    // its first frame, rendering nothing.
    void process_part(float* const* outputs, int32_t from, int32_t frames);
    // All locks, outside the audio thread: the largest block the host will ask for. Every
    // render buffer grows to it; they never shrink.
    void set_block_size(uint64_t frames);
    uint64_t get_block_size() const noexcept { return block_size_; }
    // The voices the pools keep room for beyond those sounding: topped up whenever fewer are
    // left (voice_pools_run_low), before the blocks that need them.
    static constexpr uint64_t reserved_voices = 256;
    // Fills the pools that notes take from on the audio thread (voices and what they take,
    // their modulators) and starts the crossfade pages' shared builder. Called with the sample
    // rate and the block size and by the housekeeping, outside every lock; allocates, so never
    // on the audio thread (an offline block aside).
    static void reserve_voice_pools();
    // Whether the voices started since the last top-up have eaten into the spare.
    static bool voice_pools_run_low() noexcept;

    // ---- MIDI ------------------------------------------------------------------------------
    // Host MIDI (the engine's MIDI lock held): dropped while MIDI input is ignored; system
    // messages and the controllers of the project's own automation (the mixer's port and
    // channel) wait for the next block; every layer set hands the message to its layers
    // under the project's MIDI lock.
    void receive_midi(int32_t port, const midi::midi_message& message);
    // The editor's on-screen keyboard: every layer, without port or channel test.
    void receive_keyboard_midi(const midi::midi_message& message);
    // Audio thread, inside the block: the messages due in this block of frames drive the
    // project's automation (controllers), follow the clock (when it follows MIDI clock) or
    // reset the layers; later ones wait.
    void dispatch_midi(int32_t frames);
    uint64_t get_note_message_count() const noexcept { return note_messages_.load(std::memory_order_relaxed); }

    // ---- what the editor's idle pass polls (any thread) ---------------------------------------
    // Set when the whole editor must be refreshed; the pass takes (reads and clears) it.
    void mark_full_update() noexcept { full_update_.store(1, std::memory_order_relaxed); }
    bool take_full_update() noexcept { return full_update_.exchange(0, std::memory_order_relaxed) != 0; }
    // The main outputs' meter values (left, right) as the last block left them.
    float get_output_level(int32_t side) const noexcept {
        return output_levels_[std::size_t(side & 1)].load(std::memory_order_relaxed);
    }
    // The editor page to show: 0 without a single selected layer; else with the per-layer flag
    // the selected layer's own page, without it the project's. Critical section.
    int32_t get_edit_page();
    void set_edit_page(int32_t page) noexcept { edit_page_ = page; }
    // Any thread: the audio thread sets and clears the host-tempo bit while a save reads them.
    void set_flags(uint32_t flags) noexcept { flags_.store(flags, std::memory_order_relaxed); }
    // The editor's switch of one option: the bits flip in one step, so that a bit the audio
    // thread sets meanwhile is kept. Returns the flags after.
    uint32_t flip_flags(uint32_t bits) noexcept { return flags_.fetch_xor(bits, std::memory_order_relaxed) ^ bits; }
    // The speed code the browser's MIDI-file preview plays at (0 as written, 1 half, 2 double,
    // 3 quarter, 4 four times; any other code as written). One word, read whole by the preview.
    int32_t get_midi_preview_speed() const noexcept { return midi_preview_speed_.load(std::memory_order_relaxed); }
    void set_midi_preview_speed(int32_t speed) noexcept { midi_preview_speed_.store(speed, std::memory_order_relaxed); }

    // ---- automation of the mixer's targets ----------------------------------------------------
    // The project's own assignments (target types 6 and 7, a channel's parameter or one of its
    // effects' parameters) live in its container under the automation lock. An item addresses
    // the channel by its id in the address word, the effect by its id in the group word and the
    // parameter by the parameter word (-1: the effect's bypass).

    // Host parameter number (the engine's parameter lock held): every layer queues the change
    // for its next block, then the project's own assignments of the parameter follow.
    void set_host_parameter(int32_t number, float value);
    // A source (kind 0 host parameter, 1 MIDI controller) took a value 0..1: its value is stored
    // and every enabled assignment of it moves its mixer target. Runs on the audio thread for
    // controllers; allocates nothing unless a learn request of the kind is waiting.
    void apply_source_value(int32_t kind, int32_t number, float value);
    // Audio thread, in the block: a MIDI controller of the project's channel. The automation
    // lock is only tried (the editor and the host's parameters take it for their copies and
    // walks); a controller that meets it held is applied, with its latest value, at the start
    // of the next block's MIDI.
    void apply_controller(int32_t number, float value);
    // A control moved the item's target to the value 0..1. Layer targets go to the layer with
    // the item's layer id (0: the selected layer). Mixer targets feed the value back to every
    // enabled assignment of that target (a controller is sent the value as a control change,
    // a host parameter is told its source value), then the mixer takes the value.
    void set_automation_value(const dsp::sampler::automation_item& item, float value);
    // The target's current value; tag_none when the target, or its layer, is not there.
    dsp::sampler::tagged_value get_automation_value(const dsp::sampler::automation_item& item);
    // What a host shows of the item's target when it is an effect's parameter (a mixer strip's,
    // a section's, the layer's filter or reverb); false for any other target.
    bool read_effect_parameter(const dsp::sampler::automation_item& item, dsp::sampler::effect_parameter_view& view);
    // An edit request from a control's automation menu (its kind word is the request code).
    // Layer targets: the layer with the item's layer id (0: the selected layer) performs it.
    // Mixer targets: 10 and 11 set the target to its assignment's minimum or maximum; every
    // other code is an edit of the project's container.
    void apply_automation_request(const dsp::sampler::automation_item& request);
    // A copy of the first assignment of the query's target and of the kind (-1 any), in the
    // project's container for mixer targets, else in the selected layer's. None found: the
    // query with target type 0; a layer target without a selected layer: an empty item.
    dsp::sampler::automation_item find_automation_item(int32_t kind, const dsp::sampler::automation_item& query);
    // The same over the pending learn requests; an empty item when none waits.
    dsp::sampler::automation_item find_automation_learn(int32_t kind, const dsp::sampler::automation_item& query);
    // Whether the project's container or any layer's assigns the host parameter.
    bool is_host_parameter_assigned(int32_t number);
    // marks[n] = 1 for every host parameter n that the project or any layer assigns (128 entries).
    void mark_assigned_host_parameters(uint8_t* marks);
    // marks[n] = 1 for every host parameter n that set_automation_value of the mixer target
    // feeds back to (its host items that are not bypassed).
    void mark_fed_host_parameters(const dsp::sampler::automation_item& target, uint8_t* marks);
    // The first item of host parameter n: the project's own (mixer targets), then the layers'
    // in set and layer order. False when none assigns it.
    bool find_host_assignment(int32_t number, dsp::sampler::automation_item& found);
    // A digest of every host-parameter item of the project and its layers.
    uint64_t host_assignment_digest();
    // marks[n] = 1 for every source n of the kind used in the query's container: the
    // project's for mixer targets, else the selected layer's (128 entries).
    void mark_assigned_sources(const dsp::sampler::automation_item& query, int32_t kind, uint8_t* marks);
    // Target types 6 and 7: the mixer sets the target; other types change nothing.
    void set_mixer_target(const dsp::sampler::automation_item& item, float value);
    // Where a mixer target lives in the mixer: channel, effect (0 for the channel's own
    // parameters) and parameter.
    static dsp::mixer::mixer::automation_address mixer_address(const dsp::sampler::automation_item& item) noexcept;
    static bool is_mixer_target(const dsp::sampler::automation_item& item) noexcept;
    // Drops the assignments whose mixer channel, or effect of a channel, no longer exists.
    void remove_stale_automation();
    // The custom channels no section outputs to and no channel routes to; the buses no
    // section and no channel sends to. The caller holds the engine's locks.
    void remove_unused_custom_channels();
    void remove_unused_buses();
    dsp::sampler::ranked_spin_lock& get_automation_lock() noexcept { return automation_lock_; }

    // ---- tempo (the engine's process lock held, once per block) ---------------------------------
    // One of the three brings the clock up to date for the next block. A host tempo of -1 is
    // none; a signature without a positive numerator and denominator leaves the clock's own.
    // The host's transport plays: the clock takes its position, bar start and signature.
    void set_host_time(int32_t frames, media_synchronization::time_signature signature, double position,
                       double tempo, double bar_start);
    // The host gives a tempo but no position that moves (none, or a stopped transport): the
    // clock runs on by itself at that tempo, in the host's signature.
    void set_host_tempo(int32_t frames, double tempo, media_synchronization::time_signature signature = {0, 0});
    // The project's own tempo; the last host tempo seen stays as the project's.
    void use_internal_tempo(int32_t frames);

    // ---- layer sets (all locks) -------------------------------------------------------------
    // Every operation that takes a set in refuses it with err::overflow_error, leaving it
    // with the caller and the project unchanged, when the project would hold more layers
    // than one block can carry.
    // Renumbers the set's layers, appends it at the next index and builds its channels.
    void append_multi(std::unique_ptr<dsp::sampler::multi>&& set);
    // Sets the set up and appends it as it is: no renumbering, no channels, and it keeps
    // the index it was made with (project files store their channels themselves).
    void link_multi(std::unique_ptr<dsp::sampler::multi>&& set);
    void link_multi_renumbered(std::unique_ptr<dsp::sampler::multi>&& set);
    // Puts the set in place of the set at the index (whose channels go), or appends it when
    // the index is at or past the end. Returns the replaced set (or none), which the caller
    // deletes once it has let go of its locks.
    std::unique_ptr<dsp::sampler::multi> replace_multi(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set);
    // Moves the set's layers, in order, to the end of the set at the index, whose own layers
    // lose their selected marks; or appends the set when the index is at or past the end.
    void merge_multi(std::size_t index, std::unique_ptr<dsp::sampler::multi>&& set);

    // Throw err::runtime_error for an index at or past the count.
    dsp::sampler::multi& get_multi(std::size_t index);
    dsp::sampler::multi& operator[](std::size_t index);
    std::size_t get_multi_count() const noexcept { return multi_count_; }

    // The selected index is checked wherever it is used: get_selected_multi throws
    // err::runtime_error for one that names no set, the other selected-set operations
    // treat it as no selection.
    dsp::sampler::multi& get_selected_multi();
    int32_t get_selected_multi_index();
    int32_t get_selected_multi_position() const noexcept { return selected_multi_; }
    void set_selected_multi(int32_t index) noexcept {
        selected_multi_ = index;
        dsp::sampler::note_layer_change();
    }

    // ---- layers ----------------------------------------------------------------------------
    // The selected set's only selected layer; null unless exactly one is selected.
    dsp::sampler::layer_audio* get_selected_layer();
    // All locks: the selected layer renders in the layout from the next block on, with its
    // inserts, its sections' chains and its mixer channel. False without a single selected
    // layer or for a layout outside the table (nothing changes then).
    bool set_selected_layer_channel_info(const dsp::sampler::audio_channel_info& configuration);
    uint32_t count_selected_layers();
    dsp::sampler::layer_audio* find_layer(int32_t id);
    dsp::sampler::multi* find_multi_of_layer(int32_t id);

    // start, raised to one above the highest layer id of every layer set.
    int32_t next_free_layer_id(int32_t start);
    // The number a layer that replaces no other takes.
    int32_t next_layer_number();
    // Layers over all layer sets.
    uint64_t get_layer_count() const noexcept;
    // Gives the set's layers, in order, ids above every id in the project; each keeps its
    // id before as its old id. The caller holds all locks.
    void renumber_layers(dsp::sampler::multi& set);

    bool is_midi_input_used(int32_t port, int32_t channel);
    bool is_modified();
    void clear_modified();
    // No layer of any layer set holds a zone.
    bool is_empty();
    bool any_layer_changed();
    void set_all_layers_changed(uint8_t value);

    // The first layer, over all sets in order, with a program change waiting, or null /
    // its id or 0. The caller holds the engine's process lock.
    dsp::sampler::layer_audio* find_pending_program_layer();
    int32_t next_pending_program_change();
    // The audio thread after its block, under the engine's process lock: every layer with a
    // program change waiting goes to take, in order, until take answers false (it clears the
    // layer's mark, or the scan would find it again). Under the process lock here, which the
    // relink of a layer holds: the layers taken stay meanwhile.
    template <class Take>
    void take_pending_program_changes(Take&& take) {
        dsp::sampler::ranked_hold<dsp::sampler::ranked_spin_lock> hold(process_lock_);
        while (dsp::sampler::layer_audio* layer = find_pending_program_layer())
            if (!take(*layer)) return;
    }

    // ---- engine-side edits (the engine holds its locks) ---------------------------------------
    // Readies the layer in the set that will take it: the set holding replace_id, or the
    // selected set for a new layer. Throws for replace id 0 without a valid selected set.
    void prepare_layer(int32_t replace_id, dsp::sampler::layer_audio& layer);
    // Puts the layer in place of the layer with replace_id (which goes to the job task to be
    // deleted) or, for replace id 0, at the end of the selected set. A replace id no set
    // holds sends the new layer itself to the job task: then false, and the layer is no
    // longer the caller's to touch. All locks only to relink the layers (and refit the
    // channel): the node and the job are made before, the replaced layer's samples are let go
    // and the layer is retired after.
    bool insert_layer(int32_t replace_id, std::unique_ptr<dsp::sampler::layer_audio>&& layer,
                      synchronization::async_task_ex& job_task, dsp::sampler::layer_retirement* engine);
    // Whether the layer's output layout differs from that of the channel of the layer it
    // replaces: the channel's buffers are made anew when it goes in.
    bool layer_channel_refits(int32_t replace_id, const dsp::sampler::layer_audio& layer);
    // The replaced layer's channel takes the new layer's id; without one, the layer gets a
    // channel of its own.
    void update_layer_channel(int32_t replace_id, dsp::sampler::layer_audio& layer);
    // Removes the channels of the selected set's selected layers, then the layers: into
    // removed, for the caller to delete once it has let go of its locks, or deleted here.
    void delete_selected_layers(dsp::sampler::layer_list* removed = nullptr);
    // All locks: every layer's hard reset; every waiting sample is released.
    void reset_hard();
    // MIDI lock: every layer's soft reset.
    void reset_all_layers();
    // All locks: into the project, its mixer and release queue and every layer set.
    void set_outputs(int32_t stereo_outputs, int32_t mono_outputs, bool surround, uint64_t cache_time_ms);
    // Parameter lock: into the project, the mixer and every layer set and layer.
    void set_sample_rate(float rate);
    void set_output_channel_count(int32_t channel_count);
    // After loading a project whose layers were renumbered: each layer's channel, found by
    // its old id, takes its id.
    void remap_channel_layer_ids();
    // After loading a project written before some effect parameters changed their control
    // taper: every item of an effect of a mixer channel, where the channel and the effect
    // exist, is converted for the effect's type (automation_item::convert_for_effect). On a
    // project that is not installed yet.
    void convert_old_effect_items();
    // After loading a project's mixer: each layer's channel takes the layer's layout, so a
    // stored channel of another layout (an older file, a damaged one) cannot mix the layer
    // in the wrong one.
    void fit_layer_channel_layouts();

    // ---- channels ---------------------------------------------------------------------------
    // 'A' + set index, " layer ", the id with at least two digits: "A layer 01", "C layer 12".
    static std::string make_channel_name(int32_t set_index, int32_t layer_id);
    static std::string make_section_channel_name(int32_t set_index, int32_t layer_id, const std::string& section_name);
    // Under the project's critical section: the section with that id in the selected layer and
    // the mixer channel made for it (keyed by the section's id) take the name. False, with
    // nothing renamed, when the selected layer has no such section.
    bool rename_selected_layer_section(int32_t section_id, const std::string& name);
    // A layer channel for every layer of the set at the index.
    void build_layer_channels(std::size_t index);

    // ---- the alternate page's edits of the selected layer (project_alternates.cpp) -------------
    // Under the project's critical section; each does nothing (0) without a single selected layer.
    // The section goes into the selected layer, which gives it its next id; that id, or 0.
    int32_t add_keygroup_to_selected_layer(std::unique_ptr<dsp::sampler::keygroup> section);
    // The alternate with its own section and that section's mixer channel; an id no alternate
    // has changes nothing.
    void delete_alternate(int32_t alternate_id);
    // Every alternate goes; their own sections with them, the ordinary sections stay.
    void delete_all_alternates();
    // The alternate, its own section and that section's mixer channel take the name; false,
    // nothing renamed, when the selected layer has no such alternate.
    bool rename_alternate(int32_t alternate_id, const std::string& name);
    // False, nothing renamed, when the selected layer has no such legato entry.
    bool rename_legato(int32_t legato_id, const std::string& name);

    // ---- values ----------------------------------------------------------------------------
    const std::string& get_name() const noexcept { return name_; }
    const std::string& get_info_name() const noexcept { return info_name_; }
    // Editor thread, under the critical section, where a host's save reads it.
    void set_name(const std::string& name) { name_ = name; }
    float get_volume() const noexcept { return volume_ramp_.get_value().get(); }
    float get_transpose() const noexcept { return transpose_.get(); }
    float get_reference_pitch() const noexcept { return reference_pitch_.get(); }
    float get_tuning_factor() const noexcept { return tuning_factor_; }
    float get_tempo() const noexcept { return tempo_.get(); }
    double get_host_tempo() const noexcept { return host_tempo_.load(std::memory_order_relaxed); }
    uint32_t get_flags() const noexcept { return flags_.load(std::memory_order_relaxed); }
    // The pitch factor from the pitch unit (flag bit 0): reference pitch / 440 in hertz, else
    // the transpose's ratio.
    void update_tuning_factor() noexcept;
    // Editor thread. The master volume from a control value 0..1; a gain that differs from the
    // last one asked for starts a ramp from the current gain at the next block (the block
    // takes the request, so the ramp is never written beside the audio thread). True when a
    // ramp was asked for.
    bool set_volume_normalized(float x) noexcept;
    const dsp::sampler::gain_ramp& get_volume_ramp() const noexcept { return volume_ramp_; }
    // Held to 1..999 BPM; one float, which the block reads whole.
    void set_tempo(float bpm) noexcept { tempo_.set(bpm); }
    // Switched on only while the host reports a tempo, off only while it reports none (a
    // host's tempo keeps the flag set in any case). Returns whether the flag is now set.
    bool set_follow_host_tempo(bool on) noexcept;
    // The preview voices' volume, -120..0 dB, and the gain factor they read live in each block.
    const dsp::values::volume<-120, 0, 10>& get_preview_volume() const noexcept { return preview_volume_; }
    void set_preview_volume_normalized(float x) noexcept;
    const std::atomic<float>* get_preview_gain_factor() const noexcept { return &preview_gain_; }

    // ---- previews: the editor starts and stops them, the block renders them ------------------
    // Under the critical section: auditions the source through the selected layer's preview
    // voices, or the project's own when no single layer is selected, at the preview volume.
    void play_preview(audio::audio_sample_source& source, const std::string& url_text, int32_t file_kind, float gain);
    void stop_preview();
    // Whether the item is the one the selected layer's (or the project's) preview voices play,
    // and they still sound.
    bool is_previewing(const quendel::filez::sample_url& item);
    dsp::sampler::preview_voice_list& get_preview() noexcept { return preview_; }
    // The descriptive texts saved with the project (the name is the project's own) and the
    // automation of the mixer's channels.
    patch_info& get_info() noexcept { return info_; }
    const patch_info& get_info() const noexcept { return info_; }
    dsp::sampler::automation_container& get_automation() noexcept { return automation_; }
    // A copy taken under the automation lock, whole while the audio thread moves values.
    dsp::sampler::automation_container copy_automation();
    float get_sample_rate() const noexcept { return sample_rate_; }
    int32_t get_stereo_outputs() const noexcept { return stereo_outputs_; }
    int32_t get_mono_outputs() const noexcept { return mono_outputs_; }
    bool is_surround() const noexcept { return surround_ != 0; }
    // The longest block processed so far.
    uint64_t get_largest_block() const noexcept { return largest_block_; }
    float get_block_start_gain() const noexcept { return block_gains_[0]; }
    float get_block_end_gain() const noexcept { return block_gains_[1]; }
    // The virtual URL of the file the project was loaded from or saved to; editor thread.
    const std::string& get_file_url() const noexcept { return file_url_; }
    void set_file_url(const std::string& url) { file_url_ = url; }
    // The digest of the state the project had when it was last loaded or saved whole (0: none
    // noted), which the save question compares the state now with. Any thread.
    uint64_t get_saved_state() const noexcept { return saved_state_.load(std::memory_order_acquire); }
    void set_saved_state(uint64_t digest) noexcept { saved_state_.store(digest, std::memory_order_release); }
    const std::string& get_library_filter() const noexcept { return library_filter_; }
    void set_library_filter(const std::string& filter) { library_filter_ = filter; }

    dsp::mixer::mixer& get_mixer() noexcept { return mixer_; }
    dsp::sampler::deferred_release_queue& get_release_queue() noexcept { return release_queue_; }
    dsp::sampler::layer_dispatcher& get_dispatcher() noexcept { return dispatcher_; }
    const dsp::sampler::multi_host_objects& get_host_objects() const noexcept { return host_; }

    dsp::sampler::ranked_spin_lock& get_outer_lock() noexcept { return outer_lock_; }
    dsp::sampler::ranked_spin_lock& get_process_lock() noexcept { return process_lock_; }
    dsp::sampler::ranked_spin_lock& get_midi_lock() noexcept { return midi_lock_; }
    dsp::sampler::ranked_spin_lock& get_parameter_lock() noexcept { return parameter_lock_; }
    dsp::sampler::ranked_section& get_critical_section() noexcept { return section_; }

private:
    friend void project_set_master_tune(project& p, float x) noexcept;
    friend void project_set_reference_pitch(project& p, float x) noexcept;
    using multi_list = Container::owning_list<dsp::sampler::multi>;
    using all_locks = dsp::sampler::ordered_hold<dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_spin_lock,
                                                 dsp::sampler::ranked_spin_lock, dsp::sampler::ranked_spin_lock,
                                                 dsp::sampler::ranked_section>;

    all_locks hold_all();
    multi_list::iterator position_of(std::size_t index);
    dsp::sampler::multi* find_selected_multi();
    // The set joins the project: outputs, project, mixer and sample rate.
    void set_up(dsp::sampler::multi& set);
    void link(std::unique_ptr<dsp::sampler::multi>&& set);
    void link_with_channels(std::unique_ptr<dsp::sampler::multi>&& set);
    void add_layer_channel(int32_t set_index, const dsp::sampler::layer_audio& layer);
    void ensure_room(uint64_t added, uint64_t removed, const char* operation) const;
    // Frames of the host's block from `from` on, in pieces of at most block_size_ frames, the
    // clock cut to each piece; the process lock held.
    void process_pieces(float* const* outputs, int32_t from, int32_t frames);
    // One block of at most block_size_ frames.
    void process_piece(float* const* outputs, int32_t frames);
    // After the mixer: every preview list adds its voices to the first stereo output.
    void render_previews(int32_t frames);
    // The list that auditions for the editor: the selected layer's, else the project's own.
    // The caller holds the critical section.
    dsp::sampler::preview_voice_list& audition_list();
    // Room for the host's output pointers of a block rendered in pieces.
    void fit_piece_outputs();
    // Before an edit deletes or changes layers: no late render worker is still inside one.
    void wait_for_layer_workers() { dispatcher_.wait_for_late_workers(); }

    dsp::sampler::multi_host_objects host_;
    std::string name_;
    std::string info_name_;
    std::size_t multi_count_ = 0;
    dsp::sampler::gain_ramp volume_ramp_;
    // The gain last asked for (NaN: none yet, the ramp's own target counts), and the request
    // the next block takes (NaN: none waits).
    float volume_target_ = std::numeric_limits<float>::quiet_NaN();
    std::atomic<float> volume_request_{std::numeric_limits<float>::quiet_NaN()};
    dsp::values::volume<-120, 0, 10> preview_volume_{-6.0f};
    std::atomic<float> preview_gain_{dsp::values::volume_base::gain_of(-6.0f)};
    // Browser previews while no single layer is selected.
    dsp::sampler::preview_voice_list preview_;
    dsp::values::pitch<-60, 60, 100> transpose_;
    dsp::values::straight_float<380, 500, 100> reference_pitch_;
    float tuning_factor_ = 1.0f;
    int32_t selected_multi_;
    int32_t stereo_outputs_;
    int32_t mono_outputs_;
    uint8_t surround_;
    dsp::sampler::deferred_release_queue release_queue_;
    dsp::mixer::mixer mixer_;
    dsp::sampler::ranked_spin_lock outer_lock_{dsp::sampler::lock_rank::project_outer};
    dsp::sampler::ranked_spin_lock process_lock_{dsp::sampler::lock_rank::project_process};
    dsp::sampler::ranked_spin_lock midi_lock_{dsp::sampler::lock_rank::project_midi};
    dsp::sampler::ranked_spin_lock parameter_lock_{dsp::sampler::lock_rank::project_parameter};
    dsp::sampler::ranked_section section_{dsp::sampler::lock_rank::project_section};
    dsp::sampler::ranked_spin_lock automation_lock_{dsp::sampler::lock_rank::project_automation};
    float sample_rate_ = 44100.0f;
    std::atomic<uint32_t> flags_{initial_flags};
    dsp::values::straight_float<1, 999, 1000> tempo_;
    // Written by every block, read by the editor's idle pass.
    std::atomic<double> host_tempo_{-1.0};
    uint64_t largest_block_ = 0;
    uint64_t block_size_ = 0;
    std::vector<float*> piece_outputs_;
    float block_gains_[2] = {1.0f, 1.0f};
    std::string library_filter_;
    std::string file_url_;
    std::atomic<uint64_t> saved_state_{0};
    patch_info info_;
    dsp::sampler::automation_container automation_;
    void dispatch_message(const midi::midi_message& message);
    // A control change on the channel of the project's controllers (any channel for -1).
    bool is_project_controller(const midi::midi_message& message) const noexcept;
    void take_incoming(const midi::midi_message& message);
    // Takes the project's process lock and marks the clock as driven by the host or not; the
    // clock takes the tempo when it is one and differs. Null without a clock.
    media_synchronization* clock_for_block(bool host_driven, double tempo);
    // The audio thread's: the clock follows MIDI clock while the project's option is set.
    void take_clock_mode(media_synchronization& clock) noexcept;
    std::atomic<uint64_t> note_messages_{0};
    std::atomic<uint8_t> full_update_{0};
    std::atomic<int32_t> midi_preview_speed_{0};
    std::array<std::atomic<float>, 2> output_levels_{};
    int32_t edit_page_ = 0;
    platform::sys::spin_lock incoming_lock_;
    midi::midi_message_list incoming_midi_;
    midi::midi_message_list pending_midi_;
    // The controllers apply_controller could not apply yet.
    dsp::sampler::deferred_controllers deferred_controllers_;
    bool try_apply_controller(int32_t number, float value);
    int32_t layer_number_counter_ = 0;
    // The layer sets go before the mixer and the queue their layers refer to, and after the
    // dispatcher's workers that render them.
    multi_list multis_;
    dsp::sampler::layer_dispatcher dispatcher_;
};

// Editor thread. The master tune from a control value 0..1, and the pitch factor from it: by the
// reference pitch over 440 with the tuning-mode bit, else the tune's own ratio.
void project_set_master_tune(project& p, float x) noexcept;
// The reference pitch from a control value (held to 0..1): 380.00 to 500.00 Hz in steps of
// 0.01 Hz; with the tuning-mode bit the pitch factor follows, else the stored factor stays.
void project_set_reference_pitch(project& p, float x) noexcept;
