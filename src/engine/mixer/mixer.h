#pragma once
// The project's mixer: every channel through which audio leaves the layers, and the output
// channels that stand for the plug-in's stereo, mono and surround outputs. Each block the
// project hands it the host's output buffers (begin_block) and, after the layers, lets it
// process the block.
//
// Channel pointers handed out stay valid until the channel is removed; the project removes
// channels only under its own locks, the views under the mixer lock.
//
// Locks: the block takes the mixer lock once and nothing else of the mixer. Edits of
// the structure, the outputs, the rate and the block size are serialized by the edit section,
// which the block never takes: they make and free channels, buffers and list nodes outside the
// mixer lock and hold it only to link, unlink or swap, so a block waits at most for that.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "base/containers/item_list.h"
#include "engine/engine_locks.h"
#include "engine/mixer/layer_output_lookup.h"
#include "engine/mixer/mixer_channel.h"
#include "engine/mixer/mixer_groups.h"
#include "fx/core/parameter_reading.h"
#include "fx/core/render_buffers.h"

namespace dsp::mixer {

class mixer {
public:
    static constexpr int32_t surround_outputs = 3;
    static constexpr int32_t speakers = 9;
    static constexpr uint32_t chunk_header_size = 1024;
    static constexpr uint32_t old_chunk_header_size = 128;
    static constexpr uint32_t chunk_version = 2000;
    static constexpr uint32_t surround_chunk_size = 588;
    // Channel ids run from 1; a stored counter or id above this leaves no room for new ids.
    static constexpr int32_t max_channel_id = 1 << 30;
    static constexpr int32_t edit_link_volume = 1 << 1;
    static constexpr int32_t edit_link_mute = 1 << 2;
    static constexpr int32_t edit_link_solo = 1 << 3;

    // Whether the layer sets use a bus or custom channel (a section's send or output).
    using usage_test = std::function<bool(int32_t id)>;

    // standard_output_channel: the setting of that name, where new layer channels go
    // (0 the first stereo output, 1..3 surround output 1..3).
    mixer(int32_t stereo_outputs, int32_t mono_outputs, bool surround, int32_t standard_output_channel);
    mixer(const mixer&) = delete;
    mixer& operator=(const mixer&) = delete;
    ~mixer();

    // ---- structure ---------------------------------------------------------------------
    // Gives the channel its id and place (a layer channel beside its layer set's others)
    // and, for a layer channel, its default output; returns the id, 0 for a null channel.
    int32_t add_channel(std::unique_ptr<channel>&& c);
    // Stores the output configuration; the outputs follow at the next rebuild_outputs.
    void set_outputs(int32_t stereo_outputs, int32_t mono_outputs, bool surround);
    // Makes the output channels match the counts and the surround switch.
    void rebuild_outputs();
    // Fits the stereo and mono counts to the host's channel count, then rebuilds.
    void set_output_channel_count(int32_t total);
    // Numbered "BUS n" / "Custom n", routed to the first fitting output; answer the new id.
    int32_t add_bus(const sampler::audio_channel_info& configuration);
    int32_t add_custom_channel(const sampler::audio_channel_info& configuration);
    // The layout of surround output k + 1, applied to that output when it exists.
    void set_surround_layout(int32_t k, const sampler::audio_channel_info& configuration);
    const sampler::audio_channel_info& get_surround_layout(int32_t k) const noexcept { return surround_layouts_[k]; }
    // One atomic store, without the lock: the block reads the entry under the lock and sends
    // an entry past the mono outputs nowhere. A slot outside the table is no slot.
    void set_speaker_map(int32_t k, int32_t i, int32_t mono) noexcept {
        if (k >= 0 && k < surround_outputs && i >= 0 && i < speakers)
            speaker_maps_[k][i].store(std::max(mono, -1), std::memory_order_relaxed);
    }

    // Moves the channel to just before (or after) the other one in the list; false, with
    // nothing moved, when either is missing or they are the same. Holds the lock only to relink.
    bool move_channel(int32_t id, int32_t next_to_id, bool after);

    // ---- lookups: null for none ----------------------------------------------------------
    channel* find_channel(int32_t id);
    channel* find_layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key = 0);
    channel* find_output(int32_t output_type, int32_t index);
    channel* find_bus(int32_t number);
    channel* find_custom_channel(int32_t number);
    // The caller holds the mixer lock (the block, parameter and group operations), or the edit
    // section to read what only its own thread changes or what is one word.
    channel* find_channel_held(int32_t id) noexcept;
    // As find_channel_held, answered from the lookup while the channels have not changed: the
    // block's targets, and the strips that the editor's idle pass reads.
    channel* find_channel_held(int32_t id, channel_lookup& lookup) noexcept {
        const uint64_t version = channels_version_.load(std::memory_order_relaxed);
        if (lookup.id != id || lookup.version != version) lookup = {id, version, find_channel_held(id)};
        return lookup.found;
    }
    std::size_t get_channel_count();

    // ---- the layers' blocks -----------------------------------------------------------------
    // Any thread: a layer's block into the channel it plays through, looked up and written
    // under one hold of the lock: the custom channel custom_id when it names one, else the
    // layer's own channel (none for a layer in no set: layer_output_lookup::no_set). The
    // lookup is answered from the layer's memory of it while the channels, their ids
    // included, stand as they were. False when there is no such channel.
    bool write_layer_output(layer_output_lookup& lookup, int32_t custom_id, int32_t set_index, int32_t layer_id,
                            const float* const* source, const sampler::audio_channel_info& source_configuration,
                            uint64_t n, sampler::value_ramp::segment gains,
                            sampler::value_ramp::segment balances) noexcept;
    // The same with a level that may move frame by frame.
    bool write_layer_output(layer_output_lookup& lookup, int32_t custom_id, int32_t set_index, int32_t layer_id,
                            const float* const* source, const sampler::audio_channel_info& source_configuration,
                            uint64_t n, const sampler::mix_level& level) noexcept;

    // ---- layer renumbering ----------------------------------------------------------------
    struct id_change {
        int32_t old_id;
        int32_t new_id;
    };
    // The whole-layer channel of (set index, old id) takes the new id; false when none.
    bool set_layer_channel_id(int32_t set_index, int32_t old_id, int32_t new_id);
    // The same for many layers of one set at once: each channel is found by its id before
    // any changes, so ids that move onto one another are never taken twice.
    void remap_layer_channel_ids(int32_t set_index, const std::vector<id_change>& changes);

    // ---- removal -----------------------------------------------------------------------
    // The first channel of the keys only.
    void remove_layer_channel(int32_t set_index, int32_t layer_id, int32_t section_key);
    // Every channel of the layer, whatever its section key.
    void remove_layer_channels(int32_t set_index, int32_t layer_id);
    void remove_layer_set_channels(int32_t set_index);
    // Buses and custom channels that neither the layer sets nor any channel use.
    void remove_unused_buses(const usage_test& layer_sets_use);
    void remove_unused_custom_channels(const usage_test& layer_sets_use);
    bool is_bus_used(const usage_test& layer_sets_use, int32_t id);
    bool is_custom_channel_used(const usage_test& layer_sets_use, int32_t id);
    // Every channel, with no group or solo bookkeeping; the caller holds no mixer lock.
    void clear();

    // ---- selection and bulk state: the caller holds the lock (the edit section will do to
    // read the counts) ------------------------------------------------------------------
    void deselect_all();
    int32_t count_selected();
    bool has_solo(int32_t kind);
    void set_mute_all(bool on);
    void set_solo_all(bool on);
    // The caller holds the edit section and the lock.
    void store_drag_reference();

    // ---- parameters, solo and groups ----------------------------------------------------
    struct automation_address {
        int32_t channel_id = 0;
        int32_t module = 0;
        int32_t index = 0;
    };
    void set_automation_value(const automation_address& address, float value);
    bool can_automate(const automation_address& address);
    bool get_automation_value(const automation_address& address, float& value);
    // What a host shows of the parameter (not the bypass) of a channel's effect at the
    // address; false when the effect is gone. Under the lock and the chain's, a bounded copy.
    bool read_effect_parameter(const automation_address& address, sampler::effect_parameter_view& view);
    // Solo-silences the sources (layer and custom channels) and the buses apart; the caller
    // holds the lock.
    void update_solo() noexcept;
    // The groups belong to the edit section, which the block never takes (no block reads a
    // group): their readers and editors hold it (get_edit_section) and may allocate there. What
    // a group edit changes in the channels the block reads takes the lock inside, for the
    // stores only.
    channel_group_list& get_groups() noexcept { return groups_; }
    void add_to_all_channels_group(int32_t id, float volume_db);
    void remove_from_all_channels_group(int32_t id);
    float get_group_level(const channel_group& group) noexcept;
    void set_group_active(int32_t group_id, bool on);
    // Under the edit section, as the groups.
    int32_t get_group_edit_flags() const noexcept { return group_edit_flags_; }
    void set_group_edit_flags(int32_t flags) noexcept { group_edit_flags_ = flags; }
    int32_t get_midi_port() const noexcept { return midi_port_; }
    int32_t get_midi_channel() const noexcept { return midi_channel_; }
    void set_midi(int32_t port, int32_t channel) noexcept {
        midi_port_ = port;
        midi_channel_ = channel;
    }
    int32_t get_bus_counter() const noexcept { return bus_counter_; }
    int32_t get_custom_counter() const noexcept { return custom_counter_; }
    int32_t get_id_counter() const noexcept { return id_counter_; }

    // ---- stored form --------------------------------------------------------------------
    // Both under the edit section; the block's lock is held only to copy one channel's
    // settings at a time, never while a chain or the groups are written.
    uint32_t get_chunk_size();
    // False, with nothing written, when room is below the size; false too when an insert
    // chain grew in between (its own lock covers it), and what was written is to be dropped.
    bool write_chunk(uint8_t* buffer, uint32_t room);
    // Appends what a whole 'mxer' chunk holds (header included); the caller clears first.
    // Counts and sizes are bounded by the chunk; what does not fit is not read.
    void read_chunk(const memory::data_ptr& data, const sampler::fx_load_context& context);
    static constexpr uint32_t get_surround_chunk_size() noexcept { return surround_chunk_size; }
    bool write_surround_chunk(uint8_t* buffer, uint32_t room) const;
    void read_surround_chunk(const uint8_t* chunk, uint64_t size);

    // ---- block -------------------------------------------------------------------------
    void set_sample_rate(float rate);
    // Every channel's own buffers grow to hold blocks of frames; they never shrink.
    void set_block_size(uint64_t frames);
    // Audio thread: every output takes the host buffers of its type and index. The host's
    // array holds the stereo pairs first (pair p at 2p, 2p + 1), then the mono outputs.
    void begin_block(float* const* outputs) noexcept;
    // Audio thread, after the layers have rendered.
    void process(int32_t frames) noexcept;
    // Audio thread: the outputs' meter values, count of them.
    void get_output_levels(float* levels, int32_t count) noexcept;
    // Audio thread, after process: the host buffers the first stereo output filled this block
    // (null where it has none) and its layout, where the preview voices are added. False when
    // there is no such output or it has no host buffers of its own (a surround layout).
    bool get_preview_output(float* (&channels)[2], sampler::audio_channel_info& configuration) noexcept;
    int32_t get_meter_countdown() const noexcept { return meter_countdown_; }
    // Every insert chain starts afresh.
    void reset();

    // ---- state -------------------------------------------------------------------------
    int32_t get_stereo_outputs() const noexcept { return stereo_outputs_; }
    int32_t get_mono_outputs() const noexcept { return mono_outputs_; }
    bool is_surround() const noexcept { return surround_ != 0; }
    float get_sample_rate() const noexcept { return sample_rate_; }
    uint64_t get_block_size() const noexcept { return block_size_; }
    // Raised by the editor and by the engine, from several threads; the strip row takes it.
    bool is_changed() const noexcept { return changed_.load() != 0; }
    void clear_changed() noexcept { changed_.store(0); }
    // The mixer views: groups, shown channels or the selection changed; the strips rebuild.
    void set_changed() noexcept { changed_.store(1); }
    // Taken and cleared in one step: a change raised meanwhile is not lost.
    bool take_changed() noexcept { return changed_.exchange(0) != 0; }
    // The mono output speaker i of surround output k feeds, -1 for none.
    int32_t get_speaker_map(int32_t k, int32_t i) const noexcept {
        if (k < 0 || k >= surround_outputs || i < 0 || i >= speakers) return -1;
        return speaker_maps_[k][i].load(std::memory_order_relaxed);
    }

    // Visits every channel in list order under the mixer lock, which the block takes: for a
    // visit that only copies a few words, never one that formats or allocates.
    template <class F>
    void for_each_channel(F&& visit) {
        sampler::ranked_hold<sampler::ranked_spin_lock> hold(lock_);
        for (const channel& c : channels_) visit(c);
    }
    // Visits every channel in list order under the edit section, which every change of the
    // list holds and the block never takes: the visit may format and allocate (the mixer
    // views' rows and strips). Fields the block writes are read one word at a time.
    template <class F>
    void read_each_channel(F&& visit) {
        sampler::ranked_hold<sampler::ranked_section> hold(edit_);
        for (const channel& c : channels_) visit(c);
    }
    // The same for a caller that holds the mixer lock (the mixer views' menus), which may change them.
    template <class F>
    void for_each_channel_held(F&& visit) {
        for (channel& c : channels_) visit(c);
    }
    sampler::ranked_spin_lock& get_lock() noexcept { return lock_; }
    // Taken before the lock; re-entrant.
    sampler::ranked_section& get_edit_section() noexcept { return edit_; }

private:
    using channel_list = Container::owning_list<channel>;

    // The edit section is held by the callers of these; they take the lock themselves.
    void prepare(channel& c);
    void reserve_group_room();
    template <class Place>
    int32_t link_channel(std::unique_ptr<channel>&& c, Place&& place);
    int32_t insert_channel(std::unique_ptr<channel>&& c);
    int32_t default_target(const channel& c);
    int32_t default_target_of_new(const sampler::audio_channel_info& configuration);
    int32_t add_numbered(int32_t kind, const sampler::audio_channel_info& configuration);
    channel_list::iterator first_where_kind(int32_t kind);
    void read_speaker_maps(const uint8_t* layouts[surround_outputs], const uint8_t* maps[surround_outputs]);
    channel_list::iterator place_of_layer_channel(const channel::keys& keys);
    void rebuild_outputs_edit();
    channel* find_layer_channel_locked(int32_t set_index, int32_t layer_id, int32_t section_key);
    channel* find_output_locked(int32_t output_type, int32_t index);
    template <class Pred>
    channel_list::iterator last_where(Pred&& pred);
    // ungroup: the removed channels leave "all channels" (every removal but clear and
    // rebuild_outputs). Unlinks into doomed, which the caller frees after the lock.
    template <class Pred>
    void unlink_where(Pred&& pred, bool first_only, bool ungroup, channel_list& doomed) noexcept;
    // Takes the edit section and the lock, unlinks, updates solo and frees after the lock.
    template <class Pred>
    void remove_where(Pred&& pred, bool first_only, bool ungroup = true, bool mark_changed = true);

    template <class Touched>
    void update_solo_where(Touched&& touched) noexcept;
    // Every change of the list of channels takes a number no mixer had before, so that no
    // lookup outlives its channel, even one that a channel brings from another mixer.
    void channels_changed() noexcept;
    // A channel's id or keys changed: every lookup looks again.
    void lookups_changed() noexcept;
    void rebuild_order() noexcept;
    std::vector<channel*> order_room(std::size_t added) const;
    void take_order_room(std::vector<channel*>& room) noexcept;

    int32_t id_counter_ = 0;
    // Changed under the lock; read under the edit section too, which a renaming of a layer
    // channel does not take (a channel's id, what the editor finds by, stays).
    std::atomic<uint64_t> channels_version_{0};
    int32_t bus_counter_ = 0;
    int32_t custom_counter_ = 0;
    channel_list channels_;
    // The channels in the order the block takes them (see rebuild_order): the block walks this
    // array, not the list.
    std::vector<channel*> order_;
    std::size_t sources_end_ = 0;
    std::size_t buses_end_ = 0;
    std::size_t outputs_end_ = 0;
    sampler::ranked_section edit_{sampler::lock_rank::mixer_edit};
    sampler::ranked_spin_lock lock_{sampler::lock_rank::mixer};
    shared_field<uint8_t> changed_{0};
    int32_t stereo_outputs_;
    int32_t mono_outputs_;
    uint8_t surround_;
    float sample_rate_ = 44100.0f;
    uint64_t block_size_ = 0;
    channel_group_list groups_;
    int32_t meter_countdown_ = 0;
    int32_t midi_port_ = 0;
    int32_t midi_channel_ = -1;
    int32_t group_edit_flags_ = 0;
    // Swapped whole when the block size grows, so the block never sees it half made.
    std::unique_ptr<sampler::render_buffers> scratch_ = std::make_unique<sampler::render_buffers>(channel::initial_frames);
    int32_t standard_output_channel_;
    // The surround menus write entries from the GUI thread while the block reads them.
    std::atomic<int32_t> speaker_maps_[surround_outputs][speakers];
    float* speaker_buffers_[surround_outputs][speakers] = {};
    sampler::audio_channel_info surround_layouts_[surround_outputs];
};

} // namespace dsp::mixer
